// A track's chord voices rebuilt by the player editor's rule when their number changes:
// which old voice each new one comes from, which keep their parameters and outputs, and
// what the outputs are called afterwards.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "AkkordProduktionsRegeln.h"
#include "DatOnePlayerTrack.h"
#include "DatPlayer.h"
#include "EngineFixture.h"
#include "PlayerReceiveParameter.h"
#include "PlayerView.h"

namespace zelvo::test {
namespace {

class CaptionRecorder : public PlayerView {
public:
    void OutputAdded(int32_t, const std::string&, int32_t) override {}
    void OutputHintChanged(int32_t, const std::string&, const std::string&) override {}
    void RemoteStateChanged() override {}
    void OutputDeleted(int32_t number) override { deleted.push_back(number); }
    void OutputCaptionChanged(int32_t number, const std::string& caption) override {
        captions[number] = caption;
    }
    std::vector<int32_t> deleted;
    std::map<int32_t, std::string> captions;
};

struct PlayerVoiceRebuildTest : EngineFixture, ::testing::Test {
    DatPlayer* player = Add<DatPlayer>();
    DatOnePlayerTrack& track = *player->Tracks[0];
    CaptionRecorder view;
    PlayerVoiceRebuildTest() { player->View = &view; }
    ~PlayerVoiceRebuildTest() override { player->View = nullptr; }
};

// New voice v came from old voice `origin[v]`, keeps the parameters of old voice `block[v]`
// (-1: new ones) and the MIDI output of old voice `output[v]` (-1: none).
struct RebuildCase {
    int32_t from, to, melody;
    std::vector<int32_t> origin, block, output;
};

TEST_F(PlayerVoiceRebuildTest, VoicesComeFromTheirOldRecordsWithDefaultWindows) {
    const RebuildCase cases[] = {
        // Main track at position 2: the copies are of the top voice.
        {3, 5, 1, {0, 0, 0, 1, 2}, {0, -1, -1, 1, 2}, {0, -1, -1, -1, -1}},
        // Main track on top: the copies are of voice B, the first one keeps B's output.
        {3, 5, 0, {0, 1, 1, 1, 2}, {0, -1, -1, 1, 2}, {0, 1, -1, -1, -1}},
        {1, 3, 0, {0, 0, 0}, {0, -1, -1}, {0, -1, -1}},
        // The voices right below the top go; the lower ones move up with their outputs.
        {5, 3, 0, {0, 3, 4}, {0, 3, 4}, {0, 3, 4}},
    };
    for (const RebuildCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " -> " + std::to_string(c.to) + ", melody " +
                     std::to_string(c.melody));
        while (player->IndividualOutputCount > 0) player->DeleteIndividualOutput(1);
        track.SetVoiceCount(c.from);
        std::vector<const PlayerReceiveParameter*> blocks;
        for (int32_t v = 0; v < c.from; ++v) {
            int32_t n = 0;
            player->CreateVoiceOutputs(track.Name, 1, -1, v, &n);
            player->SetOutputHint(n, "old voice " + std::to_string(v), 1);
            track.Rules->Edit([&](AkkordProduktionsRegeln& r) {
                DatenProStimme& d = r.Voices[static_cast<size_t>(v)];
                d.Transpose = 10 + v;
                d.IndividualMidiOutput = 1;
                d.IndividualMidiConnector = n;
                d.MaxRange = 100;
                d.MinHorizontal = -9;
                r.Pairs[static_cast<size_t>(v)].MaxVertical = 12;
                r.MelodyVoice = c.melody;
            });
            blocks.push_back(track.VoiceParameters[static_cast<size_t>(v)]->Parameters[0].get());
        }
        view.deleted.clear();
        view.captions.clear();

        track.SetVoiceCount(c.to, kCarryPlayerEditor);

        const AkkordProduktionsRegeln& r = *track.Rules;
        ASSERT_EQ(r.Voices.size(), static_cast<size_t>(c.to));
        ASSERT_EQ(track.VoiceParameters.size(), static_cast<size_t>(c.to));
        EXPECT_EQ(r.PairCount, c.to - 1);
        int32_t outputs = 0;
        for (int32_t v = 0; v < c.to; ++v) {
            SCOPED_TRACE("voice " + std::to_string(v));
            const auto i = static_cast<size_t>(v);
            const DatenProStimme& d = r.Voices[i];
            const auto& ps = track.VoiceParameters[i]->Parameters;
            EXPECT_EQ(d.Transpose.Load(), 10 + c.origin[i]);
            if (c.block[i] >= 0)
                EXPECT_EQ(ps[0].get(), blocks[static_cast<size_t>(c.block[i])]);
            else
                EXPECT_EQ(std::find(blocks.begin(), blocks.end(), ps[0].get()), blocks.end());
            EXPECT_EQ(ps[4]->Word.load(), &d.Transpose);
            EXPECT_EQ(ps[9]->Word.load(), &r.Pairs[i].MaxVertical);
            EXPECT_EQ(d.MaxRange.Load(), 79 - 7 * v);
            EXPECT_EQ(d.MinRange.Load(), 60 - 7 * v);
            EXPECT_EQ(d.MinHorizontal.Load(), -2);
            EXPECT_EQ(d.MaxHorizontal.Load(), 2);
            EXPECT_EQ(r.Pairs[i].MaxVertical.Load(), 5);
            EXPECT_EQ(r.Pairs[i].MinVertical.Load(), 5);
            if (c.output[i] < 0) {
                EXPECT_EQ(d.IndividualMidiOutput, 0);
                EXPECT_EQ(d.IndividualMidiConnector, 0);
                continue;
            }
            ++outputs;
            EXPECT_EQ(d.IndividualMidiOutput, 1);
            EXPECT_EQ(player->OutputHints(d.IndividualMidiConnector).first,
                      "old voice " + std::to_string(c.output[i]));
            EXPECT_EQ(view.captions[d.IndividualMidiConnector], VoiceLetter(v) + "-Track 1 Mid.   ");
        }
        // The outputs no voice keeps are gone, the numbers closed up.
        EXPECT_EQ(player->IndividualOutputCount, outputs);
        EXPECT_EQ(static_cast<int32_t>(view.deleted.size()), c.from - outputs);
    }
}

TEST_F(PlayerVoiceRebuildTest, EveryKeptOutputIsCaptionedForItsVoicesLetter) {
    track.SetVoiceCount(2);
    int32_t n[3] = {};
    player->CreateVoiceOutputs(track.Name, 1, -1, 1, &n[0]);
    player->CreateVoiceOutputs(track.Name, 1, 2, 1, &n[1]);
    player->CreateVoiceOutputs(track.Name, -1, -1, 1, &n[2]);
    track.Name = "Bass";
    track.Rules->Edit([&](AkkordProduktionsRegeln& r) {
        DatenProStimme& d = r.Voices[1];
        d.IndividualMidiOutput = d.IndividualControllerOutput = d.IndividualAudioOutput = 1;
        d.IndividualMidiConnector = n[0];
        d.IndividualControllerConnector = n[1];
        d.IndividualAudioConnector = n[2];
    });
    track.Rules->Edit([](AkkordProduktionsRegeln& r) { r.MelodyVoice = 0; });
    track.SetVoiceCount(4, kCarryPlayerEditor);  // voice B's copy keeps its outputs
    EXPECT_EQ(view.captions,
              (std::map<int32_t, std::string>{
                  {n[0], "B-Bass Mid.   "}, {n[1], "B-Bass Pb/Ct.   "}, {n[2], "B-Bass Aud.   "}}));
    EXPECT_TRUE(view.deleted.empty());
}

}  // namespace
}  // namespace zelvo::test
