// Module groups: piling the selected panels into a group, expanding a pile into a band of
// the room, restoring the view before the expand, and taking members out.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>

#include "GUIModul.h"
#include "GroupPanel.h"
#include "ModulNameMemo.h"
#include "StandardLabel.h"
#include "TSchnappschuss.h"
#include "TZelvoDesktop.h"
#include "UserDialogs.h"

namespace zelvo {

namespace {

constexpr int kPileTolerance = 5;
constexpr TColor kExpandLabelColour = 0xE1FCFF;

// The limit is exclusive: 100 and 104 are near, 100 and 105 are not. The subtraction is done in 64
// bits so that far apart coordinates cannot overflow.
bool Near(int a, int b) {
    return std::abs(int64_t{a} - b) < kPileTolerance;
}

}  // namespace

void TZelvoDesktop::MakeGroupofSelectedModules1Click() {
    MakeGroup();
}
void TZelvoDesktop::ExpandselectedGroup1Click() {
    ExpandGroup();
}
void TZelvoDesktop::RestoreViewbeforelastExpand1Click() {
    RestoreView();
}

// Returns the panels piled with the given one, without that panel itself. Each hit becomes the new
// reference point, so a pile may drift: from 100, panels at 104 and then 108 both belong, though
// 108 is not near 100. A panel passed over is not looked at again, so the result depends on the
// order of the panels.
std::vector<GUIModul*> TZelvoDesktop::PileOf(const GUIModul* panel) const {
    std::vector<GUIModul*> pile;
    const std::vector<GUIModul*> panels = PanelsOfRoom(ActiveRoom);
    int x = panel->x();
    int y = panel->y();
    for (auto it = panels.rbegin(); it != panels.rend(); ++it) {
        GUIModul* g = *it;
        if (g == panel || !Near(g->x(), x) || !Near(g->y(), y)) continue;
        pile.push_back(g);
        x = g->x();
        y = g->y();
    }
    return pile;
}

// Turns the panel back into a single module. It is not moved, and the other members keep their
// group name and their hints, which may still list it.
void TZelvoDesktop::LeaveGroup(GUIModul* panel, bool clearHint) {
    panel->GroupState = 0;
    delete panel->GroupLabel;
    panel->GroupName.clear();
    panel->GroupLabelWanted = 0;
    if (clearHint) panel->GroupHint.clear();
    if (panel->NameMemo != nullptr) panel->NameMemo->SetHint(ModulNameMemo::kModuleHint);
}

// Counts the room's expanded panels and does nothing while at least two remain. Otherwise a last
// member leaves the group and the expanded view ends, with the panels staying where they are.
void TZelvoDesktop::EraseGroupIfAlone(TSchnappschuss* room) {
    if (room == nullptr) return;
    std::vector<GUIModul*> expanded;
    for (GUIModul* g : PanelsOfRoom(room))
        if (g->GroupState == 2) expanded.push_back(g);
    if (expanded.size() >= 2) return;
    dialogs_.MessageBox("Only on Module in this Group left - Group will be erased.", "Erase Group",
                        DialogButtons::Ok);
    for (GUIModul* g : expanded) LeaveGroup(g, true);
    room->EndExpandedView();
}

void TZelvoDesktop::MakeGroup() {
    TSchnappschuss* room = ActiveRoom;
    if (room == nullptr) return;
    if (dialogs_.MessageBox("Group Selected Modules in One Spot? \n\nCurrent view will be restorable",
                            "Group Modules?", DialogButtons::YesNo) != DialogAnswer::Yes)
        return;
    std::vector<GUIModul*> selected;
    for (GUIModul* g : PanelsOfRoom(room))
        if (g->Selected != 0) selected.push_back(g);
    int joinNumber = 0;
    bool joining = false;
    int left = INT_MAX;
    int top = 0;
    for (GUIModul* g : selected) {
        // The last selected panel with a group name wins. For selected panels named "A", "B" and
        // "", the third takes over "B" below, and then the whole pile is named "B".
        if (!g->GroupName.isEmpty()) joinNumber = g->Tag();
        // Panels joining from outside, or from an expanded view, remember their present place for
        // a later expand. Members of a closed pile keep the place remembered earlier, as their
        // present one is just the pile's.
        if (g->GroupState == 0 || room->GroupExpanded != 0) {
            g->GroupState = 1;
            g->LeftBeforeGroup = g->x();
            g->TopBeforeGroup = g->y();
            if (room->GroupExpanded != 0) joining = true;
        } else {
            joining = true;
        }
        // The leftmost panel gives the pile both coordinates; of several equally far left, the
        // first counts.
        if (g->x() < left) {
            left = g->x();
            top = g->y();
        }
    }
    if (selected.empty()) {
        dialogs_.MessageBox("Nothing selected...", "Make Group", DialogButtons::Ok);
        return;
    }
    if (joinNumber != 0) {
        const QString joined = PanelOf(joinNumber)->GroupName;
        for (GUIModul* g : selected)
            if (g->GroupName.isEmpty()) g->GroupName = joined;
    }
    room->EndExpandedView();
    QString members;
    for (GUIModul* g : selected) {
        // Raised in turn, so the last selected panel ends on top; that is the one the label is
        // made for.
        g->raise();
        g->move(left, top);
        members += QStringLiteral("\n") + g->ModuleName;
    }
    std::fill(SavedPositions.begin(), SavedPositions.end(), SavedPosition{});
    const bool label =
        dialogs_.MessageBox("Do you want a Label?", "LABEL GROUP", DialogButtons::YesNo) == DialogAnswer::Yes;
    QString name;
    if (!joining) {
        const auto taken = [this](const QString& n) {
            for (int i = 1; i <= Engine().ModuleCount(); ++i)
                if (const GUIModul* g = PanelOf(i); g != nullptr && g->GroupName == n) return true;
            return false;
        };
        // The counter goes on from its last value and skips names in use: at 2, with "Group 3"
        // taken, the new group becomes "Group 4".
        do {
            GroupLabelCounter += 1;
            name = QStringLiteral("Group ") + QString::number(GroupLabelCounter);
        } while (taken(name));
    } else {
        name = selected.back()->GroupName;
    }
    const QString hint = name + QStringLiteral(":\n") + members;
    for (GUIModul* g : selected) {
        g->GroupLabelWanted = label ? 1 : 0;
        g->GroupName = name;
        g->GroupHint = hint;
        if (g->NameMemo != nullptr) g->NameMemo->SetHint(hint);
        // Labels of the joined groups go, so the pile ends up with one new label or none.
        delete g->GroupLabel;
    }
    if (label) {
        auto* l = new GroupPanel(selected.back());
        l->NameMemo()->SetHint(hint);
    }
    room->RedrawAllWires();
}

void TZelvoDesktop::ExpandGroup() {
    TSchnappschuss* room = ActiveRoom;
    if (room == nullptr) return;
    // SavedPositions holds a single view, which a second expand would overwrite.
    if (room->GroupExpanded != 0) {
        dialogs_.MessageBox("Restore the other expanded Group first.", "SHOW EXPANDED GROUP",
                            DialogButtons::Ok);
        return;
    }
    if (dialogs_.MessageBox("Expand this Group of Modules?", "SHOW EXPANDED GROUP", DialogButtons::YesNo) !=
        DialogAnswer::Yes)
        return;
    const std::vector<GUIModul*> panels = PanelsOfRoom(room);
    // The pile counts as found only when a member lies on the left of the one before it;
    // the first is compared with -1.
    std::vector<GUIModul*> members;
    bool found = false;
    int previousLeft = -1;
    for (auto it = panels.rbegin(); it != panels.rend(); ++it) {
        GUIModul* g = *it;
        if (g->Selected == 0 || g->GroupState != 1) continue;
        if (!members.empty() && !(Near(g->x(), members.back()->x()) && Near(g->y(), members.back()->y())))
            continue;
        // With members at 200 and 203 the second one sets found. A lone panel at 200 does not, as
        // 200 is not near -1.
        if (Near(g->x(), previousLeft)) found = true;
        previousLeft = g->x();
        members.push_back(g);
    }
    if (!found) {
        dialogs_.MessageBox("No Group Selected", "SHOW EXPANDED GROUP", DialogButtons::Ok);
        return;
    }
    // State 2 marks the members for the loop that pushes other panels down, and later for
    // RestoreView.
    for (GUIModul* g : members) g->GroupState = 2;

    std::fill(SavedPositions.begin(), SavedPositions.end(), SavedPosition{});
    // Saves the whole room and not just the group, before anything moves, because panels outside
    // the group are pushed down too.
    for (GUIModul* g : panels) {
        const auto n = static_cast<size_t>(g->Tag());
        if (SavedPositions.size() <= n) SavedPositions.resize(n + 1);
        SavedPositions[n] = {g->y(), g->x()};
    }

    // In 64 bits: the band's extents add positions and sizes, which must not wrap
    // whatever the group fields hold.
    const GUIModul* lowest = members.back();
    const int64_t px = lowest->x();
    const int64_t py = lowest->y();
    int64_t minL = INT64_MAX, maxR = INT64_MIN, minT = INT64_MAX, maxB = INT64_MIN;
    for (const GUIModul* g : members) {
        minL = std::min<int64_t>(minL, g->LeftBeforeGroup);
        maxR = std::max<int64_t>(maxR, int64_t{g->LeftBeforeGroup} + g->width());
        minT = std::min<int64_t>(minT, g->TopBeforeGroup);
        maxB = std::max<int64_t>(maxB, int64_t{g->TopBeforeGroup} + g->height());
    }
    const int64_t shiftX = minL - 30;
    int64_t right = maxR - minL + 30;
    // Widens the band to reach at least 100 right of the pile. Members that spanned 200 to 500
    // give right = 330; with the pile at 300, extra is 70, right becomes 400 and the members start
    // at 100 instead of 30.
    const int64_t extra = right < px + 100 ? px + 100 - right : 0;
    right += extra;
    const int64_t leftEdge = extra + 30;
    const int64_t height = maxB - minT + 100;
    const int64_t top = std::max<int64_t>(py, 40);
    const int64_t shiftY = minT - top;
    room->GroupExpanded = 1;

    std::vector<GUIModul*> below;
    int64_t push = 0;
    for (GUIModul* g : panels) {
        // Panels that end at or above the band's top stay. With top 40 and height 300, a panel at
        // y 10 reaching below 40 gives push 30 and moves to 340, which is top + height; no pushed
        // panel lands higher than that.
        if (g->GroupState == 2 || int64_t{g->y()} + g->height() <= top) continue;
        below.push_back(g);
        if (g->y() < top) push = std::max(push, top - g->y());
    }
    for (GUIModul* g : below) g->move(g->x(), RoomCoordinate(g->y() + height + push));
    for (GUIModul* g : members) {
        g->move(RoomCoordinate(g->LeftBeforeGroup - shiftX + extra),
                RoomCoordinate(g->TopBeforeGroup - shiftY + push / 2));
        // GroupLabelWanted stays set, so RestoreView knows whether to make the label again.
        delete g->GroupLabel;
    }
    // The title starts 30 above the topmost member and is as wide as the members' original extent,
    // since the margin and extra cancel out.
    room->ShowExpandedView(RoomCoordinate(leftEdge), RoomCoordinate(top + push / 2 - 30),
                           RoomCoordinate(right - leftEdge), members.front()->GroupName, kExpandLabelColour);
    room->PanelsMoved();
    room->RedrawAllWires();
}

void TZelvoDesktop::RestoreView() {
    TSchnappschuss* room = ActiveRoom;
    if (room == nullptr) return;
    if (room->GroupExpanded == 0) {
        dialogs_.MessageBox("Nothing to restore", "RESTORE", DialogButtons::Ok);
        return;
    }
    if (dialogs_.MessageBox("Restore previous Room Display?", "RESTORE", DialogButtons::YesNo) !=
        DialogAnswer::Yes)
        return;
    room->ScrollToTop();
    room->EndExpandedView();
    const std::vector<GUIModul*> panels = PanelsOfRoom(room);
    GUIModul* highest = nullptr;
    for (auto it = panels.rbegin(); it != panels.rend(); ++it) {
        GUIModul* g = *it;
        if (g->GroupState == 2) {
            // The places in the band become the remembered ones, so members rearranged while
            // expanded come back that way at the next expand.
            g->TopBeforeGroup = g->y();
            g->LeftBeforeGroup = g->x();
            g->GroupState = 1;
            if (highest == nullptr) highest = g;
        }
        // Positions stay under the numbers they were saved with; a module made since has none.
        const auto n = static_cast<size_t>(g->Tag());
        const SavedPosition p = n < SavedPositions.size() ? SavedPositions[n] : SavedPosition{};
        g->move(p.left, p.top);
        // Each panel goes beneath those handled before it, so the first one visited ends
        // uppermost; the label is made for the first member met in this order.
        g->lower();
    }
    if (highest != nullptr && highest->GroupLabelWanted != 0) new GroupPanel(highest);
    std::fill(SavedPositions.begin(), SavedPositions.end(), SavedPosition{});
    room->PanelsMoved();
    room->RedrawAllWires();
}

}  // namespace zelvo
