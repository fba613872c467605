// The Listener's settings area: what typing into each kind of field stores, shows and
// rebuilds; dragging the sample field; the partner switches; the assignment rows' tables
// in the table editor; and a table store that lacks the listening table.
#include <QFocusEvent>
#include <QLocale>
#include <functional>

#include "Evaluation.h"
#include "ListenerFixture.h"
#include "Memory.h"
#include "TTableEditor.h"

namespace zelvo::test {
namespace {

using ListenerSettingsTest = ListenerFixture;

// Restores the default locale a case changed.
class LocaleScope {
public:
    explicit LocaleScope(const QLocale& l) { QLocale::setDefault(l); }
    ~LocaleScope() { QLocale::setDefault(QLocale::c()); }
    LocaleScope(const LocaleScope&) = delete;
    LocaleScope& operator=(const LocaleScope&) = delete;
};

TEST_F(ListenerSettingsTest, TypingIntoEachKindOfFieldStoresShowsOrRestores) {
    // Text typed into a field (a ',' is the decimal separator of that locale).
    struct Case {
        const char* name;
        QLocale locale;
        std::function<JK_TEdit_MausFunktion*(ListenerSettingsArea&)> field;
        QString typed;
        QString shown;  // the field's text afterwards
        std::function<int32_t(DatListener&)> stored;
        int32_t expected;
    };
    const auto notes = [](DatListener& l) { return l.CurrentMemory()->RequestedCapacity; };
    const QLocale c = QLocale::c();
    const QLocale comma(QLocale::German, QLocale::Germany);
    const std::vector<Case> cases = {
        {"5 notes become the minimum of 10", c, [](auto& s) { return s.NotesField; }, "5", "10", notes, 10},
        {"200000 notes restore the text", c, [](auto& s) { return s.NotesField; }, "200000", "1.000", notes,
         1000},
        {"letters restore the text", c, [](auto& s) { return s.NotesField; }, "12x", "1.000", notes, 1000},
        {"half a second of rest is 100 ticks", c, [](auto& s) { return s.MaxIntervalRestField; }, "0.5",
         "0.5", [](DatListener& l) { return l.Analysis()->MaxIntervalRest.Load(); }, 100},
        {"0.0025 s is 2 ms, 0 ticks", c, [](auto& s) { return s.MaxIntervalRestField; }, "0.0025", "0.0025",
         [](DatListener& l) { return l.Analysis()->MaxIntervalRest.Load(); }, 0},
        {"a comma locale's half second", comma, [](auto& s) { return s.MaxIntervalRestField; }, "0,5", "0,5",
         [](DatListener& l) { return l.Analysis()->MaxIntervalRest.Load(); }, 100},
        {"another separator than the system's restores", comma,
         [](auto& s) { return s.MaxIntervalRestField; }, "0.5", "0,500",
         [](DatListener& l) { return l.Analysis()->MaxIntervalRest.Load(); }, 100},
        {"12 s of chord time give the maximum, 10 s", c, [](auto& s) { return s.ChordDeltaField; }, "12",
         "10.000", [](DatListener& l) { return l.ChordDeltaTime(); }, 10000},
        {"the main window in ms and ticks", c, [](auto& s) { return s.MainWindowField; }, "2.5", "2.5",
         [](DatListener& l) {
             return (*l.Analysis()->Main)[EvalWord::WindowLengthTicks] * 10000 +
                    (*l.Analysis()->Main)[EvalWord::WindowLengthMs];
         },
         500 * 10000 + 2500},
        {"a window below 1 s gives the minimum", c, [](auto& s) { return s.AuxWindowField; }, "0.2", "1.000",
         [](DatListener& l) { return (*l.Analysis()->Aux)[EvalWord::WindowLengthMs].Load(); }, 1000},
        {"an integer field stores the integer", c, [](auto& s) { return s.OnThresholdField; }, "25", "25",
         [](DatListener& l) { return l.Analysis()->OnThreshold.Load(); }, 25},
        {"an integer above its maximum restores", c, [](auto& s) { return s.OffThresholdField; }, "51", "16",
         [](DatListener& l) { return l.Analysis()->OffThreshold.Load(); }, 16},
        {"the surprise decay", c, [](auto& s) { return s.DecayField; }, "9", "9",
         [](DatListener& l) { return l.Surprise.Decay.Load(); }, 9},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const LocaleScope locale(k.locale);
        GUILokalMemListener* p = NewListener();
        ASSERT_NE(p, nullptr);
        ListenerSettingsArea* s = Settings(p);
        ASSERT_NE(s, nullptr);
        JK_TEdit_MausFunktion* f = k.field(*s);
        f->setText(k.typed);
        EXPECT_EQ(f->text(), k.shown);
        EXPECT_EQ(k.stored(EngineOf(p)), k.expected);
        // What the new window posted is handled, as the event loop would: left queued, it
        // makes every later widget's bookkeeping search a longer queue.
        QCoreApplication::processEvents();
    }
}

TEST_F(ListenerSettingsTest, EachFieldShowsTheDefaultInItsOwnForm) {
    GUILokalMemListener* p = NewListener();
    ListenerSettingsArea* s = Settings(p);
    ASSERT_NE(s, nullptr);
    // A field and the text a new Listener shows in it.
    struct Shown {
        JK_TEdit_MausFunktion* field;
        const char* text;
    };
    for (const Shown& f : {Shown{s->NotesField, "1.000"},
                           {s->SamplesField, "10.000.000"},
                           {s->MainWindowField, "10.000"},
                           {s->AuxWindowField, "4.000"},
                           {s->MaxIntervalRestField, "0.500"},
                           {s->ChordDeltaField, "0.040"},
                           {s->MinGroupRestField, "0.750"},
                           {s->MinGroupNoteLengthField, "1.200"},
                           {s->IgnoreRestsField, "0.050"},
                           {s->AttackField, "20"},
                           {s->DecayField, "4"},
                           {s->OnThresholdField, "30"},
                           {s->OffThresholdField, "16"},
                           {s->ShortTEvalField, "1.500"},
                           {s->LongTEvalField, "4.000"},
                           {s->MaxLoopLengthField, "5.000"}})
        EXPECT_EQ(f.field->text(), QString::fromLatin1(f.text)) << f.text;
    EXPECT_GE(s->OnThresholdField->width(), 50);
    EXPECT_EQ(s->NotesField->width(), 59);
    EXPECT_EQ(s->SamplesField->width(), 70);
    EXPECT_EQ(s->ListeningSwitch->geometry().topLeft(), QPoint(10, 35));
    EXPECT_EQ(s->ListeningSwitch->width(), 120);
    EXPECT_EQ(s->Forget->geometry(),
              QRect(10, 60, s->ListeningSwitch->width(), s->ListeningSwitch->height() - 1));
    EXPECT_EQ(s->title(), QStringLiteral(" LISTENER SETTINGS: "));
}

TEST_F(ListenerSettingsTest, ARefusedSizeKeepsTheMemoryAndAnAcceptedOneRebuildsIt) {
    GUILokalMemListener* p = NewListener();
    ListenerSettingsArea* s = Settings(p);
    DatListener& l = EngineOf(p);
    const uint64_t generation = l.MemoryGeneration();
    s->NotesField->setText(QStringLiteral("200000"));
    EXPECT_EQ(l.MemoryGeneration(), generation);
    s->NotesField->setText(QStringLiteral("2500"));
    EXPECT_EQ(l.MemoryGeneration(), generation + 1);
    EXPECT_EQ(s->NotesField->text(), QStringLiteral("2.500"));
    s->NotesField->setText(QStringLiteral("abc"));
    EXPECT_EQ(s->NotesField->text(), QStringLiteral("2.500"));
    EXPECT_EQ(l.MemoryGeneration(), generation + 1);
}

// The memory sizes put a "." between every three digits and the seconds' hints end in
// ",000" whatever the locale; the seconds themselves show the locale's decimal separator. A
// count typed with its dots is taken, one typed with the locale's grouping is not a number.
TEST_F(ListenerSettingsTest, MemorySizesGroupWithDotsAndSecondsShowTheLocalesSeparator) {
    struct Case {
        QLocale locale;
        const char* seconds;
    };
    const std::vector<Case> cases = {{QLocale::c(), "10.000"},
                                     {QLocale(QLocale::German, QLocale::Germany), "10,000"}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.locale.name().toStdString());
        const LocaleScope locale(k.locale);
        GUILokalMemListener* p = NewListener();
        ListenerSettingsArea* s = Settings(p);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->NotesField->text(), QStringLiteral("1.000"));
        EXPECT_EQ(s->SamplesField->text(), QStringLiteral("10.000.000"));
        EXPECT_EQ(s->NotesField->toolTip(), QStringLiteral("10 ... 100000"));
        EXPECT_EQ(s->MainWindowField->text(), QString::fromLatin1(k.seconds));
        EXPECT_EQ(s->MainWindowField->toolTip(), QStringLiteral("1 ... 100,000"));
        EXPECT_EQ(s->MaxIntervalRestField->toolTip(), QStringLiteral("0 ... 10,000"));
        s->NotesField->setText(QStringLiteral("2.500"));
        EXPECT_EQ(EngineOf(p).CurrentMemory()->RequestedCapacity, 2500);
        EXPECT_EQ(s->NotesField->text(), QStringLiteral("2.500"));
        s->NotesField->setText(QStringLiteral("3,500"));
        EXPECT_EQ(EngineOf(p).CurrentMemory()->RequestedCapacity, 2500);
        EXPECT_EQ(s->NotesField->text(), QStringLiteral("2.500"));
    }
}

