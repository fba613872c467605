// The MidiChords editor window opened by the panel's Edit button: the voice count and melody
// voice rebuild the rows and carry the voices over, the one-by-one bar mutes and greys, the
// priorities open at 64, and a change shows in the next chord, also while notes flow.
#include <QComboBox>
#include <QCoreApplication>
#include <QScrollBar>
#include <QTest>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <thread>
#include <vector>

#include "ChordsModuleTypes.h"
#include "ChordsPanels.h"
#include "DatPlayMidiChords.h"
#include "EditorReach.h"
#include "EngineFixture.h"
#include "GUIPlayMidiChords.h"
#include "Knoepfe.h"
#include "MidiMessages.h"
#include "Random.h"
#include "RoomFixture.h"
#include "TGUIChordsEdit.h"
#include "WireGestures.h"

namespace zelvo::test {
namespace {

class ChordsEditorTest : public RoomFixture {
protected:
    void RegisterTypes(ModuleTypeRegistry& types) override {
        RegisterChordsModuleTypes(types);
        RegisterChordsPanels(types);
    }
    void SetUp() override {
        RoomFixture::SetUp();
        Choose("Midi Chords");
        panel = dynamic_cast<GUIPlayMidiChords*>(desk->PanelOf(ModuleCount()));
        ASSERT_NE(panel, nullptr);
        chords = panel->Engine();
        rules = chords->Rules.get();
        sink = std::make_unique<ProbeModule>(desk->Engine());
        MidiModul::ConnectOutput(chords, sink.get(), kKindNotes, kInputSignal, 0);
    }
    TGUIChordsEdit* Open() {
        QTest::mouseClick(panel->EditButton, Qt::LeftButton);
        QCoreApplication::processEvents();
        return panel->Editor;
    }
    // The note-ons of the chord that answers one played note.
    int ChordSize(int pitch) {
        sink->signal.clear();
        MidiChannelMessage on(desk->Engine().EngineClock().EngineTick(), kNoteOn, 1, pitch, 100, -1);
        on.noteId = pitch;
        chords->Receive(&on);
        MidiChannelMessage off = on;
        off.data2 = 0;
        chords->Receive(&off);
        int n = 0;
        for (const auto& e : sink->signal) n += e.data2 != 0 ? 1 : 0;
        return n;
    }

