#pragma once
// A room as a user builds it, In -> Listener -> Player -> Out, on a hand-stepped clock with
// the random source seeded: a generated performance is played at the MIDI input device, and
// what the program sends to its MIDI output device is recorded with the tick it went out at.
#include <QApplication>
#include <QCoreApplication>
#include <QTest>
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "DatOnePlayerTrack.h"
#include "DatPlayer.h"
#include "EinSpurFeld.h"
#include "GUIListener.h"
#include "GUIPlayer.h"
#include "GracePeriod.h"
#include "ListenerTables.h"
#include "MidiMessages.h"
#include "Performance.h"
#include "PlayerEditRemoteButton.h"
#include "PlayerEditWidgets.h"
#include "PlayerReceiveParameter.h"
#include "PlayerRemoteEditor.h"
#include "Random.h"
#include "RoomFixture.h"
#include "SteppedMidi.h"
#include "TPlayerEdit.h"
#include "Table.h"
#include "WireGestures.h"

namespace zelvo::test {

// A room of In -> Listener -> Player -> Out with a stepped clock, MIDI fed in and recorded out.
class PlayerEditorStage : public RoomFixture {
protected:
    static constexpr uint32_t kSeed = 32;
    static constexpr int kPlayedChannel = 1;  // the keyboard's

    void SetUp() override {
        ASSERT_TRUE(SeedListenerTables(base));
        // "Play Speed" under real-time control: controller value v gives speed 2 v.
        Table speed;
        speed.name = "PT_P-Tr Play Speed";
        for (int i = 0; i < kTableSize; ++i) speed.SetScaled(i, 2 * i);
        std::filesystem::create_directories(base / "Tables");
        ASSERT_TRUE(WriteTblFile(base / "Tables" / "PT_P-Tr Play Speed.tbl", speed, speed.name));
        RoomFixture::SetUp();
        Random::Seed(kSeed);  // the program seeds it from the clock at start
        BuildRoom();
    }
    void TearDown() override {
        RoomFixture::TearDown();
        GracePeriod::Instance().Synchronize();
    }
    void RegisterTypes(ModuleTypeRegistry& /*types*/) override {}

    template <class P>
    P* Add(const QString& item, int x, int y) {
        Choose(item);
        auto* g = dynamic_cast<P*>(desk->PanelOf(ModuleCount()));
        if (g != nullptr) g->move(x, y);
        return g;
    }
    void BuildRoom() {
        in = Add<GUIModul>("Audio/Midi In", 2, 20);
        listener = Add<GUIListener>("Listener", 130, 20);
        player = Add<GUIPlayer>("Player", 280, 20);
        out = Add<GUIModul>("Audio/Midi Out", 460, 20);
        ASSERT_NE(in, nullptr);
        ASSERT_NE(listener, nullptr);
        ASSERT_NE(player, nullptr);
        ASSERT_NE(out, nullptr);
        DragWire(in->MainOutput, listener->SignalInput);
        DragWire(listener->PlayerOutput, player->ListenerInput);
        DragWire(player->MainOutput, out->SignalInput);
        ASSERT_EQ(player->Engine()->Wires().main.size(), 1u);
        midi.Listen();
    }
    DatPlayer& Engine() const { return *player->Engine(); }
    DatOnePlayerTrack& Track(int i) const { return *Engine().Tracks[static_cast<size_t>(i)]; }

    int32_t Now() const { return midi.Now(); }

    // The notes played at the input device from `delay` ticks on, as a keyboard plays them.
    std::vector<PlayedNote> Play(const PerformanceShape& shape, int32_t delay = 100) {
        std::vector<PlayedNote> notes = GeneratePerformance(shape, Now() + delay);
        for (const PlayedNote& n : notes) {
            Feed(n.onset, NoteOn(kPlayedChannel, n.pitch, n.velocity));
            Feed(n.onset + std::max(1, n.length), NoteOff(kPlayedChannel, n.pitch));
            performed.push_back(n.pitch);
        }
        return notes;
    }
    std::vector<PlayedNote> Play(uint32_t seed, int32_t bars) {
        PerformanceShape shape;
        shape.bars = bars;
        shape.rests = true;
        shape.seed = seed;
        return Play(shape);
    }
    // `count` notes `spacing` ticks apart from `low` up four steps and again, played at the
    // input device; then the time for the Player to answer them.
    void PlayPhrase(int32_t low, int32_t count = 12, int32_t spacing = 60) {
        const std::vector<PlayedNote> notes =
            EvenNotes(Now() + 100, count, spacing, {low, low + 2, low + 4, low + 5});
        for (const PlayedNote& n : notes) {
            Feed(n.onset, NoteOn(kPlayedChannel, n.pitch, n.velocity));
            Feed(n.onset + n.length, NoteOff(kPlayedChannel, n.pitch));
        }
        StepTo(notes.back().onset + 1500);
    }
    // A message arriving at the input device at tick `at`.
    void Feed(int32_t at, uint32_t packed) { midi.Feed(at, packed); }
    void Step(int32_t ticks) { midi.Step(desk->Engine(), ticks); }
    void StepTo(int32_t tick) { Step(std::max(0, tick - Now())); }

