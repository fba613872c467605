/*
 * Ties the fields, bars and switches of the chords editor to the engine words behind them. A
 * change made by the user enters through a handler, which checks or converts it, stores it in the
 * bound word and then calls SyncBoundControls. Paired controls are moved through their own setText
 * or setValue, so that the partner's handler stores the partner's word; the chain ends where
 * nothing differs any more. Constructors install the handler only after the first value is shown,
 * so building a widget does not run it.
 */
#include "ChordsWidgets.h"

#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QPointer>
#include <QProxyStyle>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

#include "DatPlayMidiChords.h"
#include "FloatTEdit.h"
#include "GUIModul.h"
#include "Knoepfe.h"
#include "NumberFormat.h"
#include "PanelLook.h"
#include "SyncBoundControls.h"
#include "UserDialogs.h"

namespace zelvo {

namespace {

// Above this position the bars of one group box limit each other, see BarChange.
constexpr int kMiddle = 64;  // a priority bar's neutral place: weight 1.0

// The application's look with a handle ("thumb") of its own length; its hints and sizes
// otherwise stay the application's.
class ThumbLengthStyle final : public QProxyStyle {
public:
    // The base style is made anew from its name: a QProxyStyle owns the style object it is given,
    // and the application's own must not be taken over.
    explicit ThumbLengthStyle(int length) : QProxyStyle(QApplication::style()->name()), length_(length) {}
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
        // The application's style is asked at each call, so a style set later is followed too.
        return metric == PM_SliderLength ? length_
                                         : QApplication::style()->pixelMetric(metric, option, widget);
    }
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        return QApplication::style()->styleHint(hint, option, widget, returnData);
    }

private:
    const int length_;
};

// One look per length for all bars, gone with the application.
QStyle* ThumbStyle(int length) {
    // Widgets do not own the style given to setStyle, so it needs another owner: the application
    // object. The QPointer turns null when that deletes the style, and the next call makes a new
    // one instead of returning a dangling pointer.
    static std::map<int, QPointer<QStyle>> styles;
    QPointer<QStyle>& style = styles[length];
    if (style.isNull()) {
        style = new ThumbLengthStyle(length);
        style->setParent(QApplication::instance());
    }
    return style;
}

}  // namespace

// --- ChordsBoundInt ---

int32_t ChordsBoundInt::Load() const {
    // The relaxed word needs no lock; the plain words below are read only inside Inspect. A voice
    // index beyond the present voices gives 0, which can happen to a field built before the voice
    // count fell.
    if (word_ != nullptr) return word_->Load();
    int32_t v = 0;
    if (rules_ == nullptr) return v;
    rules_->Inspect([&](const AkkordProduktionsRegeln& r) {
        if (ruleWord_ != nullptr)
            v = r.*ruleWord_;
        else if (voice_ >= 0 && static_cast<size_t>(voice_) < r.Voices.size())
            v = r.Voices[static_cast<size_t>(voice_)].*voiceWord_;
    });
    return v;
}

// Follows the same order of cases as Load. A voice index out of range drops the value silently.
void ChordsBoundInt::Store(int32_t v) const {
    if (word_ != nullptr) {
        word_->Store(v);
        return;
    }
    if (rules_ == nullptr) return;
    // The voice count is no plain store, as the voice records have to change with it. This case
    // must come before Edit, where the count would be written without them.
    if (ruleWord_ == &AkkordProduktionsRegeln::VoiceCount) {
        // A track's voice parameters point into its voice records: the track moves them over.
        if (rules_->keeper != nullptr)
            rules_->keeper->SetVoiceCount(v, kCarryPlayerEditor);
        else
            rules_->SetVoiceCount(v);
        return;
    }
    rules_->Edit([&](AkkordProduktionsRegeln& r) {
        if (ruleWord_ != nullptr)
            r.*ruleWord_ = v;
        else if (voice_ >= 0 && static_cast<size_t>(voice_) < r.Voices.size())
            r.Voices[static_cast<size_t>(voice_)].*voiceWord_ = v;
    });
}

