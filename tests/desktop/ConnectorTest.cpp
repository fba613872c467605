// Connectors: which output kind or input each stands for on which module type, the hints
// of the individual outputs, and wires pulled from them.
#include "DesktopFixture.h"
#include "ProbePanel.h"
#include "WireGestures.h"

namespace zelvo::test {
namespace {

using ConnectorTest = DesktopFixture;

// Both connectors get only the probe panel as constructor argument, so the expected caption and
// kinds have to come from the module type the panel was made with.
TEST_F(ConnectorTest, SyncAndAudioOutputsTakeTheirKindFromTheModuleType) {
    struct Case {
        int32_t type;
        const char* syncText;
        int syncKind, audioKind;
    };
    // The two kinds vary independently: the last three rows share the notes kind on the sync
    // connector, yet each expects a different audio kind.
    const Case cases[] = {
        {kTypeTempo, "Sync>", kKindMetronomeSync, kKindAudio},
        {kTypeListener, "Metronm>", kKindListenerSync, kKindAudio},
        {kTypeMidiChords, "Midi-Nt>", kKindNotes, kKindAudio},
        {kTypePlayer, "Midi-Nt>", kKindNotes, kKindAudioFromPlayer},
        {kTypePitchToMidi, "Midi-Nt>", kKindNotes, kKindAudioFromIn},
    };
    // The type is streamed into the kind checks so that a failure names its row, since the loop
    // goes on after a failed EXPECT.
    for (const Case& c : cases) {
        auto* p = new ProbePanel(desk->ActiveRoom, c.type);
        auto* sync = new SyncAusgang(p);
        auto* audio = new AudioAusgang(p);
        EXPECT_EQ(sync->text(), QString::fromLatin1(c.syncText)) << c.type;
        EXPECT_EQ(sync->OutputKind(), c.syncKind) << c.type;
        EXPECT_EQ(audio->OutputKind(), c.audioKind) << c.type;
        EXPECT_EQ(audio->text(), QStringLiteral("Audio   >"));
    }
    // A real In panel, built through the desktop, must give the same audio kind as the
    // pitch-to-MIDI probe above.
    EXPECT_EQ(Make<GUIInModul>(kTypeIn)->AudioOutput->OutputKind(), kKindAudioFromIn);
}

TEST_F(ConnectorTest, PlayerIndividualOutputsSayWhatTheyCarry) {
    auto* p = new ProbePanel(desk->ActiveRoom, kTypePlayer);
    struct Case {
        int channel, controller, type;
        int kind;
        const char* hint;
    };
    // The expected kind is 20 plus the type in the same row: type 3 gives 23, 1 gives 21 and 2
    // gives 22. A channel or controller of -1 stands for none and does not appear in the hint.
    const Case cases[] = {
        {-1, -1, 3, 23, "Individual Out - Source Track:\nBass, Audio"},
        {3, -1, 1, 21, "Individual Out - Source Track:\nBass, Midi Notes Only\nMidi Channel: 3"},
        {3, 7, 2, 22,
         "Individual Out - Source Track:\nBass, Midi Pitchbend + Controller\nChannel: 3  Controller: 7"},
    };
    for (const Case& c : cases) {
        auto* o = new EinzelAusgangPlayer(p, 40, QStringLiteral("Out"), QStringLiteral("Bass"), c.channel,
                                          c.controller, 2, 4, c.type);
        EXPECT_EQ(o->OutputKind(), c.kind);
        EXPECT_EQ(o->SlotIndex(), 4);
        EXPECT_EQ(o->toolTip(), QString::fromLatin1(c.hint));
        // The position passed in is 40, and the top edge is expected six pixels above it, at 34.
        // With the left edge at 2, a width four less than the panel's leaves two pixels free on
        // each side.
        EXPECT_EQ(o->geometry().topLeft(), QPoint(2, 34));
        EXPECT_EQ(o->width(), p->width() - 4);
    }
    // Built as type 2 with channel 3 and controller 7, but the refreshed hint must follow the text
    // fields: "-1" as controller turns it into a notes-only hint, and the channel reads 5.
    auto* o = new EinzelAusgangPlayer(p, 40, QStringLiteral("Out"), QStringLiteral("Bass"), 3, 7, 2, 4, 2);
    o->ControllerText = QStringLiteral("-1");
    o->ChannelText = QStringLiteral("5");
    o->UpdateHintString();
    EXPECT_EQ(o->toolTip(),
              QStringLiteral("Individual Out - Source Track:\nBass, Midi Notes Only\nChannel: 5"));
}

TEST_F(ConnectorTest, ListenerParameterOutputsShowSourceChannelControllerAndValue) {
    auto* p = new ProbePanel(desk->ActiveRoom, kTypeListener);
    auto* o =
        new ListenerEinzelAusgang(p, 60, QStringLiteral("Tempo"), QStringLiteral("Listener 1"), 2, 20, 7, 12);
    // Slot 12 serves twice, as the offset added to the indexed base kind and as the slot index
    // itself.
    EXPECT_EQ(o->OutputKind(), kKindIndexedBase + 12);
    EXPECT_EQ(o->SlotIndex(), 12);
    EXPECT_EQ(o->toolTip(), QStringLiteral("Source:\nListener 1\nCha: 2  Ctr: 20  Val: "));
    // Until a value has arrived the hint ends in an empty "Val:"; with one set, the refresh
    // changes both the heading and the value's label.
    o->LastValueText = QStringLiteral("96");
    o->UpdateHintString();
    EXPECT_EQ(o->toolTip(),
              QStringLiteral("Listener Parameter:\nListener 1\nCha: 2  Ctr: 20  Last Value: 96"));
}

TEST_F(ConnectorTest, WiresFromIndividualOutputsGoToTheirListsAndAreDrawn) {
    auto* player = new ProbePanel(desk->ActiveRoom, kTypePlayer);
    auto* listener = new ProbePanel(desk->ActiveRoom, kTypeListener);
    auto* target = new ProbePanel(desk->ActiveRoom, kTypeMidiChords);
    player->move(20, 20);
    listener->move(20, 300);
    target->move(400, 150);
    auto* track =
        new EinzelAusgangPlayer(player, 95, QStringLiteral("T4"), QStringLiteral("Lead"), 1, -1, 0, 4, 1);
    // The place in the panel's array matches the slot given to the constructor, 4, and the wire is
    // looked up under that number below.
    player->PlayerOutputs[4] = track;
    auto* parameter =
        new ListenerEinzelAusgang(listener, 95, QStringLiteral("P2"), QStringLiteral("L"), 1, 1, 0, 2);
    listener->ListenerOutputs[2] = parameter;

    DragWire(track, target->SignalInput);
    DragWire(parameter, target->ControlInput);
    // ASSERT rather than EXPECT, because the next line reads element 0, which an empty list does
    // not have.
    ASSERT_EQ(player->Module()->Wires().Individual(4).size(), 1u);
    EXPECT_EQ(player->Module()->Wires().Individual(4)[0].target, target->Module());
    ASSERT_EQ(listener->Module()->Wires().Indexed(2).size(), 1u);
    EXPECT_EQ(listener->Module()->Wires().Indexed(2)[0].input, kInputControl);

    TSchnappschuss* room = desk->ActiveRoom;
    // grab() renders the widget at once, without waiting for the event loop, so the wire pairs are
    // read only after a paint.
    room->PaintBox1()->grab();
    ASSERT_EQ(room->WirePairCount, 2);
    // Pairs are expected with the Player's wire first, then the Listener's. The casts compare each
    // connector as a pointer to its base class.
    EXPECT_EQ(room->WirePairs[0].output, static_cast<const Ausgang*>(track));
    EXPECT_EQ(room->WirePairs[0].input, target->SignalInput);
    EXPECT_EQ(room->WirePairs[1].output, static_cast<const Ausgang*>(parameter));
    EXPECT_EQ(room->WirePairs[1].input, static_cast<const Eingang*>(target->ControlInput));
}

}  // namespace
}  // namespace zelvo::test
