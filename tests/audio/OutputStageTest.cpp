#include <gtest/gtest.h>

#include <vector>

#include "AudioRig.h"

namespace zelvo::test {
namespace {

// The limiter: an envelope of 0.99 or more divides the half by the envelope + 0.01,
// ramped over the half from the previous divisor when that was smaller; a smaller
// envelope leaves the half alone and falls by 0.01. Without a current output module
// nothing is limited.
TEST(OutputStageTest, TheLimiterDividesByTheEnvelopeRampedFromThePreviousDivisor) {
    struct Case {
        const char* name;
        bool current;
        float envelope, previous;
        float firstDivisor, lastDivisor;  // of samples 0 and 7
        float previousAfter, envelopeAfter;
    };
    const Case cases[] = {
        {"ramped up to 2.01", true, 2.0f, 1.0f, 1.0f, 1.0f + 7 * (1.01f / 8), 2.01f, 2.0f},
        {"held at 2.01", true, 2.0f, 2.01f, 2.01f, 2.01f, 2.01f, 2.0f},
        {"a larger previous divisor", true, 2.0f, 3.0f, 3.0f, 3.0f, 2.01f, 2.0f},
        {"just at 0.99", true, 0.99f, 1.0f, 1.0f, 1.0f, 1.0f, 0.99f},
        {"below 0.99", true, 0.5f, 3.0f, 1.0f, 1.0f, 1.0f, 0.49f},
        {"no current output module", false, 2.0f, 3.0f, 1.0f, 1.0f, 3.0f, 2.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AudioRig rig;
        auto* out = rig.Add<ProbeModule>(kTypeOut);
        out->outputEnvelope = c.envelope;
        AudioVoiceRing& mixer = rig.audio->AudioVoices;
        mixer.limiterDivisor = c.previous;
        std::vector<float> half(8, 1.0f), left(4), right(4);
        mixer.OutputInt(c.current ? out : nullptr, half.data(), 4, left.data(), right.data(), kSampleFloat32);
        EXPECT_FLOAT_EQ(left[0], 1.0f / c.firstDivisor);
        EXPECT_FLOAT_EQ(right[3], 1.0f / c.lastDivisor);
        EXPECT_FLOAT_EQ(mixer.limiterDivisor, c.previousAfter);
        EXPECT_FLOAT_EQ(out->outputEnvelope.load(), c.envelopeAfter);
    }
}

// The current output module's envelope, call by call: a louder mix raises it to the mix's
// peak; from 5.0 up it halves; from 1.0 up it falls by 0.01 per call but never below the
// peak; between 0.99 and 1.0 it stays; below 0.99 it falls by 0.01 per call. Its output
// level is the mix's peak.
TEST(OutputStageTest, TheEnvelopeHalvesThenFallsByAHundredthPerCallNeverBelowThePeak) {
    struct Case {
        float envelope;
        float peak;
        int calls;
        float after;
    };
    for (const Case& c : {Case{6.0f, 0.1f, 1, 3.0f}, Case{6.0f, 0.1f, 11, 2.9f}, Case{6.0f, 2.95f, 10, 2.95f},
                          Case{1.2f, 0.1f, 30, 0.99f}, Case{0.995f, 0.1f, 5, 0.995f},
                          Case{0.5f, 0.1f, 3, 0.47f}, Case{0.5f, 0.8f, 1, 0.79f}}) {
        SCOPED_TRACE(c.envelope);
        SCOPED_TRACE(c.calls);
        AudioRig rig([] {
            auto s = AudioRig::DefaultSetup();
            s.preferredSize = 64;
            return s;
        }());
        AudioSource* source = rig.AddSource();
        source->emit.assign(128, 0.0f);
        source->emit[5] = -c.peak;
        auto* out = rig.Add<ProbeModule>(kTypeOut);
        out->outputEnvelope = c.envelope;
        rig.audio->SetAudioOutModule(out);
        rig.driver->Step(c.calls);
        EXPECT_NEAR(out->outputEnvelope.load(), c.after, 1e-4);
        EXPECT_EQ(out->outputLevel.load(), c.peak);
    }
}

}  // namespace
}  // namespace zelvo::test
