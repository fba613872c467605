#include "EinSpurFeld.h"

#include <QMouseEvent>

#include "DatOnePlayerTrack.h"
#include "TPlayerEdit.h"

namespace zelvo {

EinSpurFeld::EinSpurFeld(PlayerEditScroller* scroller, DatOnePlayerTrack* track, int top)
    : QLabel(scroller->Content()), track_(track) {
    track_->Panel = this;
    setGeometry(5, top, scroller->width() - 35, CollapsedHeight);
}
EinSpurFeld::~EinSpurFeld() {
    if (track_ != nullptr && track_->Panel == this) track_->Panel = nullptr;
}
TPlayerEdit* EinSpurFeld::Editor() const {
    return dynamic_cast<TPlayerEdit*>(window());
}
void EinSpurFeld::PanelMouseDown(int) {}
void EinSpurFeld::PanelMouseMove(int) {}
void EinSpurFeld::PanelMouseUp() {}
void EinSpurFeld::FillFollowList() {}
void EinSpurFeld::FollowChange(int) {}
void EinSpurFeld::OpenAlgorithmEditor() {}
void EinSpurFeld::ChordsClick() {}
void EinSpurFeld::CopyClick() {}
void EinSpurFeld::DeleteClick() {}
void EinSpurFeld::SaveClick() {}
void EinSpurFeld::TrackInfoClick() {}
void EinSpurFeld::ShiftMainRow(int) {}
void EinSpurFeld::ClearChordArea() {}
void EinSpurFeld::ShowCollapsedRow() {}
void EinSpurFeld::ShowExpandedRow() {}
void EinSpurFeld::PlaceOutputButtons(bool) {}
int EinSpurFeld::BuildCompactChordRows(bool) {
    return 0;
}
void EinSpurFeld::Expand() {}
void EinSpurFeld::Collapse() {}
void EinSpurFeld::RefreshFromTrack() {}
void EinSpurFeld::mousePressEvent(QMouseEvent* e) {
    QLabel::mousePressEvent(e);
}
void EinSpurFeld::mouseMoveEvent(QMouseEvent* e) {
    QLabel::mouseMoveEvent(e);
}
void EinSpurFeld::mouseReleaseEvent(QMouseEvent* e) {
    QLabel::mouseReleaseEvent(e);
}

}  // namespace zelvo
