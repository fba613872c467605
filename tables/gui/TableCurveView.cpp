#include "TableCurveView.h"

#include <QImage>
#include <QPainter>

#include "TablePicture.h"

namespace zelvo {

TableCurveView::TableCurveView(QWidget* parent, std::function<void(TableRaster&)> draw)
    : QWidget(parent), draw_(std::move(draw)), canvas_(kCurveViewWidth, kCurveViewHeight) {
    resize(kCurveViewWidth, kCurveViewHeight);
}

void TableCurveView::ShowPicture() {
    live_ = true;
    draw_(canvas_);
    update();
}

void TableCurveView::ShowRaster(const TableRaster& r) {
    live_ = false;
    canvas_ = r;
    repaint();  // the fit does not return to the event loop; the user watches it here
}

void TableCurveView::ClearView() {
    live_ = false;
    canvas_.Clear();
    repaint();
}

void TableCurveView::DrawCurveOver(const std::array<RasterPoint, 4>& points) {
    live_ = false;
    canvas_.SetPen(kRasterBlack);
    canvas_.PolyBezier(points);
    repaint();
}

QImage TableCurveView::Render() const {
    QImage image(canvas_.Width(), canvas_.Height(), QImage::Format_RGB32);
    const uint32_t* from = canvas_.Pixels().data();
    for (int y = 0; y < canvas_.Height(); ++y) {
        auto* line = reinterpret_cast<uint32_t*>(image.scanLine(y));
        for (int x = 0; x < canvas_.Width(); ++x) line[x] = 0xFF000000u | *from++;
    }
    QPainter p(&image);
    p.setFont(font());
    p.setPen(Qt::black);
    for (const RasterText& t : canvas_.Texts())
        p.drawText(QRect(t.x, t.y, 400, 40), Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip,
                   QString::fromStdString(t.text));
    return image;
}

void TableCurveView::paintEvent(QPaintEvent* /*e*/) {
    if (live_) draw_(canvas_);
    QPainter p(this);
    p.drawImage(0, 0, Render());
}

}  // namespace zelvo
