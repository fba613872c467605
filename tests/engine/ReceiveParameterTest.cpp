/*
 * Sends controller messages through a module's receiver lists and checks which parameters follow,
 * what value they take, and how adding, removing and misuse leave the lists; the last test writes
 * receiver records and reads them back. A message goes to the receivers for any channel, kept
 * under channel 0, then to those of its own channel. The parameter's table turns the value and the
 * range clamps it. Without an owner the result lands in the bound variable; with one, the owner's
 * setter is called, and the owner here records the call.
 */
#include "ReceiveParameter.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "EngineFixture.h"
#include "Table.h"

namespace zelvo::test {
namespace {

// Records what real-time control hands to the owner.
class OwnerModule : public MidiModul {
public:
    OwnerModule(ZelvoEngine& engine, int32_t typeCode) : MidiModul(engine) { type = typeCode; }
    // The Player and the Modifier take the raw value too.
    bool TakesRawControllerValues() const override { return type == kTypePlayer || type == kTypeModifier; }

    // One record serves all four setters, so the order of int and float calls can be read from a
    // single list. Ints are stored as floats; raw is -1 and p null where the setter passes
    // neither, and -1 cannot be a controller value.
    struct Call {
        std::string kind;
        int id;
        float value;
        int raw;
        const AReceiveParameter* p;
    };
    void SetRemoteParameter(int id, int v) override {
        calls.push_back({"int", id, static_cast<float>(v), -1, nullptr});
    }
    void SetRemoteFloatParameter(int id, float v) override { calls.push_back({"float", id, v, -1, nullptr}); }
    void SetRemoteParameterByTable(int v, int id, int raw, AReceiveParameter* p) override {
        calls.push_back({"int by table", id, static_cast<float>(v), raw, p});
    }
    void SetRemoteFloatParameterByTable(float v, int id, int raw, AReceiveParameter* p) override {
        calls.push_back({"float by table", id, v, raw, p});
    }
    // A change made through an index carries that index and no pointer. One made through a pointer
    // carries -1, with the pointer when added and null when removed. The defaulted comparison lets
    // whole histories be checked at once.
    struct Change {
        int index;
        bool added;
        const AReceiveParameter* p;
        bool operator==(const Change&) const = default;
    };
    void RemoteAssignmentChanged(int index, bool added, AReceiveParameter* p) override {
        changes.push_back({index, added, p});
    }

    // A controller on the control input, the way a wire delivers it.
    void Controller(int channel, int controller, int value) {
        // The lists are read inside a GracePeriod read section, which spans the whole
        // ReceiveControl call and ends when this function returns.
        GracePeriod::ReadSection section;
        MidiChannelMessage e(1000, kController, channel, controller, value, 0);
        ReceiveControl(&e);
    }

    std::vector<Call> calls;
    std::vector<Change> changes;
};

class ReceiveParameterTest : public ::testing::Test {
protected:
    // The body runs before fixture_ is destroyed, so Synchronize returns while the engine still
    // exists.
    ~ReceiveParameterTest() override { GracePeriod::Instance().Synchronize(); }

    std::unique_ptr<OwnerModule> Module(int32_t typeCode = kTypeListener) {
        return std::make_unique<OwnerModule>(*fixture_.engine, typeCode);
    }
    // With no owner the value is written to target; with one it goes to the owner's setter under
    // id. Controller 0 follows any controller number.
    static std::unique_ptr<AReceiveParameter> IntParameter(int* target, int channel, int controller,
                                                           int lo = 0, int hi = 127,
                                                           MidiModul* owner = nullptr, int id = 0) {
        return std::make_unique<AReceiveParameter>(target, ReceiveParameterSettings{.name = "p",
                                                                                    .label = "label",
                                                                                    .channel = channel,
                                                                                    .controller = controller,
                                                                                    .minimum = lo,
                                                                                    .maximum = hi,
                                                                                    .parameterId = id,
                                                                                    .owner = owner});
    }