// Leaving a field shows its value in its own form: the integer for the tempo resistance,
// seconds with three decimals for a rule.
TEST_F(ListenerSettingsTest, LeavingAFieldShowsTheBoundValueInItsOwnForm) {
    GUILokalMemListener* p = NewListener();
    ListenerSettingsArea* s = Settings(p);
    const auto leave = [](QWidget* w) {
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QCoreApplication::sendEvent(w, &out);
    };
    s->OnThresholdField->setText(QStringLiteral("04"));
    leave(s->OnThresholdField);
    EXPECT_EQ(s->OnThresholdField->text(), QStringLiteral("4"));
    EXPECT_EQ(EngineOf(p).Analysis()->OnThreshold, 4);

    s->MaxIntervalRestField->setText(QStringLiteral("1."));  // waits for more
    EXPECT_EQ(EngineOf(p).Analysis()->MaxIntervalRest, 100);
    leave(s->MaxIntervalRestField);
    EXPECT_EQ(s->MaxIntervalRestField->text(), QStringLiteral("0.500"));
}

TEST_F(ListenerSettingsTest, ADragOfThreeOnTheSampleFieldMovesItByThreeThousandAndRebuilds) {
    GUILokalMemListener* p = NewListener();
    ListenerSettingsArea* s = Settings(p);
    DatListener& l = EngineOf(p);
    const uint64_t generation = l.MemoryGeneration();
    s->SamplesField->CaptureValue();
    for (int change = 1; change <= 3; ++change) s->SamplesField->ApplyDragDelta(change);
    EXPECT_EQ(s->SamplesField->text(), QStringLiteral("10.003.000"));
    EXPECT_EQ(l.CurrentMemory()->Audio->Capacity(), 10003000);
    EXPECT_EQ(l.MemoryGeneration(), generation + 3);  // one rebuild per step of the drag
    s->NotesField->CaptureValue();
    s->NotesField->ApplyDragDelta(-5000);
    EXPECT_EQ(l.CurrentMemory()->RequestedCapacity, 10);
}

