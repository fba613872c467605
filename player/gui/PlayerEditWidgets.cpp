#include "PlayerEditWidgets.h"

#include "EinSpurFeld.h"

namespace zelvo {

PlayerEditorTEdit* PlayerEditorTEdit::CreateInt(QWidget* owner, ChordsBoundInt bound, int min, int max,
                                                int kind, int plusSign, int left, int top,
                                                UserDialogs& dialogs) {
    return new PlayerEditorTEdit(owner, plusSign, max, min, kind, bound, top, left, dialogs);
}
PlayerEditorTEdit* PlayerEditorTEdit::CreateFloat(QWidget* owner, Relaxed<double>* bound, int min, int max,
                                                  int kind, int plusSign, int left, int top,
                                                  UserDialogs& dialogs) {
    return new PlayerEditorTEdit(owner, plusSign, max, min, kind, bound, top, left, dialogs);
}
PlayerEditorTEdit* PlayerEditorTEdit::CreateIntForParameter(QWidget* owner, ChordsBoundInt bound, int min,
                                                            int max, int kind, int plusSign, int left,
                                                            int top, AReceiveParameter* parameter,
                                                            UserDialogs& dialogs) {
    auto* f = CreateInt(owner, bound, min, max, kind, plusSign, left, top, dialogs);
    f->Parameter = parameter;
    f->HasParameter = parameter != nullptr;
    return f;
}
PlayerEditorTEdit* PlayerEditorTEdit::CreateFloatForParameter(QWidget* owner, Relaxed<double>* bound, int min,
                                                              int max, int kind, int plusSign, int left,
                                                              int top, AReceiveParameter* parameter,
                                                              UserDialogs& dialogs) {
    auto* f = CreateFloat(owner, bound, min, max, kind, plusSign, left, top, dialogs);
    f->Parameter = parameter;
    f->HasParameter = parameter != nullptr;
    return f;
}

PlayerEditLabel::PlayerEditLabel(QWidget* owner, const QString& caption, int left, int top, int width,
                                 int height, int fontSize, bool bold)
    : ChordsTopBassLabel(owner, caption, top + 3, left) {
    resize(width, height);
    (void)fontSize;
    (void)bold;
}

PriorityBar* PriorityBar::CreateForTrack(EinSpurFeld* owner, QWidget* box, PlayerReceiveParameter* parameter,
                                         int index, Relaxed<int32_t>* priority, int left, int top) {
    (void)owner, (void)parameter, (void)index;
    auto* b = new PriorityBar(box, nullptr, -1, priority, top, left);
    b->Priority = priority;
    return b;
}
PriorityBar* PriorityBar::CreateForRemoteEditor(QWidget* owner, PlayerReceiveParameter* parameter,
                                                Relaxed<int32_t>* bound, int index, int left, int top) {
    (void)parameter, (void)index;
    auto* b = new PriorityBar(owner, nullptr, -1, bound, top, left);
    b->RemoteCopy = true;
    return b;
}
void PriorityBar::BarChange() {}
void PriorityBar::BarExit() {}

TrackNameMemo::TrackNameMemo(QWidget* owner, DatOnePlayerTrack* track, int left, int top, int width,
                             int height)
    : QPlainTextEdit(owner), Track(track) {
    setGeometry(left, top, width, height);
}
void TrackNameMemo::NameChange() {}

EditPAKnopf::EditPAKnopf(QWidget* owner, int left, int top) : QToolButton(owner) {
    setGeometry(left, top, 82, 20);
    setText(QStringLiteral("Close P.A-Edit"));
}
void EditPAKnopf::EditPAClick() {}

PlayerEditButton::PlayerEditButton(QWidget* owner, int left, int top, ChordsBoundInt flag, int groupIndex,
                                   int width, const QString& downCaption, const QString& upCaption)
    : ChordsSetbutton(owner, 20, groupIndex, flag, top, left),
      DownCaption(downCaption),
      UpCaption(upCaption) {
    resize(width, 20);
}
PlayerEditButton::PlayerEditButton(QWidget* owner, int left, int top, ChordsBoundInt flag, int groupIndex,
                                   int width, const QString& downCaption, const QString& upCaption,
                                   AReceiveParameter* parameter)
    : PlayerEditButton(owner, left, top, flag, groupIndex, width, downCaption, upCaption) {
    Parameter = parameter;
}
void PlayerEditButton::StateButtonClick() {}
void PlayerEditButton::ApplySolo(PlayerEditButton& button, bool on) {
    (void)button, (void)on;
}

EinPlayerAkkordSpurFeld::EinPlayerAkkordSpurFeld(EinSpurFeld* owner, int voice, int top)
    : QLabel(owner), Voice(voice) {
    setGeometry(40, top, 920, 52);
}

EineChordStimme::EineChordStimme(EinSpurFeld* owner, int voiceNumber, DatOnePlayerTrack* track, int top)
    : QLabel(owner), Track(track) {
    (void)voiceNumber;
    setGeometry(168, top, 600, 24);
}

}  // namespace zelvo
