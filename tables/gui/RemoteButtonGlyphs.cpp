#include "RemoteButtonGlyphs.h"

#include <QString>

namespace zelvo {
namespace {

// Red and black: a black lamp while up, a red one while down.
struct GlyphLook {
    QRgb lamp;
    bool sunken;
};
constexpr std::array<GlyphLook, RemoteButtonGlyphs::kCount> kLooks{{
    {qRgb(0, 0, 0), false},        // up
    {qRgb(160, 160, 160), false},  // disabled
    {qRgb(128, 0, 0), true},       // clicked
    {qRgb(255, 0, 0), true},       // down
}};

// Drawn pixel by pixel, so the shipped file is the same on every machine.
void DrawGlyph(QImage& strip, int index) {
    const GlyphLook look = kLooks[static_cast<std::size_t>(index)];
    const QRgb face = qRgb(212, 208, 200);
    const QRgb light = qRgb(255, 255, 255);
    const QRgb shadow = qRgb(128, 128, 128);
    const int w = RemoteButtonGlyphs::kWidth;
    const int h = RemoteButtonGlyphs::kHeight;
    const int left = index * w;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            QRgb colour = face;
            const bool topLeft = x == 0 || y == 0;
            const bool bottomRight = x == w - 1 || y == h - 1;
            if (topLeft || bottomRight) colour = (topLeft != look.sunken) ? light : shadow;
            // A round lamp of radius 4.5 in the middle, a pixel lower while pressed.
            const int shift = look.sunken ? 1 : 0;
            const int dx = 2 * x - (w - 1) - 2 * shift;
            const int dy = 2 * y - (h - 1) - 2 * shift;
            if (dx * dx + dy * dy < 81) colour = look.lamp;
            strip.setPixel(left + x, y, colour);
        }
    }
}

}  // namespace

QImage RemoteButtonGlyphs::DrawStrip() {
    QImage strip(kCount * kWidth, kHeight, QImage::Format_RGB32);
    for (int i = 0; i < kCount; ++i) DrawGlyph(strip, i);
    return strip;
}

RemoteButtonGlyphs::RemoteButtonGlyphs(const QImage& strip, bool fromFile) : fromFile_(fromFile) {
    for (int i = 0; i < kCount; ++i)
        glyphs_[static_cast<std::size_t>(i)] = strip.copy(i * kWidth, 0, kWidth, kHeight);
}

RemoteButtonGlyphs RemoteButtonGlyphs::Load(const std::filesystem::path& accessories) {
    // A missing, unreadable or wrongly sized file gives the drawn glyphs, so a panel always builds.
    QImage strip(QString::fromStdString((accessories / kFileName).string()), "BMP");
    if (strip.width() == kCount * kWidth && strip.height() == kHeight)
        return RemoteButtonGlyphs(strip.convertToFormat(QImage::Format_RGB32), true);
    return RemoteButtonGlyphs(DrawStrip(), false);
}

}  // namespace zelvo