    GUIPlayMidiChords* panel = nullptr;
    DatPlayMidiChords* chords = nullptr;
    AkkordProduktionsRegeln* rules = nullptr;
    std::unique_ptr<ProbeModule> sink;
};

TEST_F(ChordsEditorTest, EditOpensOneWindowWithAVoiceRowPerVoice) {
    TGUIChordsEdit* e = Open();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->windowTitle(), QStringLiteral("Editor MidiChords 1"));
    EXPECT_EQ(e->size(), QSize(997, 711));
    EXPECT_TRUE(e->isVisible());
    EXPECT_EQ(Open(), e);
    ASSERT_EQ(e->VoiceRows.size(), 4u);
    EXPECT_EQ(e->VoiceRows[0]->width(), 950);  // the melody voice's row
    EXPECT_EQ(e->VoiceRows[0]->MaxRangeField, nullptr);
    EXPECT_EQ(e->VoiceRows[1]->width(), 920);
    EXPECT_EQ(e->VoiceCountField->text(), QStringLiteral("4"));
    EXPECT_EQ(e->MelodyField->text(), QStringLiteral("1"));
    // The rows fit the box's width: it scrolls only up and down.
    QCoreApplication::processEvents();
    EXPECT_TRUE(e->Scroller->verticalScrollBar()->isVisible());
    EXPECT_EQ(e->Scroller->horizontalScrollBar()->maximum(), 0);
    e->close();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(panel->Editor, nullptr);
    EXPECT_EQ(chords->Editor, nullptr);
}

TEST_F(ChordsEditorTest, TheVoiceCountCarriesVoicesOverAndBoundsTheMelodyVoice) {
    TGUIChordsEdit* e = Open();
    ASSERT_NE(e, nullptr);
    e->VoiceRows[1]->MaxRangeField->TypeText(QStringLiteral("71"));
    e->VoiceRows[2]->MaxRangeField->TypeText(QStringLiteral("72"));
    e->VoiceRows[3]->MaxRangeField->TypeText(QStringLiteral("73"));
    EXPECT_EQ(ChordSize(60), 4);

    e->VoiceCountField->TypeText(QStringLiteral("6"));
    ASSERT_EQ(e->VoiceRows.size(), 6u);
    const std::vector<int> expected{79, 71, 71, 71, 72, 73};
    for (size_t v = 1; v < expected.size(); ++v) {
        EXPECT_EQ(rules->Voices[v].MaxRange.Load(), expected[v]) << v;
        EXPECT_EQ(e->VoiceRows[v]->MaxRangeField->text(), QString::number(expected[v])) << v;
    }
    EXPECT_EQ(ChordSize(62), 6);  // the next chord has the new voices

    e->MelodyField->TypeText(QStringLiteral("7"));
    EXPECT_EQ(e->MelodyField->text(), QStringLiteral("1"));
    EXPECT_EQ(rules->MelodyVoice, 0);
    e->MelodyField->TypeText(QStringLiteral("5"));
    EXPECT_EQ(rules->MelodyVoice, 4);
    EXPECT_EQ(e->VoiceRows[4]->width(), 950);

    e->VoiceCountField->TypeText(QStringLiteral("3"));
    EXPECT_EQ(e->MelodyField->text(), QStringLiteral("3"));
    EXPECT_EQ(rules->VoiceCount, 3);
    EXPECT_EQ(rules->MelodyVoice, 2);
    ASSERT_EQ(e->VoiceRows.size(), 3u);
    EXPECT_EQ(ChordSize(64), 3);
}

TEST_F(ChordsEditorTest, TheOneByOneBarAtTheTopMutesAndGreysEveryVoice) {
    TGUIChordsEdit* e = Open();
    ASSERT_NE(e, nullptr);
    e->OneByOneBar->setValue(127);
    QCoreApplication::sendPostedEvents();  // notification 2, posted on this thread, reaches the window
    for (int v = 0; v < 4; ++v) {
        EXPECT_EQ(rules->Voices[static_cast<size_t>(v)].Mute.Load(), 1) << v;
        EXPECT_EQ(e->VoiceRows[static_cast<size_t>(v)]->palette().color(QPalette::Window),
                  QColor(0x80, 0x80, 0x80))
            << v;
    }
    EXPECT_EQ(ChordSize(60), 0);
    e->OneByOneBar->setValue(0);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(e->VoiceRows[0]->palette().color(QPalette::Window), QColor(Qt::white));
    EXPECT_EQ(ChordSize(60), 4);
}

TEST_F(ChordsEditorTest, TheSettingsWriteTheRuleSet) {
    TGUIChordsEdit* e = Open();
    ASSERT_NE(e, nullptr);
    if (std::getenv("ZELVO_CHORDS_SHOT") != nullptr)
        e->grab().save(QString::fromLatin1(std::getenv("ZELVO_CHORDS_SHOT")));
    struct Case {
        ChordsTEdit* field;
        const char* text;
        std::function<int32_t()> stored;
        int32_t expected;
    };
    const Case cases[] = {
        {e->RestLimitField, "400", [&] { return rules->RestLimitMs; }, 400},
        {e->UpperIntervalField, "9", [&] { return rules->Pairs[2].MaxVertical.Load(); }, 9},
        {e->LowerIntervalField, "3", [&] { return rules->Pairs[2].MinVertical.Load(); }, 3},
        {e->VoiceRows[2]->MinHorizontalField, "-5", [&] { return rules->Voices[2].MinHorizontal.Load(); },
         -5},
        {e->VoiceRows[3]->MinRangeField, "40", [&] { return rules->Voices[3].MinRange.Load(); }, 40},
    };
    for (const Case& c : cases) {
        c.field->TypeText(QString::fromLatin1(c.text));
        EXPECT_EQ(c.stored(), c.expected) << c.text;
    }
    e->UpperDissonanceBar->setValue(127 - 60);
    EXPECT_EQ(rules->MaxDissonance.Load(), 60);
    EXPECT_EQ(rules->MinDissonance.Load(), 60);  // the min/max lock moves both
    e->OrderBox->setCurrentIndex(kTopDownBassLast);
    EXPECT_EQ(chords->OneByOneOrder.load(), kTopDownBassLast);
    QTest::mouseClick(e->ActiveButton, Qt::LeftButton);
    EXPECT_EQ(chords->active.load(), 0);
    EXPECT_EQ(panel->ActiveButton->text(), QStringLiteral("Thru"));
    QTest::mouseClick(panel->ActiveButton, Qt::LeftButton);
    EXPECT_EQ(chords->active.load(), 1);
    EXPECT_EQ(e->ActiveButton->text(), QStringLiteral("Active"));
}

TEST_F(ChordsEditorTest, AReopenedEditorShowsThePriorityBarsAt64) {
    TGUIChordsEdit* e = Open();
    ASSERT_NE(e, nullptr);
    e->PriorityBars[2]->setValue(127);
    EXPECT_FLOAT_EQ(rules->Weights[2].Load(), 10.0f);
    e->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    e = Open();
    ASSERT_NE(e, nullptr);
    for (ChordsDissonanzBar* bar : e->PriorityBars) EXPECT_EQ(bar->value(), 64);
    EXPECT_FLOAT_EQ(rules->Weights[2].Load(), 10.0f);  // only a moved bar writes its weight
}

TEST_F(ChordsEditorTest, TheVoiceCountChangesWhileNotesAndAudioRequestsFlow) {
    TGUIChordsEdit* e = Open();
    ASSERT_NE(e, nullptr);
    std::atomic<bool> stop{false};
    // Notes as fast as hands and a Player make them, not a spin that starves the window's lock.
    constexpr std::chrono::microseconds kBreath{200};
    std::thread midiIn([&] {
        for (int i = 0; !stop.load(); ++i) {
            MidiChannelMessage on(0, kNoteOn, 1, 48 + i % 24, 100, -1);
            on.noteId = i;
            chords->Receive(&on);
            MidiChannelMessage off = on;
            off.data2 = 0;
            chords->Receive(&off);
            std::this_thread::sleep_for(kBreath);
        }
    });
    std::thread slow([&] {  // a Player's audio requests
        for (int n = 0; !stop.load(); ++n) {
            AudioNoteRequest r;
            r.pitch = 50 + n % 20;
            r.velocity = 90;
            r.length = 40;
            r.owner = n;
            chords->ReceiveAudioNoteRequest(&r);
            std::this_thread::sleep_for(kBreath);
        }
    });
    for (int i = 0; i < 40; ++i) e->VoiceCountField->TypeText(QString::number(1 + i % 8));
    stop.store(true);
    midiIn.join();
    slow.join();
    EXPECT_EQ(rules->VoiceCount, 8);
    EXPECT_EQ(e->VoiceRows.size(), 8u);
}

// A room as a user builds it from the menu, In -> MidiChords -> Out, wired with the mouse:
// notes are played at the MIDI input device and what the program sends to its MIDI output
// device is read back, the engine stepped by hand.
class ChordsRoomTest : public RoomFixture {
protected:
    static constexpr int kChannel = 1;