    EngineFixture fixture_;
};

TEST_F(ReceiveParameterTest, ChannelAndControllerDecideWhoFollows) {
    // Channel 0 means any channel, and controller 0 or -1 any controller. The two are checked
    // apart: channel 3 with controller 0 ignores a message on channel 4, and channel 0 with
    // controller 7 ignores controller 8.
    const struct {
        int channel, controller;        // of the parameter
        int msgChannel, msgController;  // of the message
        bool follows;
    } cases[] = {
        {0, 0, 1, 7, true},   {0, 0, 16, 99, true}, {0, 0, 5, 0, true}, {3, 7, 3, 7, true},
        {3, 7, 4, 7, false},  {3, 7, 3, 8, false},  {0, 7, 9, 7, true}, {0, 7, 9, 8, false},
        {3, -1, 3, 55, true}, {3, 0, 4, 55, false},
    };
    for (const auto& c : cases) {
        auto m = Module();
        int bound = -1;
        auto p = IntParameter(&bound, c.channel, c.controller);
        m->AddReceiver(p.get());
        m->Controller(c.msgChannel, c.msgController, 42);
        EXPECT_EQ(bound, c.follows ? 42 : -1)
            << c.channel << "/" << c.controller << " <- " << c.msgChannel << "/" << c.msgController;
        // The list keeps a plain pointer, and p is destroyed before m, having been declared after
        // it; removing it first leaves no pointer to a dead parameter.
        m->RemoveReceiver(p.get());
    }
}

TEST_F(ReceiveParameterTest, TableAndRangeShapeTheValue) {
    Table half;  // true value i/2, scaled value 3i
    for (int i = 0; i < kTableSize; ++i) {
        half.SetTrueValue(i, static_cast<float>(i) / 2.0f);
        half.SetScaled(i, 3 * i);
    }
    Table identity;
    // An int takes the table's scaled value and a float its true value; the range clamps
    // afterwards. With half, 40 gives 3 * 40 = 120, and 1 gives 3, raised to 10. As a float, 41
    // gives 20.5 and 64 gives 32, cut to 5. Without a table the controller value itself is
    // clamped, 127 to 100.
    const struct {
        bool isFloat;
        Table* table;
        int lo, hi, value;
        float expected;
    } cases[] = {
        {false, &identity, 0, 100, 127, 100.0f}, {false, nullptr, 0, 100, 127, 100.0f},
        {false, &half, 0, 1000, 40, 120.0f},     {false, &half, 10, 20, 1, 10.0f},
        {true, &identity, 0, 100, 127, 100.0f},  {true, &half, 0, 100, 41, 20.5f},
        {true, nullptr, 0, 100, 64, 64.0f},      {true, &half, -5, 5, 64, 5.0f},
    };
    for (const auto& c : cases) {
        auto m = Module();
        int boundInt = -1;
        float boundFloat = -1.0f;
        // The float settings name no controller and still follow controller 11, so the default
        // accepts any number.
        std::unique_ptr<AReceiveParameter> p =
            c.isFloat ? std::make_unique<AReceiveParameter>(&boundFloat,
                                                            ReceiveParameterSettings{.name = "f",
                                                                                     .label = "ignored",
                                                                                     .channel = 1,
                                                                                     .minimum = c.lo,
                                                                                     .maximum = c.hi,
                                                                                     .owner = nullptr})
                      : IntParameter(&boundInt, 1, 0, c.lo, c.hi);
        // A float parameter drops the label it is given; an int parameter keeps it.
        EXPECT_TRUE(p->label.empty() == c.isFloat);
        p->table = c.table;
        m->AddReceiver(p.get());
        m->Controller(1, 11, c.value);
        EXPECT_EQ(c.isFloat ? boundFloat : static_cast<float>(boundInt), c.expected)
            << (c.isFloat ? "float " : "int ") << c.value << " in " << c.lo << ".." << c.hi;
        m->RemoveReceiver(p.get());
    }
}

TEST_F(ReceiveParameterTest, AnyChannelReceiversComeFirst) {
    auto m = Module();
    int marker = 1;
    auto onThree = IntParameter(&marker, 3, 7, 0, 127, m.get(), 33);
    auto onAny = IntParameter(&marker, 0, 7, 0, 127, m.get(), 100);
    // Added in the opposite order to the expected one, so that delivery in plain order of
    // registration would fail.
    m->AddReceiver(onThree.get());
    m->AddReceiver(onAny.get());
    m->Controller(3, 7, 50);
    ASSERT_EQ(m->calls.size(), 2u);
    EXPECT_EQ(m->calls[0].id, 100);
    EXPECT_EQ(m->calls[1].id, 33);
}

TEST_F(ReceiveParameterTest, PlayerAndModifierGetTheRawValueOthersOnlyTheTableValue) {
    Table doubled;
    for (int i = 0; i < kTableSize; ++i) {
        doubled.SetScaled(i, 2 * i);
        doubled.SetTrueValue(i, 0.25f * static_cast<float>(i));
    }
    // Controller value 30 becomes 2 * 30 = 60 for the int and 0.25 * 30 = 7.5 for the float.
    // Player and Modifier get these with the raw 30; the others get them alone, which the record
    // shows as -1.
    const struct {
        int32_t type;
        const char* intKind;
        const char* floatKind;
        int raw;
    } cases[] = {
        {kTypePlayer, "int by table", "float by table", 30},
        {kTypeModifier, "int by table", "float by table", 30},
        {kTypeListener, "int", "float", -1},
        {kTypeThru, "int", "float", -1},
    };
    for (const auto& c : cases) {
        auto m = Module(c.type);
        int marker = 1;
        float floatMarker = 1.0f;
        AReceiveParameter ip(&marker, {.name = "i",
                                       .ownIndex = 0,
                                       .channel = 2,
                                       .controller = 0,
                                       .minimum = 0,
                                       .maximum = 127,
                                       .parameterId = 7,
                                       .owner = m.get()});
        AReceiveParameter fp(&floatMarker, {.name = "f",
                                            .ownIndex = 1,
                                            .channel = 2,
                                            .controller = 0,
                                            .minimum = 0,
                                            .maximum = 127,
                                            .parameterId = 8,
                                            .owner = m.get()});
        ip.table = &doubled;
        fp.table = &doubled;
        // Both are on channel 2, so the order of adding is the order of the calls: ip first, fp
        // second.
        m->AddReceiver(&ip);
        m->AddReceiver(&fp);
        m->Controller(2, 1, 30);
        ASSERT_EQ(m->calls.size(), 2u) << c.type;
        EXPECT_EQ(m->calls[0].kind, c.intKind);
        EXPECT_EQ(m->calls[0].id, 7);
        EXPECT_EQ(m->calls[0].value, 60.0f);
        EXPECT_EQ(m->calls[0].raw, c.raw);
        EXPECT_EQ(m->calls[1].kind, c.floatKind);
        EXPECT_EQ(m->calls[1].id, 8);
        EXPECT_EQ(m->calls[1].value, 7.5f);
        EXPECT_EQ(m->calls[1].raw, c.raw);
        EXPECT_EQ(m->calls[0].p, c.raw != -1 ? &ip : nullptr);
        m->RemoveReceiver(&ip);
        m->RemoveReceiver(&fp);
    }
}

TEST_F(ReceiveParameterTest, RemovingTheSecondOfThreeRenumbersTheThird) {
    auto m = Module();
    int a = -1, b = -1, c = -1;
    auto pa = IntParameter(&a, 5, 0), pb = IntParameter(&b, 5, 0), pc = IntParameter(&c, 5, 0);
    for (auto* p : {pa.get(), pb.get(), pc.get()}) m->AddReceiver(p);
    EXPECT_EQ(pc->listIndex, 2);
    // Removal closes the gap: the third moves from place 2 to place 1, and the index stored in it
    // must follow.
    m->RemoveReceiver(pb.get());
    EXPECT_EQ(pa->listIndex, 0);
    EXPECT_EQ(pc->listIndex, 1);
    EXPECT_EQ(m->Receivers().ListOf(5), (RemoteReceiverTable::List{pa.get(), pc.get()}));
    EXPECT_EQ(m->changes,
              (std::vector<OwnerModule::Change>{
                  {-1, true, pa.get()}, {-1, true, pb.get()}, {-1, true, pc.get()}, {-1, false, nullptr}}));
    m->Controller(5, 1, 9);
    EXPECT_EQ(a, 9);
    EXPECT_EQ(b, -1);
    EXPECT_EQ(c, 9);
}

TEST_F(ReceiveParameterTest, OwnParametersRegisterByIndex) {
    auto m = Module();
    int x = 0, y = 0;
    m->Parameters().push_back(IntParameter(&x, 4, 0));
    m->Parameters().push_back(IntParameter(&y, 0, 0));
    EXPECT_FALSE(m->ChannelHasReceiversAt(0));
    m->AddReceiverAt(0);
    m->AddReceiverAt(1);
    m->AddReceiverAt(2);  // no such parameter
    EXPECT_TRUE(m->ChannelHasReceiversAt(0));
    EXPECT_TRUE(m->ChannelHasReceivers(m->Parameters()[1].get()));
    m->RemoveReceiverAt(0);
    // The question is about parameter 0's channel, 4. The second parameter is still registered
    // under channel 0, but a receiver for any channel does not count for 4.
    EXPECT_FALSE(m->ChannelHasReceiversAt(0));
    EXPECT_EQ(m->changes, (std::vector<OwnerModule::Change>{
                              {0, true, nullptr}, {1, true, nullptr}, {0, false, nullptr}}));
}

// A parameter that is not registered still carries a list index; removing it must not
// take out whichever receiver stands at that position.
TEST_F(ReceiveParameterTest, MisuseLeavesTheListsIntact) {
    auto m = Module();
    int a = -1, b = -1, stray = -1;
    auto pa = IntParameter(&a, 6, 0), pb = IntParameter(&b, 6, 0), never = IntParameter(&stray, 6, 0);
    m->AddReceiver(pa.get());
    m->AddReceiver(pb.get());
    m->AddReceiver(pb.get());  // twice: no second entry
    m->RemoveReceiver(never.get());
    EXPECT_EQ(m->Receivers().ListOf(6), (RemoteReceiverTable::List{pa.get(), pb.get()}));

    // Channel changed while registered: removal still finds it in the list it is in.
    pb->channel = 9;
    m->RemoveReceiver(pb.get());
    EXPECT_EQ(m->Receivers().ListOf(6), (RemoteReceiverTable::List{pa.get()}));
    // Nothing was ever put under 9: changing the channel field does not move a registered
    // parameter.
    EXPECT_FALSE(m->Receivers().HasReceivers(9));

    // Channels run from 0, for any, to 16, so 17 has no list; it and the null pointer are ignored
    // and no change is reported.
    auto bad = IntParameter(&stray, 17, 0);
    m->AddReceiver(bad.get());
    m->AddReceiver(nullptr);
    EXPECT_EQ(m->changes.size(), 3u);  // two adds and one real removal
    m->Controller(6, 1, 12);
    EXPECT_EQ(a, 12);
    EXPECT_EQ(b, -1);
}

TEST(ReceiverRecordTest, WrittenRecordsReadBackAndBadOnesAreSkipped) {
    int marker = 0;
    AReceiveParameter p(&marker, {.name = "Volume",
                                  .label = "Vol",
                                  .ownIndex = 3,
                                  .channel = 11,
                                  .controller = 74,
                                  .minimum = 0,
                                  .maximum = 127,
                                  .parameterId = 5,
                                  .owner = nullptr});
    p.on = 1;
    p.controlKind = ControlKind::PriorityBar;
    AReceiveParameter outOfRange(&marker, {.name = "X",
                                           .ownIndex = 0,
                                           .channel = 0,
                                           .controller = 200,
                                           .minimum = 0,
                                           .maximum = 1,
                                           .parameterId = 0,
                                           .owner = nullptr});
    ByteWriter w;
    WriteReceiverRecord(w, p);
    // Controller 200 is above 127. The bad record stands between two good ones, so the third reads
    // well only if skipping it uses up exactly one record.
    WriteReceiverRecord(w, outOfRange);
    WriteReceiverRecord(w, p);
    ASSERT_EQ(w.Data().size(), 3 * kReceiverRecordBytes);
    // These offsets are the stored layout, where room files hold the channel, controller, on flag
    // and control kind; moving one would make existing files read wrongly.
    EXPECT_EQ(w.Data()[16], 11);
    EXPECT_EQ(w.Data()[20], 74);
    EXPECT_EQ(w.Data()[60], 1);
    EXPECT_EQ(w.Data()[104], 4);  // the control kind keeps the number the room files hold

    ByteReader r(w.Data());
    const auto first = ReadReceiverRecord(r);
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->channel, 11);
    EXPECT_EQ(first->controller, 74);
    EXPECT_EQ(first->on, 1);
    // A bad record and the end of the data both give no value; Ok tells them apart. After the bad
    // one it stays true and reading goes on with the next record, while the fourth read runs out
    // of bytes and makes it false.
    EXPECT_FALSE(ReadReceiverRecord(r).has_value());
    EXPECT_TRUE(r.Ok());
    EXPECT_TRUE(ReadReceiverRecord(r).has_value());
    EXPECT_FALSE(ReadReceiverRecord(r).has_value());
    EXPECT_FALSE(r.Ok());

    // The older 64-byte record keeps the same three places.
    ByteReader old(std::span<const uint8_t>(w.Data()).first(kOldReceiverRecordBytes));
    // The offsets 16, 20 and 60 lie within the first 64 bytes, but the control kind at 104 does
    // not, so an old record brings none.
    const auto fromOld = ReadReceiverRecord(old, kOldReceiverRecordBytes);
    ASSERT_TRUE(fromOld.has_value());
    EXPECT_EQ(fromOld->controller, 74);
}

}  // namespace
}  // namespace zelvo::test
