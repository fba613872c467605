// The boxes of the parameter window: how the list is arranged, what a box shows and how its
// parameter is paired with its Aux and last-event twins.
#include <gtest/gtest.h>

#include <QLocale>
#include <algorithm>
#include <set>

#include "EvalParLists.h"
#include "ListenerWindowFixture.h"
#include "TTableEditor.h"

namespace zelvo::test {
namespace {

// The window's boxes, counted and named as the list shows them.
class ParameterBoxesTest : public ListenerWindowFixture {
protected:
    // A box that the filters leave out carries Number 1000, so counting the others gives the boxes
    // in the list. The groups themselves stay in Groups whether shown or not, which is why their
    // count can't be used here.
    int Shown() const {
        return static_cast<int>(std::count_if(window->Groups.begin(), window->Groups.end(),
                                              [](const auto& g) { return g->Field->Number != 1000; }));
    }
    // Names come back in the order of Headings, so a comparison with a list checks the sequence of
    // the headings as well as their presence.
    std::vector<std::string> HeadingNames() const {
        std::vector<std::string> names;
        for (const EvalPanelSortier* h : window->Headings) names.push_back(h->Name.toStdString());
        return names;
    }
};

TEST_F(ParameterBoxesTest, EveryParameterHasABoxBuiltAndNumberedInSlotOrder) {
    ASSERT_EQ(window->Groups.size(), 108u);
    EXPECT_EQ(window->GroupsAtConstruction, 108);
    EXPECT_EQ(listener->ValueTableCopies, 103) << "all but the four texts and the scale";
    // With one number per group and two per row, 490 = 108 + 2 * 191, so the total also pins the
    // number of rows at 191. A group that gains or loses a row shifts it by two.
    EXPECT_EQ(listener->CopySerial, 490) << "each group draws one output number, each row two";
    EXPECT_EQ(window->windowTitle(), "View And Assign Listener Parameters");
    EXPECT_EQ(window->size(), QSize(1025, 770));
    EXPECT_EQ(window->EvalParScrollerList->geometry(), QRect(0, 250, 897, 470));
    // Slot, box height, colour.
    struct Case {
        int slot, height;
        TColor colour;
    };
    // Heights differ in steps of 20, the distance between two rows: 58 for one row, 78 and 98 for
    // one and two steps more. Slot 0, with its maximum, average and minimum rows, has the 98.
    for (const Case c :
         {Case{0, 98, 0x808080}, Case{4, 58, 0x808080}, Case{36, 58, kGreen}, Case{45, 78, kGreen},
          Case{48, 58, 0xF0FBFF}, Case{74, 98, 0xC0C0C0}, Case{6, 98, 0x808080}}) {
        EXPECT_EQ(G(c.slot).Field->height(), c.height) << c.slot;
        EXPECT_EQ(G(c.slot).Field->Colour, c.colour) << c.slot;
        EXPECT_EQ(G(c.slot).Field->width(), 872) << c.slot;
    }
    EXPECT_EQ(G(0).Field->title().toStdString(), G(0).Caption);
}

// The expected positions are relative to the box, not to the list, so they hold wherever the box
// is arranged. Rows lie 20 pixels apart (33, 53, 73), and a row's send button sits 3 pixels below
// its field (56 against 53).
TEST_F(ParameterBoxesTest, RowsSitWhereTheLayoutPutsThem) {
    const EineEvalParameterGruppe& g = G(0);
    EXPECT_EQ(g.MaxRow->RealField->pos(), QPoint(60, 33));
    EXPECT_EQ(g.AverageRow->RealField->pos(), QPoint(60, 53));
    EXPECT_EQ(g.MinRow->RealField->pos(), QPoint(60, 73));
    EXPECT_EQ(g.AverageRow->RealSendButton->pos(), QPoint(110, 56));
    EXPECT_EQ(g.AverageRow->ScaledChannelField->pos(), QPoint(355, 53));
    EXPECT_EQ(g.DiffusionField->pos(), QPoint(614, 43));
    EXPECT_EQ(g.SurpriseFactorField->pos(), QPoint(479, 73));
    EXPECT_EQ(g.TableButton->geometry(), QRect(198, 43, 33, 45));
    EXPECT_EQ(g.TableButton->text(), "TABLE\n EDIT");
    EXPECT_EQ(G(4).TableButton->text(), "T-EDIT");
    EXPECT_EQ(G(4).TableButton->pos(), QPoint(198, 35));
    EXPECT_EQ(g.ComparePanel->geometry(), QRect(760, 10, 110, 86));
    // The name is compared exactly, with the two spaces before the dash and the one at the end.
    EXPECT_EQ(g.AverageRow->RealSendButton->OutputName(), "Avg" + g.Caption + "  - Real Value ");
    EXPECT_EQ(G(36).SurpriseButton, nullptr) << "SURPRISE cannot surprise";
    // Slots 63 and 64 both show an interval, but only the one that keeps the direction has a field
    // for the signed value; code that uses SignedField must expect null.
    EXPECT_NE(G(64).MinRow->SignedField, nullptr);
    EXPECT_EQ(G(63).MinRow->SignedField, nullptr);
}

TEST_F(ParameterBoxesTest, ArrangementFollowsOrderAndFilters) {
    // Order, the two show flags, boxes shown and the headings above them.
    struct Case {
        int order;
        int showAux, showMel;
        int boxes;
        std::vector<std::string> headings;
    };
    const std::vector<std::string> eventHeadings = {"Melodic Input", "Chords", "Groups",
                                                    "All Input (Melodies + Chords)"};
    // Hiding Aux removes the 34 boxes of slots 74 to 107: 108 - 34 = 74. Hiding "Mel.+ Chords"
    // removes ten, slots 29 to 33 and their Aux twins 103 to 107: 108 - 10 = 98. With both hidden
    // the five twins must not be subtracted twice: 108 - 34 - 5 = 69.
    const std::vector<Case> cases = {
        {3, 1, 1, 108, {"Main Evaluation", "Special Parameters", "Last Events", "Aux Evaluation"}},
        {3, 0, 1, 74, {"Main Evaluation", "Special Parameters", "Last Events"}},
        {3, 1, 0, 98, {"Main Evaluation", "Special Parameters", "Last Events", "Aux Evaluation"}},
        {1, 1, 1, 108, eventHeadings},
        {1, 1, 0, 98, {"Melodic Input", "Chords", "Groups"}},
        {2, 0, 0, 69, {}},
    };
    for (const Case& c : cases) {
        // The flags are plain values that take effect at the next ArrangeFields, so they are set
        // before it.
        window->ShowAux = c.showAux;
        window->ShowMelodicAndChords = c.showMel;
        window->ArrangeFields(c.order);
        EXPECT_EQ(Shown(), c.boxes) << c.order << c.showAux << c.showMel;
        EXPECT_EQ(window->EvalParScrollerList->Count, c.boxes);
        // An empty list means that the headings of this case are not compared, not that there are
        // none.
        if (!c.headings.empty()) {
            EXPECT_EQ(HeadingNames(), c.headings) << c.order << c.showAux << c.showMel;
        }
    }
    // The event-type order without "Mel.+ Chords" also loses that heading's 30 pixels.
    window->ShowAux = 1;
    // The last case left both flags at 0, so both are set again before the full height is
    // measured.
    window->ShowMelodicAndChords = 1;
    window->ArrangeFields(1);
    const int full = window->EvalParScrollerList->Inner()->height();
    window->ShowMelodicAndChords = 0;
    window->ArrangeFields(1);
    int lost = 0;
    // Hidden boxes keep their height, so it can still be summed after they have left the list.
    for (int slot : {29, 30, 31, 32, 33, 103, 104, 105, 106, 107}) lost += G(slot).Field->height();
    EXPECT_EQ(full - window->EvalParScrollerList->Inner()->height(), lost + 30);
}

TEST_F(ParameterBoxesTest, ParameterTypeOrderPutsSpecialsFirstAndTypesUnderTheirHeadings) {
    window->ArrangeFields(2);
    const std::vector<std::string> names = HeadingNames();
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(names.front(), "Special Parameters");
    // Gives a heading's position among the names, so that a smaller result means further up in the
    // list.
    const auto at = [&](const std::string& n) {
        return std::find(names.begin(), names.end(), n) - names.begin();
    };
    EXPECT_LT(at("PITCH"), at("INTERVALS"));
    EXPECT_LT(at("NOTE ACTIVITY"), at("Groups"));
    EXPECT_LT(at("Groups"), at("Rests"));
    // Type 11 follows PITCH: the chord top notes come right after the last PITCH box.
    EXPECT_LT(G(0).Field->y(), G(22).Field->y());
    EXPECT_LT(G(22).Field->y(), G(3).Field->y());
    EXPECT_LT(G(36).Field->y(), G(0).Field->y()) << "specials first";
}

TEST_F(ParameterBoxesTest, ChangingTheOrderScrollsToTheTopKeepingItScrollsNot) {
    window->EvalParScrollerList->SetScrollPosition(400);
    // A new window is already in order 3, so this call rearranges without changing the order and
    // the position must survive.
    window->ArrangeFields(3);
    EXPECT_EQ(window->EvalParScrollerList->ScrollPosition(), 400);
    window->ArrangeFields(1);
    EXPECT_EQ(window->EvalParScrollerList->ScrollPosition(), 0);
}

TEST_F(ParameterBoxesTest, MainParametersPairWithTheirAuxAndLastEventTwins) {
    EXPECT_EQ(G(0).AuxPartner, &G(74));
    EXPECT_EQ(G(74).MainOfAux, &G(0));
    EXPECT_EQ(G(0).LastPartner, &G(58));
    EXPECT_EQ(G(58).MainOfLast, &G(0));
    EXPECT_EQ(G(0).CompareText, "-> LAST MELODIC PITCH");
    EXPECT_EQ(G(0).CompareLabel->text(), "-> LAST MELODIC PITCH");
    // Addresses are compared, not values: the comparison reads the row's live Scaled. A group with
    // several rows offers its average.
    EXPECT_EQ(G(0).ComparedScaled, &G(0).AverageRow->Scaled);
    // A last-event group has no average to offer; its single value sits in MinRow, which is also
    // the row the display cases below read.
    EXPECT_EQ(G(58).ComparedScaled, &G(58).MinRow->Scaled);
    // A Main parameter without live value: no LAST switch, no text.
    EXPECT_EQ(G(4).LastButton, nullptr);
    EXPECT_NE(G(4).AuxButton, nullptr);
    EXPECT_TRUE(G(4).CompareText.empty());
    EXPECT_EQ(G(4).AuxPartner, &G(78));
    for (int slot = 0; slot < 34; ++slot) {
        const EineEvalParameterGruppe& g = G(slot);
        ASSERT_NE(g.AuxPartner, nullptr) << slot;
        EXPECT_EQ(g.AuxPartner->Slot, slot + 74) << "the first Aux group of equal type and event type";
        // Both sides are yes/no values, so this demands a last-event twin exactly where a live
        // value exists, and null everywhere else.
        EXPECT_EQ(g.LastPartner != nullptr, g.LiveValue.source != EvalSource::None) << slot;
    }
}

TEST_F(ParameterBoxesTest, RealValuesShowByTheDisplayRules) {
    // Slot, real value, the text shown and the scaled value through an identity table.
    struct Case {
        int slot;
        int32_t value;
        const char* shown;
        int32_t scaled;
    };
    // The scaled value is rounded from the real one in the table's unit: 37 tenths are 3.7 notes
    // per second and give 4, 7 tenths give 1, 123 tenths give 12. At 12.3 the text drops the tenth
    // and reads "12.0". 1234 ms lies beyond the table and ends at 127.
    const Case cases[] = {
        {60, 1234, "1.234", 127},  // LENGTH in ms
        {7, 37, "3.7", 4},         // NOTE ACTIVITY in tenths; the table holds notes per second
        {7, 123, "12.0", 12},
        {62, 7, "0.7", 1},
        {63, 70, "6", 6},  // the size of the last interval: |v - 64|
        {63, 58, "6", 6},
        {64, 58, "58", 58},  // with direction: v shown, v scaled, v - 64 in the signed field
        {4, 100, "100", 100},
    };
    for (const Case& c : cases) {
        // Texts are rewritten only in the visible part of the list.
        window->EvalParScrollerList->SetScrollPosition(G(c.slot).Field->y());
        // The raw word goes straight into the evaluation; nothing in the row changes until
        // Evaluated() has run the send and then the notification.
        Word(c.slot) = c.value;
        Evaluated();
        EinEvalEinzelParameter& row = *G(c.slot).MinRow;
        EXPECT_EQ(row.RealField->text().toStdString(), c.shown) << c.slot << " " << c.value;
        EXPECT_EQ(row.Scaled.Load(), c.scaled) << c.slot << " " << c.value;
    }
    // Slot 64 still holds the 58 of its case, because the case after it writes slot 4 only: 58 -
    // 64 = -6.
    EXPECT_EQ(G(64).MinRow->SignedInterval.Load(), -6);
    EXPECT_EQ(G(64).MinRow->SignedField->text(), "-6");
}

TEST_F(ParameterBoxesTest, DiffusionIsTheScaledSpreadNeverBelowZero) {
    // Maximum and minimum words (average 50) and the diffusion.
    struct Case {
        int32_t max, min, diffusion;
    };
    for (const Case c : {Case{90, 20, 70}, Case{20, 90, 0}, Case{60, 60, 0}}) {
        // Word 0 is the average, 1 the maximum, 2 the minimum. Through the identity table the
        // scaled values equal the raw ones, so 90 - 20 gives 70, while 20 - 90 = -70 is held at 0.
        Word(0, 0) = 50;
        Word(0, 1) = c.max;
        Word(0, 2) = c.min;
        Evaluated();
        EXPECT_EQ(G(0).Diffusion.Load(), c.diffusion) << c.max << " " << c.min;
        EXPECT_EQ(G(0).DiffusionField->text().toStdString(), std::to_string(c.diffusion));
    }
}

TEST_F(ParameterBoxesTest, ShowFirstScrollsToTheBoxLessFifty) {
    // Entry of the "go to" list and the slot it finds in the evaluation order.
    struct Case {
        int entry;
        int slot;
    };
    for (const Case c : {Case{20, 36}, Case{2, 74}, Case{19, 40}, Case{1, 48}}) {
        window->GotoEntry(c.entry);
        // The 50 pixels keep some of the list visible above the box; for a box closer to the top
        // than that, the position stops at 0.
        EXPECT_EQ(window->EvalParScrollerList->ScrollPosition(), std::max(0, G(c.slot).Field->y() - 50))
            << c.entry;
        EXPECT_EQ(window->RememberedScroll, window->EvalParScrollerList->ScrollPosition());
    }
    // With the Aux evaluation hidden, "Show 1st Aux Eval. Par." leaves the list where it is.
    window->ShowAux = 0;
    window->ArrangeFields(3);
    // Set after the arrangement and away from 0, so that a jump to the top would be told apart
    // from no movement.
    window->EvalParScrollerList->SetScrollPosition(120);
    window->GotoEntry(2);
    EXPECT_EQ(window->EvalParScrollerList->ScrollPosition(), 120);
}

TEST_F(ParameterBoxesTest, TableButtonOpensOneEditorOnTheListenersOwnCopy) {
    EvalTableEditKnopf* button = G(7).TableButton;  // NOTE ACTIVITY: notes per second as floats
    ASSERT_NE(button->BoundTable, nullptr);
    EXPECT_EQ(button->toolTip().toStdString(), "PT_Li 1160");
    button->click();
    TTableEditor* editor = TTableEditor::EditorOf(*button->BoundTable);
    ASSERT_NE(editor, nullptr);
    // The request belongs to the engine and is overwritten by the next click, so it is checked
    // before another button is pressed.
    EXPECT_EQ(desk->Engine().TableEditRequest.Direction, 1);
    EXPECT_EQ(desk->Engine().TableEditRequest.FloatDisplay, 1);
    button->click();
    EXPECT_EQ(TTableEditor::EditorOf(*button->BoundTable), editor) << "one editor per table";
    // Slot 0 holds whole numbers, so its click must turn the float display off again after slot 7
    // switched it on.
    G(0).TableButton->click();
    EXPECT_EQ(desk->Engine().TableEditRequest.FloatDisplay, 0);
    EXPECT_NE(TTableEditor::EditorOf(*G(0).TableButton->BoundTable), editor);
}

TEST_F(ParameterBoxesTest, TwoListenersKeepTheirOwnTableCopies) {
    DatListener* second = AddListener();
    // The second window is local to the test and is therefore gone before TearDown closes the
    // fixture's window and synchronizes.
    TViewAssignListener other(nullptr, *desk, *second);
    EXPECT_EQ(second->ValueTableCopies, 103);
    Table* mine = G(0).OwnTable();
    Table* theirs = other.Group(0)->OwnTable();
    ASSERT_NE(mine, nullptr);
    ASSERT_NE(theirs, nullptr);
    EXPECT_NE(mine, theirs);
    // From here on the first Listener's table is no longer an identity table: index 60 holds 5.
    // The second Listener's copy must still hold 60 there.
    mine->SetScaled(60, 5);
    EXPECT_EQ(theirs->Scaled(60), 60);
    Word(0, 0) = 60;
    Evaluated();
    // A real value is scaled by searching the table for it and taking the index. As no rule here
    // says which index stands for 60 once its own entry is changed, the table itself is asked for
    // the expected result.
    EXPECT_EQ(G(0).AverageRow->Scaled.Load(), mine->IndexOfScaled(60));
}

}  // namespace
}  // namespace zelvo::test