    void RegisterTypes(ModuleTypeRegistry& /*types*/) override {}
    void SetUp() override {
        RoomFixture::SetUp();
        Random::Seed(33);
        in = Add("Audio/Midi In", 2);
        panel = dynamic_cast<GUIPlayMidiChords*>(Add("Midi Chords", 150));
        out = Add("Audio/Midi Out", 320);
        ASSERT_NE(panel, nullptr);
        DragWire(in->MainOutput, panel->SignalInput);
        DragWire(panel->MainOutput, out->SignalInput);
        ASSERT_EQ(panel->Engine()->Wires().main.size(), 1u);
        for (auto& o : devices.outputs)
            if (o->open) device = o.get();
        ASSERT_NE(device, nullptr);
        device->sent.clear();
        QTest::mouseClick(panel->EditButton, Qt::LeftButton);
        QCoreApplication::processEvents();
        editor = panel->Editor;
        ASSERT_NE(editor, nullptr);
    }
    GUIModul* Add(const QString& item, int x) {
        Choose(item);
        GUIModul* g = desk->PanelOf(ModuleCount());
        if (g != nullptr) g->move(x, 20);
        return g;
    }
    // The engine's passes for a few ticks, as its threads make them.
    void Step(int ticks = 10) {
        for (int i = 0; i < ticks; ++i) {
            clock.Advance(1);
            desk->Engine().TimerCallback();
            if (clock.EngineTick() % 4 == 0) desk->Engine().SlowTick();
        }
        QCoreApplication::processEvents();
    }
    // The pitches of the Note-Ons the output device got for a key pressed at the input.
    std::multiset<int> Press(int pitch) {
        const size_t from = device->sent.size();
        EXPECT_TRUE(devices.Feed(NoteOn(kChannel, pitch, 100)));
        Step();
        std::multiset<int> chord;
        for (size_t i = from; i < device->sent.size(); ++i)
            if (StartsNote(device->sent[i])) chord.insert(static_cast<int>((device->sent[i] >> 8) & 0x7F));
        return chord;
    }
    void Release(int pitch, int velocity = 0) {
        EXPECT_TRUE(devices.Feed(NoteOff(kChannel, pitch, velocity)));
        Step();
    }
    // Notes started on the output device and not ended yet.
    int Sounding() const {
        std::map<uint32_t, int> open;  // channel and key
        for (uint32_t m : device->sent) {
            const uint32_t key = m & 0x7F0F;
            if (StartsNote(m))
                ++open[key];
            else if ((EndsNote(m) || (m & 0xF0) == kNoteOff) && open[key] > 0)
                --open[key];
        }
        int n = 0;
        for (const auto& [key, count] : open) n += count;
        return n;
    }
    // Typed over the field's whole text, as a user does.
    static void Type(QLineEdit* field, const QString& text) {
        ASSERT_NE(field, nullptr);
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, text);
    }

