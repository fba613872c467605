// A Metronome in a room the way a user builds it: the panel from the menu, wired with the
// mouse, started, saved and opened again, copied and pasted, deleted while it runs; and
// its editor with the master-track rows and the real-time assignment.
#include <QApplication>
#include <QChildEvent>
#include <QCursor>
#include <QHelpEvent>
#include <QPointer>
#include <QToolTip>
#include <fstream>
#include <iterator>

#include "AssignButtons.h"
#include "AssignControllerFeld.h"
#include "DesktopFixture.h"
#include "EditorReach.h"
#include "GUIMetronome.h"
#include "InOutPanels.h"
#include "MTLoopDefine.h"
#include "MidiMessages.h"
#include "ProbePanel.h"
#include "ReceiveParameter.h"
#include "TMetronomeEdit.h"
#include "Table.h"
#include "WireGestures.h"
#include "ZahlEingabeFeld.h"

namespace zelvo::test {
namespace {

namespace fs = std::filesystem;

// A main window whose base folder holds the shipped tables.
class MetronomePanelTest : public DesktopFixture {
protected:
    // The shipped tables are in the base folder, as the seed script puts them.
    void SetUp() override {
        const fs::path shipped =
            fs::path(__FILE__).parent_path().parent_path().parent_path().parent_path() / "Tables";
        fs::copy(shipped, base / "Tables", fs::copy_options::recursive);
        DesktopFixture::SetUp();
    }
    GUIMetronome* NewMetronome() {
        Choose("Metronome");
        return dynamic_cast<GUIMetronome*>(desk->PanelOf(desk->Engine().ModuleCount()));
    }
    // One timer pass at each engine tick up to `ticks` ticks from now.
    void Run(int ticks) {
        for (int i = 0; i < ticks; ++i) {
            clock.Advance(1);
            desk->Engine().TimerCallback();
        }
        QCoreApplication::processEvents();
    }
    static std::vector<uint8_t> FileBytes(const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    fs::path RoomPath(const std::string& name) const { return base / "RoomsAndTracks" / name; }
};

TEST_F(MetronomePanelTest, ANewPanelShowsTheClockAtRest) {
    GUIMetronome* m = NewMetronome();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->Caption(), QStringLiteral("Metronome 1"));
    EXPECT_EQ(m->StartButton->text(), QStringLiteral("Start"));
    EXPECT_EQ(m->ContinueButton->text(), QStringLiteral("Cont."));
    EXPECT_TRUE(m->ClickButton->isChecked());
    EXPECT_FALSE(m->SwingButton->isChecked());
    EXPECT_FALSE(m->MasterTrackButton->isChecked());
    EXPECT_EQ(m->TempoField->text(), QStringLiteral("120"));
    EXPECT_EQ(m->NumeratorField->text(), QStringLiteral("4"));
    EXPECT_EQ(m->DenominatorField->text(), QStringLiteral("4"));
    EXPECT_EQ(m->ControlOutput->text(), QStringLiteral("  Md.Click>"));
    EXPECT_EQ(m->SyncOutput->text(), QStringLiteral("Sync>"));
    // The shipped tables were found: no restore was asked for.
    EXPECT_TRUE(dialogs.shown.empty());
    for (int i = 0; i < kTempoParameters; ++i)
        ASSERT_NE(m->Tempo()->Parameters()[static_cast<size_t>(i)]->table.load(), nullptr) << i;
    EXPECT_EQ(m->Tempo()->tables2[2]->name, "PT_ME P3 Tempo");
}

// A table missing from the store goes through the restore dialog (here cancelled: the
// parameter gets a default table).
TEST_F(MetronomePanelTest, AMissingTableIsRestored) {
    fs::remove(base / "Tables" / "PT_ME P6 Swing-Rate.tbl");
    Start(0);
    GUIMetronome* m = NewMetronome();
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(dialogs.fileRequests.size(), 1u);
    EXPECT_NE(dialogs.fileRequests[0].initialFolder.find("OriginalTablesProtected"), std::string::npos);
    EXPECT_NE(m->Tempo()->tables2[5], nullptr);
}

// The click output's hint names the last click sent, as a notes output names its last
// message.
TEST_F(MetronomePanelTest, TheClickOutputsHintShowsTheLastClick) {
    GUIMetronome* m = NewMetronome();
    ASSERT_NE(m, nullptr);
    QTest::mouseClick(m->StartButton, Qt::LeftButton);
    Run(10);
    ASSERT_TRUE(m->Tempo()->lastSent.valid.load());
    QHelpEvent e(QEvent::ToolTip, QPoint(2, 2), m->ControlOutput->mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(m->ControlOutput, &e);
    const int value = m->Tempo()->lastSent.data2.load();
    EXPECT_EQ(QToolTip::text(), QStringLiteral("Last Message:\nChan.: 1\nStat.: 176\nPitch/Contr.-Nr.: 1\n"
                                               "Vel./Contr.Val.: ") +
                                    QString::number(value));
    EXPECT_TRUE(value == 64 || value == 127) << value;
    QToolTip::hideText();
}

TEST_F(MetronomePanelTest, WiredStartedSavedAndOpenedAgain) {
    GUIMetronome* m = NewMetronome();
    Choose("Audio/Midi Out");
    auto* out = dynamic_cast<GUIOutModul*>(desk->PanelOf(2));
    ASSERT_TRUE(m && out);
    m->move(20, 20);
    out->move(400, 20);
    DragWire(m->ControlOutput, out->SignalInput);
    ASSERT_EQ(m->Module()->Wires().data.size(), 1u);

    // A Listener's "Metronm>" into ">Control" links it; a second one is refused.
    auto* listener = new ProbePanel(desk->ActiveRoom, kTypeListener);
    listener->move(20, 250);
    auto* other = new ProbePanel(desk->ActiveRoom, kTypeListener);
    other->move(220, 250);
    DragWire(listener->SyncOutput, m->ControlInput);
    EXPECT_EQ(m->Module()->linkedListener.load(), listener->Module());
    DragWire(other->SyncOutput, m->ControlInput);
    ASSERT_FALSE(dialogs.shown.empty());
    EXPECT_EQ(dialogs.shown.back().text, "Only one Listener for each metronome-sync-input!");
    DragWire(listener->SyncOutput, m->ControlInput, Qt::ControlModifier);
    QTest::mouseClick(listener->DeleteButton, Qt::LeftButton);
    QTest::mouseClick(other->DeleteButton, Qt::LeftButton);
    QCoreApplication::processEvents();

    DatTempo* t = m->Tempo();
    t->EditMasterTrack([](DAT_GUI_MasterTrack& mt) {
        mt.entries = {{1, 4, 4, 120}, {5, 3, 4, 90}, {9, 7, 8, 200}};
    });
    t->LoopLength = 12;
    t->SwingOn = 1;
    t->SwingRate = 33;
    t->Parameters()[2]->table.load()->SetScaled(5, 77);
    QTest::mouseClick(m->StartButton, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(t->Running.load(), 1);
    EXPECT_EQ(m->StartButton->text(), QStringLiteral("Stop"));
    Run(10);

    const fs::path first = RoomPath("Clock.room");
    dialogs.files.push_back({first.string(), false});
    Choose("Save Room as...  (Ctr+S)");
    ASSERT_TRUE(fs::exists(first));

    Choose("New Room (Ctr+N)");
    dialogs.files.push_back({first.string(), false});
    Choose("Open Room (Ctr+O)");
    const std::vector<GUIModul*> opened = desk->PanelsOfRoom(desk->ActiveRoom);
    ASSERT_EQ(opened.size(), 2u);
    auto* again = dynamic_cast<GUIMetronome*>(opened[0]);
    ASSERT_NE(again, nullptr);
    DatTempo* u = again->Tempo();
    // Saved while running: it runs as soon as it is opened.
    EXPECT_EQ(u->Running.load(), 1);
    EXPECT_EQ(u->MasterTrackCopy(), t->MasterTrackCopy());
    EXPECT_EQ(u->LoopLength.load(), 12);
    EXPECT_EQ(u->SwingRate.load(), 33);
    EXPECT_EQ(u->SwingOn.load(), 1);
    EXPECT_EQ(u->Parameters()[2]->table.load()->Scaled(5), 77);
    ASSERT_EQ(again->Module()->Wires().data.size(), 1u);

    const fs::path second = RoomPath("Clock again.room");
    dialogs.files.push_back({second.string(), false});
    Choose("Save Room as...  (Ctr+S)");
    EXPECT_EQ(FileBytes(second), FileBytes(first));

    // Copy and paste brings the master track along.
    desk->SetSelected(again, true);
    Choose("Copy Selected Modules (Ctr+C)");
    Choose("Paste (Ctr+V)");
    const std::vector<GUIModul*> pasted = desk->PanelsOfRoom(desk->ActiveRoom);
    ASSERT_EQ(pasted.size(), 3u);
    auto* copy = dynamic_cast<GUIMetronome*>(pasted[2]);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->Tempo()->MasterTrackCopy(), t->MasterTrackCopy());

    // Deleting a running Metronome: the timer passes on without reaching it.
    QPointer<GUIModul> gone(again);
    QTest::mouseClick(again->DeleteButton, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_TRUE(gone.isNull());
    Run(200);
    desk->Engine().Reclaim();
    Run(10);
}

// The room of the fuzz corpus that holds a Metronome opens and saves unchanged, asking nothing.
TEST_F(MetronomePanelTest, TheCorpusRoomOpensAndSavesUnchanged) {
    const fs::path corpus = fs::path(__FILE__).parent_path().parent_path().parent_path().parent_path() /
                            "fuzz" / "corpus" / "room" / "in_metronome_out.room";
    dialogs.files.push_back({corpus.string(), false});
    Choose("Open Room (Ctr+O)");
    ASSERT_EQ(desk->PanelsOfRoom(desk->ActiveRoom).size(), 3u);
    const fs::path again = RoomPath("Again.room");
    dialogs.files.push_back({again.string(), false});
    Choose("Save Room as...  (Ctr+S)");
    EXPECT_EQ(FileBytes(again), FileBytes(corpus));
    EXPECT_TRUE(dialogs.shown.empty()) << dialogs.shown[0].text;
}

// Pressing Start with two entries of one bar: the message, and the clock stays stopped.
TEST_F(MetronomePanelTest, StartRefusedByTheMasterTrackCheck) {
    GUIMetronome* m = NewMetronome();
    m->Tempo()->EditMasterTrack([](DAT_GUI_MasterTrack& mt) {
        mt.entries = {{1, 4, 4, 120}, {3, 4, 4, 90}, {3, 4, 4, 80}};
    });
    QTest::mouseClick(m->MasterTrackButton, Qt::LeftButton);
    QTest::mouseClick(m->StartButton, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(m->Tempo()->Running.load(), 0);
    EXPECT_EQ(m->StartButton->text(), QStringLiteral("Start"));
    ASSERT_FALSE(dialogs.shown.empty());
    EXPECT_EQ(dialogs.shown.back().text, "Mastertrack: Two entries with equal bar-numbers");
    EXPECT_EQ(dialogs.shown.back().title, "Message");
}

// A numerator over 16/4 typed into the panel is refused and the field shows 4 again.
TEST_F(MetronomePanelTest, ATypedNumeratorOverSixteenFourIsWithdrawn) {
    GUIMetronome* m = NewMetronome();
    m->NumeratorField->setText(QStringLiteral("17"));
    Run(2);
    Run(1);
    EXPECT_EQ(m->NumeratorField->text(), QStringLiteral("4"));
    EXPECT_EQ(m->Tempo()->PendingNumerator.load(), 4);
}

// A controller's tempo that comes after the clock took the last one and before the windows
// show it is kept: showing what is in force asks for nothing, with the editor open or not,
// and opening the editor asks for nothing either.
TEST_F(MetronomePanelTest, ARequestThatComesBeforeTheWindowsShowTheLastOneIsKept) {
    for (const bool editorOpen : {false, true}) {
        SCOPED_TRACE(editorOpen ? "editor open" : "editor closed");
        GUIMetronome* m = NewMetronome();
        DatTempo& t = *m->Tempo();
        t.PendingTempo = 90;
        clock.Advance(1);
        desk->Engine().TimerCallback();
        t.PendingTempo = 140;
        if (editorOpen) {
            QTest::mouseClick(m->EditButton, Qt::LeftButton);
            ASSERT_NE(m->Editor.data(), nullptr);
            EXPECT_EQ(t.PendingTempo.load(), 140);
        }
        QCoreApplication::processEvents();
        EXPECT_EQ(m->TempoField->text(), QStringLiteral("90"));
        if (editorOpen) {
            EXPECT_EQ(m->Editor->TempoField->text(), QStringLiteral("90"));
        }
        EXPECT_EQ(t.PendingTempo.load(), 140);
        Run(1);
        EXPECT_EQ(t.Settings().tempo, 140);
        EXPECT_EQ(m->TempoField->text(), QStringLiteral("140"));
        // What the user types is still asked for.
        m->TempoField->TypeText(QStringLiteral("100"));
        Run(1);
        EXPECT_EQ(t.Settings().tempo, 100);
    }
}

// The panel tests' window, with the editor opened by the edit button.
class MetronomeEditorTest : public MetronomePanelTest {
protected:
    TMetronomeEdit* OpenEditor(GUIMetronome* m) {
        QTest::mouseClick(m->EditButton, Qt::LeftButton);
        QCoreApplication::processEvents();
        return m->Editor.data();
    }
    static MTEintragFeld* Field(TMetronomeEdit* e, size_t row, int kind) {
        return e->Rows.at(row).at(static_cast<size_t>(kind - 1));
    }
};

// Records the cursor shown while controls join the master-track rows.
class RowCursorProbe final : public QObject {
public:
    explicit RowCursorProbe(QObject* rows) : rows_(rows) {}
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (watched == rows_ && e->type() == QEvent::ChildAdded) {
            const QCursor* c = QApplication::overrideCursor();
            shapes.push_back(c != nullptr ? c->shape() : Qt::ArrowCursor);
        }
        return false;
    }
    std::vector<Qt::CursorShape> shapes;

private:
    QObject* rows_;
};

// The master-track check that sorts the entries rebuilds the open editor's rows under the
// hourglass, and the cursor is the default one again afterwards.
TEST_F(MetronomeEditorTest, RowsSortedByTheCheckAreRebuiltUnderTheHourglass) {
    GUIMetronome* m = NewMetronome();
    TMetronomeEdit* e = OpenEditor(m);
    ASSERT_NE(e, nullptr);
    m->Tempo()->EditMasterTrack([](DAT_GUI_MasterTrack& mt) {
        mt.entries = {{1, 4, 4, 120}, {9, 3, 4, 90}, {5, 7, 8, 200}};
    });
    m->Tempo()->MasterTrackOn = 1;  // the master track plays: Start checks it
    RowCursorProbe probe(Field(e, 0, MTEintragFeld::kBar)->parentWidget());
    qApp->installEventFilter(&probe);
    QTest::mouseClick(m->StartButton, Qt::LeftButton);
    QCoreApplication::processEvents();
    qApp->removeEventFilter(&probe);
    ASSERT_EQ(e->Rows.size(), 3u);
    EXPECT_EQ(Field(e, 1, MTEintragFeld::kBar)->text(), QStringLiteral("5"));
    ASSERT_FALSE(probe.shapes.empty());
    for (const Qt::CursorShape shape : probe.shapes) EXPECT_EQ(shape, Qt::WaitCursor);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(MetronomeEditorTest, TheSecondMetronomesEditor) {
    NewMetronome();
    GUIMetronome* m = NewMetronome();
    TMetronomeEdit* e = OpenEditor(m);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->windowTitle(), QStringLiteral("Editor Metronome 2"));
    EXPECT_EQ(e->TempoField->text(), QStringLiteral("120"));
    ASSERT_EQ(e->Rows.size(), 1u);

    // Swing in the editor turns the panel's Swing down.
    QTest::mouseClick(e->SwingButton, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_TRUE(m->SwingButton->isChecked());
    EXPECT_EQ(m->Tempo()->SwingOn.load(), 1);

    // "Mark 1" off: the next bar starts with 64.
    auto* probe = new ProbePanel(desk->ActiveRoom, kTypeOut);
    probe->move(400, 300);
    DragWire(m->ControlOutput, probe->SignalInput);
    QTest::mouseClick(e->MarkOneButton, Qt::LeftButton);
    EXPECT_EQ(m->Tempo()->MarkOne.load(), 0);
    QTest::mouseClick(e->StartButton, Qt::LeftButton);
    Run(2);
    ASSERT_FALSE(probe->engine->signal.empty());
    EXPECT_EQ(probe->engine->signal[0].data2, 64);
    EXPECT_EQ(e->StartButton->text(), QStringLiteral("Stop"));

    // Close, a settings display, and the edit button opens a fresh editor. The closed one is
    // gone, so the allocator may give the fresh one its address: a mark tells them apart.
    e->setProperty("closedEditor", true);
    e->close();
    QCoreApplication::processEvents();
    EXPECT_TRUE(m->Editor.isNull());
    m->Tempo()->PostNotification(kTempoShowSettings);
    m->Tempo()->PostNotification(kTempoRowsChanged);
    QCoreApplication::processEvents();
    TMetronomeEdit* fresh = OpenEditor(m);
    ASSERT_NE(fresh, nullptr);
    EXPECT_FALSE(fresh->property("closedEditor").isValid());
}

// The master-track columns refuse what the clock cannot play.
struct ColumnCase {
    const char* name;
    size_t row;
    int kind;
    const char* typed;
    const char* shown;
    const char* message;  // "" for none
};

// The master-track column cases, one test each.
class MasterTrackColumnTest : public MetronomeEditorTest, public ::testing::WithParamInterface<ColumnCase> {};

TEST_P(MasterTrackColumnTest, Rules) {
    const ColumnCase& c = GetParam();
    GUIMetronome* m = NewMetronome();
    m->Tempo()->EditMasterTrack([](DAT_GUI_MasterTrack& mt) {
        mt.entries = {{1, 4, 4, 120}, {5, 12, 4, 90}};
    });
    TMetronomeEdit* e = OpenEditor(m);
    ASSERT_EQ(e->Rows.size(), 2u);
    dialogs.shown.clear();
    MTEintragFeld* f = Field(e, c.row, c.kind);
    f->setText(QString::fromLatin1(c.typed));
    EXPECT_EQ(f->text(), QString::fromLatin1(c.shown));
    if (c.message[0] == '\0') {
        EXPECT_TRUE(dialogs.shown.empty());
    } else {
        ASSERT_EQ(dialogs.shown.size(), 1u);
        EXPECT_EQ(dialogs.shown[0].text, c.message);
        EXPECT_EQ(dialogs.shown[0].title, "");
    }
    const DATEinMtEintrag entry = m->Tempo()->MasterTrackCopy().entries.at(c.row);
    const int stored[] = {entry.bar, entry.numerator, entry.denominator, entry.tempo};
    EXPECT_EQ(QString::number(stored[c.kind - 1]), QString::fromLatin1(c.shown));
}

INSTANTIATE_TEST_SUITE_P(
    Columns, MasterTrackColumnTest,
    ::testing::Values(ColumnCase{"FirstRowBar", 0, MTEintragFeld::kBar, "5", "1",
                                 "Can't change barnumber of the first entry!"},
                      ColumnCase{"Seventeen", 0, MTEintragFeld::kNumerator, "17", "4",
                                 "Can't use bars of more than 16/4!"},
                      ColumnCase{"Sixteen", 0, MTEintragFeld::kNumerator, "16", "16", ""},
                      ColumnCase{"DenominatorThreeGivesTwo", 0, MTEintragFeld::kDenominator, "3", "2", ""},
                      ColumnCase{"DenominatorFiveGivesEight", 0, MTEintragFeld::kDenominator, "5", "8", ""},
                      ColumnCase{"DenominatorOutOfRange", 0, MTEintragFeld::kDenominator, "64", "4", ""},
                      ColumnCase{"TwelveOverTwoRefused", 1, MTEintragFeld::kDenominator, "3", "4",
                                 "Can't use bars of more than 16/4!"},
                      ColumnCase{"NotANumber", 1, MTEintragFeld::kTempo, "fast", "90", ""},
                      ColumnCase{"OtherBar", 1, MTEintragFeld::kBar, "7", "7", ""}),
    [](const auto& c) { return std::string(c.param.name); });

TEST_F(MetronomeEditorTest, EntriesAddedAndDeleted) {
    GUIMetronome* m = NewMetronome();
    m->Tempo()->EditMasterTrack([](DAT_GUI_MasterTrack& mt) {
        mt.entries = {{1, 4, 4, 120}, {9, 3, 4, 90}};
    });
    TMetronomeEdit* e = OpenEditor(m);
    const auto button = [e](const char* caption) {
        for (QToolButton* b : e->findChildren<QToolButton*>())
            if (b->text() == QString::fromLatin1(caption)) return b;
        return static_cast<QToolButton*>(nullptr);
    };
    QTest::mouseClick(button("New Entry"), Qt::LeftButton);
    auto track = m->Tempo()->MasterTrackCopy();
    ASSERT_EQ(track.entries.size(), 3u);
    EXPECT_EQ(track.entries[2], (DATEinMtEintrag{10, 4, 4, 120, 0}));
    ASSERT_EQ(e->Rows.size(), 3u);

    dialogs.shown.clear();
    QTest::mouseClick(button("Delete Entry"), Qt::LeftButton);
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].text, "Please select an entry!");

    // The clicked row is the one deleted.
    e->activateWindow();
    Field(e, 1, MTEintragFeld::kTempo)->setFocus();
    QCoreApplication::processEvents();
    QTest::mouseClick(button("Delete Entry"), Qt::LeftButton);
    track = m->Tempo()->MasterTrackCopy();
    ASSERT_EQ(track.entries.size(), 2u);
    EXPECT_EQ(track.entries[1].bar, 10);
    EXPECT_EQ(e->Rows.size(), 2u);

    // "o" in the loop field shows "OFF"; 1000 brings the old text back.
    e->LoopField->setText(QStringLiteral("7"));
    EXPECT_EQ(m->Tempo()->LoopLength.load(), 7);
    e->LoopField->setText(QStringLiteral("o"));
    EXPECT_EQ(e->LoopField->text(), QStringLiteral("OFF"));
    EXPECT_EQ(m->Tempo()->LoopLength.load(), 0);
    e->LoopField->setText(QStringLiteral("1000"));
    EXPECT_EQ(e->LoopField->text(), QStringLiteral("OFF"));
    EXPECT_EQ(e->LoopField->toolTip(), QStringLiteral("OFF,  1 ... 999"));
}

// "Tempo (1...999)" assigned to a controller: that controller through the In module sets
// the tempo through its table (40 + 2 x the value).
TEST_F(MetronomeEditorTest, TheAssignedTempoControllerSetsTheTempoThroughItsTable) {
    Choose("Audio/Midi In");
    GUIModul* in = desk->PanelOf(1);
    GUIMetronome* m = NewMetronome();
    m->move(300, 20);
    DragWire(in->MainOutput, m->ControlInput);
    TMetronomeEdit* e = OpenEditor(m);
    AssignControllerFeld* assign = e->Assign;
    ASSERT_NE(assign, nullptr);
    ASSERT_GE(assign->Rows().size(), 3u);
    QTest::mouseClick(assign->Rows()[2].OnButton, Qt::LeftButton);
    EXPECT_EQ(m->Tempo()->Parameters()[2]->on.load(), 1);
    ASSERT_TRUE(devices.Feed(Controller(1, 1, 10)));
    EXPECT_EQ(m->Tempo()->PendingTempo.load(), 60);
    Run(2);
    EXPECT_EQ(m->Tempo()->Settings().tempo, 60);
    EXPECT_EQ(m->TempoField->text(), QStringLiteral("60"));
}

// The editor is 485 x 458 with its widgets fixed in place: a smaller window cut off the
// assignment list and the master track's buttons, with nothing to scroll.
TEST_F(MetronomeEditorTest, EveryControlIsReachableInASmallerWindow) {
    TMetronomeEdit* e = OpenEditor(NewMetronome());
    ASSERT_NE(e, nullptr);
    ExpectOpensAtItsSize(*e, QSize(485, 458));
    ExpectOpensInsideTheScreen(*e);
    for (const QSize size : {QSize(400, 300), QSize(485, 458)}) {
        SCOPED_TRACE(size.width());
        ExpectReachableAt(*e, size, {e->Assign, e->EntriesFrame});
    }
}

}  // namespace
}  // namespace zelvo::test
