#include "NameBox.h"

#include <QEvent>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QLineEdit>
#include <QMargins>
#include <QObject>
#include <QPainter>
#include <QSet>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <QtMath>
#include <algorithm>
#include <cstdlib>
#include <optional>

namespace quillbrook {

namespace {

// The letters of the box's own fonts that reach furthest above and below the
// baseline in the names it shows: with them in the measure, every name drawn
// in those fonts gets the same baseline, and only a letter of a fallback font
// that reaches further moves it.
const QString kTallestAndDeepest = QStringLiteral("\u00C5\u00C1\u00C7\u0160gjq\u0105");

// How wide a line of letters is drawn at a time to find their ink.
constexpr int kMeasuredLineWidth = 1024;

// A pixel counts as ink once it is an eighth of the way from white to black:
// anti-aliased edges included, so that a row the eye sees is not left out.
constexpr int kInkBelow = 224;

// Each distinct letter of `text` (with its marks) once, in order: the ink of
// a text reaches as high and as low as that of its letters, and a names
// file's longest value is far longer than its set of letters.
QString DistinctLetters(const QString& text) {
    QSet<QString> seen;
    QString letters;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    for (qsizetype end = finder.toNextBoundary(); end != -1; end = finder.toNextBoundary()) {
        const QString letter = text.mid(start, end - start);
        if (!seen.contains(letter)) {
            seen.insert(letter);
            letters += letter;
        }
        start = end;
    }
    return letters;
}

// The rows, relative to the baseline (negative above it), that the ink of
// `letters` drawn in `font` reaches, in the box's pixels, drawn as the screen
// draws them at `ratio` device pixels to the box's pixel; an empty rectangle
// where they leave none.
QRect InkRows(const QString& letters, const QFont& font, qreal ratio) {
    QTextLayout layout(letters, font);
    layout.beginLayout();
    QList<QTextLine> lines;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(kMeasuredLineWidth);
        lines.append(line);
    }
    layout.endLayout();
    int top = 0;
    int bottom = -1;
    bool found = false;
    for (const QTextLine& line : lines) {
        // Room for a line as tall again above and below it.
        const int band = 3 * qCeil(line.height());
        QImage image(qCeil(kMeasuredLineWidth * ratio) + 2 * band, qCeil(band * ratio),
                     QImage::Format_RGB32);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::white);
        const qreal baseline = band / 3.0 + line.ascent();
        {
            QPainter painter(&image);
            painter.setPen(Qt::black);
            line.draw(&painter, QPointF(band / 3.0 - line.x(), band / 3.0 - line.y()));
        }
        for (int row = 0; row < image.height(); ++row) {
            const auto* pixels = reinterpret_cast<const QRgb*>(image.constScanLine(row));
            const bool ink = std::any_of(pixels, pixels + image.width(),
                                         [](QRgb pixel) { return qGray(pixel) < kInkBelow; });
            if (!ink) {
                continue;
            }
            const int above = qFloor(row / ratio - baseline);
            const int below = qCeil((row + 1) / ratio - baseline) - 1;
            top = found ? std::min(top, above) : above;
            bottom = found ? std::max(bottom, below) : below;
            found = true;
        }
    }
    return found ? QRect(0, top, 1, bottom - top + 1) : QRect();
}

// Where QLineEdit draws the baseline of `text` in `contents` shrunk by `top`
// and `bottom`: it centres a line as tall as the font's, or as the text's
// laid-out line where a fallback font makes that taller, rounding down, and
// puts the baseline the font's own ascent below that line's top.
int BaselineWithMargins(const QRect& contents, int top, int bottom, const QFontMetrics& metrics,
                        int lineHeight) {
    const QRect room = contents.adjusted(0, top, 0, -bottom);
    return room.y() + (room.height() - lineHeight + 1) / 2 + metrics.ascent();
}

// The top and bottom margins that put the baseline at `baseline` and keep
// the text's ink (relative to the baseline) within the room the line edit
// clips its drawing to; the smallest such margins, or none where none does.
// A margin may be negative: where the text's letters make QLineEdit centre a
// line taller than its font's, only a room reaching past the contents puts
// the baseline low enough.
std::optional<QMargins> MarginsFor(const QRect& contents, const QFontMetrics& metrics,
                                   int lineHeight, const QRect& ink, int baseline) {
    std::optional<QMargins> best;
    const int span = contents.height();
    for (int top = -span; top <= span; ++top) {
        for (int bottom = -span; bottom <= span && top + bottom < span; ++bottom) {
            if (BaselineWithMargins(contents, top, bottom, metrics, lineHeight) != baseline ||
                contents.top() + top > baseline + ink.top() ||
                contents.bottom() - bottom < baseline + ink.bottom()) {
                continue;
            }
            const int size = std::abs(top) + std::abs(bottom);
            if (!best || size < std::abs(best->top()) + std::abs(best->bottom())) {
                best = QMargins(0, top, 0, bottom);
            }
        }
    }
    return best;
}

void PlaceText(QLineEdit& box) {
    QStyleOptionFrame frame;
    frame.initFrom(&box);
    frame.rect = box.rect();
    frame.lineWidth =
        box.hasFrame() ? box.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &frame, &box) : 0;
    frame.state |= QStyle::State_Sunken;
    if (box.isReadOnly()) {
        frame.state |= QStyle::State_ReadOnly;
    }
    const QRect contents = box.style()->subElementRect(QStyle::SE_LineEditContents, &frame, &box);
    const QFontMetrics metrics = box.fontMetrics();
    const QString letters = DistinctLetters(box.text());
    // The line QLineEdit centres (see its paintEvent): the text's letters
    // bring in the same fonts as the text itself.
    const int lineHeight = std::max(metrics.boundingRect(letters).height(), metrics.height());
    const QRect ink = InkRows(letters + kTallestAndDeepest, box.font(), box.devicePixelRatioF());
    if (ink.isEmpty()) {
        return;
    }
    const int baseline = contents.top() + (contents.height() - ink.height()) / 2 - ink.top();
    QMargins margins(0, 0, 0, 0);
    if (const std::optional<QMargins> found =
            MarginsFor(contents, metrics, lineHeight, ink, baseline)) {
        margins = *found;
    }
    const QMargins current = box.textMargins();
    margins.setLeft(current.left());
    margins.setRight(current.right());
    if (margins != current) {
        box.setTextMargins(margins);
    }
}

// Places the text again whenever what it depends on changes: the font (which
// a style sheet sets when it polishes the box) and the style.
class TextPlacer : public QObject {
public:
    explicit TextPlacer(QLineEdit& box) : QObject(&box), box_(box) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &box_ &&
            (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange ||
             event->type() == QEvent::Resize)) {
            PlaceText(box_);
        }
        return false;
    }

private:
    QLineEdit& box_;
};

} // namespace

void KeepTextInsideTheBox(QLineEdit& box) {
    box.installEventFilter(new TextPlacer(box));
    QObject::connect(&box, &QLineEdit::textChanged, &box, [&box] { PlaceText(box); });
    PlaceText(box);
}

} // namespace quillbrook
