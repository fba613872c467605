// The audio gate as a user sets it in the settings dialog, on the program's audio engine
// over a stepping driver: the gate typed in the dialog decides the In module's input level
// from the next driver call on.
#include "AudioHookUp.h"
#include "DesktopFixture.h"
#include "FloatTEdit.h"
#include "SteppingDriverCatalog.h"
#include "THardwareSettings.h"

namespace zelvo::test {
namespace {

class AudioGateSettingTest : public DesktopFixture {
protected:
    void SetUp() override {
        SteppingDriverCatalog::Entry card{"Card"};
        card.setup.preferredSize = 64;
        card.setup.inputTypes = {kSampleFloat32};
        card.setup.outputTypes = {kSampleFloat32, kSampleFloat32};
        catalog.entries = {card};
        ASSERT_TRUE(WriteAsioString(base / "Accessories", "Card", dialogs));
        DesktopSetup o = Options();
        EngineRoot::Options audio;
        hookUp.Into(audio);
        o.makeAudioEngine = audio.makeAudioEngine;
        o.startAudioDriver = audio.startAudioDriver;
        o.stopAudioDriver = audio.stopAudioDriver;
        o.listAudioDrivers = audio.listAudioDrivers;
        Build(o);
        ASSERT_TRUE(ShowWithFirstRoom(*desk));
        ASSERT_NE(catalog.Open(), nullptr);
        ASSERT_TRUE(catalog.Open()->running);
    }
    // The In module's input level after one driver call whose input peaks at `peak`.
    float LevelAfterACallAt(MidiModul& in, double peak) {
        catalog.Open()->SetInput(0, {peak});
        catalog.Open()->Step();
        return in.inputLevel.load();
    }

    SteppingDriverCatalog catalog;
    AudioHookUp hookUp{catalog};  // outlives the window, which TearDown ends
};

TEST_F(AudioGateSettingTest, TheGateTypedInTheDialogDecidesTheInputLevelOfTheNextCall) {
    Choose("Audio/Midi In");
    MidiModul* in = desk->PanelOf(1)->Module();
    ASSERT_NE(in, nullptr);
    Choose("Global Audio and Midi In Settings");
    THardwareSettings* d = desk->HardwareSettings;
    ASSERT_NE(d, nullptr);

    EXPECT_FLOAT_EQ(LevelAfterACallAt(*in, 0.3), 0.3f);  // above the default gate
    d->AudioGateField->setText(QStringLiteral("0.5"));
    EXPECT_EQ(LevelAfterACallAt(*in, 0.3), 0.0f);
    EXPECT_FLOAT_EQ(hookUp.Audio()->Stream.inputGate.load(), 0.5f);
    d->AudioGateField->setText(QStringLiteral("0.2"));
    EXPECT_FLOAT_EQ(LevelAfterACallAt(*in, 0.3), 0.3f);
}

}  // namespace
}  // namespace zelvo::test
