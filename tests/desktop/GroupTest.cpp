// Module groups through the menu: piling, naming, labels, expanding into a band with its
// bar, restoring the view, taking members out, dragging a pile by its label.
#include <climits>
#include <cstdlib>

#include "GroupPanel.h"
#include "ModulNameMemo.h"
#include "RoomFixture.h"
#include "StandardLabel.h"

namespace zelvo::test {
namespace {

// Drives module groups the way a user does: panels are placed in a room, selected, and piled,
// expanded or restored through menu items whose questions get scripted answers. Each test then
// reads the outcome from the panels' own fields, from the room's expansion state and from the list
// of dialogs shown. That list keeps growing, so tests clear it before the step whose messages they
// check.
class GroupTest : public RoomFixture {
protected:
    GUIModul* Thru(int x, int y) {
        GUIModul* g = Make<GUIThruModul>(kTypeThru);
        g->move(x, y);
        return g;
    }
    GUIModul* Out(int x, int y) {
        GUIModul* g = Make<GUIOutModul>(kTypeOut);
        g->move(x, y);
        return g;
    }
    // Starts from an empty selection, so exactly the given members are grouped. The first answer
    // is for the grouping question, the second for the label question; label = false therefore
    // still makes the group, but without a label. Earlier scripted answers are overwritten.
    void Group(std::initializer_list<GUIModul*> members, bool label = true) {
        desk->DeselectAll();
        for (GUIModul* g : members) Select(g);
        dialogs.answers = {DialogAnswer::Yes, label ? DialogAnswer::Yes : DialogAnswer::No};
        Choose("Create Group of Selected Modules");
    }
    // The widget a click at p of the room lands on belongs to g.
    bool OnTop(GUIModul* g, QPoint p) {
        // childAt returns the deepest child at p, which may be a control inside the panel, so an
        // ancestor of the hit counts too. With nothing at p it returns null and the result is
        // false.
        QWidget* w = Room(1)->PaintBox1()->childAt(p);
        return w == g || g->isAncestorOf(w);
    }
};

TEST_F(GroupTest, MakingAGroupPilesTheSelectedPanelsAtTheLeftmostUnderALabel) {
    GUIModul* a = Thru(200, 50);
    GUIModul* b = Thru(50, 300);
    GUIModul* c = Thru(400, 200);
    dialogs.shown.clear();
    Group({a, b, c});
    // Must stop the test on a mismatch, because both entries are indexed below.
    ASSERT_EQ(dialogs.shown.size(), 2u);
    EXPECT_EQ(dialogs.shown[0].text,
              "Group Selected Modules in One Spot? \n\nCurrent view will be restorable");
    EXPECT_EQ(dialogs.shown[0].title, "Group Modules?");
    EXPECT_EQ(dialogs.shown[1].text, "Do you want a Label?");
    EXPECT_EQ(dialogs.shown[1].title, "LABEL GROUP");
    for (GUIModul* g : {a, b, c}) {
        // The leftmost panel, b, gives both coordinates. The smallest top, 50 of a, plays no part.
        EXPECT_EQ(g->pos(), QPoint(50, 300));
        EXPECT_EQ(g->GroupState, 1);
        EXPECT_EQ(g->GroupName, QStringLiteral("Group 1"));
        EXPECT_EQ(g->GroupLabelWanted, 1);
        EXPECT_EQ(g->GroupHint, QStringLiteral("Group 1:\n\nTHRU 1\nTHRU 2\nTHRU 3"));
    }
    // Each member remembers where it stood before piling; expanding later rebuilds the arrangement
    // from these fields.
    EXPECT_EQ(a->LeftBeforeGroup, 200);
    EXPECT_EQ(a->TopBeforeGroup, 50);
    // A pile has one label, carried by the panel that lies on top, here c; the members beneath
    // have none.
    EXPECT_EQ(a->GroupLabel, nullptr);
    ASSERT_NE(c->GroupLabel, nullptr);
    EXPECT_EQ(c->GroupLabel->geometry(), QRect(14, 15, 70, 70));
    EXPECT_EQ(c->GroupLabel->NameMemo()->toPlainText(), QStringLiteral("Group 1"));
    EXPECT_EQ(c->GroupLabel->NameMemo()->toolTip(), c->GroupHint);
    // The point is 10 pixels right of and below the pile's corner at (50, 300), where all three
    // panels overlap.
    EXPECT_TRUE(OnTop(c, QPoint(60, 310)));

    desk->DeselectAll();
    dialogs.shown.clear();
    dialogs.answers = {DialogAnswer::Yes};
    Choose("Create Group of Selected Modules");
    EXPECT_EQ(dialogs.shown.back().text, "Nothing selected...");
    EXPECT_EQ(dialogs.shown.back().title, "Make Group");
}

TEST_F(GroupTest, NewGroupsTakeTheNextFreeNumberAndJoinedGroupsKeepTheirName) {
    GUIModul* a = Thru(10, 10);
    GUIModul* b = Thru(150, 10);
    GUIModul* fromFile = Thru(300, 10);
    // Sets the group fields by hand, as if the panel had arrived already grouped, so that "Group
    // 2" is taken without the counter having handed it out.
    fromFile->GroupState = 1;
    fromFile->GroupName = QStringLiteral("Group 2");
    Group({a});
    EXPECT_EQ(a->GroupName, QStringLiteral("Group 1"));
    // The next number would be 2, but that name is in use, so b gets 3.
    Group({b}, false);
    EXPECT_EQ(b->GroupName, QStringLiteral("Group 3"));
    EXPECT_EQ(b->GroupLabel, nullptr);

    GUIModul* d = Thru(450, 10);
    // a already belongs to Group 1, so d joins that group instead of starting a new one, and the
    // counter stays at 3.
    Group({a, d});
    EXPECT_EQ(d->GroupName, QStringLiteral("Group 1"));
    EXPECT_EQ(desk->GroupLabelCounter, 3);
    EXPECT_EQ(d->pos(), a->pos());
}

TEST_F(GroupTest, ExpandSpreadsThePileInABandAndRestoreBringsEveryPanelBack) {
    GUIModul* a = Thru(200, 100);
    GUIModul* b = Thru(350, 180);
    GUIModul* below = Thru(500, 400);
    GUIModul* across = Thru(600, 10);  // starts above the band, ends inside it
    Group({a, b});
    dialogs.shown.clear();
    Choose("Expand Selected Group");
    EXPECT_EQ(dialogs.shown.at(0).text, "Expand this Group of Modules?");
    EXPECT_EQ(dialogs.shown.at(0).title, "SHOW EXPANDED GROUP");
    ASSERT_EQ(Room(1)->GroupExpanded, 1);
    // Band: leftmost at 30 + 20 (the arrangement ends 100 pixels right of the pile), its
    // top at the pile's top plus half the push of the panel that reaches into it.
    EXPECT_EQ(a->GroupState, 2);
    // The members keep their distances: b was 150 right of and 80 below a, and (200, 225) is again
    // that far from (50, 145).
    EXPECT_EQ(a->pos(), QPoint(50, 145));
    EXPECT_EQ(b->pos(), QPoint(200, 225));
    EXPECT_EQ(b->GroupLabel, nullptr);
    // Both outsiders move down by the same 370 pixels, also the one that began above the band, so
    // their places relative to each other stay as they were.
    EXPECT_EQ(below->pos(), QPoint(500, 400 + 280 + 90));
    EXPECT_EQ(across->pos(), QPoint(600, 10 + 280 + 90));
    ASSERT_NE(Room(1)->ExpandFrame, nullptr);
    // The bar starts at the leftmost member's x, 30 pixels above its top of 145, and is 250 wide:
    // the 150 between the members plus 100.
    EXPECT_EQ(Room(1)->ExpandFrame->geometry(), QRect(50, 115, 250, 20));
    EXPECT_EQ(Room(1)->ExpandLabel->text(), QStringLiteral("Exp. Group 1"));
    EXPECT_EQ(Room(1)->ExpandLabel->width(), 250);

    dialogs.shown.clear();
    Choose("Expand Selected Group");
    EXPECT_EQ(dialogs.shown.at(0).text, "Restore the other expanded Group first.");

    dialogs.shown.clear();
    Choose("Restore View before last Expand");
    EXPECT_EQ(dialogs.shown.at(0).text, "Restore previous Room Display?");
    EXPECT_EQ(dialogs.shown.at(0).title, "RESTORE");
    EXPECT_EQ(Room(1)->GroupExpanded, 0);
    EXPECT_EQ(Room(1)->ExpandFrame, nullptr);
    EXPECT_EQ(a->pos(), QPoint(200, 100));
    // Restoring piles the members again; it does not return b to the (350, 180) it had before
    // grouping.
    EXPECT_EQ(b->pos(), QPoint(200, 100));
    EXPECT_EQ(b->GroupState, 1);
    EXPECT_EQ(b->LeftBeforeGroup, 200);  // the arrangement as it was expanded
    EXPECT_EQ(b->TopBeforeGroup, 225);
    ASSERT_NE(b->GroupLabel, nullptr);
    EXPECT_EQ(below->pos(), QPoint(500, 400));
    EXPECT_EQ(across->pos(), QPoint(600, 10));

    dialogs.shown.clear();
    Choose("Restore View before last Expand");
    EXPECT_EQ(dialogs.shown.at(0).text, "Nothing to restore");
    EXPECT_EQ(dialogs.shown.at(0).title, "RESTORE");
}

TEST_F(GroupTest, ExpandingGroupFieldsAtTheEndsOfIntWrapsNothing) {
    GUIModul* a = Thru(200, 100);
    GUIModul* b = Thru(350, 180);
    Group({a, b});
    // On each axis one member holds the largest int and the other the smallest. Their distance
    // does not fit an int, and signed overflow is undefined, so the arrangement has to be computed
    // without plain int subtraction.
    a->LeftBeforeGroup = INT_MAX;
    a->TopBeforeGroup = INT_MIN;
    b->LeftBeforeGroup = INT_MIN;
    b->TopBeforeGroup = INT_MAX;
    Choose("Expand Selected Group");
    ASSERT_EQ(Room(1)->GroupExpanded, 1);
    for (const GUIModul* g : {a, b}) {
        // QWIDGETSIZE_MAX is Qt's limit for widget sizes, used here as the bound for positions
        // too.
        EXPECT_LE(std::abs(g->x()), QWIDGETSIZE_MAX);
        EXPECT_LE(std::abs(g->y()), QWIDGETSIZE_MAX);
    }
}

TEST_F(GroupTest, ALonePiledPanelIsFoundOnlyAtTheRoomsLeftEdge) {
    GUIModul* g = Thru(4, 100);
    Group({g});
    dialogs.shown.clear();
    Choose("Expand Selected Group");
    EXPECT_EQ(dialogs.shown.back().text, "No Group Selected");
    EXPECT_EQ(g->GroupState, 1);
    EXPECT_EQ(Room(1)->GroupExpanded, 0);
    // One pixel decides: at x = 4 the lone panel is not taken for a pile, at x = 3 it is.
    g->move(3, 100);
    Choose("Expand Selected Group");
    EXPECT_EQ(g->GroupState, 2);
}

TEST_F(GroupTest, DoubleClickTakesAMemberOutAndTheLastTwoEndTheGroup) {
    GUIModul* a = Out(100, 100);
    GUIModul* b = Out(300, 100);
    GUIModul* c = Out(500, 100);
    Group({a, b, c});
    Choose("Expand Selected Group");
    // Copied before the double click, which changes this entry. Saved positions are indexed by the
    // panel's tag.
    const QPoint savedA(desk->SavedPositions.at(static_cast<size_t>(a->Tag())).left,
                        desk->SavedPositions.at(static_cast<size_t>(a->Tag())).top);
    dialogs.shown.clear();
    dialogs.answers = {DialogAnswer::Yes};
    // The memo's viewport receives the mouse events, not the memo itself.
    QTest::mouseDClick(a->NameMemo->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(dialogs.shown.at(0).text, "Discard this Module from Group?\n\nModule will not be deleted!");
    EXPECT_EQ(dialogs.shown.at(0).title, "");
    EXPECT_EQ(a->GroupState, 0);
    EXPECT_TRUE(a->GroupName.isEmpty());
    EXPECT_EQ(a->Selected, 0);
    EXPECT_EQ(a->NameMemo->Hint(), ModulNameMemo::kModuleHint);
    const auto& moved = desk->SavedPositions.at(static_cast<size_t>(a->Tag()));
    // The saved place shifts by 25 pixels each way, so the panel that left would not come back
    // exactly on top of the pile.
    EXPECT_EQ(QPoint(moved.left, moved.top), savedA + QPoint(25, 25));
    EXPECT_EQ(Room(1)->GroupExpanded, 1);

    dialogs.shown.clear();
    dialogs.answers = {DialogAnswer::Yes};
    // In an expanded group a plain select asks the same question. Taking b out leaves c alone, so
    // a second dialog follows, the group is dissolved and the expansion ends with it.
    b->ModulSelect(Qt::NoModifier);
    ASSERT_EQ(dialogs.shown.size(), 2u);
    EXPECT_EQ(dialogs.shown[1].text, "Only on Module in this Group left - Group will be erased.");
    EXPECT_EQ(dialogs.shown[1].title, "Erase Group");
    EXPECT_EQ(c->GroupState, 0);
    EXPECT_TRUE(c->GroupHint.isEmpty());
    EXPECT_EQ(Room(1)->GroupExpanded, 0);
    EXPECT_EQ(Room(1)->ExpandFrame, nullptr);
}

TEST_F(GroupTest, APileIsSelectedAndDraggedAsOneThroughItsLabel) {
    GUIModul* a = Out(100, 100);
    GUIModul* b = Out(300, 100);
    GUIModul* other = Thru(500, 300);
    Group({a, b});
    desk->DeselectAll();
    // Selecting one member of a pile selects them all; doing it again through another member
    // deselects them all.
    a->ModulSelect(Qt::NoModifier);
    EXPECT_EQ(b->Selected, 1);
    EXPECT_EQ(b->Color(), SelectedColour);
    b->ModulSelect(Qt::NoModifier);  // deselects the pile, each in its own colour
    EXPECT_EQ(a->Selected, 0);
    EXPECT_EQ(a->Color(), a->NormalColour);
    EXPECT_EQ(b->SkipNextMove, 1);
    // Cleared by hand so that the flag left by the select calls does not affect the drag below.
    b->SkipNextMove = 0;

    QWidget* label = b->GroupLabel->NameMemo()->viewport();
    QTest::mousePress(label, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    // The pointer goes from (10, 10) to (40, 30), so the whole pile moves by (30, 20), from (100,
    // 100) to (130, 120).
    QTest::mouseMove(label, QPoint(40, 30));
    QTest::mouseRelease(label, Qt::LeftButton, Qt::NoModifier, QPoint(40, 30));
    EXPECT_EQ(b->pos(), QPoint(130, 120));
    EXPECT_EQ(a->pos(), QPoint(130, 120));
    EXPECT_EQ(other->pos(), QPoint(500, 300));
    // The mark that makes a member follow the drag is gone after the release.
    EXPECT_EQ(a->MovesWithPile, 0);
}

TEST_F(GroupTest, RenamingALabelRenamesItsGroupAndATakenNameGetsAPlus) {
    GUIModul* a = Out(100, 100);
    GUIModul* b = Out(300, 100);
    GUIModul* c = Out(500, 300);
    Group({a, b});
    Group({c});
    ModulNameMemo* memo = c->GroupLabel->NameMemo();
    memo->setFocus();
    memo->selectAll();
    QTest::keyClicks(memo, "Keys");
    EXPECT_EQ(c->GroupName, QStringLiteral("Keys"));
    EXPECT_EQ(c->GroupHint, QStringLiteral("Keys\n\nAudio/Midi Out"));
    memo->selectAll();
    // Inserted as a single edit, so the memo meets the taken name at once. The plus goes into both
    // the label's text and the group's name, and the group that had the name first keeps it.
    memo->insertPlainText(QStringLiteral("Group 1"));
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("Group 1+"));
    EXPECT_EQ(c->GroupName, QStringLiteral("Group 1+"));
    EXPECT_EQ(a->GroupName, QStringLiteral("Group 1"));
}

TEST_F(GroupTest, PositionsOfModuleNumbersBeyondAThousandAreSaved) {
    // These modules get no panels, so the counter is raised by hand to keep step with the engine;
    // the panels made afterwards get tags above 1000.
    for (int i = 0; i < 1000; ++i) {
        desk->Engine().AddModule(new ParameterModule(desk->Engine()));
        desk->ModuleCounter += 1;
    }
    GUIModul* a = Thru(100, 100);
    GUIModul* b = Thru(300, 200);
    // Without a tag this high the test would prove nothing about large numbers, so it stops here.
    ASSERT_GT(b->Tag(), 1000);
    Group({a, b});
    Choose("Expand Selected Group");
    // The saved place is the one in the pile, x = 100, not the 300 from before grouping. at()
    // throws if the table has not grown to this tag.
    EXPECT_EQ(desk->SavedPositions.at(static_cast<size_t>(b->Tag())).left, 100);
    Choose("Restore View before last Expand");
    EXPECT_EQ(b->pos(), QPoint(100, 100));
}

}  // namespace
}  // namespace zelvo::test