// --- ChordsTEdit ---

ChordsTEdit::ChordsTEdit(QWidget* owner, FieldPlace place, ChordsBoundInt bound, ValueRange range, int kind,
                         int plusSign, UserDialogs& dialogs)
    : JK_TEdit_MausFunktion(owner, range.minimum, range.maximum),
      Kind(kind),
      boundInt_(bound),
      dialogs_(dialogs) {
    PlusSign = plusSign;
    QString shown = QStringLiteral("129");
    if (boundInt_.IsSet()) {
        int32_t v = boundInt_.Load();
        // A melody voice is left unclamped because its stored number counts from 0 while the range
        // is meant for the shown one, from 1. Every other kind is clamped, and a corrected value
        // goes back to the engine so that field and engine agree from the start.
        if (kind != kMelodyVoice) {
            const int32_t c = Clamped(v);
            if (c != v) boundInt_.Store(c);
            v = c;
        }
        // A stored -1 is shown as a dash. Otherwise a melody voice stored as 2 shows "3", and with
        // a plus sign wanted a plain 5 shows "+5" while 0 stays "0".
        if (v == -1) {
            shown = QStringLiteral(" - ");
        } else {
            shown = QString::number(kind == kMelodyVoice ? v + 1 : v);
            if (plusSign != 0 && v >= 1) shown.prepend('+');
        }
    }
    lastAcceptedText_ = shown;
    const bool large = kind == kVoiceCount || kind == kMelodyVoice;
    Init(place, !large && range.maximum >= 1000 ? 45 : 40, large ? 12 : 8);
}

ChordsTEdit::ChordsTEdit(QWidget* owner, FieldPlace place, Relaxed<double>* bound, ValueRange range, int kind,
                         int plusSign, UserDialogs& dialogs)
    : JK_TEdit_MausFunktion(owner, range.minimum, range.maximum),
      Kind(kind),
      boundDouble_(bound),
      dialogs_(dialogs) {
    PlusSign = plusSign;
    double v = bound->Load();
    // Written as a negated comparison so that a NaN, which fails every comparison, also becomes
    // the minimum.
    if (!(v >= range.minimum)) v = range.minimum;
    if (v > range.maximum) v = range.maximum;
    bound->Store(v);
    lastAcceptedText_ = GeneralNumberText(v);
    Init(place, range.minimum < 0 || range.maximum >= 1000 ? 45 : 33, 8);
}

// The font is set before the geometry because the height comes from sizeHint, which depends on it.
// OnEdit comes last, so the first text is not applied as if it had been typed.
void ChordsTEdit::Init(FieldPlace place, int width, int pointSize) {
    QFont f = font();
    f.setPointSize(pointSize);
    setFont(f);
    setGeometry(place.left, place.top, width, sizeHint().height());
    setToolTip(RangeText(min_, max_));
    ShowText(lastAcceptedText_);
    OnEdit([this] { ApplyText(); });
}

void ChordsTEdit::ShowCopies() {
    SyncBoundControls(Remote, this);
}

// Puts the last accepted text back; the bound word was not touched by the refused one.
void ChordsTEdit::Refuse() {
    ShowText(lastAcceptedText_);
}

// Tells two failures apart: `notANumber` is set only for unreadable text, which gets a message,
// while a value out of range or in conflict with its partner just returns false. Changes nothing
// itself.
bool ChordsTEdit::CheckInt(const QString& t, int32_t& v, bool& notANumber) const {
    // Long values (the rest limit) take a float too, truncated.
    bool ok = false;
    if (max_ > 1000)
        ok = TruncatedIntOfText(t, v);
    else
        v = t.toInt(&ok, 10);
    if (!ok) {
        notANumber = true;
        return false;
    }
    if (!InRange(v)) return false;
    // A locked pair skips the order check, since ApplyInt then gives both fields the same text.
    // Checking against the partner's old value would block each move past it.
    const bool locked = Lock != nullptr && Lock->Load() != 0;
    std::optional<int32_t> other;
    // The partner's stored value counts, not its text, which may be half typed. With the upper
    // field stored at 55, a lower field refuses 60 and accepts 55.
    if (Partner != nullptr && Partner->boundInt_.IsSet())
        other = Partner->boundInt_.Load();
    else if (PartnerWord != nullptr)
        other = PartnerWord->Load();
    if (other.has_value() && !locked) {
        if (Kind == kLowerField && v > *other) return false;
        if (Kind == kUpperField && v < *other) return false;
    }
    // Compares with the count's accepted text, both counted from 1: with 4 voices, 4 passes and 5
    // is refused.
    if (Kind == kMelodyVoice && Partner != nullptr) {
        const int count = Partner->LastAcceptedText().toInt(&ok, 10);
        if (ok && v > count) return false;
    }
    return true;
}

