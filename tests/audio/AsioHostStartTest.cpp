// Starting and stopping a driver through the host, on stepping drivers: what the record
// holds, the rate and channel limits, a failure at each step of a start, and the callbacks
// a running driver calls.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "AsioHost.h"
#include "SteppingDriverCatalog.h"

namespace zelvo::test {
namespace {

using Entry = SteppingDriverCatalog::Entry;
using Op = SteppingAsioDriver::Op;

// What the audio callback saw, for the tests to read; one test at a time.
struct Seen {
    std::vector<int32_t> halves;
    std::vector<AsioTime> times;
    AsioHostState* context = nullptr;
};
Seen seenByHost;

AsioTime* Record(void* context, AsioTime* time, int32_t half, int32_t /*directProcess*/) {
    seenByHost.context = static_cast<AsioHostState*>(context);
    seenByHost.halves.push_back(half);
    seenByHost.times.push_back(*time);
    return nullptr;
}

class AsioHostStartTest : public ::testing::Test {
protected:
    void SetUp() override { seenByHost = Seen{}; }

    // Starts the named driver; the prepare hook notes the stream shape and whether the
    // driver already ran when it came.
    int Start(const std::string& name) {
        return host.StartAsioSession(name, [this](const AudioStreamFormat& f) {
            prepared.push_back(f);
            runningAtPrepare = catalog.Open() != nullptr && catalog.Open()->running;
            return prepareSucceeds;
        });
    }
    std::vector<std::string> LogSinceOpen() const {
        std::vector<std::string> tail;
        for (const std::string& line : catalog.log)
            if (line.rfind("Card: ", 0) == 0) tail.push_back(line.substr(6));
        return tail;
    }

