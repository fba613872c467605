/*
 * Checks the panel whose rows assign a module's parameters to MIDI channels and controllers. The
 * tests type into a row's fields and click its buttons, then look at what the parameter stored,
 * which per-channel receiver list holds it and how often the owner's hint was renewed. One test
 * goes the whole way, from a controller message through the table to the bound variable. The
 * module, its panel and the editor window are separate objects, so the order in which they go away
 * matters.
 */
#include <QScrollBar>
#include <memory>
#include <string>

#include "AssignButtons.h"
#include "AssignControllerFeld.h"
#include "ContrAssignFields.h"
#include "MidiMessages.h"
#include "MidiModul.h"
#include "ReceiveParameter.h"
#include "SyncBoundControls.h"
#include "TColor.h"
#include "TableEditorFixture.h"

namespace zelvo::test {
namespace {

// A module with a few integer parameters bound to its own variables and a table each.
class KnobModule : public MidiModul {
public:
    // Parameter i writes to values[i], so count may be at most 16, the size of that array. Only
    // the first slot of tables3 is filled, which leaves the second parameter without a table for
    // the test of the idle button.
    KnobModule(ZelvoEngine& engine, int count) : MidiModul(engine) {
        type = kTypeListener;  // hands the parameters table values only
        for (int i = 0; i < count; ++i) {
            Parameters().push_back(std::make_unique<AReceiveParameter>(
                &values[static_cast<size_t>(i)], ReceiveParameterSettings{.name = "Knob " + std::to_string(i),
                                                                          .ownIndex = i,
                                                                          .maximum = 1000,
                                                                          .parameterId = i,
                                                                          .owner = nullptr}));
        }
        tables3[0] = std::make_unique<Table>();
        tables3[0]->name = "PT_Knob 0";
        // Tripled, so a value that came through the table can be told from the raw controller
        // value.
        for (int i = 0; i < kTableSize; ++i) tables3[0]->SetScaled(i, 3 * i);
        // The parameter gets a plain pointer, while tables3 keeps ownership; the table therefore
        // lives no longer than the module. With a count of 0 there is no first parameter to give
        // it to.
        if (count > 0) Parameters()[0]->table.store(tables3[0].get());
    }
    // Keeps the notifications in order, so a test can compare the whole sequence of additions and
    // removals.
    void RemoteAssignmentChanged(int index, bool added, AReceiveParameter*) override {
        changes.push_back({index, added});
    }
    std::array<int, 16> values{};
    std::vector<std::pair<int, bool>> changes;
};

// Stands in for a panel that shows its assignments in the room; it merely counts the requests to
// renew the hint.
class KnobPanel : public GUIModul, public RoomHintOwner {
public:
    KnobPanel(TSchnappschuss* room, int count) : GUIModul(room) {
        AddModuleToDesktop(new KnobModule(Desktop().Engine(), count));
    }
    // The cast holds because the constructor puts a KnobModule, and nothing else, on the desktop.
    KnobModule& Knobs() { return *static_cast<KnobModule*>(Module()); }
    void UpdateHintInRoomAnsicht() override { ++hintUpdates; }
    int hintUpdates = 0;
};

class AssignPanelTest : public TableEditorFixture {
protected:
    // Builds a new panel and a new window at each call and overwrites both members, so a box from
    // an earlier call must not be used afterwards.
    AssignControllerFeld* Panel(int count, int height = 220) {
        panel = new KnobPanel(desk->ActiveRoom, count);
        window = std::make_unique<QWidget>();
        window->resize(500, 400);
        return AssignControllerFeld::CreateWithHeader(window.get(), height, panel, 10, 10);
    }
    // The window goes first, so its widgets are gone before the base fixture takes down what it
    // set up.
    void TearDown() override {
        window.reset();
        TableEditorFixture::TearDown();
    }
    // Looks for the very same parameter object in the receiver list of one channel; list 0 is the
    // one for "All".
    bool InList(int channel, const AReceiveParameter* p) {
        const auto& list = panel->Knobs().Receivers().ListOf(channel);
        return std::find(list.begin(), list.end(), p) != list.end();
    }