// Applies a value that CheckInt has passed; ApplyText has already recorded its text as accepted.
void ChordsTEdit::ApplyInt(int32_t v) {
    if (Kind == kVoiceCount && Partner != nullptr) {
        ChordsTEdit* melody = Partner;
        // The melody field gets its new maximum before its text is lowered. Going from 6 voices to
        // 4 with melody voice 5 sets its text to "4", which its own ApplyText checks against the
        // new count and stores as 3.
        melody->SetMax(v);
        melody->setToolTip(RangeText(melody->Min(), v));
        bool ok = false;
        if (melody->text().toInt(&ok, 10) > v && ok) melody->setText(QString::number(v));
    }
    if (boundInt_.IsSet()) boundInt_.Store(Kind == kMelodyVoice ? v - 1 : v);
    // After the store, so that the rebuilt rows read the new count or melody voice.
    if ((Kind == kVoiceCount || Kind == kMelodyVoice) && RebuildVoiceRows) RebuildVoiceRows();
    if ((Kind == kUpperField || Kind == kLowerField) && Rules != nullptr) Rules->PrepareCandidateSearch();
    // The partner applies the copied text through its own handler. It then finds this field's text
    // equal to its own, and the exchange stops there.
    if (Lock != nullptr && Lock->Load() != 0 && Partner != nullptr && Partner->text() != text())
        Partner->setText(text());
}

void ChordsTEdit::ApplyText() {
    const QString t = text();
    // Text that is only the start of a number is left alone: nothing is stored and no message
    // interrupts the typing. A lone minus counts as a start only where the range goes below 0.
    if (t.isEmpty() || t == QStringLiteral("+") || (t == QStringLiteral("-") && min_ < 0)) return;
    if (SkipNextChange) {
        SkipNextChange = false;
        return;
    }
    setCursorPosition(static_cast<int>(t.size()));
    if (IsFloat()) {
        double d = 0.0;
        // Float fields check only that the number is finite and in range, then store it directly;
        // partner, lock and the kind's effects belong to the integer path below.
        if (!FloatTEdit::ParseFinite(t, d)) {
            dialogs_.MessageBox("This is for numbers", "", DialogButtons::Ok);
            Refuse();
        } else if (d < min_ || d > max_) {
            Refuse();
        } else {
            boundDouble_->Store(d);
            lastAcceptedText_ = t;
            if (AfterApply) AfterApply();
        }
        SyncBoundControls(Remote, this);
        return;
    }
    int32_t v = 0;
    bool notANumber = false;
    if (!CheckInt(t, v, notANumber)) {
        if (notANumber) dialogs_.MessageBox("This is for numbers", "", DialogButtons::Ok);
        Refuse();
    } else {
        // Accepted first: the melody field checks itself against this count.
        lastAcceptedText_ = t;
        ApplyInt(v);
        if (AfterApply) AfterApply();
    }
    SyncBoundControls(Remote, this);
}

// Shows the accepted text again, which drops anything left half typed. With a plus sign wanted,
// "5" becomes "+5"; text that already has a sign and the dash stay as they are.
void ChordsTEdit::FieldExit() {
    QString t = lastAcceptedText_;
    if (PlusSign != 0 && !t.startsWith('+') && !t.startsWith('-') && t != QStringLiteral(" - ")) {
        t.prepend('+');
        lastAcceptedText_ = t;
    }
    ShowText(t);
}

