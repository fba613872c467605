// A track panel's full chord area: a panel per chord voice around the track's own row, the
// vertical interval rows between them, the chord settings, and the area built anew when the
// number of voices changes.
#include <QComboBox>
#include <QPointer>
#include <QTest>
#include <atomic>
#include <thread>

#include "DatOnePlayerTrack.h"
#include "DatPlayer.h"
#include "EinSpurFeld.h"
#include "GUIPlayer.h"
#include "GracePeriod.h"
#include "LayoutFaults.h"
#include "MTLoopDefine.h"
#include "Meter.h"
#include "MidiChannelMessage.h"
#include "PlayerEditRemoteButton.h"
#include "PlayerEditWidgets.h"
#include "PlayerReceiveParameter.h"
#include "RoomFixture.h"
#include "TPlayerEdit.h"

namespace zelvo::test {
namespace {

class ChordAreaTest : public RoomFixture {
protected:
    void RegisterTypes(ModuleTypeRegistry& /*types*/) override {}

    // A panel of the first track of a new Player, with `voices` voices and the main track
    // at index `melody`, its chord area built.
    EinSpurFeld* AreaOf(int32_t voices, int32_t melody) {
        Choose("Player");
        gp = dynamic_cast<GUIPlayer*>(desk->PanelOf(ModuleCount()));
        player = gp->Engine();
        track = player->Tracks[0];
        track->SetVoiceCount(voices);
        track->Rules->Edit([&](AkkordProduktionsRegeln& r) { r.MelodyVoice = melody; });
        editor = new TPlayerEdit(gp, *desk);
        panel = editor->Scroller->Panels[0];
        panel->ClearChordArea();
        panel->BuildChordArea();
        return panel;
    }
    ~ChordAreaTest() override { delete editor; }

