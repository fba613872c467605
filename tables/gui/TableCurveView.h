#pragma once
// The table editor's curve view (PaintBox1). It shows a TableRaster: normally the
// editor's picture, drawn afresh on every paint; while a curve fit runs, whatever the fit
// put there last. GUI thread only.
#include <QWidget>
#include <functional>

#include "TableRaster.h"

namespace zelvo {

class TableCurveView : public QWidget {
public:
    // `draw` draws the picture onto the raster.
    TableCurveView(QWidget* parent, std::function<void(TableRaster&)> draw);

    // Draws the picture now and shows it at the next paint; the view follows the table again.
    void ShowPicture();
    // Shows this raster as it is (the fit's bitmap) until the next ShowPicture.
    void ShowRaster(const TableRaster& r);
    // Clears the view to its brush colour until the next ShowPicture.
    void ClearView();
    // Draws a black curve over what the view shows.
    void DrawCurveOver(const std::array<RasterPoint, 4>& points);

    const TableRaster& Canvas() const { return canvas_; }
    // The raster as an image, texts included, as the view paints it.
    QImage Render() const;

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    std::function<void(TableRaster&)> draw_;
    TableRaster canvas_;
    bool live_ = true;
};

}  // namespace zelvo