// Takes the base that ApplyDragDelta adds to. Unreadable text leaves the former base in place.
void ChordsTEdit::CaptureValue() {
    if (IsFloat()) {
        double d = 0.0;
        if (FloatTEdit::ParseFinite(text(), d)) floatBase_ = d;
    } else {
        int32_t v = 0;
        if (TruncatedIntOfText(text(), v)) intBase_ = v;
    }
}

// `change` counts from the captured base, not from the last step, so repeated calls do not add up.
// The result goes in by setText and passes the same checks as typed text.
void ChordsTEdit::ApplyDragDelta(int change) {
    // Keeps a drag within two voices of the base: from 4 it reaches 2 to 6 at most, however far
    // the mouse goes.
    if (Kind == kVoiceCount || Kind == kMelodyVoice) change = std::clamp(change, -2, 2);
    if (IsFloat()) {
        // One unit of change is a tenth: base 1.5 with a change of 7 gives 2.2.
        const double v =
            std::clamp(floatBase_ + 0.1 * change, static_cast<double>(min_), static_cast<double>(max_));
        setText(FixedDecimalsText(v, 1));
    } else {
        // Added as long long, so that a large base plus the change cannot overflow before Clamped
        // limits it.
        setText(QString::number(Clamped(static_cast<long long>(intBase_) + change)));
    }
}

// --- ChordsDissonanzBar ---

ChordsDissonanzBar::ChordsDissonanzBar(QWidget* owner, Relaxed<int32_t>* lock, int kind,
                                       Relaxed<int32_t>* bound, int top, int left)
    : QSlider(Qt::Vertical, owner), Kind(kind), ThumbLength(20), Lock(lock), Bound(bound) {
    setRange(0, 127);
    // Position 0 stands at the top, as the highest value.
    setInvertedAppearance(true);
    setTickInterval(32);
    setTickPosition(QSlider::TicksRight);
    setStyle(ThumbStyle(ThumbLength));
    setGeometry(left, top, 31, 80);
    // Position and value run opposite ways: a stored 100 puts the handle at 27, and BarChange
    // turns it back with the same 127 minus position. The one-by-one mute bar starts at 0, with
    // its position used directly.
    setValue(kind < 10 && bound != nullptr ? 127 - std::clamp(bound->Load(), 0, 127) : 0);
    connect(this, &QSlider::valueChanged, this, [this] { BarChange(); });
}

ChordsDissonanzBar::ChordsDissonanzBar(QWidget* owner, int index, Relaxed<float>* weight, int top, int left)
    : QSlider(Qt::Horizontal, owner), Kind(index), ThumbLength(15), Lock(nullptr), Weight(weight) {
    setRange(0, 127);
    setValue(kMiddle);
    setTickInterval(kMiddle);
    setTickPosition(QSlider::TicksBelow);
    setStyle(ThumbStyle(ThumbLength));
    setGeometry(left, top, 150, 31);
    setToolTip(QString::number(127 - kMiddle));
    // Enters itself in the group box's table, through which the priority bars find each other. The
    // parent is already set by the QSlider constructor, so Group works here.
    if (EinChordSettingsFeld* g = Group(); g != nullptr && index >= 0 && index < 5)
        g->PriorityBars[static_cast<size_t>(index)] = this;
    connect(this, &QSlider::valueChanged, this, [this] { BarChange(); });
}

// Null when the parent is no such group box; the bar then works alone, without limiting others.
EinChordSettingsFeld* ChordsDissonanzBar::Group() const {
    return dynamic_cast<EinChordSettingsFeld*>(parentWidget());
}

float ChordsDissonanzBar::WeightOfPosition(int position) {
    if (position < kMiddle) return static_cast<float>(position) / kMiddle;
    return static_cast<float>(position - kMiddle) * 9.0f / 63.0f + 1.0f;
}