    KnobPanel* panel = nullptr;
    std::unique_ptr<QWidget> window;  // the module's editor window
};

TEST_F(AssignPanelTest, AParameterFollowsItsControllerThroughItsTable) {
    AssignControllerFeld* box = Panel(2);
    EineGUIParameterZeile& row = box->Rows().at(0);
    row.Channel->setText(QStringLiteral("5"));
    row.Controller->setText(QStringLiteral("7"));
    QTest::mouseClick(row.OnButton, Qt::LeftButton);
    EXPECT_EQ(row.OnButton->text(), QStringLiteral("ON"));

    auto* in = Make<GUIInModul>(kTypeIn);
    ASSERT_NE(in, nullptr);
    // Without this connection to the control input, the messages given to the engine below would
    // not reach the module.
    MidiModul::ConnectOutput(in->Module(), panel->Module(), kKindNotes, kInputControl, 0);
    ZelvoEngine& engine = desk->Engine();
    KnobModule& knobs = panel->Knobs();

    engine.MidiInCallback(Controller(5, 7, 10));
    EXPECT_EQ(knobs.values[0], 30);  // through the table: 3 x 10
    // Right controller on the wrong channel, then the wrong controller on the right channel:
    // neither may change a value.
    engine.MidiInCallback(Controller(4, 7, 20));
    engine.MidiInCallback(Controller(5, 8, 20));
    EXPECT_EQ(knobs.values[0], 30);
    EXPECT_EQ(knobs.values[1], 0);

    // The row's table button edits that very table; the next controller value sees the edit.
    QTest::mouseClick(row.TableButton, Qt::LeftButton);
    TTableEditor* editor = TTableEditor::EditorOf(*knobs.tables3[0]);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->windowTitle(), QStringLiteral("Table Edit: PT_Knob 0"));
    EXPECT_EQ(editor->FloatDisplay, 0);
    EXPECT_EQ(editor->Direction, 0);
    Type(editor, 10, "77");
    engine.MidiInCallback(Controller(5, 7, 10));
    EXPECT_EQ(knobs.values[0], 77);
    QTest::mouseClick(row.TableButton, Qt::LeftButton);
    EXPECT_EQ(TTableEditor::EditorOf(*knobs.tables3[0]), editor);  // one editor per table

