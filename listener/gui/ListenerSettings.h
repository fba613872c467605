#pragma once
// The " LISTENER SETTINGS: " area at the top of a Listener's parameter window: the
// listening switch, the Forget button and the real-time assignment of both, the memory
// sizes, the evaluation window lengths, the rules for notes, rests and groups, the tempo
// and loop sensor settings, the surprise attack and decay, and seven YES/NO switches. Each
// field writes an accepted value straight into the variable it is bound to; only the
// memory sizes rebuild anything. GUI thread only.
#include <QGroupBox>
#include <QString>
#include <QToolButton>
#include <array>
#include <cstdint>
#include <functional>

#include "FieldPlace.h"
#include "JK_TEdit_MausFunktion.h"
#include "Relaxed.h"

namespace zelvo {

// The channel or controller field of an assignment row.
class AssignControllerFeld;
class DatListener;
class ForgetKnopf;
class GUIListener;

// A millisecond value as seconds with three decimals and the system's decimal separator.
QString SecondsText(double ms);

// A setting as its field reaches it: read and write one engine word.
struct BoundSetting {
    std::function<int32_t()> get;
    std::function<void(int32_t)> set;
};

// The framed settings area (Feld = field, here a frame).
class EinEvalSettingsFeld : public QGroupBox {
public:
    EinEvalSettingsFeld(QWidget* owner, int height, int width, int top, int left, const QString& caption);
};

// A memory-size field (Mem Change = memory change): notes (kind 1) or audio samples
// (kind 0); an accepted size rebuilds the Listener's memory.
class EvalMemChangeTEdit : public JK_TEdit_MausFunktion {
public:
    EvalMemChangeTEdit(QWidget* owner, FieldPlace place, ValueRange range, int kind, GUIListener& panel);
    void ApplyDragDelta(int change) override;
    void CaptureValue() override;
    // Shows the size now in force, as construction does.
    void RefreshText();

protected:
    void FieldExit() override;

private:
    void TextChanged();
    int32_t Current() const;
    void SetOwnText(const QString& t);

    int kind_;
    GUIListener& panel_;
    int suppress_ = 0;  // 1 while the field changes its own text
    int64_t capture_ = 0;
    QString last_;
};

// An evaluation window length (Setter Funktionen = setter functions): shown in seconds,
// kept in milliseconds and in ticks.
class EvalSetterFunktionenTEdit : public JK_TEdit_MausFunktion {
public:
    EvalSetterFunktionenTEdit(QWidget* owner, FieldPlace place, BoundSetting ticks, BoundSetting ms,
                              ValueRange rangeMs);
    void ApplyDragDelta(int change) override;
    void CaptureValue() override;
    void RefreshText();

protected:
    void FieldExit() override;

private:
    void TextChanged();

    int minMs_;
    int maxMs_;
    BoundSetting ticks_;
    BoundSetting ms_;
    double capture_ = 0;
    QString last_;
};

// Any other setting: seconds with three decimals, or an integer. Unit 0: the variable
// holds milliseconds (or the integer itself); unit 1: engine ticks of 5 ms.
class EvalSettingsTEdit : public JK_TEdit_MausFunktion {
public:
    EvalSettingsTEdit(QWidget* owner, FieldPlace place, BoundSetting bound, ValueRange range, bool seconds,
                      int unit);
    void ApplyDragDelta(int change) override;
    void CaptureValue() override;
    void RefreshText();
    bool Seconds() const { return seconds_; }

protected:
    void FieldExit() override;

private:
    void TextChanged();
    QString OwnForm() const;

    BoundSetting bound_;
    bool seconds_;
    int unit_;
    int captureInt_ = 0;
    double captureMs_ = 0;
    QString last_;
};

// What a parameter window that has some of the settings' controls already hands the area.
struct ListenerSettingsGiven {
    QToolButton* listening = nullptr;    // its listening switch, which keeps its own look
    Relaxed<int32_t>* attack = nullptr;  // the surprise words its measure reads
    Relaxed<int32_t>* decay = nullptr;
};

// The settings area and every control in it.
class ListenerSettingsArea : public EinEvalSettingsFeld {
public:
    ListenerSettingsArea(QWidget* window, GUIListener& panel, ListenerSettingsGiven given = {});

    // After a save image was applied: every field and switch shows the value in force.
    void RefreshFromListener();
    void ShowListening(bool on);
    void ShowForgetBlank(bool blank);

    QToolButton* ListeningSwitch = nullptr;  // "Listening" / "Not Listening"
    ForgetKnopf* Forget = nullptr;
    AssignControllerFeld* Assignment = nullptr;  // rows for listening (0) and forget (1)
    EvalMemChangeTEdit* NotesField = nullptr;
    EvalMemChangeTEdit* SamplesField = nullptr;
    EvalSetterFunktionenTEdit* MainWindowField = nullptr;
    EvalSetterFunktionenTEdit* AuxWindowField = nullptr;
    EvalSettingsTEdit* MaxIntervalRestField = nullptr;
    EvalSettingsTEdit* ChordDeltaField = nullptr;
    EvalSettingsTEdit* MinGroupRestField = nullptr;
    EvalSettingsTEdit* MinGroupNoteLengthField = nullptr;
    EvalSettingsTEdit* IgnoreRestsField = nullptr;
    EvalSettingsTEdit* AttackField = nullptr;
    EvalSettingsTEdit* DecayField = nullptr;
    EvalSettingsTEdit* OnThresholdField = nullptr;
    EvalSettingsTEdit* OffThresholdField = nullptr;
    EvalSettingsTEdit* ShortTEvalField = nullptr;
    EvalSettingsTEdit* LongTEvalField = nullptr;
    EvalSettingsTEdit* MaxLoopLengthField = nullptr;
    // The YES/NO switches in image order: 1, 2, 3, 4, 5, 7, 8.
    std::array<QToolButton*, 7> Switches{};

private:
    void ShowSwitch(QToolButton* b, bool on);
    bool ownListeningSwitch_ = true;
    void SwitchClicked(size_t index);
    DatListener* Listener() const;

    GUIListener& panel_;
};

}  // namespace zelvo