void ChordsDissonanzBar::BarChange() {
    const int pos = value();
    if (Weight != nullptr) {
        EinChordSettingsFeld* g = Group();
        // Raising a bar above the middle while another is held leaves only these two above it: the
        // rest drop to 64 at most. Each setValue here runs BarChange for that bar and stores its
        // weight, but does not come back into this block, as the bar is either not above the
        // middle or is the held one.
        if (pos > kMiddle && g != nullptr && g->HeldBar >= 0 && g->HeldBar < 5 && g->HeldBar != Kind) {
            for (int i = 0; i < 5; ++i) {
                ChordsDissonanzBar* other = g->PriorityBars[static_cast<size_t>(i)];
                if (i != Kind && i != g->HeldBar && other != nullptr)
                    other->setValue(std::min(other->value(), kMiddle));
            }
            // The two positions may add up to 191, that is 127 + 64. With this bar at 100 the held
            // one may stand at 91; at 127 it is back at the neutral 64.
            if (ChordsDissonanzBar* held = g->PriorityBars[static_cast<size_t>(g->HeldBar)]; held != nullptr)
                held->setValue(std::min(held->value(), 191 - pos));
        }
        setToolTip(QString::number(127 - pos));
        Weight->Store(WeightOfPosition(pos));
    } else if (Kind >= 10) {
        // The hook takes precedence over the module pointer; with neither set, moving the bar
        // mutes nothing.
        if (OneByOneMute) {
            OneByOneMute(pos);
        } else if (MidiChords != nullptr) {
            MidiChords->MuteVoicesOneByOne(pos, MidiChords->OneByOneOrder.load(std::memory_order_relaxed));
            MidiChords->PostNotification(kMidiChordsMutesChanged);
        }
    } else {
        // Moves the partner along, whose handler calls back with the same position. QSlider sends
        // no signal for an unchanged value, so this ends.
        if (Lock != nullptr && Lock->Load() != 0 && Partner != nullptr) Partner->setValue(pos);
        if (Bound != nullptr) Bound->Store(127 - pos);
        if (Partner != nullptr) {
            // The upper bar's value never falls below the lower's.
            if (!IsMinimum && Partner->value() < pos) Partner->setValue(pos);
            if (IsMinimum && Partner->value() > pos) Partner->setValue(pos);
        }
    }
    SyncBoundControls(Remote, this);
}

// A bar left above the middle becomes the held one, which gives way when another is raised. A bar
// at or below the middle leaves the former choice standing.
void ChordsDissonanzBar::BarExit() {
    if (Weight == nullptr || value() <= kMiddle) return;
    if (EinChordSettingsFeld* g = Group()) g->HeldBar = Kind;
}

void ChordsDissonanzBar::focusOutEvent(QFocusEvent* e) {
    QSlider::focusOutEvent(e);
    BarExit();
}

// --- ChordsSetbutton ---

ChordsSetbutton::ChordsSetbutton(QWidget* owner, int size, int groupIndex, ChordsBoundInt bound, int top,
                                 int left)
    : QToolButton(owner), GroupIndex(groupIndex), Bound(bound) {
    setCheckable(true);
    setGeometry(left, top - 2, size, size);
    // Only a stored 1 counts as on.
    const bool down = Bound.IsSet() && Bound.Load() == 1;
    setChecked(down);
    ShowLook(down);
    // Bound to clicked, not toggled: setChecked from code changes the button without storing the
    // flag or making an output.
    connect(this, &QToolButton::clicked, this, [this] { SetbuttonClick(); });
}

ChordsSetbutton::ChordsSetbutton(QWidget* owner, int size, int groupIndex, ChordsBoundInt bound, int top,
                                 int left, std::unique_ptr<OutputRole> output, UserDialogs& dialogs)
    : ChordsSetbutton(owner, size, groupIndex, bound, top, left) {
    output_ = std::move(output);
    dialogs_ = &dialogs;
}

ChordsSetbutton::~ChordsSetbutton() = default;

