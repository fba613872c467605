// The MidiChords editor window opened by the panel's Edit button: the voice count and melody
// voice rebuild the rows and carry the voices over, the one-by-one bar mutes and greys, the
// priorities open at 64, and a change shows in the next chord, also while notes flow.
#include <QComboBox>
#include <QCoreApplication>
#include <QTest>
#include <atomic>
#include <cstdlib>
#include <functional>
#include <memory>
#include <thread>

#include "ChordsModuleTypes.h"
#include "ChordsPanels.h"
#include "DatPlayMidiChords.h"
#include "EngineFixture.h"
#include "GUIPlayMidiChords.h"
#include "Knoepfe.h"
#include "RoomFixture.h"
#include "TGUIChordsEdit.h"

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
    e->close();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(panel->Editor, nullptr);
    EXPECT_FALSE(static_cast<bool>(chords->EditorRecolour));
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
    QTest::qWait(50);  // notification 2 reaches the GUI thread
    for (int v = 0; v < 4; ++v) {
        EXPECT_EQ(rules->Voices[static_cast<size_t>(v)].Mute.Load(), 1) << v;
        EXPECT_EQ(e->VoiceRows[static_cast<size_t>(v)]->palette().color(QPalette::Window),
                  QColor(0x80, 0x80, 0x80))
            << v;
    }
    EXPECT_EQ(ChordSize(60), 0);
    e->OneByOneBar->setValue(0);
    QTest::qWait(50);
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
    std::thread midiIn([&] {
        for (int i = 0; !stop.load(); ++i) {
            MidiChannelMessage on(0, kNoteOn, 1, 48 + i % 24, 100, -1);
            on.noteId = i;
            chords->Receive(&on);
            MidiChannelMessage off = on;
            off.data2 = 0;
            chords->Receive(&off);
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
        }
    });
    for (int i = 0; i < 40; ++i) e->VoiceCountField->TypeText(QString::number(1 + i % 8));
    stop.store(true);
    midiIn.join();
    slow.join();
    EXPECT_EQ(rules->VoiceCount, 8);
    EXPECT_EQ(e->VoiceRows.size(), 8u);
}

}  // namespace
}  // namespace zelvo::test
