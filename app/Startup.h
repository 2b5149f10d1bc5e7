#pragma once

#include <QIcon>
#include <QString>

namespace quillbrook {

// The visual style the program starts with, and where it travels.
inline constexpr const char* kStyleName = "Silver";
QString StyleResource(const QString& styleName);

// Makes the Tahoma that Wine's fonts put outside fontconfig's folders
// available to the program; elsewhere the system's own font stands in.
void RegisterTahoma();

// The application icon, one image for each size the desktop may ask for.
QIcon ApplicationIcon();

// Applies the style sheet held in `resource` to the whole application. When
// it is missing, says "Style '<styleName>' not found" in a box captioned
// "Error" and leaves Qt's default look in place; returns whether it applied.
bool ApplyStyle(const QString& styleName, const QString& resource);

} // namespace quillbrook