void ChordsSetbutton::ShowLook(bool down) {
    if (down)
        ShowButtonLook(this, QStringLiteral("YES"), kRed, 6, true);
    else
        ShowButtonLook(this, QStringLiteral("NO"), kBlack, 6, false);
}

int32_t ChordsSetbutton::StoredOutput() const {
    return output_ != nullptr ? output_->StoredOutput() : 0;
}

void ChordsSetbutton::SetbuttonClick() {
    const bool down = isChecked();
    ShowLook(down);
    // Stored before any question is asked, so the new state already holds while the dialog is
    // open.
    Bound.Store(down ? 1 : 0);
    if (output_ != nullptr) {
        const int32_t n = output_->StoredOutput();
        if (!down) {
            // Only an output without wires is offered for deletion. After "No", or with wires
            // attached, its number is kept, and switching on again uses that output instead of
            // making another.
            if (n != 0 && output_->Unwired(n) && dialogs_ != nullptr &&
                dialogs_->MessageBox("Individual Output is not connected to any other module.\n\n"
                                     "Delete it completely (Yes) or just deactivate (No)?",
                                     "Delete Individual Output?",
                                     DialogButtons::YesNo) == DialogAnswer::Yes) {
                output_->DeleteOutput(n);
                output_->StoreOutput(0);
            }
        } else if (n == 0) {
            output_->StoreOutput(output_->MakeOutput());
        }
    }
    if (RefreshRoomHint && output_ != nullptr) output_->RenewRoomHint();
    SyncBoundControls(Remote, this);
}

// --- ChordsAktivMuteKnopf ---

ChordsAktivMuteKnopf::ChordsAktivMuteKnopf(QWidget* owner, int kind, const QString& downCaption,
                                           const QString& upCaption, int width, int top, int left,
                                           std::atomic<int32_t>* bound)
    : QToolButton(owner),
      Kind(kind),
      DownCaption(downCaption),
      UpCaption(upCaption),
      GroupIndex(kind == 0 ? 2 : 1),
      Bound(bound) {
    // Refresh at the end of the set-up writes the flag back as 0 or 1, so another nonzero value
    // becomes 1.
    setCheckable(true);
    setGeometry(left, top, width, 20);
    setFont(PanelFont(8));
    setChecked(Bound->load(std::memory_order_relaxed) != 0);
    Refresh();
    connect(this, &QToolButton::clicked, this, [this] { AktivMuteClick(); });
}

// The button rules the flag here, not the other way round. To follow a flag changed elsewhere,
// call setChecked first, or this overwrites it with the old state.
void ChordsAktivMuteKnopf::Refresh() {
    const bool down = isChecked();
    Bound->store(down ? 1 : 0, std::memory_order_relaxed);
    if (down)
        ShowButtonLook(this, DownCaption, kRed, 8, true);
    else
        ShowButtonLook(this, UpCaption, kBlack, 8, false);
}

void ChordsAktivMuteKnopf::AktivMuteClick() {
    // The flag is written before the module panel's own button is told to update.
    Refresh();
    if (ModulePanel == nullptr) return;
    if (Kind == 1 && ModulePanel->MuteButton != nullptr) ModulePanel->MuteButton->MuteKnopfUpdate();
    if (Kind == 0 && ModulePanel->ActiveButton != nullptr) ModulePanel->ActiveButton->ActiveKnopfUpdate();
}

// --- labels ---

namespace {
// Font first: adjustSize measures the text in the font set by then.
void PlaceLabel(QLabel* l, const QFont& f, int top, int left) {
    l->setFont(f);
    l->move(left, top);
    l->adjustSize();
}
}  // namespace

ChordsLabel::ChordsLabel(QWidget* owner, const QString& caption, int top, int left) : QLabel(caption, owner) {
    PlaceLabel(this, PanelFont(8), top, left);
}

ChordsTopBassLabel::ChordsTopBassLabel(QWidget* owner, const QString& caption, int top, int left)
    : QLabel(caption, owner) {
    PlaceLabel(this, PanelFont(10), top, left);
}