    // Note-Ons sent on `channel` since the entry `from` of `sent`.
    std::vector<SentMessage> NoteOns(int channel, size_t from = 0) const {
        std::vector<SentMessage> found;
        for (size_t i = from; i < sent.size(); ++i)
            if (StartsNote(sent[i].packed) && static_cast<int>(sent[i].packed & 0x0F) == channel - 1)
                found.push_back(sent[i]);
        return found;
    }
    // The pitches of the Note-Ons sent on `channel` since the entry `from` of `sent`.
    std::set<int> PitchesSent(int channel, size_t from) const {
        std::set<int> pitches;
        for (const SentMessage& m : NoteOns(channel, from))
            pitches.insert(static_cast<int>((m.packed >> 8) & 0x7F));
        return pitches;
    }
    // The middle one of the distances between the Note-Ons sent on `channel` since `from`.
    int32_t MedianDistance(int channel, size_t from = 0) const {
        const std::vector<SentMessage> ons = NoteOns(channel, from);
        std::vector<int32_t> d;
        for (size_t i = 1; i < ons.size(); ++i) d.push_back(ons[i].at - ons[i - 1].at);
        if (d.empty()) return 0;
        std::nth_element(d.begin(), d.begin() + static_cast<std::ptrdiff_t>(d.size() / 2), d.end());
        return d[d.size() / 2];
    }
    // Notes started on the device and not ended yet.
    int Sounding() const {
        std::map<uint32_t, int> open;  // channel and key
        for (const SentMessage& m : sent) {
            const uint32_t key = m.packed & 0x7F0F;
            if (StartsNote(m.packed))
                ++open[key];
            else if ((EndsNote(m.packed) || (m.packed & 0xF0) == kNoteOff) && open[key] > 0)
                --open[key];
        }
        int n = 0;
        for (const auto& [key, count] : open) n += count;
        return n;
    }

    // The widgets of type T inside `w` (most of the editor's classes carry no meta-object of
    // their own, so the base's cast would take any of their base's kind).
    template <class T>
    static std::vector<T*> Inside(const QObject* w) {
        std::vector<T*> found;
        for (QObject* o : w->findChildren<QObject*>())
            if (auto* t = dynamic_cast<T*>(o)) found.push_back(t);
        return found;
    }
    // The player editor, opened with the Player panel's Edit button.
    TPlayerEdit* OpenEditor() {
        QTest::mouseClick(player->EditButton, Qt::LeftButton);
        QCoreApplication::processEvents();
        auto* editor = dynamic_cast<TPlayerEdit*>(Engine().Editor);
        if (editor != nullptr) {
            EXPECT_TRUE(QTest::qWaitForWindowExposed(editor));
        }
        return editor;
    }
    static EinSpurFeld* PanelOf(TPlayerEdit* editor, int i) {
        return editor->Scroller->Panels.at(static_cast<size_t>(i));
    }
    // The panel's state button with the caption it shows while down ("Cont." for "Cont."/"Wait").
    static PlayerEditButton* StateButton(QWidget* panel, const QString& downCaption) {
        for (PlayerEditButton* b : Inside<PlayerEditButton>(panel))
            if (b->DownCaption == downCaption && b->EditorCopy == 0) return b;
        ADD_FAILURE() << "no button " << downCaption.toStdString();
        return nullptr;
    }
    // The panel's number field of the track's real-time parameter `n`.
    static PlayerEditorTEdit* FieldOf(EinSpurFeld* panel, int n) {
        const AReceiveParameter* p = panel->Track()->Parameters.at(static_cast<size_t>(n)).get();
        for (PlayerEditorTEdit* f : Inside<PlayerEditorTEdit>(panel))
            if (f->Parameter == p && !f->MadeForRemoteEditor) return f;
        ADD_FAILURE() << "no field of parameter " << n;
        return nullptr;
    }
    // The real-time control button beside the track's parameter `n`.
    static PlayerEditRemoteButton* RemoteButtonOf(EinSpurFeld* panel, int n) {
        const PlayerReceiveParameter* p = panel->Track()->Parameters.at(static_cast<size_t>(n)).get();
        for (PlayerEditRemoteButton* b : Inside<PlayerEditRemoteButton>(panel))
            if (b->Parameter() == p) return b;
        ADD_FAILURE() << "no real-time control button of parameter " << n;
        return nullptr;
    }
    // The open real-time control editors of a parameter.
    static std::vector<PlayerRemoteEditor*> RemoteEditorsOf(const AReceiveParameter* p) {
        std::vector<PlayerRemoteEditor*> found;
        for (QWidget* w : QApplication::allWidgets())
            if (auto* e = dynamic_cast<PlayerRemoteEditor*>(w); e != nullptr && e->Parameter == p)
                found.push_back(e);
        return found;
    }
    // Typed over the field's whole text, as a user does.
    static void Type(QLineEdit* field, const QString& text) {
        ASSERT_NE(field, nullptr);
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, text);
    }
    static void Click(QAbstractButton* b, Qt::KeyboardModifiers keys = Qt::NoModifier) {
        ASSERT_NE(b, nullptr);
        QTest::mouseClick(b, Qt::LeftButton, keys);
        QCoreApplication::processEvents();
    }

    GUIModul* in = nullptr;
    GUIListener* listener = nullptr;
    GUIPlayer* player = nullptr;
    GUIModul* out = nullptr;
    SteppedMidi midi{clock, devices};
    std::vector<SentMessage>& sent = midi.sent;  // what left the Out module
    std::vector<int32_t> performed;
};

}  // namespace zelvo::test