    GUIModul* in = nullptr;
    GUIPlayMidiChords* panel = nullptr;
    GUIModul* out = nullptr;
    VirtualMidiOutput* device = nullptr;
    TGUIChordsEdit* editor = nullptr;
};

TEST_F(ChordsRoomTest, AnEditTakesEffectOnTheNextChordAndTheSoundingOneEndsWhole) {
    struct Case {
        const char* change;
        std::function<void(TGUIChordsEdit*)> edit;
        int expectedVoices;
        std::vector<int> below = {};  // the chord's distances below the played pitch, when fixed
    };
    const Case cases[] = {
        {"six voices", [](TGUIChordsEdit* e) { Type(e->VoiceCountField, QStringLiteral("6")); }, 6},
        {"three voices", [](TGUIChordsEdit* e) { Type(e->VoiceCountField, QStringLiteral("3")); }, 3},
        {"one voice muted", [](TGUIChordsEdit* e) { e->OneByOneBar->setValue(127 / 3 + 1); }, 2},
        {"none muted", [](TGUIChordsEdit* e) { e->OneByOneBar->setValue(0); }, 3},
        // Only vertical intervals observed: the chord stacks the windows, 5 then 9 down.
        {"lower window 9",
         [](TGUIChordsEdit* e) {
             for (int i = 1; i < 4; ++i) e->PriorityBars[static_cast<size_t>(i)]->setValue(0);
             e->PriorityBars[0]->setValue(127);
             Type(e->UpperIntervalField, QStringLiteral("9"));
             Type(e->LowerIntervalField, QStringLiteral("9"));
         },
         3,
         {0, 5, 14}},
        // "Thru": the played note goes on as well as its chord.
        {"thru", [](TGUIChordsEdit* e) { QTest::mouseClick(e->ActiveButton, Qt::LeftButton); }, 4},
    };
    int pitch = 60;
    std::multiset<int> sounding = Press(pitch);
    EXPECT_EQ(sounding.size(), 4u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        c.edit(editor);
        QCoreApplication::sendPostedEvents();  // notification 2 reaches the window
        Step();
        EXPECT_EQ(Sounding(), static_cast<int>(sounding.size()));  // the sounding chord is not cut
        Release(pitch, 64);                                        // as many keyboards send it
        EXPECT_EQ(Sounding(), 0);                                  // nor left hanging
        Step(250);  // a rest: the next chord is chosen afresh, without the last one's rules
        pitch += 2;
        sounding = Press(pitch);
        EXPECT_EQ(static_cast<int>(sounding.size()), c.expectedVoices);
        EXPECT_TRUE(sounding.contains(pitch));
        if (!c.below.empty()) {
            std::vector<int> below;
            for (auto p = sounding.rbegin(); p != sounding.rend(); ++p) below.push_back(pitch - *p);
            EXPECT_EQ(below, c.below);
        }
    }
    Release(pitch);
    EXPECT_EQ(Sounding(), 0);
}

// The editor is 711 pixels high with its widgets fixed in place: a smaller window cut off the
// voice rows, the one-by-one mute and the Active/Thru switch, with nothing to scroll.
TEST_F(ChordsEditorTest, EveryControlIsReachableInASmallerWindow) {
    TGUIChordsEdit* e = Open();
    ASSERT_NE(e, nullptr);
    ExpectOpensAtItsSize(*e, QSize(997, 711));
    ExpectOpensInsideTheScreen(*e);
    for (const int voices : {1, 8}) {
        SCOPED_TRACE(voices);
        e->VoiceCountField->TypeText(QString::number(voices));
        QCoreApplication::processEvents();
        for (const QSize size : {QSize(800, 600), QSize(640, 400), QSize(997, 711)}) {
            SCOPED_TRACE(size.width());
            ExpectReachableAt(*e, size, {e->OneByOneBar, e->OrderBox, e->Scroller});
        }
    }
}

}  // namespace
}  // namespace zelvo::test