ChordsTopBassLabel::ChordsTopBassLabel(QWidget* owner, const QString& caption, int top, int left,
                                       const QFont& font, QSize size)
    : QLabel(caption, owner) {
    setFont(font);
    move(left, top);
    // A default-made QSize is invalid and so means "measure the text".
    if (size.isValid())
        resize(size);
    else
        adjustSize();
}

ChordsSpurNummerLabel::ChordsSpurNummerLabel(QWidget* owner, const QString& caption, int top, int left)
    : QLabel(caption, owner) {
    PlaceLabel(this, PanelFont(16), top, left);
}

ChordsPfeilLabel::ChordsPfeilLabel(QWidget* owner, const QString& letter, int top, int left)
    : QLabel(ArrowOf(letter), owner) {
    // Asked for by name; where the font is missing the arrow's own character shows.
    QFont f(QStringLiteral("Wingdings 3"));
    // Only size and position are adjusted here; the glyph comes from ArrowOf.
    f.setPointSize(12);
    PlaceLabel(this, f, top - 3, left);
}

QString ChordsPfeilLabel::ArrowOf(const QString& letter) {
    // The arrow font's letters the editors use, as the arrows they draw.
    if (letter == QStringLiteral("o")) return QString(QChar(0x2195));  // up and down
    // Any other letter is shown unchanged.
    return letter;
}

// --- ChordsScroller ---

ChordsScroller::ChordsScroller(QWidget* owner, int height, int top, int left)
    : QScrollArea(owner), content_(new QWidget) {
    setGeometry(left, top, 980, height);
    FillBackground(this, kChordsScrollerColour);
    FillBackground(viewport(), kChordsScrollerColour);
    FillBackground(content_, kChordsScrollerColour);
    // The scroll area does not resize its content by itself, so whoever adds voice rows has to
    // enlarge this widget before there is anything to scroll.
    content_->resize(980, height);
    // Without tracking, mouse moves arrive only while a button is held. Content and viewport both
    // need it, as the content covers the viewport and passes on moves it does not handle.
    content_->setMouseTracking(true);
    // From here the scroll area owns the content widget and deletes it.
    setWidget(content_);
    verticalScrollBar()->setTracking(true);
    viewport()->setMouseTracking(true);
    setFocusPolicy(Qt::WheelFocus);
}

void ChordsScroller::ScrollerMouseMove() {
    setFocus(Qt::MouseFocusReason);
}

void ChordsScroller::ScrollerMouseWheel(bool down) {
    QScrollBar* bar = verticalScrollBar();
    // No limit check is needed, as the scroll bar keeps its value within its range.
    bar->setValue(bar->value() + (down ? bar->singleStep() : -bar->singleStep()));
}

bool ChordsScroller::viewportEvent(QEvent* e) {
    // The event goes on to the base class in either case.
    if (e->type() == QEvent::MouseMove && FocusOnMouseMove) ScrollerMouseMove();
    return QScrollArea::viewportEvent(e);
}

void ChordsScroller::wheelEvent(QWheelEvent* e) {
    const int delta = e->angleDelta().y();
    // A notch is 120 units, so 240 gives two steps. Finer devices send less, such as 30, which
    // still counts as one step; a purely sideways turn has delta 0 and moves nothing.
    const int steps = std::max(1, std::abs(delta) / 120);
    if (delta != 0)
        for (int i = 0; i < steps; ++i) ScrollerMouseWheel(delta < 0);
    // Accepted even when nothing moved, so the wheel does not also scroll a parent widget.
    e->accept();
}

// --- EinChordSettingsFeld ---

EinChordSettingsFeld::EinChordSettingsFeld(QWidget* owner, int height, int width, int top, int left,
                                           const QString& caption, std::optional<TColor> fill)
    : QGroupBox(caption, owner) {
    setGeometry(left, top, width, height);
    // Starts from the box's present font, so its size is kept and only family and weight change.
    QFont f = font();
    f.setFamily(QString::fromLatin1(kPanelFontFamily));
    f.setBold(true);
    setFont(f);
    if (fill.has_value()) FillBackground(this, *fill);
}

}  // namespace zelvo
