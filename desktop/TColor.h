#pragma once
// Colours are kept as the stored 0xBBGGRR values (blue in the high byte) so that
// numbers such as 223 or 0xB4DADE read the same here as in saved rooms.
#include <QColor>
#include <QFont>
#include <cstdint>

namespace zelvo {

// A colour as its stored 0xBBGGRR number (T marks a type).
using TColor = uint32_t;

inline constexpr TColor kMaroon = 0x000080;
inline constexpr TColor kRed = 0x0000FF;
inline constexpr TColor kYellow = 0x00FFFF;
inline constexpr TColor kBlue = 0xFF0000;
inline constexpr TColor kWhite = 0xFFFFFF;
inline constexpr TColor kBlack = 0x000000;
inline constexpr TColor kGreen = 0x008000;
inline constexpr TColor kLightGreen = 0x77FF77;
inline constexpr TColor SelectedColour = 223;
inline constexpr TColor kDesktopColour = 0xB4DADE;  // main window and In/Out panels

inline QColor ToQColor(TColor c) {
    return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF),
                  static_cast<int>((c >> 16) & 0xFF));
}
inline TColor FromQColor(const QColor& q) {
    return static_cast<TColor>(q.red()) | (static_cast<TColor>(q.green()) << 8) |
           (static_cast<TColor>(q.blue()) << 16);
}

// The face every text of the panels asks for. Linux does not ship it and fontconfig files it
// under cursive faces, often a calligraphic italic, so MapPanelFont maps it to the open face
// made as its stand-in (Debian's fonts-comic-neue), then to plain sans-serif faces.
inline constexpr const char* kPanelFontFamily = "Comic Sans MS";

// Once before the first panel font is resolved; calling it again changes nothing.
inline void MapPanelFont() {
    QFont::insertSubstitutions(
        QString::fromLatin1(kPanelFontFamily),
        {QStringLiteral("Comic Neue"), QStringLiteral("DejaVu Sans"), QStringLiteral("sans-serif")});
}

}  // namespace zelvo
