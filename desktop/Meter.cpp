#include "Meter.h"

#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <algorithm>
#include <cmath>

#include "MeterRegistry.h"
#include "Random.h"
#include "TColor.h"

namespace zelvo {

Meter::Meter(QWidget* owner, int maximum, int left, int top, int width, int height, const QString& caption,
             bool outputFlag, bool inputFlag)
    : QWidget(owner),
      caption_(caption),
      hasCaption_(!caption.isEmpty()),
      onConnector_(outputFlag || inputFlag),
      scale_(width > 0 ? static_cast<float>(maximum) / static_cast<float>(width) : 0.0f) {
    setGeometry(left, top, width, height);
    // The connector underneath owns the wire gestures.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    canvas_ = QImage(std::max(width, 1), std::max(height, 1), QImage::Format_ARGB32_Premultiplied);
    canvas_.fill(Qt::transparent);
    show();
}

Meter::~Meter() {
    if (registry_ != nullptr) registry_->Remove(id_, this);
}

void Meter::Attach(MeterRegistry& registry, MeterId id) {
    if (registry_ != nullptr) registry_->Remove(id_, this);
    registry_ = &registry;
    id_ = id;
    registry.Add(id, this);
}

void Meter::Set(int value) {
    QPainter p(&canvas_);
    if (value == 0 || needsClear_) {
        p.fillRect(canvas_.rect(), Qt::white);
        needsClear_ = false;
    }
    // A zero maximum or width gives no usable scale: draw no bar rather than divide by it.
    float fx = scale_ > 0.0f && std::isfinite(scale_) ? static_cast<float>(value) / scale_ : 0.0f;
    fx = std::clamp(fx, -1.0e6f, 1.0e6f);
    int x = static_cast<int>(fx);
    TColor pen = kMaroon;
    if (clip_) {
        pen = kRed;
    } else if (value > 100 && bright_) {
        pen = kYellow;
    }
    if (value >= 1 && !falling_) x = std::max(2, x);
    QPen qpen(ToQColor(pen));
    qpen.setWidth(height() / 2);
    qpen.setCapStyle(Qt::FlatCap);
    p.setPen(qpen);
    p.drawLine(x, 7, 0, 7);
    shownCaption_ = clip_ ? QStringLiteral("CLIP") : LitCaption();
    captionPlace_ = QRect();
    if (!shownCaption_.isEmpty()) {
        p.setFont(font());
        const QFontMetrics fm(font());
        // The text follows the end of the bar as far as the meter shows it whole.
        const int advance = fm.horizontalAdvance(shownCaption_);
        const int left = std::max(0, std::min(x, width() - advance));
        const QPoint at(left, fm.ascent());
        if (left == x) {
            // On white beside the bar, its box wiping what a longer bar left there.
            p.setPen(Qt::black);
            p.setBackgroundMode(Qt::OpaqueMode);
            p.setBackground(Qt::white);
            p.drawText(at, shownCaption_);
        } else {
            // Over the bar: what a longer bar left is wiped, and the text is white on the bar
            // and black beside it, so both the level and the text stay in sight.
            const int thickness = qpen.width();
            const QRect bar(0, 7 - thickness / 2, std::max(0, x), thickness);
            p.fillRect(QRect(QPoint(std::max(0, x), 0), canvas_.rect().bottomRight()), Qt::white);
            p.setBackgroundMode(Qt::TransparentMode);
            p.setClipRegion(QRegion(canvas_.rect()).subtracted(bar));
            p.setPen(Qt::black);
            p.drawText(at, shownCaption_);
            p.setClipRect(bar);
            p.setPen(Qt::white);
            p.drawText(at, shownCaption_);
            p.setClipping(false);
        }
        captionPlace_ = QRect(left, 0, advance, fm.height());
    }
    levelShown_ = true;
    current_ = value;
    lastBar_ = x;
    lastPen_ = ToQColor(pen).rgb();
    update();
}

int Meter::CheckMe(int32_t now, MeterRequest& request) {
    const int32_t deadline = request.deadline.load(std::memory_order_relaxed);
    const int32_t target = request.target.load(std::memory_order_relaxed);
    int32_t steps = request.steps.load(std::memory_order_relaxed);
    int32_t clip = request.clip.load(std::memory_order_relaxed);
    clip_ = clip != 0;

    if (deadline == -1) {
        Set(target);
        return -1;
    }
    if (steps >= 1 && deadline > now) {
        if (steps == 3) {
            falling_ = false;
            stepSize_ = (target - current_) / 3;
        }
        Set(target - (steps - 1) * stepSize_);
        // A new request written meanwhile keeps its own step count.
        request.steps.compare_exchange_strong(steps, steps - 1, std::memory_order_relaxed);
        return 0;
    }
    if (deadline >= now) {
        if (deadline - now <= 20) return 0;
        // The slow decay while the deadline is still far away.
        if (current_ >= 31) {
            Set(current_ - current_ / 30);
        } else if (static_cast<int>(Random::Below(30)) < current_) {
            Set(std::max(current_ - 1, 1));
        }
        return 0;
    }
    if (current_ < 1) {
        current_ = 0;
        Set(0);
        request.steps.compare_exchange_strong(steps, 0, std::memory_order_relaxed);
        request.clip.compare_exchange_strong(clip, 0, std::memory_order_relaxed);
        clip_ = false;
        return -1;
    }
    falling_ = true;
    Set(current_ - std::max(current_ / 3, 1));
    return 0;
}

QString Meter::LitCaption() const {
    if (!caption_.trimmed().isEmpty()) return caption_;
    // A lit meter hides its connector's text: it shows it in its place.
    const auto* connector = qobject_cast<const QLabel*>(parentWidget());
    return connector != nullptr && connector->textFormat() != Qt::RichText ? connector->text().trimmed()
                                                                           : QString();
}

void Meter::paintEvent(QPaintEvent* /*e*/) {
    QPainter p(this);
    // Idle over a connector it paints nothing: the connector's own text is in sight.
    if (!levelShown_ && !onConnector_ && hasCaption_ && !caption_.trimmed().isEmpty()) {
        // An idle meter of its own names its row from the start, as it does once a level came
        // and went.
        p.setPen(Qt::black);
        p.setBackgroundMode(Qt::OpaqueMode);
        p.setBackground(Qt::white);
        p.drawText(QPoint(0, fontMetrics().ascent()), caption_);
        return;
    }
    p.drawImage(0, 0, canvas_);
}

Meter1::Meter1(QWidget* owner) : QWidget(owner), colour_(kBlack) {
    setGeometry(owner->width() - 39, 0, 0, owner->height());
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void Meter1::Set(int value) {
    const int w = value / 3;
    colour_ = w < 40 ? kBlue : kRed;
    resize(std::max(0, std::min(39, w)), height());
    update();
}

void Meter1::SetCaption(const QString& text) {
    caption_ = text;
    update();
}

void Meter1::NeuSetColor(uint32_t colour) {
    colour_ = colour;
    update();
}

void Meter1::paintEvent(QPaintEvent* /*e*/) {
    QPainter p(this);
    p.fillRect(rect(), ToQColor(colour_));
    p.setPen(Qt::white);
    p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, caption_);
}

}  // namespace zelvo
