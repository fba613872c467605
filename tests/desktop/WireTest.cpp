// How wires are drawn: pens by output kind, the curve's control points, and the bounded
// list of drawn pairs.
#include "Connectors.h"
#include "DesktopFixture.h"
#include "WireGeometry.h"
#include "WireLooks.h"

namespace zelvo::test {
namespace {

// Checks wire drawing at two levels. The pen and curve tests call pure functions with fixed
// numbers and need no window. The fixture tests connect modules, grab the room's PaintBox1 and
// only then read the pair list or the WireLayer, because painting is what brings both up to date.
TEST(WirePen, ColourAndWidthByOutputKind) {
    struct Case {
        int32_t kind, input;
        TColor colour;
        int width;
    };
    // The input decides the colour only for some kinds: notes are white into input 0 and green
    // into input 1, while both sync kinds stay black even into input 1.
    const Case cases[] = {
        {kKindNotes, 0, kWhite, 3},
        {kKindNotes, 1, kGreen, 3},
        {kKindControl, 1, kGreen, 3},
        {kKindIndexedBase + 5, 1, kGreen, 3},
        {kKindMetronomeSync, 1, kBlack, 3},
        {kKindListenerSync, 1, kBlack, 3},
        {kKindAudio, 0, kBlue, 3},
        {kKindAudioFromIn, 0, kBlue, 3},
        {kKindListenerToPlayer, 7, kYellow, 10},
        {21, 0, kWhite, 3},
        {22, 0, kLightGreen, 3},
        {23, 0, kBlue, 3},
    };
    for (const Case& c : cases) {
        const WirePen p = WirePenFor(c.kind, c.input);
        EXPECT_EQ(p.colour, c.colour) << c.kind;
        EXPECT_EQ(p.width, c.width) << c.kind;
    }
}

TEST(WireCurve, ForwardWireAndParallelWires) {
    // Input 60 to the right, 20 lower: no loop, no bow.
    const WireCurve w = ComputeWireCurve(QPoint(100, 50), QPoint(160, 70), false, 0, 0);
    // The curve starts 5 right of the output point but ends exactly on the input; the control
    // points sit 20 inside the two given points, each level with its own end.
    EXPECT_EQ(w.p0, QPoint(105, 50));
    EXPECT_EQ(w.p1, QPoint(120, 50));
    EXPECT_EQ(w.p2, QPoint(140, 70));
    EXPECT_EQ(w.p3, QPoint(160, 70));
    // The last argument is the index among parallel wires: index 1 lowers both control points by
    // 15, so the second wire does not cover the first.
    const WireCurve second = ComputeWireCurve(QPoint(100, 50), QPoint(160, 70), false, 0, 1);
    EXPECT_EQ(second.p1.y() - w.p1.y(), 15);
    EXPECT_EQ(second.p2.y() - w.p2.y(), 15);
}

TEST(WireCurve, WireIntoAnInputFarLeftBowsOut) {
    // dx = 150: loops back and bows 100 further on both sides.
    const WireCurve w = ComputeWireCurve(QPoint(300, 50), QPoint(150, 50), false, 25, 0);
    // h = max(0, 80) + 20 = 100; a = 2 * min(150, 25) = 50; c = 0 (dy 0 >= 0: dy / 2 = 0)
    EXPECT_EQ(w.p1, QPoint(300 + 100 + 100, 0));
    // Both control points rise by a = 50, from y 50 to 0; the green wire adds it instead and gets
    // 100.
    EXPECT_EQ(w.p2, QPoint(150 - 100 - 100, 0));
    const WireCurve green = ComputeWireCurve(QPoint(300, 50), QPoint(150, 50), true, 25, 0);
    EXPECT_EQ(green.p1.y(), 100);  // a green wire bows the other way
}

class WireListTest : public DesktopFixture {};

TEST_F(WireListTest, PairsPastTheLimitAreDrawnButNotRemembered) {
    auto* in = Make<GUIInModul>(kTypeIn);
    auto* out = Make<GUIOutModul>(kTypeOut);
    // Repeated connections between the same two modules each count as a wire, so this alone passes
    // the limit by five.
    for (int i = 0; i < TSchnappschuss::kMaxWirePairs + 5; ++i)
        MidiModul::ConnectOutput(in->Module(), out->Module(), kKindNotes, kInputSignal, 0);
    MidiModul::ConnectOutput(in->Module(), out->Module(), kKindNotes, kInputControl, 0);
    const QImage shot = Room(1)->PaintBox1()->grab().toImage();
    EXPECT_EQ(Room(1)->WirePairCount, TSchnappschuss::kMaxWirePairs);
    EXPECT_FALSE(shot.isNull());
}

TEST_F(WireListTest, WiresAreDrawnOnTheActiveRoomOnly) {
    auto* in = Make<GUIInModul>(kTypeIn);
    auto* out = Make<GUIOutModul>(kTypeOut);
    MidiModul::ConnectOutput(in->Module(), out->Module(), kKindNotes, kInputSignal, 0);
    MidiModul::ConnectOutput(in->Module(), out->Module(), kKindNotes, kInputControl, 0);
    Room(1)->PaintBox1()->grab();
    EXPECT_EQ(Room(1)->WirePairCount, 2);
    const Ausgang* from = in->MainOutput;
    EXPECT_EQ(Room(1)->WirePairs[0].output, from);
    EXPECT_EQ(Room(1)->WirePairs[0].input, out->SignalInput);
    EXPECT_EQ(Room(1)->WirePairs[1].input, static_cast<const Eingang*>(out->ControlInput));
    Choose("New Room (Ctr+N)");
    Room(1)->PaintBox1()->grab();  // an inactive room shows its background only
    // Still 2 from the earlier paint: painting an inactive room leaves its list as it was.
    EXPECT_EQ(Room(1)->WirePairCount, 2);
    Room(2)->PaintBox1()->grab();
    EXPECT_EQ(Room(2)->WirePairCount, 0);
}

// Weights 1, 3, 3, 1 over 8, rounded to whole pixels: (105,50), (120,50), (140,70), (160,70) give
// (131,60).
QPoint Halfway(const WireCurve& c) {
    // The cubic at t = 1/2.
    return (c.p0 + 3 * c.p1 + 3 * c.p2 + c.p3) / 8;
}

TEST_F(WireListTest, AWireShowsInItsColourUntilItIsRemoved) {
    auto* in = Make<GUIInModul>(kTypeIn);
    auto* out = Make<GUIOutModul>(kTypeOut);
    // The panels stand far apart so that the wire's midpoint lies on bare background, where its
    // colour can be read.
    in->move(10, 10);
    out->move(400, 300);
    MidiModul::ConnectOutput(in->Module(), out->Module(), kKindNotes, kInputControl, 0);
    const QImage wired = Room(1)->PaintBox1()->grab().toImage();
    const WireLayer& layer = Room(1)->Wires();
    ASSERT_EQ(layer.Drawn().size(), 1u);
    // Taken now, since the curve leaves the drawn list once the wire is removed.
    const QPoint half = Halfway(layer.Drawn()[0].curve);
    EXPECT_EQ(FromQColor(wired.pixelColor(half)), kGreen);  // into a control input

    // Repaints that change no wire show the same picture without drawing it again.
    const int renders = layer.Renders();
    Room(1)->PaintBox1()->grab();
    Room(1)->PaintBox1()->grab(QRect(0, 0, 50, 50));
    EXPECT_EQ(layer.Renders(), renders);

    MidiModul::DisconnectOutput(in->Module(), out->Module(), kKindNotes, kInputControl, 0);
    const QImage unwired = Room(1)->PaintBox1()->grab().toImage();
    // With the wire gone, the same pixel shows the room's background, at the cost of exactly one
    // new render.
    EXPECT_EQ(FromQColor(unwired.pixelColor(half)), kMaroon);
    EXPECT_EQ(layer.Renders(), renders + 1);
}

}  // namespace
}  // namespace zelvo::test