TEST_F(ListenerSettingsTest, TheSwitchesShowYesOrNoAndFourAndFiveArePartners) {
    GUILokalMemListener* p = NewListener();
    ListenerSettingsArea* s = Settings(p);
    Evaluation& e = *EngineOf(p).Analysis();
    const std::array<const char*, 7> captions = {"YES", "NO", "NO", "YES", "NO", "YES", "YES"};
    for (size_t i = 0; i < 7; ++i) EXPECT_EQ(s->Switches[i]->text(), QString::fromLatin1(captions[i])) << i;
    EXPECT_EQ(s->Switches[4]->height(), 40);
    EXPECT_EQ(s->Switches[0]->size(), QSize(20, 20));

    s->Switches[4]->click();  // switch 5 to YES: switch 4 goes to NO
    EXPECT_EQ(e.LoopCanSwitchOff, 1);
    EXPECT_EQ(e.PulseCanSwitchOff, 0);
    EXPECT_EQ(s->Switches[3]->text(), QStringLiteral("NO"));
    EXPECT_TRUE(s->Switches[4]->font().bold());
    s->Switches[4]->click();  // both may be NO
    EXPECT_EQ(e.LoopCanSwitchOff, 0);
    EXPECT_EQ(e.PulseCanSwitchOff, 0);
    s->Switches[1]->click();  // no other switch follows
    EXPECT_EQ(e.PitchLoopCanSwitchOn, 1);
    EXPECT_EQ(e.RhythmLoopCanSwitchOn, 0);
    EXPECT_EQ(e.PulseCanSwitchOn, 1);
}

