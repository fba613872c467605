#pragma once
// A 32-bit pixel canvas of our own for the table curve: the picture and the curve fit are
// drawn here with integer rules, so the fit finds the same curve on every machine. Lines
// leave out their end point and Bézier curves are flattened with integer arithmetic.
// Texts are not rasterised: they are kept in a list for whoever shows the canvas.
// A pixel value is 0x00RRGGBB; 0 is black. Single-threaded (GUI thread).
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace zelvo {

inline constexpr uint32_t kRasterBlack = 0x000000;
inline constexpr uint32_t kRasterBlue = 0x0000FF;
inline constexpr uint32_t kRasterRed = 0xFF0000;
inline constexpr uint32_t kRasterFace = 0xF0F0F0;  // the window's face colour

struct RasterPoint {
    int x = 0;
    int y = 0;
    bool operator==(const RasterPoint&) const = default;
};

struct RasterText {
    int x = 0;
    int y = 0;
    std::string text;
};

enum class PenStyle { Solid, Dotted };

class TableRaster {
public:
    TableRaster(int width, int height);

    int Width() const { return width_; }
    int Height() const { return height_; }

    // Fills the whole canvas with the brush colour and drops the texts.
    void Clear();
    void SetBrush(uint32_t colour) { brush_ = colour; }
    uint32_t Brush() const { return brush_; }
    void SetPen(uint32_t colour, PenStyle style = PenStyle::Solid);
    uint32_t PenColour() const { return pen_; }

    void MoveTo(int x, int y);
    // From the pen position to (x, y), without (x, y) itself; the pen then stands there.
    void LineTo(int x, int y);
    // One cubic segment from p[0] to p[3] with p[1], p[2] as control points, in the pen;
    // p[3] itself is not set. The pen ends at p[3].
    void PolyBezier(const std::array<RasterPoint, 4>& p);
    // The ellipse inside the box from (x1, y1) to (x2, y2), right and bottom excluded:
    // outline in the pen colour, inside in the brush colour.
    void Ellipse(int x1, int y1, int x2, int y2);
    void SetPixel(int x, int y, uint32_t colour);
    // 0xFFFFFFFF outside the canvas (never black).
    uint32_t Pixel(int x, int y) const;
    // One pixel row; null outside the canvas.
    const uint32_t* ScanLine(int y) const;

    // Only pixels inside the box from (x1, y1) to (x2, y2), both included, are drawn until
    // the clip is taken away again.
    void SetClip(int x1, int y1, int x2, int y2);
    void ClearClip();

    void TextOut(int x, int y, std::string text);
    const std::vector<RasterText>& Texts() const { return texts_; }
    const std::vector<uint32_t>& Pixels() const { return pixels_; }

private:
    void Plot(int64_t x, int64_t y, uint32_t colour);

    int width_;
    int height_;
    std::vector<uint32_t> pixels_;
    std::vector<RasterText> texts_;
    uint32_t brush_ = kRasterFace;
    uint32_t pen_ = kRasterBlack;
    PenStyle style_ = PenStyle::Solid;
    RasterPoint at_;
    bool clipped_ = false;
    RasterPoint clipFrom_, clipTo_;
};

}  // namespace zelvo
