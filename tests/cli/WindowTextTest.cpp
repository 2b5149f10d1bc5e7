// The bulk command prints names and messages as the window shows them: the
// same repair of ill-formed UTF-8 as Qt's, the same full stop as the error
// box's. Checked here against the window's own code.
#include "Draw.h"
#include "Text.h"
#include "app/ErrorBox.h"

#include <QByteArray>
#include <QString>
#include <gtest/gtest.h>
#include <string>

namespace quillbrook::bulk {
namespace {

std::string ShownByQt(const std::string& bytes) {
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()))
        .toUtf8()
        .toStdString();
}

TEST(WindowTextTest, RepairsUtf8AsQtDoesForEveryMixOfAwkwardBytes) {
    // Lead bytes of every length and their edges, continuation bytes and
    // bytes that start nothing, strung together at random.
    const unsigned char pieces[] = {'A',  0x00, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0,
                                    0xBF, 0xC0, 0xC1, 0xC2, 0xDF, 0xE0, 0xE1, 0xED,
                                    0xEF, 0xF0, 0xF1, 0xF4, 0xF5, 0xFF};
    SplitMix64 generator(7);
    for (int i = 0; i < 20'000; ++i) {
        std::string bytes;
        const auto length = DrawBelow(generator, 9);
        for (std::uint64_t j = 0; j < length; ++j) {
            bytes += static_cast<char>(pieces[DrawBelow(generator, std::size(pieces))]);
        }
        ASSERT_EQ(RepairedUtf8(bytes), ShownByQt(bytes))
            << "bytes: " << QByteArray::fromStdString(bytes).toHex(' ').toStdString();
    }
}

TEST(WindowTextTest, EndsAMessageAsTheErrorBoxDoes) {
    const std::string messages[] = {
        "interrupted",
        "no such table: RNames",
        "Field 'GivenName' not found",
        "ends in a full stop.",
        "ends in a hyphen-",
        "ends in a blank ",
        "ends in a slash/",
        "ends in a digit 0",
        "endet auf ß",
        "ends in a cut letter \xC3",
        "",
    };
    for (const std::string& message : messages) {
        SCOPED_TRACE(message);
        EXPECT_EQ(ShownErrorText(message),
                  ErrorBoxText(QString::fromStdString(message)).toUtf8().toStdString());
    }
}

} // namespace
} // namespace quillbrook::bulk