// The rows' table buttons open the editor on the Listener's own real-time tables; two
// Listeners' tables stay apart.
TEST_F(ListenerSettingsTest, TheRowsTableButtonsOpenTheListenersOwnTables) {
    GUILokalMemListener* first = NewListener();
    GUILokalMemListener* second = NewListener();
    for (GUILokalMemListener* p : {first, second}) {
        ListenerSettingsArea* s = Settings(p);
        ASSERT_GE(s->Assignment->Rows().size(), 2u);
        for (size_t i = 0; i < 2; ++i) {
            ASSERT_NE(s->Assignment->Rows()[i].TableButton, nullptr);
            s->Assignment->Rows()[i].TableButton->click();
            const Table* t = EngineOf(p).tables3[i].get();
            ASSERT_NE(t, nullptr);
            TTableEditor* editor = TTableEditor::EditorOf(*t);
            ASSERT_NE(editor, nullptr) << i;
            EXPECT_EQ(editor->EditedTable, t);
        }
    }
    EXPECT_NE(EngineOf(first).tables3[0].get(), EngineOf(second).tables3[0].get());
    EngineOf(first).tables3[0]->SetScaled(3, 100);
    EXPECT_EQ(EngineOf(second).tables3[0]->Scaled(3), 3);
    EXPECT_EQ(desk->Engine().Tables->Find(kListeningTableName)->Scaled(3), 3);
}

// A store without "PT_LiActive": the Listener asks for it as the store restores tables.
class MissingListeningTableTest : public ListenerFixture {
protected:
    void SetUp() override {
        seedListeningTable = false;
        const std::filesystem::path protectedFolder = base / "Tables" / "OriginalTablesProtected";
        std::filesystem::create_directories(protectedFolder);
        Table t;
        t.SetScaled(0, 42);
        ASSERT_TRUE(WriteTblFile(protectedFolder / "PT_LiActive.tbl", t, "PT_LiActive"));
        ListenerFixture::SetUp();
    }
};

TEST_F(MissingListeningTableTest, TheListeningTableIsRestoredWithScriptedAnswers) {
    // Cancelled: the Listener works on a default table, kept under the missing name for this
    // run; nothing is written to the folder.
    const std::filesystem::path kept = base / "Tables" / "PT_LiActive.tbl";
    dialogs.answers.push_back(DialogAnswer::Cancel);
    GUILokalMemListener* first = NewListener();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(EngineOf(first).tables3[0], nullptr);
    EXPECT_EQ(EngineOf(first).tables3[0]->Scaled(0), 0);
    ASSERT_FALSE(dialogs.shown.empty());
    EXPECT_NE(dialogs.shown[0].text.find("PT_LiActive"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(kept));
    dialogs.shown.clear();
    ASSERT_NE(NewListener(), nullptr);
    EXPECT_TRUE(dialogs.shown.empty());

    // In the next run it is asked for again, and chosen from the protected folder: restored
    // into the Listener's slot and the store.
    Restart();
    dialogs.answers.push_back(DialogAnswer::Ok);
    dialogs.files.push_back((base / "Tables" / "OriginalTablesProtected" / "PT_LiActive.tbl").string());
    GUILokalMemListener* p = NewListener();
    ASSERT_NE(p, nullptr);
    const Table* t = EngineOf(p).tables3[0].get();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->name, kListeningTableName);
    EXPECT_EQ(t->Scaled(0), 42);
    EXPECT_EQ(EngineOf(p).Parameters()[0]->table.load(), t);
    EXPECT_TRUE(std::filesystem::exists(base / "Tables" / "PT_LiActive.tbl"));
    EXPECT_NE(desk->Engine().Tables->Find(kListeningTableName), nullptr);
}

}  // namespace
}  // namespace zelvo::test
