#pragma once
// The thin level meter over a connector. Engine threads only write the module's
// MeterRequest and queue the meter's id; the GUI thread's refresh looks the meter up by
// id and calls CheckMe, which approaches the target in steps, holds it and falls back.
// The bar is drawn onto a kept canvas, so what was drawn stays until it is cleared.
#include <QImage>
#include <QWidget>
#include <cstdint>

#include "MeterFahrplan.h"

namespace zelvo {

class MeterRegistry;

class Meter : public QWidget {
public:
    // The owner (a connector) is also the parent. The output and input flags say whether
    // the pointer's gestures belong to the connector underneath; they always do here, as
    // the meter lets every mouse event through to it.
    Meter(QWidget* owner, int maximum, int left, int top, int width, int height, const QString& caption,
          bool outputFlag, bool inputFlag);
    ~Meter() override;

    void Set(int value);
    // -1 when the display has finished and the meter may leave the queue, else 0.
    int CheckMe(int32_t now, MeterRequest& request);

    // Connects the meter to the id under which its module queues it.
    void Attach(MeterRegistry& registry, MeterId id);
    MeterId Id() const { return id_; }

    void SetBright(bool on) { bright_ = on; }
    void SetCaption(const QString& c) {
        caption_ = c;
        hasCaption_ = !c.isEmpty();
    }
    QString Caption() const { return caption_; }

    int CurrentValue() const { return current_; }
    bool Falling() const { return falling_; }
    bool Clip() const { return clip_; }
    int BarLength() const { return lastBar_; }
    QRgb LastPenColour() const { return lastPen_; }
    const QImage& Canvas() const { return canvas_; }
    // What the last level wrote beside its bar, and where.
    QString ShownCaption() const { return shownCaption_; }
    QRect CaptionPlace() const { return captionPlace_; }

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    QString LitCaption() const;

    QString caption_;
    QString shownCaption_;
    QRect captionPlace_;
    bool hasCaption_;
    bool onConnector_;  // covers a connector, whose own text shows while it is idle
    float scale_;
    int current_ = 0;
    bool clip_ = false;
    bool falling_ = false;
    bool needsClear_ = true;
    bool levelShown_ = false;  // until the first level, only the caption is drawn
    int stepSize_ = 0;
    bool bright_ = false;
    int lastBar_ = 0;
    QRgb lastPen_ = 0;
    QImage canvas_;
    MeterRegistry* registry_ = nullptr;
    MeterId id_ = 0;
};

// The widget that a Listener's parameter rows use as a simple bar (the second meter kind).
class Meter1 : public QWidget {
public:
    explicit Meter1(QWidget* owner);
    void Set(int value);
    void SetCaption(const QString& text);
    void NeuSetColor(uint32_t colour);  // sets the bar's colour anew (Neu = new)
    QString Caption() const { return caption_; }

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    QString caption_;
    uint32_t colour_;
};

}  // namespace zelvo