    QTest::mouseClick(row.OnButton, Qt::LeftButton);  // off: follows no more
    EXPECT_EQ(row.OnButton->text(), QStringLiteral("Off"));
    // Through the table, 11 would give 33, so the unchanged 77 shows that the message was ignored.
    engine.MidiInCallback(Controller(5, 7, 11));
    EXPECT_EQ(knobs.values[0], 77);
    EXPECT_EQ(knobs.changes, (std::vector<std::pair<int, bool>>{{0, true}, {0, false}}));
}

// The module is deleted while the editor is still open, so the editor outlives the table it was
// opened for. Closing it afterwards must not touch that table.
TEST_F(AssignPanelTest, AnEditorClosedAfterItsModuleWasFreedLooksAtNoTable) {
    AssignControllerFeld* box = Panel(1);
    QTest::mouseClick(box->Rows().at(0).TableButton, Qt::LeftButton);
    ASSERT_NE(TTableEditor::EditorOf(*panel->Knobs().tables3[0]), nullptr);
    desk->Engine().DeleteModule(panel->Tag());  // no engine thread reads: freed at once, tables too
    window.reset();                             // the table editor closes with the module's window
}

TEST_F(AssignPanelTest, ChannelTextsAllAndOutOfRange) {
    AssignControllerFeld* box = Panel(1);
    ContrInKanalAssign* channel = box->Rows().at(0).Channel;
    AReceiveParameter& p = *panel->Knobs().Parameters()[0];
    EXPECT_EQ(channel->text(), QStringLiteral("All"));
    EXPECT_EQ(channel->toolTip(), QStringLiteral("All,  1 ... 16"));
    EXPECT_EQ(box->Rows()[0].Controller->toolTip(), QStringLiteral("All,  0 ... 127"));
    EXPECT_EQ(channel->width(), 20);
    EXPECT_EQ(box->Rows()[0].Controller->width(), 33);
    for (const char* all : {"0", "a", "A"}) {
        // Going back to 3 first makes each spelling cause a real change; otherwise the second and
        // third rounds would find "All" already there.
        channel->setText(QStringLiteral("3"));
        channel->setText(QString::fromLatin1(all));
        EXPECT_EQ(channel->text(), QStringLiteral("All")) << all;
        EXPECT_EQ(p.channel.load(), 0) << all;
    }
    channel->setText(QStringLiteral("9"));
    // 17 lies above the highest channel and "x" below is no number; in both cases the field
    // returns to the last accepted text and the stored channel stays 9.
    channel->setText(QStringLiteral("17"));
    EXPECT_EQ(channel->text(), QStringLiteral("9"));
    EXPECT_EQ(p.channel.load(), 9);
    channel->setText(QStringLiteral("x"));
    EXPECT_EQ(channel->text(), QStringLiteral("9"));
}

// A parameter that is on has to change lists along with its channel, or it would go on listening
// to the old one. One that is off stands in no list and just stores the number.
TEST_F(AssignPanelTest, ChangingTheChannelMovesOnlyARegisteredParameter) {
    AssignControllerFeld* box = Panel(2);
    KnobModule& knobs = panel->Knobs();
    AReceiveParameter* p0 = knobs.Parameters()[0].get();
    AReceiveParameter* p1 = knobs.Parameters()[1].get();
    box->Rows()[0].Channel->setText(QStringLiteral("2"));
    QTest::mouseClick(box->Rows()[0].OnButton, Qt::LeftButton);
    ASSERT_TRUE(InList(2, p0));
    box->Rows()[0].Channel->setText(QStringLiteral("5"));
    EXPECT_TRUE(InList(5, p0));
    EXPECT_FALSE(InList(2, p0));

    box->Rows()[1].Channel->setText(QStringLiteral("5"));  // a parameter that is off
    EXPECT_FALSE(InList(5, p1));
    EXPECT_EQ(p1->channel.load(), 5);

    // Drops what the button and the channel moves recorded, so the empty list below speaks for the
    // controller edit alone.
    knobs.changes.clear();
    box->Rows()[0].Controller->setText(QStringLiteral("64"));  // the controller only stores
    EXPECT_EQ(p0->controller.load(), 64);
    EXPECT_TRUE(knobs.changes.empty());
    EXPECT_TRUE(InList(5, p0));
}

TEST_F(AssignPanelTest, AnOffButtonTurnsOnInRedBold) {
    AssignControllerFeld* box = Panel(1);
    AssignOnKnopf* on = box->Rows()[0].OnButton;
    EXPECT_EQ(on->text(), QStringLiteral("Off"));
    QTest::mouseClick(on, Qt::LeftButton);
    EXPECT_EQ(on->text(), QStringLiteral("ON"));
    EXPECT_TRUE(on->font().bold());
    EXPECT_EQ(on->palette().color(QPalette::ButtonText), ToQColor(kRed));
    EXPECT_EQ(panel->Knobs().Parameters()[0]->on.load(), 1);
    // The channel was left at "All", so switching on puts the parameter into list 0.
    EXPECT_TRUE(InList(0, panel->Knobs().Parameters()[0].get()));
}

TEST_F(AssignPanelTest, ScrollFrameHeightFollowsTheRowsAndTheLimit) {
    // Twelve rows run into the limit: of the 220 pixels asked for, the frame gets 170. Three rows
    // stay below it and get 100.
    EXPECT_EQ(Panel(12)->Frame()->height(), 170);
    // Closes the first window before the next call replaces the panel that its widgets were made
    // for.
    window.reset();
    AssignControllerFeld* box = Panel(3);
    EXPECT_EQ(box->Frame()->height(), 100);
    EXPECT_EQ(box->title(), QStringLiteral("ASSIGN PARAMETERS FOR REAL TIME CONTROL:"));
    EXPECT_EQ(box->Frame()->width(), 374);
    EXPECT_EQ(box->width(), 394);
    EXPECT_EQ(box->Rows()[2].Channel->pos(), QPoint(240, 50));
    EXPECT_EQ(box->Rows()[2].TableButton->text(), QStringLiteral("Table-Edit"));
    EXPECT_EQ(box->Rows()[0].TableButton->toolTip(), QStringLiteral("PT_Knob 0"));
}

TEST_F(AssignPanelTest, CompactRowsAndATableButtonWithoutATable) {
    panel = new KnobPanel(desk->ActiveRoom, 2);
    window = std::make_unique<QWidget>();
    AssignControllerFeld* box = AssignControllerFeld::CreateWithoutHeader(window.get(), 80, panel, 10, 5);
    // The last two arguments are top and left in that order: 10 and 5 put the box at x 5 and y 12,
    // two pixels below the requested top.
    EXPECT_EQ(box->pos(), QPoint(5, 12));
    EXPECT_EQ(box->Frame()->LayoutFlag(), 1);
    EXPECT_EQ(box->Frame()->height(), 73);
    EXPECT_EQ(box->width(), box->Frame()->width());
    EineGUIParameterZeile& row = box->Rows()[1];
    // A compact row is 24 pixels high, so the second one starts there; its entry fields sit 3
    // pixels lower than its button.
    EXPECT_EQ(row.OnButton->pos(), QPoint(0, 24));
    EXPECT_EQ(row.TableButton->text(), QStringLiteral("T-Edit"));
    EXPECT_EQ(row.Channel->pos(), QPoint(80, 27));
    // Parameter 1's table copy was never made: the button does nothing.
    EXPECT_EQ(row.TableButton->BoundTable(), nullptr);
    QTest::mouseClick(row.TableButton, Qt::LeftButton);
    EXPECT_EQ(panel->Knobs().tables3[1], nullptr);
}

TEST_F(AssignPanelTest, SingleParameterFieldsRebuildTheHint) {
    panel = new KnobPanel(desk->ActiveRoom, 0);
    KnobModule& knobs = panel->Knobs();
    int value = 0;
    // The module was made with no parameters, so this one, bound to a local variable and starting
    // on channel 2, is the only one.
    knobs.Parameters().push_back(std::make_unique<AReceiveParameter>(
        &value, ReceiveParameterSettings{.name = "Volume", .channel = 2, .maximum = 127, .owner = &knobs}));
    AReceiveParameter& p = *knobs.Parameters()[0];
    window = std::make_unique<QWidget>();
    QWidget* hint = new QWidget(window.get());
    SetHintControl(p, hint);
    // Registers the parameter in list 2 without switching it on. The channel edit below can
    // therefore move it to list 0, while the hint text still says "Remote Off".
    knobs.AddReceiver(&p);
    auto* channel = ContrInKanalAssign::CreateForRemoteEditor(window.get(), &p, {.left = 0, .top = 0},
                                                              &p.channel, {.minimum = 0, .maximum = 16});
    auto* controller = ContrInContrNrAssign::CreateForRemoteEditor(
        window.get(), &p, {.left = 30, .top = 0}, &p.controller, {.minimum = 0, .maximum = 127});
    channel->setText(QStringLiteral("0"));
    EXPECT_TRUE(InList(0, &p));
    EXPECT_FALSE(InList(2, &p));
    controller->setText(QStringLiteral("11"));
    EXPECT_EQ(hint->toolTip(), QStringLiteral("Volume\n - - - \nRemote Off\nChannel: All\nController: 11"));
    EXPECT_EQ(panel->hintUpdates, 2);  // "0" is stored once, as "All"
    // With this flag set, the field no longer asks the panel to renew its room hint, so the count
    // stays at 2 after the next edit.
    controller->NotAPlayerParameter = 1;
    controller->setText(QStringLiteral("12"));
    EXPECT_EQ(panel->hintUpdates, 2);
}

// A panel that shows its assignments in the room (the Player's) hears of every change a
// row makes: channel, controller and the on/off button.
TEST_F(AssignPanelTest, TheRowsRenewTheOwnersRoomHintAfterEachChange) {
    AssignControllerFeld* box = Panel(2);
    // The second row has no table, which makes no difference to the hint.
    EineGUIParameterZeile& row = box->Rows().at(1);
    EXPECT_EQ(panel->hintUpdates, 0);
    row.Channel->setText(QStringLiteral("5"));
    EXPECT_EQ(panel->hintUpdates, 1);
    row.Controller->setText(QStringLiteral("7"));
    EXPECT_EQ(panel->hintUpdates, 2);
    QTest::mouseClick(row.OnButton, Qt::LeftButton);
    EXPECT_EQ(panel->hintUpdates, 3);
    // Switching off counts like switching on: two edits and two clicks make four renewals.
    QTest::mouseClick(row.OnButton, Qt::LeftButton);
    EXPECT_EQ(panel->hintUpdates, 4);
}

}  // namespace
}  // namespace zelvo::test
