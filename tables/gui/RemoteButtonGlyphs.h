#pragma once
// The four pictures of a real-time control button (up, disabled, clicked, down), read from
// Accessories/RemoteBitMapRotSchwarz2.bmp, where they stand side by side. GUI thread only.
#include <QImage>

#include <array>
#include <filesystem>

namespace zelvo {

// The four pictures of a real-time control button (up, disabled, clicked, down).
class RemoteButtonGlyphs {
public:
    // The button's states, in the order of the glyphs in the file.
    enum Glyph { Up = 0, Disabled = 1, Clicked = 2, Down = 3 };
    static constexpr int kCount = 4;
    // A glyph is the whole face of the 15 x 20 button.
    static constexpr int kWidth = 15;
    static constexpr int kHeight = 20;
    static constexpr const char* kFileName = "RemoteBitMapRotSchwarz2.bmp";

    // Reads the file in the Accessories folder; never fails (see FromFile).
    static RemoteButtonGlyphs Load(const std::filesystem::path& accessories);
    // The four drawn glyphs side by side: what the shipped file holds.
    static QImage DrawStrip();

    const QImage& Picture(Glyph glyph) const { return glyphs_[glyph]; }
    // False when the file was missing, unreadable or of another size and the glyphs were drawn.
    bool FromFile() const { return fromFile_; }

private:
    RemoteButtonGlyphs(const QImage& strip, bool fromFile);

    std::array<QImage, kCount> glyphs_;
    bool fromFile_;
};

}  // namespace zelvo
