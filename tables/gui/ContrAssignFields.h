#pragma once
// The MIDI channel and controller number fields of real-time control assignment (Contr =
// controller, Assign = assignment), in the rows of the assignment panel or alone in a
// real-time control editor. "All" (0) means any channel or controller. A channel change
// moves a registered parameter to the receiver list of its new channel. GUI thread only.
#include <atomic>
#include <cstdint>

#include "FieldPlace.h"
#include "JK_TEdit_MausFunktion.h"

namespace zelvo {

class AReceiveParameter;
class AssContrScrollFrame;
class MidiModul;

// A panel that shows a hint of its real-time assignments in the room (the Player's)
// implements this; the single-parameter fields call it after a change.
class RoomHintOwner {
public:
    virtual ~RoomHintOwner() = default;
    // Renews the hint shown in the room view (Ansicht = view).
    virtual void UpdateHintInRoomAnsicht() = 0;
};

// Renews the room hint of a panel that shows one; nothing for other panels.
void UpdateRoomHintOf(QWidget* panel);

// The base of the two assignment number fields (Feld = field).
class ContrAssignFeld : public JK_TEdit_MausFunktion {
public:
    std::atomic<int32_t>* Bound() const { return bound_; }
    int RowIndex() const { return rowIndex_; }
    AReceiveParameter* Parameter() const { return parameter_; }

    int NotAPlayerParameter = 0;  // the Modifier's editor sets it

protected:
    // `frame` is the assignment rows' frame (row variant) or null (single-parameter variant).
    ContrAssignFeld(QWidget* parent, AssContrScrollFrame* frame, int rowIndex, AReceiveParameter* parameter,
                    FieldPlace place, std::atomic<int32_t>* bound, ValueRange range, bool channel);

    bool ValueOfText(const QString& text, int& value) const override;

private:
    void TextChanged();
    void Store(int v);
    void UpdateParameterHint();
    MidiModul* Module() const;
    AReceiveParameter* EditedParameter() const;

    AssContrScrollFrame* frame_;
    int rowIndex_;
    AReceiveParameter* parameter_;
    std::atomic<int32_t>* bound_;
    bool channel_;
};

// The MIDI channel field of an assignment, 0 ("All") to 16 (Kanal = channel).
class ContrInKanalAssign : public ContrAssignFeld {
public:
    static ContrInKanalAssign* CreateForParameterRow(AssContrScrollFrame* parent, int rowIndex,
                                                     FieldPlace place, std::atomic<int32_t>* bound,
                                                     ValueRange range);
    static ContrInKanalAssign* CreateForRemoteEditor(QWidget* parent, AReceiveParameter* parameter,
                                                     FieldPlace place, std::atomic<int32_t>* bound,
                                                     ValueRange range);

private:
    using ContrAssignFeld::ContrAssignFeld;
};

// The controller number field of an assignment, 0 ("All") to 127 (ContrNr = controller number).
class ContrInContrNrAssign : public ContrAssignFeld {
public:
    static ContrInContrNrAssign* CreateForParameterRow(AssContrScrollFrame* parent, int rowIndex,
                                                       FieldPlace place, std::atomic<int32_t>* bound,
                                                       ValueRange range);
    static ContrInContrNrAssign* CreateForRemoteEditor(QWidget* parent, AReceiveParameter* parameter,
                                                       FieldPlace place, std::atomic<int32_t>* bound,
                                                       ValueRange range);

private:
    using ContrAssignFeld::ContrAssignFeld;
};

// Whether the parameter is in one of its module's receiver lists.
bool IsRegistered(MidiModul& module, const AReceiveParameter* p);

}  // namespace zelvo
