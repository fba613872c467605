#include "TPlayerEdit.h"

#include <QCloseEvent>
#include <QResizeEvent>

#include "DatPlayer.h"
#include "EinSpurFeld.h"
#include "GUIPlayer.h"

namespace zelvo {

PlayerEditScroller::PlayerEditScroller(TPlayerEdit* owner, int left, int top, int height)
    : ChordsScroller(owner, height, top, left), Editor(owner) {
    resize(1007, height);
}
void PlayerEditScroller::CreateTrackPanels() {}
void PlayerEditScroller::CreateTrackPanel(int index, int top) {
    (void)index, (void)top;
}
void PlayerEditScroller::ArrangeTrackFields() {}

TPlayerEdit::TPlayerEdit(GUIPlayer* owner, TZelvoDesktop& desktop)
    : QWidget(owner, Qt::Window), desktop_(desktop), panel_(owner) {
    Player = owner->Engine();
    resize(1001, 724);
}
TPlayerEdit::~TPlayerEdit() = default;
void TPlayerEdit::FitScroller() {}
void TPlayerEdit::NewTrackClick() {}
void TPlayerEdit::OpenTrackfileClick() {}
void TPlayerEdit::PlayerInfoClick() {}
void TPlayerEdit::TrackGoing(DatOnePlayerTrack*) {}
void TPlayerEdit::TracksChanged() {}
void TPlayerEdit::AlgorithmAreaClosed(DatOnePlayerTrack*) {}
void TPlayerEdit::RefreshAfterRemote() {}
void TPlayerEdit::ShowActiveState() {}
void TPlayerEdit::closeEvent(QCloseEvent* e) {
    QWidget::closeEvent(e);
}
void TPlayerEdit::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
}

}  // namespace zelvo
