#pragma once
// The picture of the table editor's curve view: the table as a curve in a 128 x 128 box
// with its supporting points marked, and below it the mapping diagram from the input
// axis to the output axis. Drawn on a TableRaster, which the view shows and the curve fit
// reads back. GUI thread (the raster and the editor's state are the GUI thread's).
#include <array>
#include <cstdint>

#include "Table.h"
#include "TableRaster.h"

namespace zelvo {

inline constexpr int kCurveViewWidth = 193;
inline constexpr int kCurveViewHeight = 681;
// The curve's box: x 30..157 for the indexes, y 10..137 from the higher to the lower end
// value. The curve fit reads the picture back inside it.
inline constexpr int kBoxLeft = 30;
inline constexpr int kBoxTop = 10;
inline constexpr int kBoxRight = kBoxLeft + kTableSize - 1;
inline constexpr int kBoxBottom = kBoxTop + kTableSize - 1;

// What the picture depends on: the editor's state.
struct TablePictureState {
    const Table* table = nullptr;
    bool floatDisplay = false;  // the box shows true values (else scaled values)
    int direction = 0;          // 1: the diagram's input axis is on the right
    bool remoteLayout = false;  // the real-time control editor's axis titles
    bool building = false;      // no markers while rows are being filled
    const std::array<uint8_t, kTableSize>* supportPoint = nullptr;
    const std::array<float, kTableSize>* supportValue = nullptr;
};

// d / (b / c) toward zero, b / c taken in single precision; 1 when c is 0.
int ScaleByRatio(int b, int c, int d);

// Fills the raster with its brush colour and draws the whole picture.
void DrawTablePicture(TableRaster& r, const TablePictureState& s);

// The blue frame just outside the curve's box; leaves the pen blue.
void DrawCurveBoxFrame(TableRaster& r);

}  // namespace zelvo
