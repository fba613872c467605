/*
 * Builds the settings area of a Listener and carries each value between the screen and the engine.
 * Text that is typed, or that a drag sets through ApplyDragDelta, arrives in the field's
 * TextChanged, which accepts, corrects or restores it; last_ holds the text to fall back on.
 * Refreshing runs the other way and must not come back as input: the memory fields use suppress_
 * for that, the others a signal blocker. CaptureValue has to come before ApplyDragDelta, because a
 * drag is reckoned from the captured value.
 */
#include "ListenerSettings.h"

#include <QLabel>
#include <algorithm>
#include <cmath>

#include "AssignControllerFeld.h"
#include "DatListener.h"
#include "Evaluation.h"
#include "GUIListener.h"
#include "Memory.h"
#include "NumberFormat.h"

namespace zelvo {

namespace {

constexpr int kFieldLift = 3;  // a field stands 3 px above the line given
constexpr int kMinNotes = 10;
constexpr int kMaxNotes = 100000;
constexpr int kMinSamples = 1000;
constexpr int kMaxSamples = 100000000;
constexpr int kSwitchSize = 20;
const QString kNoValue = QStringLiteral(" - ");

void PlainSmallFont(QWidget* w, int points = 8) {
    QFont f = w->font();
    f.setPointSize(points);
    f.setBold(false);
    w->setFont(f);
}

// Seconds as typed: digits and at most one separator, which must be the system's. Returns
// 1 for a number (in `seconds`), 0 to wait for more input, -1 for text to restore.
int ParseSeconds(const QString& t, double& seconds) {
    // The separator is counted only when it equals the system's, so with a decimal comma "2.5" is
    // refused and "2,5" is read as 2.5.
    const QChar sep = LocaleDecimalPoint();
    int separators = 0;
    for (const QChar c : t) {
        // isDigit also accepts digits of other scripts; the bound of 128 keeps the ASCII ones
        // only.
        if (c.isDigit() && c.unicode() < 128) continue;
        if ((c == ',' || c == '.') && c == sep && ++separators == 1) continue;
        return -1;
    }
    // With one separator counted the text can't be empty, so front and back may be read. A leading
    // separator is refused, while a trailing one, as in "2.", is a number still being typed.
    if (separators == 1 && t.front() == sep) return -1;
    if (separators == 1 && t.back() == sep) return 0;
    QString plain = t;
    plain.replace(sep, QChar('.'));
    bool ok = false;
    seconds = plain.toDouble(&ok);
    return ok ? 1 : -1;
}

// Milliseconds from seconds, truncated toward zero and held to the int range.
int32_t MsOfSeconds(double seconds) {
    const double ms = std::trunc(seconds * 1000.0);
    // The clamp comes before the cast, since converting a double outside the int range is
    // undefined.
    return static_cast<int32_t>(std::clamp(ms, -2147483648.0, 2147483647.0));
}

// Width in pixels for a number field. The final minimum of 50 covers both short ranges, so only
// the text-based width can exceed it: "0.500" gives (5 + 1) * 6 + 14 = 50 and "10.000" gives 56.
int SettingsWidth(int minimum, int maximum, const QString& text) {
    int w = 0;
    if (minimum >= 0 && maximum < 100)
        w = 20;
    else if (minimum >= 0 && maximum < 1000)
        w = 33;
    else
        w = std::max(33, (static_cast<int>(text.size()) + 1) * 6 + 14);
    return std::max(w, 50);
}

// Written as the hint always reads, whatever the locale: 1000..100000 ms as "1 ... 100,000".
QString SecondsHint(int minimum, int maximum) {
    // Integer division drops any part of a second, so the limits should be whole seconds: 1500
    // would read as 1.
    return QString::number(minimum / 1000) + QStringLiteral(" ... ") + QString::number(maximum / 1000) +
           QStringLiteral(",000");
}

}  // namespace

QString SecondsText(double ms) {
    return FixedDecimalsText(ms * 0.001, 3);
}

// Height comes before width and top before left in the parameters, the reverse of what setGeometry
// takes.
EinEvalSettingsFeld::EinEvalSettingsFeld(QWidget* owner, int height, int width, int top, int left,
                                         const QString& caption)
    : QGroupBox(caption, owner) {
    QFont f = font();
    f.setFamily(QStringLiteral("Comic Sans MS"));
    f.setBold(false);
    setFont(f);
    setGeometry(left, top, width, height);
}

// --- memory sizes ---

EvalMemChangeTEdit::EvalMemChangeTEdit(QWidget* owner, FieldPlace place, ValueRange range, int kind,
                                       GUIListener& panel)
    : JK_TEdit_MausFunktion(owner, range.minimum, range.maximum), kind_(kind), panel_(panel) {
    PlainSmallFont(this);
    setGeometry(place.left, place.top - kFieldLift, kind == 1 ? 59 : 70, sizeHint().height());
    setToolTip(RangeText(range.minimum, range.maximum));
    // The first text is set before the signal is connected, so building the field never resizes
    // the memory.
    RefreshText();
    connect(this, &QLineEdit::textChanged, this, [this] { TextChanged(); });
}

// The size in force, read afresh at each call. Without a Listener or a memory it is the field's
// minimum, so the field still shows a number within its range.
int32_t EvalMemChangeTEdit::Current() const {
    DatListener* l = panel_.Listener();
    const Memory* m = l != nullptr ? l->CurrentMemory() : nullptr;
    if (m == nullptr) return Min();
    return kind_ == 1 ? m->RequestedCapacity : m->Audio->Capacity();
}

// Sets text without having it treated as input. setText emits textChanged before it returns, so
// TextChanged sees suppress_ at 1 and leaves. Equal text is skipped because it would raise no
// signal, and the flag is cleared here as well for the time before the signal is connected.
void EvalMemChangeTEdit::SetOwnText(const QString& t) {
    if (t == text()) return;
    suppress_ = 1;
    setText(t);
    suppress_ = 0;
}

void EvalMemChangeTEdit::RefreshText() {
    last_ = DotGroupedInteger(std::clamp(Current(), Min(), Max()));
    SetOwnText(last_);
}

// Handles each change of the text, whether typed, dragged or set by the minimum rule below. Only a
// value within the range reaches ResizeMemory, and last_ moves on only after that call.
void EvalMemChangeTEdit::TextChanged() {
    if (suppress_ != 0) {
        suppress_ = 0;
        return;
    }
    const QString t = WithoutDots(text());
    // An emptied field is left alone so that a new number can be typed; FieldExit brings back
    // last_ if none follows.
    if (t.isEmpty()) return;
    bool ok = false;
    const qlonglong v = t.toLongLong(&ok, 10);
    if (!ok || v > Max()) {
        SetOwnText(last_);
        return;
    }
    if (v < Min()) {
        // Plain setText is used on purpose, not SetOwnText: the nested call has to run in full to
        // resize to the minimum. In the notes field a typed 5 becomes 10, and the nested call
        // accepts 10, so the nesting ends there.
        setText(QString::number(Min()));  // handled again: the minimum applies
        return;
    }
    DatListener* l = panel_.Listener();
    const Memory* m = l != nullptr ? l->CurrentMemory() : nullptr;
    if (l == nullptr || m == nullptr) return;
    // ResizeMemory takes both sizes at once, so the one this field doesn't edit is passed on as it
    // stands. The casts lose nothing, as v lies between Min and Max here.
    const int32_t notes = kind_ == 1 ? static_cast<int32_t>(v) : m->RequestedCapacity;
    const int32_t samples = kind_ == 1 ? m->Audio->Capacity() : static_cast<int32_t>(v);
    l->ResizeMemory(notes, samples);
    SetOwnText(DotGroupedInteger(v));
    // SetOwnText returns early when the text is already in its grouped form, so the cursor is put
    // at the end separately.
    setCursorPosition(static_cast<int>(text().size()));
    last_ = text();
}

// Drops whatever was not accepted, such as an empty field, without another resize.
void EvalMemChangeTEdit::FieldExit() {
    SetOwnText(last_);
}

// Fixes the starting point of a drag: the number in the field, or the size in force when the text
// is no number.
void EvalMemChangeTEdit::CaptureValue() {
    const QString t = WithoutDots(text());
    bool ok = false;
    const qlonglong v = t.toLongLong(&ok, 10);
    capture_ = ok ? v : Current();
}

// The change counts from the captured value, not from the previous call, because capture_ stays as
// it is. With 20000 captured, a change of 3 gives 20003 notes, but 23000 samples, since that
// field's maximum is above 100000. The sum is formed in 64 bits, so it can't overflow before the
// clamp. The new text passes through TextChanged, so each changed value resizes the memory.
void EvalMemChangeTEdit::ApplyDragDelta(int change) {
    const int64_t step = Max() > 100000 ? 1000 : 1;
    setText(QString::number(std::clamp<int64_t>(capture_ + int64_t{change} * step, Min(), Max())));
}

// --- window lengths ---

EvalSetterFunktionenTEdit::EvalSetterFunktionenTEdit(QWidget* owner, FieldPlace place, BoundSetting ticks,
                                                     BoundSetting ms, ValueRange rangeMs)
    : JK_TEdit_MausFunktion(owner, rangeMs.minimum, rangeMs.maximum),
      minMs_(rangeMs.minimum),
      maxMs_(rangeMs.maximum),
      ticks_(std::move(ticks)),
      ms_(std::move(ms)) {
    PlainSmallFont(this);
    setGeometry(place.left, place.top - kFieldLift, 50, sizeHint().height());
    setToolTip(SecondsHint(rangeMs.minimum, rangeMs.maximum));
    RefreshText();
    connect(this, &QLineEdit::textChanged, this, [this] { TextChanged(); });
}

// Shows the stored milliseconds, with -1 shown as " - ". The clamp affects the shown text only and
// leaves both words untouched. The blocker keeps TextChanged from writing the value back.
void EvalSetterFunktionenTEdit::RefreshText() {
    const int32_t v = ms_.get();
    last_ = v == -1 ? kNoValue : SecondsText(std::clamp(v, minMs_, maxMs_));
    QSignalBlocker quiet(this);
    setText(last_);
}

void EvalSetterFunktionenTEdit::TextChanged() {
    const QString t = text();
    if (t.isEmpty()) return;
    double s = 0;
    const int parsed = ParseSeconds(t, s);
    // A number that ends in the separator is unfinished: nothing is written and nothing is
    // restored until more is typed.
    if (parsed == 0) return;
    if (parsed < 0) {
        // Restoring raises the signal again and last_ is parsed in its turn. If last_ is " - " it
        // is refused once more, but setting equal text emits nothing, so the recursion ends.
        setText(last_);
        return;
    }
    if (s < minMs_ * 0.001) {
        // The nested call made by setText stores the limit, so this one returns without writing.
        // At 1000 ms a typed 0 becomes one second with three decimals, which is no longer below
        // the minimum.
        setText(SecondsText(minMs_));
        return;
    }
    if (s > maxMs_ * 0.001) {
        setText(SecondsText(maxMs_));
        return;
    }
    const int32_t ms = MsOfSeconds(s);
    ms_.set(ms);
    // Both words describe one window length and have to be written together. A tick is 5 ms, so
    // 2.5 seconds is stored as 2500 ms and 500 ticks; a remainder below 5 ms is lost in the ticks
    // only.
    ticks_.set(ms / 5);
    // The text is kept as typed, not rewritten with three decimals, so that typing isn't
    // disturbed; FieldExit does the rewriting.
    last_ = t;
}

// First puts the last accepted text in place of an unfinished one, then shows the stored value in
// full, so that "2.5" becomes "2.500".
void EvalSetterFunktionenTEdit::FieldExit() {
    setText(last_);
    RefreshText();
}

// Starts a drag from the time shown, in milliseconds, or from the stored word when the text can't
// be read as a finished number.
void EvalSetterFunktionenTEdit::CaptureValue() {
    double s = 0;
    capture_ = ParseSeconds(text(), s) == 1 ? s * 1000.0 : ms_.get();
}

// One step is 100 ms: from 2500 a change of 3 gives 2800, held to the limits. setText hands the
// result to TextChanged, which stores both words.
void EvalSetterFunktionenTEdit::ApplyDragDelta(int change) {
    const double ms =
        std::clamp(capture_ + change * 100.0, static_cast<double>(minMs_), static_cast<double>(maxMs_));
    setText(SecondsText(ms));
}

// --- other settings ---

EvalSettingsTEdit::EvalSettingsTEdit(QWidget* owner, FieldPlace place, BoundSetting bound, ValueRange range,
                                     bool seconds, int unit)
    : JK_TEdit_MausFunktion(owner, range.minimum, range.maximum),
      bound_(std::move(bound)),
      seconds_(seconds),
      unit_(unit) {
    PlainSmallFont(this);
    // The text has to be there before the geometry is set, because the width is worked out from
    // it.
    RefreshText();
    // As wide as the value it shows at first, as every number field.
    setGeometry(place.left, place.top - kFieldLift, SettingsWidth(range.minimum, range.maximum, text()),
                sizeHint().height());
    setToolTip(seconds ? SecondsHint(range.minimum, range.maximum) : RangeText(range.minimum, range.maximum));
    connect(this, &QLineEdit::textChanged, this, [this] { TextChanged(); });
}

// The stored value in the form the field shows. Unit 1 turns ticks into milliseconds, so 100 ticks
// read as 0.500 seconds; the integer form multiplies in 64 bits so that a large word can't
// overflow.
QString EvalSettingsTEdit::OwnForm() const {
    const int32_t v = bound_.get();
    if (v == -1) return kNoValue;
    if (seconds_) return SecondsText(unit_ == 1 ? v * 5.0 : static_cast<double>(v));
    return QString::number(unit_ == 1 ? int64_t{v} * 5 : v);
}

void EvalSettingsTEdit::RefreshText() {
    // The clamped value is written back to the bound variable, so merely showing this field can
    // change the setting. The window length fields clamp only what they show.
    bound_.set(std::clamp(bound_.get(), Min(), Max()));
    last_ = OwnForm();
    QSignalBlocker quiet(this);
    setText(last_);
}

void EvalSettingsTEdit::TextChanged() {
    const QString t = text();
    if (t.isEmpty()) return;
    if (!seconds_) {
        bool ok = false;
        const int v = t.toInt(&ok, 10);
        // Anything that is no integer, or lies outside the range, is replaced by the last accepted
        // text; unlike a time, an integer is not moved to the nearer limit.
        if (!ok || !InRange(v)) {
            setText(last_);
            return;
        }
        bound_.set(unit_ == 1 ? v / 5 : v);
        last_ = t;
        return;
    }
    double s = 0;
    const int parsed = ParseSeconds(t, s);
    if (parsed == 0) return;
    if (parsed < 0) {
        setText(last_);
        return;
    }
    if (s < Min() * 0.001) {
        // As in the window length fields, the limit is stored by the nested call that setText
        // causes.
        setText(SecondsText(Min()));
        return;
    }
    if (s > Max() * 0.001) {
        setText(SecondsText(Max()));
        return;
    }
    const int32_t ms = MsOfSeconds(s);
    // For unit 1 the time is cut down to whole ticks: 0.503 seconds is stored as 100 ticks, which
    // is 0.500 seconds.
    bound_.set(unit_ == 1 ? ms / 5 : ms);
    last_ = t;
}

void EvalSettingsTEdit::FieldExit() {
    setText(last_);
    // Reads the variable again, so the field ends up showing what was really stored: "0.503"
    // becomes "0.500" in a field that counts ticks.
    last_ = OwnForm();
    QSignalBlocker quiet(this);
    setText(last_);
}

void EvalSettingsTEdit::CaptureValue() {
    if (!seconds_) {
        bool ok = false;
        const int v = text().toInt(&ok, 10);
        captureInt_ = ok ? v : bound_.get();
        return;
    }
    double s = 0;
    captureMs_ = ParseSeconds(text(), s) == 1 ? s * 1000.0 : 0.0;
}

void EvalSettingsTEdit::ApplyDragDelta(int change) {
    if (!seconds_) {
        // The sum is formed as long long, so a large change can't overflow an int before Clamped
        // holds it to the range.
        setText(QString::number(Clamped(static_cast<long long>(captureInt_) + change)));
        return;
    }
    const double ms =
        std::clamp(captureMs_ + change * 100.0, static_cast<double>(Min()), static_cast<double>(Max()));
    setText(SecondsText(ms));
}

// --- the area ---

namespace {

QLabel* SettingsLabel(QWidget* parent, const QString& text, int left, int top, bool bold = false) {
    auto* l = new QLabel(text, parent);
    QFont f = l->font();
    f.setPointSize(8);
    f.setBold(bold);
    l->setFont(f);
    // Comes after the font is set, since the size of the label depends on it.
    l->adjustSize();
    l->move(left, top);
    return l;
}

// Both functions refer to the word itself, not to a copy, so the word has to outlive the field
// that uses them.
BoundSetting Bind(Relaxed<int32_t>& word) {
    return {[&word] { return word.Load(); }, [&word](int32_t v) { word = v; }};
}

}  // namespace

ListenerSettingsArea::ListenerSettingsArea(QWidget* window, GUIListener& panel, ListenerSettingsGiven given)
    : EinEvalSettingsFeld(window, 210, window->width(), 10, 0, QStringLiteral(" LISTENER SETTINGS: ")),
      panel_(panel) {
    // The panel must already have a Listener with its analysis, as both are dereferenced at once.
    DatListener* l = panel.Listener();
    Evaluation& e = *l->Analysis();

    // Listening, forgetting and their real-time control.
    if (given.listening != nullptr) {
        ListeningSwitch = given.listening;
        // Qt hides a widget when its parent changes, hence the show() below.
        ListeningSwitch->setParent(this);
        ListeningSwitch->move(10, 35);
        ListeningSwitch->show();
        ownListeningSwitch_ = false;
    } else {
        ListeningSwitch = new QToolButton(this);
        ListeningSwitch->setCheckable(true);
        ListeningSwitch->setGeometry(10, 35, 120, 25);
        // clicked comes from the user only; setChecked in ShowListening doesn't raise it, so
        // showing a state never sets it again.
        connect(ListeningSwitch, &QToolButton::clicked, this, [this] {
            DatListener* m = Listener();
            if (m == nullptr) return;
            const bool on = ListeningSwitch->isChecked();
            m->SetActive(on);
            ShowListening(on);
            if (panel_.ActiveButton != nullptr) panel_.ActiveButton->ActiveKnopfUpdate();
        });
    }
    Forget = new ForgetKnopf(this, &panel);
    // 25 px below the listening switch, as wide and 1 px less high.
    Forget->setGeometry(10, 35 + 25, ListeningSwitch->width(), ListeningSwitch->height() - 1);
    SettingsLabel(this, QStringLiteral("Real Time Contr: Chan Cntr-Nr"), 135, 15)->resize(160, 15);
    Assignment = AssignControllerFeld::CreateWithoutHeader(this, 50, &panel, 28, 135);

    // Memory sizes and evaluation windows.
    SettingsLabel(this, QStringLiteral("Memory Size"), 10, 85, true);
    SettingsLabel(this, QStringLiteral("Number of Notes:"), 10, 105);
    NotesField = new EvalMemChangeTEdit(this, {.left = 180, .top = 105},
                                        {.minimum = kMinNotes, .maximum = kMaxNotes}, 1, panel);
    SettingsLabel(this, QStringLiteral("Mono-Audiomemory (Samples):"), 10, 125);
    SamplesField = new EvalMemChangeTEdit(this, {.left = 180, .top = 125},
                                          {.minimum = kMinSamples, .maximum = kMaxSamples}, 0, panel);
    SettingsLabel(this, QStringLiteral("Evaluation-Times (seconds)"), 10, 145, true);
    // Pairs the accessors of one evaluation block, ticks first and milliseconds second, the order
    // in which the field's constructor takes them. The block is held by reference and has to
    // outlive the field.
    const auto windowWords = [](EvalParsAlteEinzelEvaluation& block) {
        return std::pair<BoundSetting, BoundSetting>{
            {[&block] { return block[EvalWord::WindowLengthTicks]; },
             [&block](int32_t v) { block[EvalWord::WindowLengthTicks] = v; }},
            {[&block] { return block[EvalWord::WindowLengthMs]; },
             [&block](int32_t v) { block[EvalWord::WindowLengthMs] = v; }}};
    };
    SettingsLabel(this, QStringLiteral("Main Evaluation:"), 10, 165);
    auto [mainTicks, mainMs] = windowWords(*e.Main);
    MainWindowField = new EvalSetterFunktionenTEdit(this, {.left = 180, .top = 165}, mainTicks, mainMs,
                                                    {.minimum = 1000, .maximum = 100000});
    SettingsLabel(this, QStringLiteral("Aux. Evaluation:"), 10, 185);
    auto [auxTicks, auxMs] = windowWords(*e.Aux);
    AuxWindowField = new EvalSetterFunktionenTEdit(this, {.left = 180, .top = 185}, auxTicks, auxMs,
                                                   {.minimum = 1000, .maximum = 100000});

    // Rules for notes, rests and groups.
    SettingsLabel(this, QStringLiteral("Rules for Notes, Rests and Groups (seconds)"), 280, 30, true);
    SettingsLabel(this, QStringLiteral("Max. Rest between Interval-Notes:"), 280, 50);
    MaxIntervalRestField = new EvalSettingsTEdit(this, {.left = 500, .top = 50}, Bind(e.MaxIntervalRest),
                                                 {.minimum = 0, .maximum = 10000}, true, 1);
    SettingsLabel(this, QStringLiteral("Max. Delta-Time between Chord-Notes:"), 280, 70);
    ChordDeltaField = new EvalSettingsTEdit(
        this, {.left = 500, .top = 70},
        {[&panel] { return panel.Listener() != nullptr ? panel.Listener()->ChordDeltaTime() : 0; },
         [&panel](int32_t v) {
             if (DatListener* m = panel.Listener()) m->SetChordDeltaTime(v);
         }},
        {.minimum = 0, .maximum = 10000}, true, 0);
    SettingsLabel(this, QStringLiteral("Min. Rest before new Group:"), 280, 90);
    MinGroupRestField = new EvalSettingsTEdit(this, {.left = 500, .top = 90}, Bind(e.MinGroupRest),
                                              {.minimum = 0, .maximum = 10000}, true, 1);
    SettingsLabel(this, QStringLiteral("Min. Note Length before new Group:"), 280, 110);
    MinGroupNoteLengthField =
        new EvalSettingsTEdit(this, {.left = 500, .top = 110}, Bind(e.MinGroupNoteLength),
                              {.minimum = 0, .maximum = 10000}, true, 0);
    SettingsLabel(this, QStringLiteral("Ignore Rests smaller than:"), 280, 130);
    IgnoreRestsField = new EvalSettingsTEdit(this, {.left = 500, .top = 130}, Bind(e.IgnoreRestsBelow),
                                             {.minimum = 0, .maximum = 10000}, true, 0);
    SettingsLabel(this, QStringLiteral("Surprise-Attack/Decay:"), 280, 150, true);
    // Words handed in by the window take precedence; otherwise the fields edit the ones in the
    // Listener's Window.
    Relaxed<int32_t>& attack = given.attack != nullptr ? *given.attack : l->Window.SurpriseAttack;
    Relaxed<int32_t>& decay = given.decay != nullptr ? *given.decay : l->Window.SurpriseDecay;
    // The range 1 to 20 gives a width of 50, so this field ends at 500, exactly where the decay
    // field begins.
    AttackField = new EvalSettingsTEdit(this, {.left = 450, .top = 150}, Bind(attack),
                                        {.minimum = 1, .maximum = 20}, false, 0);
    DecayField = new EvalSettingsTEdit(this, {.left = 500, .top = 150}, Bind(decay),
                                       {.minimum = 1, .maximum = 20}, false, 0);

    // Pulse tempo sensor and loop sensor.
    SettingsLabel(this, QStringLiteral("Pulse Tempo Sensor:"), 580, 30, true);
    SettingsLabel(this, QStringLiteral("Tempo 'ON' - Resistance:"), 580, 50);
    OnThresholdField = new EvalSettingsTEdit(this, {.left = 730, .top = 50}, Bind(e.OnThreshold),
                                             {.minimum = 0, .maximum = 50}, false, 0);
    SettingsLabel(this, QStringLiteral("Tempo 'OFF' - Readiness:"), 580, 70);
    OffThresholdField = new EvalSettingsTEdit(this, {.left = 730, .top = 70}, Bind(e.OffThreshold),
                                              {.minimum = 0, .maximum = 50}, false, 0);
    SettingsLabel(this, QStringLiteral("T-Eval. Times(sec.):"), 580, 90);
    ShortTEvalField = new EvalSettingsTEdit(this, {.left = 680, .top = 90}, Bind(e.ShortTEval),
                                            {.minimum = 0, .maximum = 10000}, true, 1);
    LongTEvalField = new EvalSettingsTEdit(this, {.left = 730, .top = 90}, Bind(e.LongTEval),
                                           {.minimum = 0, .maximum = 10000}, true, 1);
    SettingsLabel(this, QStringLiteral("Loop Sensor:"), 580, 110, true);
    SettingsLabel(this, QStringLiteral("Max. Loop Length (sec.):"), 580, 130);
    MaxLoopLengthField = new EvalSettingsTEdit(this, {.left = 730, .top = 130}, Bind(e.MaxLoopLength),
                                               {.minimum = 0, .maximum = 10000}, true, 0);

    // The YES/NO switches.
    SettingsLabel(this, QStringLiteral("Pulse and Loop Sensors can switch"), 800, 30, true);
    SettingsLabel(this, QStringLiteral("Tempo + Sync:  ON OFF"), 800, 50, true);
    SettingsLabel(this, QStringLiteral("Pulse Tpo. Sens.:"), 800, 70);
    SettingsLabel(this, QStringLiteral("Pitch Loop Sens.:"), 800, 90);
    SettingsLabel(this, QStringLiteral("Rhyth.Loop Sens.:"), 800, 110);
    SettingsLabel(this, QStringLiteral("Set TimeSgn.:"), 945, 70);
    // Where a switch stands and how high it is.
    struct Place {
        int left, top, height;
    };
    // Same order as SwitchWords, as one index serves both. The fifth entry is 40 high because it
    // spans the two loop sensor rows, which share a single OFF switch.
    const std::array<Place, 7> places = {{{895, 70, 20},
                                          {895, 90, 20},
                                          {895, 110, 20},
                                          {920, 70, 20},
                                          {920, 90, 40},
                                          {965, 90, 20},
                                          {965, 110, 20}}};
    for (size_t i = 0; i < Switches.size(); ++i) {
        auto* b = new QToolButton(this);
        b->setCheckable(true);
        b->setGeometry(places[i].left, places[i].top, kSwitchSize, places[i].height);
        QFont f = b->font();
        f.setFamily(QStringLiteral("Comic Sans MS"));
        f.setPointSize(6);
        b->setFont(f);
        connect(b, &QToolButton::clicked, this, [this, i] { SwitchClicked(i); });
        Switches[i] = b;
    }
    // Gives the switches their first text and colour, and needs every field and switch to exist
    // already.
    RefreshFromListener();
}

DatListener* ListenerSettingsArea::Listener() const {
    return panel_.Listener();
}

namespace {
// The position in this list ties a button to its word: Switches, the places in the constructor and
// the two indices below all depend on the same order.
std::array<Relaxed<int32_t>*, 7> SwitchWords(Evaluation& e) {
    return {&e.PulseCanSwitchOn,           &e.PitchLoopCanSwitchOn, &e.RhythmLoopCanSwitchOn,
            &e.PulseCanSwitchOff,          &e.LoopCanSwitchOff,     &e.PitchLoopSetsTimeSignature,
            &e.RhythmLoopSetsTimeSignature};
}
constexpr size_t kPulseOff = 3;  // switch 4
constexpr size_t kLoopOff = 4;   // switch 5, its partner
}  // namespace

void ListenerSettingsArea::ShowSwitch(QToolButton* b, bool on) {
    // setChecked raises no clicked signal, so showing a state doesn't lead back into
    // SwitchClicked.
    b->setChecked(on);
    b->setText(on ? QStringLiteral("YES") : QStringLiteral("NO"));
    QPalette pal = b->palette();
    pal.setColor(QPalette::ButtonText, on ? QColor(Qt::red) : QColor(Qt::black));
    b->setPalette(pal);
    QFont f = b->font();
    f.setBold(on);
    b->setFont(f);
}

void ListenerSettingsArea::SwitchClicked(size_t index) {
    DatListener* l = Listener();
    if (l == nullptr) return;
    const auto words = SwitchWords(*l->Analysis());
    // A checkable button has already changed over when clicked arrives, so this is the new state.
    const bool on = Switches[index]->isChecked();
    *words[index] = on ? 1 : 0;
    ShowSwitch(Switches[index], on);
    // Switches 4 and 5 are partners: one YES makes the other NO.
    if (on && (index == kPulseOff || index == kLoopOff)) {
        // Turning on index 3 clears word 4, and the reverse. A NO leaves the partner alone, so
        // both can be NO together.
        const size_t other = index == kPulseOff ? kLoopOff : kPulseOff;
        *words[other] = 0;
        ShowSwitch(Switches[other], false);
    }
}

void ListenerSettingsArea::ShowListening(bool on) {
    if (!ownListeningSwitch_) return;  // the window's own switch shows itself
    ListeningSwitch->setChecked(on);
    ListeningSwitch->setText(on ? QStringLiteral("Listening") : QStringLiteral("Not Listening"));
    QPalette pal = ListeningSwitch->palette();
    pal.setColor(QPalette::ButtonText, on ? QColor(Qt::red) : QColor(Qt::black));
    ListeningSwitch->setPalette(pal);
    QFont f = ListeningSwitch->font();
    f.setBold(on);
    ListeningSwitch->setFont(f);
}

void ListenerSettingsArea::ShowForgetBlank(bool blank) {
    Forget->ForgetKnopfShowForget(blank ? 1 : 0);
}

// Does nothing without a Listener. The order of the refreshes doesn't matter, and none of them
// resizes the memory; the EvalSettingsTEdit fields may still write a clamped value back.
void ListenerSettingsArea::RefreshFromListener() {
    DatListener* l = Listener();
    if (l == nullptr) return;
    NotesField->RefreshText();
    SamplesField->RefreshText();
    MainWindowField->RefreshText();
    AuxWindowField->RefreshText();
    for (EvalSettingsTEdit* f :
         {MaxIntervalRestField, ChordDeltaField, MinGroupRestField, MinGroupNoteLengthField, IgnoreRestsField,
          AttackField, DecayField, OnThresholdField, OffThresholdField, ShortTEvalField, LongTEvalField,
          MaxLoopLengthField})
        f->RefreshText();
    const auto words = SwitchWords(*l->Analysis());
    for (size_t i = 0; i < Switches.size(); ++i) ShowSwitch(Switches[i], *words[i] != 0);
    ShowListening(l->Listening());
}

}  // namespace zelvo