    SteppingDriverCatalog catalog;
    AsioHost host{catalog, &Record};
    std::vector<AudioStreamFormat> prepared;
    bool runningAtPrepare = false;
    bool prepareSucceeds = true;
};

TEST_F(AsioHostStartTest, AStartFillsTheRecordPreparesTheStreamAndRunsTheDriver) {
    Entry card{"Card"};
    card.setup.name = "Stepping Card";
    card.setup.version = 7;
    card.setup.inputLatency = 300;
    card.setup.outputLatency = 400;
    catalog.entries = {card};
    ASSERT_EQ(Start("Card"), 1);
    EXPECT_TRUE(host.StreamRunning());
    const AsioHostState& s = host.State();
    EXPECT_STREQ(s.driverName, "Stepping Card");
    EXPECT_EQ(s.driverVersion, 7);
    EXPECT_STREQ(s.errorMessage, "No ASIO Driver Error");
    EXPECT_EQ(s.inputChannels, 1);
    EXPECT_EQ(s.outputChannels, 2);
    EXPECT_EQ(s.preferredSize, 256);
    EXPECT_EQ(s.sampleRate, 48000.0);
    EXPECT_TRUE(s.postOutput);
    EXPECT_EQ(s.inputLatency, 300);
    EXPECT_EQ(s.outputLatency, 400);
    EXPECT_EQ(s.driver, host.GetAsioDrivers().CurrentDriver());
    EXPECT_NE(s.driver, nullptr);
    // The stream's shape reached the engine before the driver ran.
    ASSERT_EQ(prepared.size(), 1u);
    EXPECT_EQ(prepared[0], AudioStreamFormat::FromDriver(256, 48000.0));
    EXPECT_EQ(prepared[0].samplesPerBlock, 512);
    EXPECT_EQ(prepared[0].bufferDurationMs, 5);
    EXPECT_FALSE(runningAtPrepare);
    EXPECT_EQ(LogSinceOpen(),
              (std::vector<std::string>{"opened", "Init", "GetChannels", "GetBufferSize", "GetSampleRate",
                                        "OutputReady", "CreateBuffers", "GetChannelInfo", "GetChannelInfo",
                                        "GetChannelInfo", "GetLatencies", "Start"}));

    // Each switch reaches the audio callback with the record as context and the driver's half.
    catalog.Open()->Step(3);
    EXPECT_EQ(seenByHost.halves, (std::vector<int32_t>{0, 1, 0}));
    EXPECT_EQ(seenByHost.context, &host.State());
    EXPECT_EQ(seenByHost.times[2].samplePosition, 512);

    host.StopAsioSession();
    EXPECT_FALSE(host.StreamRunning());
    EXPECT_EQ(host.State().driver, nullptr);
    EXPECT_EQ(host.State().inputBuffers + host.State().outputBuffers, 0);
    EXPECT_EQ(host.GetAsioDrivers().CurrentIndex(), -1);
    const std::vector<std::string> log = LogSinceOpen();
    EXPECT_EQ(std::vector<std::string>(log.end() - 3, log.end()),
              (std::vector<std::string>{"Stop", "DisposeBuffers", "released"}));
    host.StopAsioSession();  // twice is harmless
    EXPECT_EQ(LogSinceOpen().size(), log.size());
}

// A driver that calls the buffer switch without time information: the host asks it for
// its position and hands the audio callback a record marked valid.
TEST_F(AsioHostStartTest, ASwitchWithoutTimeAsksTheDriverForItsPosition) {
    Entry card{"Card"};
    card.setup.timeInfo = false;
    catalog.entries = {card};
    ASSERT_EQ(Start("Card"), 1);
    catalog.Open()->Step(2);
    ASSERT_EQ(seenByHost.times.size(), 2u);
    EXPECT_EQ(seenByHost.halves, (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(seenByHost.times[1].samplePosition, 256);
    EXPECT_EQ(seenByHost.times[1].flags, 3);
    EXPECT_EQ(seenByHost.context, &host.State());

    catalog.Open()->Fail(Op::GetSamplePosition);
    catalog.Open()->Step();
    EXPECT_EQ(seenByHost.times[2].flags, 0);
    EXPECT_EQ(seenByHost.times[2].samplePosition, 0);
}

// A rate outside 0 < rate <= 96000 is set to 44100; the stream takes the rate read back.
TEST_F(AsioHostStartTest, ARateOutsideTheRangeBecomes44100) {
    struct Case {
        double reported;
        double stays;
    };
    for (const Case c :
         {Case{0.0, 44100.0}, Case{-48000.0, 44100.0}, Case{96000.5, 44100.0}, Case{192000.0, 44100.0},
          Case{std::numeric_limits<double>::quiet_NaN(), 44100.0}, Case{96000.0, 96000.0},
          Case{44100.0, 44100.0}, Case{22050.0, 22050.0}, Case{0.5, 0.5}}) {
        SCOPED_TRACE(c.reported);
        SetUp();
        prepared.clear();
        Entry card{"Card"};
        card.setup.sampleRate = c.reported;
        catalog.entries = {card};
        ASSERT_EQ(Start("Card"), 1);
        EXPECT_EQ(host.State().sampleRate, c.stays);
        const bool mended = std::isnan(c.reported) || c.reported != c.stays;
        const std::vector<std::string> log = LogSinceOpen();
        EXPECT_EQ(std::count(log.begin(), log.end(), "SetSampleRate"), mended ? 1 : 0);
        ASSERT_EQ(prepared.size(), 1u);
        EXPECT_EQ(prepared[0].sampleRate, static_cast<int32_t>(c.stays));
        host.StopAsioSession();
        catalog.log.clear();
    }
}

// At most 32 input and 32 output buffers; inputs first, each side numbered from channel 0.
TEST_F(AsioHostStartTest, AtMost32BuffersEachWayInputsFirst) {
    struct Case {
        int inputs, outputs;
        int inputBuffers, outputBuffers;
    };
    for (const Case c : {Case{40, 2, 32, 2}, Case{1, 40, 1, 32}, Case{0, 2, 0, 2}, Case{32, 32, 32, 32},
                         Case{64, 64, 32, 32}}) {
        SCOPED_TRACE(std::to_string(c.inputs) + " in, " + std::to_string(c.outputs) + " out");
        Entry card{"Card"};
        card.setup.inputTypes.assign(static_cast<size_t>(c.inputs), kSampleInt24);
        card.setup.outputTypes.assign(static_cast<size_t>(c.outputs), kSampleFloat32);
        catalog.entries = {card};
        ASSERT_EQ(Start("Card"), 1);
        const AsioHostState& s = host.State();
        EXPECT_EQ(s.inputChannels, c.inputs);
        EXPECT_EQ(s.outputChannels, c.outputs);
        ASSERT_EQ(s.inputBuffers, c.inputBuffers);
        ASSERT_EQ(s.outputBuffers, c.outputBuffers);
        for (int i = 0; i < s.inputBuffers + s.outputBuffers; ++i) {
            const bool input = i < s.inputBuffers;
            const int channel = input ? i : i - s.inputBuffers;
            EXPECT_EQ(s.bufferInfos[i].isInput, input ? 1 : 0) << i;
            EXPECT_EQ(s.bufferInfos[i].channelNum, channel) << i;
            EXPECT_NE(s.bufferInfos[i].buffers[0], nullptr) << i;
            EXPECT_NE(s.bufferInfos[i].buffers[1], s.bufferInfos[i].buffers[0]) << i;
            EXPECT_EQ(s.channelInfos[i].channel, channel) << i;
            EXPECT_EQ(s.channelInfos[i].isInput, input ? 1 : 0) << i;
            EXPECT_EQ(s.channelInfos[i].isActive, 1) << i;
            EXPECT_EQ(s.channelInfos[i].type, input ? kSampleInt24 : kSampleFloat32) << i;
        }
        if (s.inputBuffers + s.outputBuffers < AsioHostState::kMaxBuffers) {
            EXPECT_EQ(s.bufferInfos[s.inputBuffers + s.outputBuffers].buffers[0], nullptr);
        }
        host.StopAsioSession();
    }
}

// Whatever step of a start fails, the start reports failure and leaves no driver behind:
// a driver that ran is stopped, its buffers go, and it is released; nothing was prepared
// for a stream that never runs, save when only the start itself failed.
TEST_F(AsioHostStartTest, AFailureAtAnyStepStopsAndReleasesTheDriver) {
    struct Case {
        Op op;
        double rate;
        int staticData;  // InitAsioStaticData's result, when it is reached
        bool prepares;
    };
    const std::vector<Case> cases = {
        {Op::Init, 48000.0, 0, false},           {Op::GetChannels, 48000.0, -1, false},
        {Op::GetBufferSize, 48000.0, -2, false}, {Op::GetSampleRate, 48000.0, -3, false},
        {Op::SetSampleRate, 0.0, -5, false},     {Op::CreateBuffers, 48000.0, 0, false},
        {Op::GetChannelInfo, 48000.0, 0, false}, {Op::GetLatencies, 48000.0, 0, false},
        {Op::Start, 48000.0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.op));
        prepared.clear();
        catalog.log.clear();
        Entry card{"Card"};
        card.setup.sampleRate = c.rate;
        card.failures[c.op] = kAsioFailed;
        catalog.entries = {card, Entry{"Good"}};
        EXPECT_EQ(Start("Card"), 0);
        EXPECT_FALSE(host.StreamRunning());
        EXPECT_EQ(host.GetAsioDrivers().CurrentIndex(), -1);
        EXPECT_EQ(host.GetAsioDrivers().CurrentDriver(), nullptr);
        EXPECT_EQ(host.State().driver, nullptr);
        EXPECT_EQ(host.State().inputBuffers + host.State().outputBuffers, 0);
        EXPECT_EQ(catalog.Open(), nullptr);
        EXPECT_EQ(prepared.size(), c.prepares ? 1u : 0u);
        const std::vector<std::string> log = LogSinceOpen();
        ASSERT_FALSE(log.empty());
        EXPECT_EQ(log.back(), "released");
        if (c.op == Op::Init) {
            EXPECT_STREQ(host.State().errorMessage, "The stepping driver was told to fail");
            EXPECT_STREQ(host.State().driverName, "No ASIO Driver");
        } else {
            EXPECT_EQ(std::vector<std::string>(log.end() - 3, log.end()),
                      (std::vector<std::string>{"Stop", "DisposeBuffers", "released"}));
        }
        // The record is left for the next start, which runs.
        EXPECT_EQ(Start("Good"), 1);
        host.StopAsioSession();
    }

    // Each step of reading the driver's data says which one failed.
    for (const Case& c : cases) {
        if (c.staticData == 0) continue;
        SCOPED_TRACE(static_cast<int>(c.op));
        Entry card{"Card"};
        card.setup.sampleRate = c.rate;
        card.failures[c.op] = kAsioFailed;
        catalog.entries = {card};
        ASSERT_TRUE(host.LoadAsioDriver("Card"));
        ASSERT_EQ(host.DriverInit(host.State()), kAsioOk);
        EXPECT_EQ(host.InitAsioStaticData(), c.staticData);
        host.StopAsioSession();
    }
}

// An engine that cannot use the driver's stream fails the start as any other step does,
// and the driver never runs.
TEST_F(AsioHostStartTest, AStreamTheEngineRefusesFailsTheStart) {
    catalog.entries = {Entry{"Card"}};
    prepareSucceeds = false;
    EXPECT_EQ(Start("Card"), 0);
    EXPECT_EQ(prepared.size(), 1u);
    EXPECT_EQ(host.GetAsioDrivers().CurrentDriver(), nullptr);
    const std::vector<std::string> log = LogSinceOpen();
    EXPECT_EQ(std::count(log.begin(), log.end(), "Start"), 0);
    EXPECT_EQ(std::vector<std::string>(log.end() - 3, log.end()),
              (std::vector<std::string>{"Stop", "DisposeBuffers", "released"}));
}

// Failures the start does not depend on: it runs.
TEST_F(AsioHostStartTest, FailuresOfOptionalOperationsStillStart) {
    for (const Op op : {Op::OutputReady, Op::GetSamplePosition, Op::Stop, Op::DisposeBuffers}) {
        SCOPED_TRACE(static_cast<int>(op));
        Entry card{"Card"};
        card.failures[op] = kAsioFailed;
        catalog.entries = {card};
        ASSERT_EQ(Start("Card"), 1);
        EXPECT_EQ(host.State().postOutput, op != Op::OutputReady);
        host.StopAsioSession();
        EXPECT_EQ(catalog.Open(), nullptr);
    }
}

TEST_F(AsioHostStartTest, AnUnknownNameOrADriverThatDoesNotOpenStartsNothing) {
    catalog.entries = {Entry{"Card"}, Entry{"Refuses", {}, {}, false}};
    EXPECT_EQ(Start("Nobody"), 0);
    EXPECT_EQ(Start("Refuses"), 0);
    EXPECT_EQ(Start(""), 0);
    EXPECT_TRUE(prepared.empty());
    EXPECT_EQ(catalog.log, (std::vector<std::string>{"Refuses: opened"}));

    // An unknown name leaves a running driver running.
    ASSERT_EQ(Start("Card"), 1);
    SteppingAsioDriver* running = catalog.Open();
    EXPECT_EQ(Start("Nobody"), 0);
    EXPECT_EQ(catalog.Open(), running);
    EXPECT_TRUE(running->running);
    EXPECT_TRUE(host.StreamRunning());
}

// Loading another driver while one runs stops the running one before it is released, so
// no switch can reach a driver that is gone.
TEST_F(AsioHostStartTest, StartingAnotherDriverStopsTheRunningOneFirst) {
    catalog.entries = {Entry{"Card"}, Entry{"Other"}};
    ASSERT_EQ(Start("Card"), 1);
    ASSERT_EQ(Start("Other"), 1);
    const std::vector<std::string> card = LogSinceOpen();
    EXPECT_EQ(std::vector<std::string>(card.end() - 3, card.end()),
              (std::vector<std::string>{"Stop", "DisposeBuffers", "released"}));
    EXPECT_STREQ(host.State().driverName, "Stepping Driver");
    catalog.Open()->Step();
    EXPECT_EQ(seenByHost.halves.size(), 1u);
}

// Without a current driver every forwarding operation says so and leaves harmless values.
TEST_F(AsioHostStartTest, WithoutADriverTheForwardingOperationsLeaveHarmlessValues) {
    int32_t a = 5, b = 5, c = 5, d = 5;
    EXPECT_EQ(host.DriverGetChannels(a, b), kAsioNotPresent);
    EXPECT_EQ(a + b, 0);
    a = b = 5;
    EXPECT_EQ(host.DriverGetLatencies(a, b), kAsioNotPresent);
    EXPECT_EQ(a + b, 0);
    a = b = 5;
    EXPECT_EQ(host.DriverGetBufferSize(a, b, c, d), kAsioNotPresent);
    EXPECT_EQ(a + b + c + d, 0);
    AsioChannelInfo info;
    info.channelGroup = 3;
    info.type = kSampleFloat32;
    info.name[0] = 'X';
    EXPECT_EQ(host.DriverGetChannelInfo(info), kAsioNotPresent);
    EXPECT_EQ(info.channelGroup, -1);
    EXPECT_EQ(info.type, 0);
    EXPECT_STREQ(info.name, "None");
    AsioBufferInfo buffers[2];
    int x = 0;
    buffers[0].buffers[0] = buffers[1].buffers[1] = &x;
    EXPECT_EQ(host.DriverCreateBuffers(buffers, 2, 64), kAsioNotPresent);
    EXPECT_EQ(buffers[0].buffers[0], nullptr);
    EXPECT_EQ(buffers[1].buffers[1], nullptr);
    double rate = 0.0;
    EXPECT_EQ(host.DriverGetSampleRate(rate), kAsioNotPresent);
    EXPECT_EQ(host.DriverSetSampleRate(44100.0), kAsioNotPresent);
    EXPECT_EQ(host.DriverStart(), kAsioNotPresent);
    EXPECT_EQ(host.DriverStop(), kAsioNotPresent);
    EXPECT_EQ(host.DriverDisposeBuffers(), kAsioNotPresent);
    EXPECT_EQ(host.DriverOutputReady(), kAsioNotPresent);
    EXPECT_EQ(host.DriverInit(host.State()), kAsioNotPresent);
    EXPECT_STREQ(host.State().driverName, "No ASIO Driver");
    EXPECT_EQ(host.DriverExit(), kAsioOk);
    host.StopAsioSession();
}

}  // namespace
}  // namespace zelvo::test