    template <class W, class Test>
    std::vector<W*> Find(QWidget* in, Test test) const {
        std::vector<W*> found;
        // Without their own meta-objects the widget classes are told apart by dynamic_cast.
        for (QWidget* c : in->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (auto* w = dynamic_cast<W*>(c); w != nullptr && test(*w)) found.push_back(w);
        return found;
    }
    // The widget of class W whose top left corner is at (left, top) in `in`.
    template <class W>
    static W* At(QWidget* in, int left, int top) {
        for (QWidget* c : in->findChildren<QWidget*>())
            if (auto* w = dynamic_cast<W*>(c); w != nullptr && w->pos() == QPoint(left, top)) return w;
        ADD_FAILURE() << "nothing at " << left << "," << top;
        return nullptr;
    }
    PlayerEditorTEdit* FieldOfKind(int kind) const {
        auto f = Find<PlayerEditorTEdit>(panel->ChordSettings,
                                         [&](const PlayerEditorTEdit& e) { return e.Kind == kind; });
        return f.empty() ? nullptr : f.front();
    }

    GUIPlayer* gp = nullptr;
    DatPlayer* player = nullptr;
    DatOnePlayerTrack* track = nullptr;
    QPointer<TPlayerEdit> editor;  // the Player's panel may take it along first
    EinSpurFeld* panel = nullptr;
};

TEST_F(ChordAreaTest, VoicePanelsStandAroundTheTracksOwnRowWithIntervalRowsBetween) {
    EinSpurFeld* p = AreaOf(3, 1);
    const int main = p->ExpandedHeight;
    EXPECT_EQ(p->ChordAreaBuilt, 1);
    ASSERT_NE(p->VoicePanels[0], nullptr);
    EXPECT_EQ(p->VoicePanels[1], nullptr);  // the track's own row stands there
    ASSERT_NE(p->VoicePanels[2], nullptr);
    EXPECT_EQ(p->VoicePanels[0]->Letter, QStringLiteral("A"));
    EXPECT_EQ(p->VoicePanels[2]->Letter, QStringLiteral("C"));
    EXPECT_EQ(p->VoicePanels[0]->y(), 8);
    EXPECT_EQ(p->MainRowOffset, 8 + 52 + 22);  // the track's own row below voice A's
    EXPECT_EQ(p->VoicePanels[2]->y(), 8 + 52 + 22 + main + 22);
    ASSERT_NE(p->VoicePanelLabels[2], nullptr);
    EXPECT_EQ(p->VoicePanelLabels[2]->text(), QStringLiteral("Chord\nTrack:"));
    EXPECT_EQ(p->VoicePanelLabels[1], nullptr);
    ASSERT_NE(p->IntervalRows[1], nullptr);
    EXPECT_EQ(p->IntervalRows[2], nullptr);
    const int end = 8 + 52 + 22 + main + 22 + 52 + 8;
    EXPECT_EQ(p->height(), end + 105);
    ASSERT_NE(p->ChordSettings, nullptr);
    EXPECT_EQ(p->ChordSettings->title(), QStringLiteral(" CHORD SETTINGS "));
    EXPECT_EQ(p->ChordSettings->geometry(), QRect(5, end + 5, p->width() - 15, 95));
    EXPECT_EQ(p->ShownVoiceCount, 3);
    EXPECT_EQ(p->ShownMainTrack, 1);
    player->SlowTick(0);  // the Player switches the chords on
    EXPECT_EQ(track->ChordsOn.Load(), 1);

    // The second interval row edits pair 1 and prepares the next search.
    const GrafikVertikaleWuensche& row = *p->IntervalRows[1];
    EXPECT_EQ(row.MaxField->geometry().topLeft(), QPoint(446, 8 + 52 + 22 + main - 1 + 1));
    EXPECT_EQ(row.MinField->Partner, row.MaxField);
    EXPECT_EQ(row.MaxButton->Parameter(), track->VoiceParameters[1]->Parameters[9].get());
    EXPECT_EQ(row.MinButton->Parameter(), track->VoiceParameters[1]->Parameters[10].get());
    row.MaxField->TypeText(QStringLiteral("9"));
    EXPECT_EQ(track->Rules->Pairs[1].MaxVertical.Load(), 9);
    row.MinField->TypeText(QStringLiteral("12"));  // above its maximum: refused
    EXPECT_EQ(track->Rules->Pairs[1].MinVertical.Load(), 5);
}

TEST_F(ChordAreaTest, ANewVoiceCountBuildsTheAreaAnewWithTheTracksVoices) {
    EinSpurFeld* p = AreaOf(3, 1);
    QGroupBox* settings = p->ChordSettings;
    PlayerEditorTEdit* count = FieldOfKind(ChordsTEdit::kVoiceCount);
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(count->text(), QStringLiteral("3"));
    EXPECT_EQ(FieldOfKind(ChordsTEdit::kMelodyVoice)->text(), QStringLiteral("2"));

    // Voices A and C have a MIDI output each.
    for (const int32_t v : {0, 2}) {
        int32_t n = 0;
        player->CreateVoiceOutputs(track->Name, 1, -1, v, &n);
        track->Rules->Edit([&](AkkordProduktionsRegeln& r) {
            r.Voices[static_cast<size_t>(v)].IndividualMidiOutput = 1;
            r.Voices[static_cast<size_t>(v)].IndividualMidiConnector = n;
        });
    }
    ASSERT_EQ(gp->IndivOutputCount, 2);

    count->TypeText(QStringLiteral("5"));

    // A keeps its output under its new caption; C moved down to E without it, and its
    // connector is gone from the Player's panel.
    ASSERT_EQ(gp->IndivOutputCount, 1);
    EXPECT_EQ(gp->IndivOutputs[0]->text(), QStringLiteral("A-Track 1 Mid.   "));
    EXPECT_EQ(track->Rules->Voices[4].IndividualMidiConnector, 0);

    // The track's voices, with a parameter block each on the new records.
    ASSERT_EQ(track->VoiceParameters.size(), 5u);
    EXPECT_EQ(track->VoiceParameters[4]->Parameters[4]->Word.load(), &track->Rules->Voices[4].Transpose);
    EXPECT_EQ(p->ShownVoiceCount, 5);
    for (size_t v = 0; v < 5; ++v) EXPECT_EQ(p->VoicePanels[v] != nullptr, v != 1) << v;
    for (size_t k = 0; k < 5; ++k) EXPECT_EQ(p->IntervalRows[k] != nullptr, k < 4) << k;
    EXPECT_EQ(p->ChordSettings, settings);  // the group is made once
    EXPECT_EQ(p->ChordSettings->y(), 8 + 52 + 22 + p->ExpandedHeight + 22 + 3 * (52 + 22) - 22 + 8 + 5);

    FieldOfKind(ChordsTEdit::kMelodyVoice)->TypeText(QStringLiteral("1"));
    EXPECT_EQ(track->Rules->MelodyVoice, 0);
    EXPECT_EQ(p->ShownMainTrack, 0);
    EXPECT_EQ(p->VoicePanels[0], nullptr);
    EXPECT_NE(p->VoicePanels[1], nullptr);

    // Fewer voices than the main track's place: the main track moves up to the last voice.
    PlayerEditorTEdit* main = FieldOfKind(ChordsTEdit::kMelodyVoice);
    main->TypeText(QStringLiteral("5"));
    count->TypeText(QStringLiteral("3"));
    EXPECT_EQ(main->text(), QStringLiteral("3"));
    EXPECT_EQ(track->Rules->MelodyVoice, 2);
    EXPECT_EQ(track->VoiceParameters.size(), 3u);
    EXPECT_EQ(p->ShownVoiceCount, 3);
    EXPECT_EQ(p->ShownMainTrack, 2);
    for (size_t v = 0; v < 5; ++v) EXPECT_EQ(p->VoicePanels[v] != nullptr, v < 2) << v;
}

// Every form a track panel takes with chords on, laid out with the program's font: no
// caption cut off, no control over another, the chord settings' fields in their small font.
TEST_F(ChordAreaTest, EveryFormOfTheChordDisplayShowsItsCaptionsWholeWithNoControlOverAnother) {
    EinSpurFeld* p = AreaOf(3, 1);
    if (p->AlgorithmArea == nullptr) QTest::mouseClick(p->AlgorithmButton, Qt::LeftButton);
    ASSERT_NE(p->AlgorithmArea, nullptr);
    for (const int kind : {ChordsTEdit::kVoiceCount, ChordsTEdit::kMelodyVoice}) {
        ASSERT_NE(FieldOfKind(kind), nullptr);
        EXPECT_EQ(FieldOfKind(kind)->font().pointSize(), 8) << kind;
        EXPECT_EQ(FieldOfKind(kind)->width(), 25) << kind;
    }
    const struct {
        const char* form;
        bool clickEditTrack;  // collapse or expand before looking
    } forms[] = {
        {"full chord area", false}, {"compact rows, collapsed", true}, {"compact rows, expanded", true}};
    for (const auto& f : forms) {
        SCOPED_TRACE(f.form);
        if (f.clickEditTrack) QTest::mouseClick(p->EditTrackButton, Qt::LeftButton);
        QCoreApplication::processEvents();
        std::string faults;
        for (const std::string& line : LayoutFaults(*p)) faults += line + "\n";
        EXPECT_EQ(faults, "");
        // A meter names its row in its own width.
        for (QWidget* w : p->findChildren<QWidget*>())
            if (auto* m = dynamic_cast<Meter*>(w); m != nullptr && m->isVisibleTo(p)) {
                EXPECT_LE(m->fontMetrics().horizontalAdvance(m->Caption()), m->width())
                    << m->Caption().toStdString();
            }
        // In the collapsed row each output's caption ends clear of the next output's button.
        for (size_t h = 0; h + 1 < 3 && !p->OutBox->isVisibleTo(p); ++h) {
            const QLabel* caption = p->HeaderLabels[h];
            EXPECT_LT(caption->x() + caption->fontMetrics().horizontalAdvance(caption->text()) + 1,
                      p->IndivOutputToggles[h + 1]->x())
                << caption->text().toStdString();
        }
    }
}

// Another thread harmonizes the track and a controller writes a voice word while the voice
// count is typed: each meets the old records or the new ones, never released ones.
TEST_F(ChordAreaTest, AnotherThreadHarmonizesWhileTheVoiceCountChanges) {
    AreaOf(3, 1);
    PlayerEditorTEdit* count = FieldOfKind(ChordsTEdit::kVoiceCount);
    PlayerReceiveParameter* top = track->VoiceParameters[0]->Parameters[4].get();
    AkkordProduktionsRegeln* rules = track->Rules.get();
    // Short searches: the fields read the rule set under the lock that a search holds.
    rules->Edit([](AkkordProduktionsRegeln& r) { r.CandidateLimit = 50; });
    std::atomic<bool> stop{false};
    std::atomic<long> chords{0}, torn{0};
    std::thread other([&] {
        MidiChannelMessage e(0, kNoteOn, 1, 60, 100, -1);
        for (int32_t i = 0; !stop.load(); ++i) {
            e.data1 = 50 + i % 20;
            const CandidateRow row = rules->Harmonize(&e);
            if (row[3] != kRowEndMark && row[6] != kRowEndMark) torn.fetch_add(1);
            GracePeriod::ReadSection section;
            top->Word.load()->Store(i % 12);
            chords.fetch_add(1);
        }
    });
    for (int i = 0; i < 10 || chords.load() < 10; ++i) {
        count->TypeText(i % 2 == 0 ? QStringLiteral("6") : QStringLiteral("3"));
        GracePeriod::Instance().Reclaim();
    }
    stop = true;
    other.join();
    EXPECT_EQ(torn.load(), 0);
    EXPECT_EQ(top->Word.load(), &rules->Voices[0].Transpose);
}

TEST_F(ChordAreaTest, TheChordSettingsEditTheTracksRulesAndOneByOneMute) {
    EinSpurFeld* p = AreaOf(4, 0);
    QGroupBox* g = p->ChordSettings;
    struct Label {
        const char* text;
        int left, top;
    };
    for (const Label l : {Label{"Number of Voices:", 13, 35},
                          {"Chord Attributes:", 150, 10},
                          {"...Rich Chords:", 313, 71},
                          {"Horiz. Pitch Repet.:", 461, 71},
                          {"Disso-\nnance", 708, 12},
                          {"Range", 794, 22},
                          {"Mute %:", 844, 72}}) {
        auto found = Find<QLabel>(g, [&](const QLabel& w) { return w.text() == QString::fromUtf8(l.text); });
        ASSERT_EQ(found.size(), 1u) << l.text;
        EXPECT_EQ(found.front()->pos(), QPoint(l.left, l.top)) << l.text;
    }
    // The real-time control buttons stand for the track's parameters 30 .. 41.
    auto buttons = Find<PlayerEditRemoteButton>(g, [](const PlayerEditRemoteButton&) { return true; });
    ASSERT_EQ(buttons.size(), 12u);
    for (int i = 30; i <= 41; ++i)
        EXPECT_EQ(std::count_if(buttons.begin(), buttons.end(),
                                [&](const PlayerEditRemoteButton* b) {
                                    return b->Parameter() == track->Parameters[static_cast<size_t>(i)].get();
                                }),
                  1)
            << i;
    for (size_t k = 0; k < 5; ++k) {
        ASSERT_NE(p->PriorityBars[k], nullptr);
        EXPECT_EQ(p->PriorityBars[k]->Priority, &track->ChordPriorities[k]);
    }

    auto lists = Find<QComboBox>(g, [](const QComboBox&) { return true; });
    ASSERT_EQ(lists.size(), 1u);
    EXPECT_EQ(lists[0]->itemText(3), QStringLiteral("Top>Inner>Bass"));
    lists[0]->setCurrentIndex(2);
    EXPECT_EQ(track->OneByOneMuteOrder.Load(), 2);
    lists[0]->setCurrentIndex(0);

    auto mute =
        Find<PlayerEditorTEdit>(g, [](const PlayerEditorTEdit& f) { return f.pos() == QPoint(897, 68); });
    ASSERT_EQ(mute.size(), 1u);
    mute[0]->TypeText(QStringLiteral("100"));  // every voice muted at once
    EXPECT_EQ(track->OneByOneMute.Load(), 100);
    for (const DatenProStimme& d : track->Rules->Voices) EXPECT_EQ(d.Mute.Load(), 1);
}

// A controller sets "Max. Dissonance" below "Min. Dissonance": the Player lowers the minimum
// with the editor open as with it closed, and the open editor shows the values it holds.
TEST_F(ChordAreaTest, TheDissonancePairHoldsTheSameWithTheEditorOpenOrClosed) {
    EinSpurFeld* p = AreaOf(2, 0);
    const auto fieldAt = [&](QPoint place) {
        auto f = Find<PlayerEditorTEdit>(p->ChordSettings,
                                         [&](const PlayerEditorTEdit& e) { return e.pos() == place; });
        return f.size() == 1 ? f.front() : nullptr;
    };
    PlayerEditorTEdit* maxField = fieldAt({245, 28});
    PlayerEditorTEdit* minField = fieldAt({245, 49});
    ASSERT_NE(maxField, nullptr);
    ASSERT_NE(minField, nullptr);
    AkkordProduktionsRegeln& rules = *track->Rules;
    PlayerReceiveParameter* maximum = track->Parameters[30].get();
    const auto controllerSetsMaximumTo30 = [&] {
        rules.MaxDissonance = 50;
        rules.MinDissonance = 40;
        rules.MinMaxLock = 0;
        player->SetRemoteParameterByTable(30, 0, 30, maximum);
        QCoreApplication::processEvents();
        return std::pair{rules.MaxDissonance.Load(), rules.MinDissonance.Load()};
    };

    ASSERT_EQ(player->EditorOpen.Load(), 1);
    maxField->setText(QStringLiteral("50"));
    minField->setText(QStringLiteral("40"));
    const auto open = controllerSetsMaximumTo30();
    EXPECT_EQ(open, (std::pair{30, 30}));
    EXPECT_EQ(maxField->text(), QStringLiteral("30"));
    EXPECT_EQ(minField->text(), QStringLiteral("30"));

    delete editor;
    ASSERT_EQ(player->EditorOpen.Load(), 0);
    EXPECT_EQ(controllerSetsMaximumTo30(), open);
}

// The editor's refresh shows what controllers left in the track and writes nothing back: a
// voice a controller unmuted after the one-by-one percentage stays unmuted, and a rest pair
// the Player holds out of order shows as held. Only the user's edit stores.
TEST_F(ChordAreaTest, ARefreshShowsWhatThePlayerHoldsAndOnlyTheUsersEditStores) {
    EinSpurFeld* p = AreaOf(4, 0);
    auto mutes = Find<PlayerEditorTEdit>(
        p->ChordSettings, [](const PlayerEditorTEdit& f) { return f.pos() == QPoint(897, 68); });
    ASSERT_EQ(mutes.size(), 1u);
    PlayerEditorTEdit* mute = mutes.front();
    MTLoopDefine* maxRest = p->RestFields[1];
    ASSERT_NE(maxRest, nullptr);
    track->MinRest = 50;
    track->MaxRest = 80;
    maxRest->setText(QStringLiteral("80"));
    const auto controller = [&](PlayerReceiveParameter* parameter, int32_t value) {
        player->SetRemoteParameterByTable(value, parameter->parameterId, value, parameter);
    };
    const auto voiceMutes = [&] {
        std::vector<int32_t> m;
        for (const DatenProStimme& d : track->Rules->Voices) m.push_back(d.Mute.Load());
        return m;
    };

    controller(track->Parameters[41].get(), 50);  // "1 by 1 Mute": the inner voices first
    ASSERT_EQ(track->Rules->Voices[1].Mute.Load(), 1);
    controller(track->VoiceParameters[1]->Parameters[8].get(), 0);
    controller(track->Parameters[20].get(), 10);  // the maximum rest, below the minimum
    const std::vector<int32_t> held = voiceMutes();
    ASSERT_EQ(track->OneByOneMute.Load(), 50);
    ASSERT_EQ(held[1], 0);
    QCoreApplication::processEvents();  // the Player's notification: the panel's refresh

    EXPECT_EQ(mute->text(), QStringLiteral("50"));
    EXPECT_EQ(voiceMutes(), held);
    EXPECT_EQ(maxRest->text(), QStringLiteral("10"));
    EXPECT_EQ(track->MaxRest.Load(), 10);
    EXPECT_EQ(track->MinRest.Load(), 50);

    // The user's edits store, with their effects.
    mute->setText(QStringLiteral("100"));
    EXPECT_EQ(track->OneByOneMute.Load(), 100);
    for (const DatenProStimme& d : track->Rules->Voices) EXPECT_EQ(d.Mute.Load(), 1);
    maxRest->setText(QStringLiteral("70"));
    EXPECT_EQ(track->MaxRest.Load(), 70);
}

// The hint of an individual output names its track's or voice's channel and controller from
// the moment it is made, and again after each typed change of those fields.
TEST_F(ChordAreaTest, AnIndividualOutputsHintNamesTheChannelAndControllerAsTyped) {
    EinSpurFeld* p = AreaOf(2, 1);
    EinPlayerAkkordSpurFeld* voiceA = p->VoicePanels[0];
    ASSERT_NE(voiceA, nullptr);
    // Track: MIDI output 1, controller output 2; voice A: MIDI output 3, controller output 4.
    for (ChordsSetbutton* b : {p->IndivOutputToggles[0], p->IndivOutputToggles[1],
                               At<ChordsSetbutton>(voiceA, 875, 27), At<ChordsSetbutton>(voiceA, 896, 27)}) {
        ASSERT_NE(b, nullptr);
        b->click();
    }
    ASSERT_EQ(gp->IndivOutputCount, 4);
    const auto hint = [&](int n) {
        return gp->IndivOutputs[static_cast<size_t>(n - 1)]->toolTip().toStdString();
    };
    const std::string head = "Individual Out - Source Track:\n";
    EXPECT_EQ(hint(1), head + "Track 1, Midi Notes Only\nChannel: 1");
    EXPECT_EQ(hint(2), head + "Track 1, Midi Pitchbend + Controller\nChannel: 1  Controller: 2");

    const struct {
        QWidget* box;
        int left, top;
        const char* typed;
    } typing[] = {
        {p->OutBox, 74, 38, "5"}, {p->OutBox, 74, 59, "7"}, {voiceA, 764, 2, "9"}, {voiceA, 764, 24, "11"}};
    for (const auto& t : typing) {
        PlayerEditorTEdit* f = At<PlayerEditorTEdit>(t.box, t.left, t.top);
        ASSERT_NE(f, nullptr);
        f->TypeText(QString::fromLatin1(t.typed));
    }
    EXPECT_EQ(hint(1), head + "Track 1, Midi Notes Only\nChannel: 5");
    EXPECT_EQ(hint(2), head + "Track 1, Midi Pitchbend + Controller\nChannel: 5  Controller: 7");
    EXPECT_EQ(hint(3), head + "Track 1-A, Midi Notes Only\nChannel: 9");
    EXPECT_EQ(hint(4), head + "Track 1-A, Midi Pitchbend + Controller\nChannel: 9  Controller: 11");
}

}  // namespace
}  // namespace zelvo::test
