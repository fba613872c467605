#include <gtest/gtest.h>

#include "AudioRig.h"
#include "MidiInOut.h"

namespace zelvo::test {
namespace {

// Says when it is freed.
class WatchedModule : public ProbeModule {
public:
    WatchedModule(ZelvoEngine& engine, bool* freed) : ProbeModule(engine, kTypeOut), freed_(freed) {}
    ~WatchedModule() override { *freed_ = true; }

private:
    bool* freed_;
};

// Deleting the current output module makes the audio engine forget it at once. A pass
// that reached the module before the deletion and makes it current afterwards cannot
// leave the audio thread with a freed module: once no pass can reach it, it is forgotten
// again, and it is freed only a grace period after that.
TEST(AudioOutModuleTest, ADeletedOutputModuleIsForgottenBeforeItIsFreedEvenWhenALatePassNamesIt) {
    AudioRig rig;
    bool freed = false;
    auto* out = rig.Add<WatchedModule>(&freed);
    rig.audio->SetAudioOutModule(out);
    {
        GracePeriod::ReadSection pass;  // a delivery that has just reached `out`
        rig.engine->DeleteModule(rig.engine->NumberOf(out));
        EXPECT_EQ(rig.audio->AudioOutModule.load(), nullptr);
        rig.audio->SetAudioOutModule(out);  // the late pass
    }
    EXPECT_EQ(rig.audio->AudioOutModule.load(), out);
    GracePeriod::Instance().Reclaim();
    EXPECT_EQ(rig.audio->AudioOutModule.load(), nullptr);
    EXPECT_FALSE(freed);
    GracePeriod::Instance().Reclaim();
    EXPECT_TRUE(freed);
}

// An Out module becomes the current output module by passing audio or an audio note, and
// deleting it leaves none.
TEST(AudioOutModuleTest, AnOutModuleBecomesCurrentByPassingAudioOrANote) {
    for (const bool byNote : {false, true}) {
        SCOPED_TRACE(byNote);
        AudioRig rig;
        auto* out = rig.Add<MidiOutModul>();
        if (byNote) {
            EineAudioNote* note = AudioRig::MakeNote(10);
            note->start = rig.StartForNextSwitch();
            out->ReceiveAudioNote(note);
        } else {
            auto* in = rig.Add<MidiInModul>();
            rig.Wire(in, out, kKindAudioFromIn, kInputSignal);
            rig.engine->SetActiveInModule(rig.engine->NumberOf(in));
        }
        rig.driver->Step();
        EXPECT_EQ(rig.audio->AudioOutModule.load(), out);
        rig.engine->DeleteModule(rig.engine->NumberOf(out));
        EXPECT_EQ(rig.audio->AudioOutModule.load(), nullptr);
        GracePeriod::Instance().Synchronize();
    }
}

}  // namespace
}  // namespace zelvo::test
