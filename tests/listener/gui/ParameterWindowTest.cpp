// The parameter window at work: refreshing after each evaluation, sending the assigned
// controllers, copies of sending parameters, comparisons, the listening switch and its state.
#include <gtest/gtest.h>

#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

#include "EditorReach.h"
#include "EvalParLists.h"
#include "Evaluation.h"
#include "InOutPanels.h"
#include "ListenerWindowFixture.h"
#include "MidiMessages.h"
#include "MidiOutPort.h"

namespace zelvo::test {
namespace {

// The window with an Out module to send to.
class ParameterWindowTest : public ListenerWindowFixture {
protected:
    // An Out module on the room, wired to the Listener's parameter output in `slot`.
    MidiModul* OutModuleOn(int slot) {
        auto* out = Make<GUIOutModul>(kTypeOut);
        EXPECT_NE(out, nullptr);
        // The output kind carries the slot, so the output in slot 0 is kKindIndexedBase + 0. A
        // test therefore switches the send on first and passes the slot of the output it got, not
        // the parameter's number.
        const WireResult r =
            MidiModul::ConnectOutput(listener, out->Module(), kKindIndexedBase + slot, kInputSignal, 0);
        EXPECT_EQ(r, WireResult::Done);
        return out->Module();
    }
    // Hands out the device's growing list itself, not a copy. Tests note its size once OutModuleOn
    // has made the wire, so that earlier messages do not count.
    std::vector<uint32_t>& Sent() { return devices.LastOutput()->sent; }
    static uint32_t Controller(int channel, int number, int value) {
        return PackShortMessage(kController, channel, number, value);
    }
};

TEST_F(ParameterWindowTest, RefreshShowsWhatChangedAndSkipsMissingValues) {
    EinEvalEinzelParameter& avg = *G(0).AverageRow;
    // The average word written by the evaluation, and what the box shows afterwards.
    struct Case {
        int32_t word;
        const char* shown;
        int meter;
    };
    // 60 gives a meter of 60 / 3 = 20 pixels and 99 gives 33. The -1 stands for a missing value,
    // so text and meters keep what the row before left there. The repeated 99 checks that an
    // unchanged value leaves the display as it was.
    for (const Case c : {Case{60, "60", 20}, Case{-1, "60", 20}, Case{99, "99", 33}, Case{99, "99", 33}}) {
        Word(0, 0) = c.word;
        Evaluated();
        EXPECT_EQ(avg.RealField->text().toStdString(), c.shown) << c.word;
        EXPECT_EQ(avg.ScaledField->text().toStdString(), c.shown) << c.word;
        EXPECT_EQ(avg.Meter->width(), c.meter) << c.word;
    }
}

TEST_F(ParameterWindowTest, RealSendPutsAnOutputOnThePanelAndACopyAtTheEnd) {
    std::vector<std::pair<int32_t, int32_t>> added;
    window->ParameterOutputAdded = [&](int32_t n, int32_t slot) { added.emplace_back(n, slot); };
    EineEvalParameterGruppe& g = G(0);
    EinEvalEinzelParameter& avg = *g.AverageRow;
    avg.RealChannelField->setText("3");
    avg.RealControllerField->setText("20");
    avg.RealSendButton->click();

    const ListenerParameterOutput* out = listener->ParameterOutputOf(avg.RealOutputId);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->name, "Avg" + g.Caption + "  - Real Value ");
    EXPECT_EQ(out->caption, out->name.substr(0, 11) + "...>");
    EXPECT_EQ(out->channel, 3);
    EXPECT_EQ(out->controller, 20);
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0], std::make_pair(avg.RealOutputId, 0));

    // The window starts with 108 parameter boxes, so the copy is the 109th, at index 108. The
    // source keeps that index, and CopyPartner links the two boxes in both directions.
    ASSERT_EQ(window->Groups.size(), 109u);
    EineEvalParameterGruppe& copy = *window->Group(108);
    EXPECT_EQ(copy.IsCopy, 1);
    EXPECT_EQ(copy.CopyPartner, &g);
    EXPECT_EQ(g.CopyPartner, &copy);
    EXPECT_EQ(g.CopyIndex, 108);
    EXPECT_EQ(copy.Field->Colour, kYellow);
    EXPECT_EQ(copy.Caption.rfind(" COPY OF ACTIVE PARAMETER: ", 0), 0u);
    EXPECT_EQ(copy.AverageRow->RealSend.Load(), 1);
    EXPECT_EQ(copy.AverageRow->RealChannelField->text(), "3");
    EXPECT_EQ(copy.AverageRow->RealControllerField->text(), "20");
    EXPECT_EQ(copy.TableCopyIndex, g.TableCopyIndex);
    EXPECT_EQ(listener->CopySerial, 497) << "a copy of a three-row parameter draws 7 numbers";
    ASSERT_FALSE(window->Headings.empty());
    EXPECT_EQ(window->Headings.front()->Name, "Copies Of Active Parameters");
    // The copy stands last in Groups but comes first on show: the heading for copies leads the
    // list, and the copy follows it as number 1, 30 pixels down.
    EXPECT_EQ(copy.Field->Number, 1);
    EXPECT_EQ(copy.Field->y(), 30);

    // A channel typed in the source follows on the output's hint and in the copy.
    avg.RealChannelField->setText("5");
    EXPECT_EQ(out->channelText, "5");
    EXPECT_EQ(copy.AverageRow->RealChannel.Load(), 5);

    // Switching the last send off marks the output; the copy stays; on again re-uses both.
    avg.RealSendButton->click();
    // The output is marked, not removed, so its id stays valid and `out` can still be read. A
    // second output or copy after switching on again would show as a count of 2 or 110.
    EXPECT_TRUE(out->switchedOff);
    EXPECT_EQ(window->Groups.size(), 109u);
    EXPECT_EQ(copy.AverageRow->RealSend.Load(), 0);
    avg.RealSendButton->click();
    EXPECT_FALSE(out->switchedOff);
    EXPECT_EQ(listener->ParameterOutputCount(), 1);
    EXPECT_EQ(window->Groups.size(), 109u);
}

// Follows one value on two outputs, of which the real one alone is wired. Clamping happens on the
// way out: 1234 leaves as 127, the highest controller value, while the evaluation word and the
// real output's text keep the full number.
TEST_F(ParameterWindowTest, SendsReachAnOutModuleClampedWhileTheEngineKeepsTheValue) {
    EinEvalEinzelParameter& length = *G(60).MinRow;  // LAST MELODIC LENGTH, in ms
    length.RealChannelField->setText("2");
    length.RealControllerField->setText("7");
    length.RealSendButton->click();
    length.ScaledSendButton->click();
    const ListenerParameterOutput* real = listener->ParameterOutputOf(length.RealOutputId);
    const ListenerParameterOutput* scaled = listener->ParameterOutputOf(length.ScaledOutputId);
    ASSERT_NE(real, nullptr);
    ASSERT_NE(scaled, nullptr);
    OutModuleOn(real->slot);
    const size_t before = Sent().size();

    Word(60) = 1234;
    Evaluated();
    ASSERT_EQ(Sent().size(), before + 1) << "the scaled output has no wire: only its meter moves";
    EXPECT_EQ(Sent().back(), Controller(2, 7, 127));
    EXPECT_EQ(Word(60).Load(), 1234);
    EXPECT_EQ(real->lastValueText, "1234");
    EXPECT_EQ(scaled->lastValueText, "127");

    // Unchanged values are not sent again; a new one is, once.
    Evaluated();
    EXPECT_EQ(Sent().size(), before + 1);
    Word(60) = 90;
    Evaluated();
    ASSERT_EQ(Sent().size(), before + 2);
    EXPECT_EQ(Sent().back(), Controller(2, 7, 90));
}

TEST_F(ParameterWindowTest, DiffusionIsSentOnItsOwnOutput) {
    EineEvalParameterGruppe& g = G(1);  // VELOCITY
    g.DiffusionChannelField->setText("4");
    g.DiffusionControllerField->setText("11");
    g.DiffusionSendButton->click();
    const ListenerParameterOutput* out = listener->ParameterOutputOf(g.SerialId);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->name, g.Caption + "  - Diffusion ");
    OutModuleOn(out->slot);
    const size_t before = Sent().size();
    // Index 0 is the average, 1 the maximum and 2 the minimum. The expected 60 is 100 - 40; the
    // average of 70 plays no part, and its own send is off.
    Word(1, 0) = 70;
    Word(1, 1) = 100;
    Word(1, 2) = 40;
    Evaluated();
    ASSERT_EQ(Sent().size(), before + 1);
    EXPECT_EQ(Sent().back(), Controller(4, 11, 60));
}

// Takeover and release have different limits: a partner 41 away takes over, 40 is not enough, and
// it is released again once the two are within 5. What is shown thus depends on earlier
// evaluations too.
TEST_F(ParameterWindowTest, AuxTakesOverUntilCloseAndLastEventOverridesIt) {
    EineEvalParameterGruppe& pitch = G(0);
    pitch.AuxButton->click();
    pitch.LastButton->click();
    const auto set = [&](int32_t main, int32_t aux, int32_t last) {
        Word(0, 0) = main;
        Word(74, 0) = aux;
        Word(58) = last;
        Evaluated();
    };
    // Main, Aux and last-event values; what the main average shows and the two marks.
    struct Case {
        const char* what;
        int32_t main, aux, last;
        int32_t shown;
        TColor auxMark, lastMark;
    };
    // Keep the rows in this order, because a takeover carries over to the next one. |50 - 90| = 40
    // does nothing, |49 - 90| = 41 shows 90, and |88 - 91| = 3 releases it, so 88 is shown. In the
    // last row both partners are far from 20 and the last event wins, which also clears the Aux
    // mark.
    const Case cases[] = {
        {"40 apart: nothing", 50, 90, 50, 50, kWhite, kWhite},
        {"41 apart: the aux value takes over", 49, 90, 50, 90, kMaroon, kWhite},
        {"still far: it keeps the main value", 30, 91, 50, 91, kMaroon, kWhite},
        {"within 5: released", 88, 91, 50, 88, kWhite, kWhite},
        {"41 apart again", 40, 81, 40, 81, kMaroon, kWhite},
        {"a last event 61 away overrides the aux", 20, 81, 82, 82, kWhite, kMaroon},
    };
    for (const Case& c : cases) {
        set(c.main, c.aux, c.last);
        EXPECT_EQ(pitch.AverageRow->Scaled.Load(), c.shown) << c.what;
        EXPECT_EQ(pitch.AverageRow->RealField->LastShownValue, c.shown) << c.what;
        EXPECT_EQ(pitch.AuxMarkColour, c.auxMark) << c.what;
        EXPECT_EQ(pitch.LastMarkColour, c.lastMark) << c.what;
    }
    // The takeover changes more than the display: this word was set to 20 before the evaluation. A
    // further comparison needs the main value written anew, as `set` does.
    EXPECT_EQ(Word(0, 0).Load(), 82) << "the main evaluation's own value takes the partner's";
    EXPECT_EQ(pitch.AverageRow->RealField->text(), "82");
}

// The values stay far apart throughout: 10 against 100 triggers the mark, and 11 against 100 is
// still 89 away. The release can therefore come from the switch alone, not from the values
// meeting.
TEST_F(ParameterWindowTest, SwitchingTheComparisonOffReleasesItsMark) {
    EineEvalParameterGruppe& pitch = G(0);
    pitch.AuxButton->click();
    Word(74, 0) = 100;
    Word(0, 0) = 10;
    Evaluated();
    ASSERT_EQ(pitch.AuxMarkColour, kMaroon);
    pitch.AuxButton->click();
    Word(0, 0) = 11;
    Evaluated();
    EXPECT_EQ(pitch.AuxMarkColour, kWhite);
    EXPECT_EQ(pitch.AuxTriggered, 0);
}

// The state can change from two sides: a notification has to bring the button's caption along, and
// a click has to reach the engine and refresh the panel once.
TEST_F(ParameterWindowTest, ListeningSwitchAndTheEngineStayInStep) {
    int panelRefreshes = 0;
    window->RefreshPanelActiveButton = [&] { ++panelRefreshes; };
    AktivKnopf& b = *window->ListeningButton;
    EXPECT_EQ(b.geometry(), QRect(10, 35, 120, kSpeedButtonHeight));
    EXPECT_EQ(b.text(), "Listening");
    listener->HandleNotification(kListenerStopListening);
    EXPECT_EQ(b.text(), "Not Listening");
    EXPECT_FALSE(listener->Listening());
    listener->HandleNotification(kListenerStartListening);
    EXPECT_EQ(b.text(), "Listening");
    EXPECT_TRUE(listener->Listening());
    EXPECT_EQ(panelRefreshes, 0) << "the notification refreshes the panel itself";
    b.click();
    EXPECT_FALSE(listener->Listening());
    EXPECT_EQ(panelRefreshes, 1);
}

// Closing hides the window without destroying it. The Listener keeps the same pointer, and opening
// again brings back sort order and scroll position without a stored state being applied.
TEST_F(ParameterWindowTest, ClosingHidesAndEditShowsTheSameList) {
    window->ArrangeFields(2);
    window->EvalParScrollerList->SetScrollPosition(300);
    TViewAssignListener::OpenOrRaise(nullptr, *desk, *listener);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    window->close();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(TViewAssignListener::Of(*listener), window.get());
    EXPECT_EQ(TViewAssignListener::OpenOrRaise(nullptr, *desk, *listener), window.get());
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->SortOrder, 2);
    EXPECT_EQ(window->EvalParScrollerList->ScrollPosition(), 300);
    window->resize(1025, 600);
    EXPECT_EQ(window->EvalParScrollerList->height(), 300);
}

TEST_F(ParameterWindowTest, StateComesBackAndStoredNonsenseIsTamed) {
    // A stored state and the window after applying it.
    struct Case {
        ParameterWindowState stored;
        int order, sortEntry, gotoEntry, boxes;
    };
    // For the GotoList, 99 becomes 20 and -4 becomes 0. A stored sort order of -1 gives order 2,
    // and order 3 leaves the SortList at entry 0. The last two flags decide the box count out of
    // 108: ShowAux at 0 hides 34 and leaves 74, ShowMelodicAndChords at 0 hides 10 and leaves 98.
    const Case cases[] = {
        {{250, 1, 5, 0, 1}, 1, 1, 5, 74},
        {{0, -1, 99, 1, 0}, 2, 2, 20, 98},
        {{100, 3, -4, 1, 1}, 3, 0, 0, 108},
    };
    for (const Case& c : cases) {
        window->ApplyState(c.stored);
        EXPECT_EQ(window->SortOrder, c.order);
        EXPECT_EQ(window->SortList->currentIndex(), c.sortEntry);
        EXPECT_EQ(window->GotoList->currentIndex(), c.gotoEntry);
        EXPECT_EQ(window->EvalParScrollerList->Count, c.boxes);
        const ParameterWindowState back = window->State();
        EXPECT_EQ(back.ScrollPosition, c.stored.ScrollPosition);
        EXPECT_EQ(back.ShowAux, c.stored.ShowAux);
        EXPECT_EQ(back.ShowMelodicAndChords, c.stored.ShowMelodicAndChords);
    }
    // The last row applied has ShowAux at 1. The caption names the present state, not what a click
    // would do.
    EXPECT_EQ(window->AuxButton->text(), "Showing Aux Eval.");
}

// Applying settings works like the user's clicks: a row whose send flag is 1 gets its output, the
// parameter gets its copy, and the surprise values also land in the slow thread's record.
TEST_F(ParameterWindowTest, ParameterSettingsComeBackAsTheUserSetThem) {
    EvalParameterSettings s;
    // The order is send, channel and controller for the real value, then the same three for the
    // scaled one, which is off here but keeps channel 4 and controller 50.
    s.Rows[1] = {1, 2, 30, 0, 4, 50};  // the Max row sends its real value
    s.CanSurprise = 1;
    s.SurpriseFactor = 2.5;
    s.DiffusionChannel = 16;
    s.DiffusionController = 0;
    s.CompareWithAux = 1;
    G(0).ApplySettings(s);
    const EvalParameterSettings back = G(0).Settings();
    EXPECT_EQ(back.Rows[1].RealSend, 1);
    EXPECT_EQ(back.Rows[1].RealController, 30);
    EXPECT_EQ(back.Rows[1].ScaledChannel, 4);
    EXPECT_EQ(back.CanSurprise, 1);
    EXPECT_DOUBLE_EQ(back.SurpriseFactor, 2.5);
    EXPECT_EQ(back.DiffusionChannel, 16);
    EXPECT_EQ(back.CompareWithAux, 1);
    EXPECT_NE(listener->ParameterOutputOf(G(0).MaxRow->RealOutputId), nullptr);
    EXPECT_EQ(window->Groups.size(), 109u);
    EXPECT_EQ(listener->Surprise.Records[0].CanSurprise.Load(), 1);
    EXPECT_DOUBLE_EQ(listener->Surprise.Records[0].SurpriseFactor.Load(), 2.5);
    // A NaN factor is refused.
    s.SurpriseFactor = std::nan("");
    // Comparisons such as `<` and `>` are false for NaN, so it can slip through a plain range
    // test. The 2.5 from the first call has to remain.
    G(0).ApplySettings(s);
    EXPECT_DOUBLE_EQ(G(0).SurpriseFactor.Load(), 2.5);
}

TEST_F(ParameterWindowTest, SurpriseSwitchesOfAParameterReachItsCopy) {
    EineEvalParameterGruppe& g = G(1);
    // This click makes the copy, so CopyPartner can be followed from here on and not before.
    g.AverageRow->ScaledSendButton->click();
    EineEvalParameterGruppe& copy = *g.CopyPartner;
    g.SurpriseButton->click();
    g.SurpriseFactorField->setText("3.5");
    EXPECT_EQ(copy.CanSurprise.Load(), 1);
    EXPECT_DOUBLE_EQ(copy.SurpriseFactor.Load(), 3.5);
    EXPECT_EQ(copy.SurpriseButton->text(), "ON");
    EXPECT_EQ(listener->Surprise.Records[1].CanSurprise.Load(), 1);
    EXPECT_EQ(listener->Surprise.Records[1].SurpriseFactor.Load(), 3.5);
    // The copy's own switches stay out of the slow thread's fixed records.
    EXPECT_EQ(listener->Surprise.Records.size(), 108u);
}

TEST_F(ParameterWindowTest, PlayedNotesReachTheWindowAfterTheEvaluation) {
    auto* in = Make<GUIInModul>(kTypeIn);
    ASSERT_NE(in, nullptr);
    ASSERT_EQ(MidiModul::ConnectOutput(in->Module(), listener, kKindNotes, kInputSignal, 0),
              WireResult::Done);
    EinEvalEinzelParameter& lastPitch = *G(58).MinRow;
    const int before = listener->EvaluationCount();
    // Five notes of pitch 67 start at steps 0, 8, 16, 24 and 32 and end four steps later. The
    // steps move the test clock by 10 each, so the evaluations do not depend on real time.
    for (int step = 0; step < 40; ++step) {
        if (step % 8 == 0) devices.Feed(NoteOn(1, 67, 100));
        if (step % 8 == 4) devices.Feed(NoteOff(1, 67));
        clock.Advance(10);
        desk->Engine().SlowTick();
        QCoreApplication::processEvents();
    }
    EXPECT_GT(listener->EvaluationCount(), before);
    EXPECT_EQ(lastPitch.RealField->LastShownValue, 67);
    EXPECT_EQ(lastPitch.Scaled.Load(), 67);
}

}  // namespace
}  // namespace zelvo::test

namespace zelvo::test {
namespace {

// The slow thread's surprise update runs while the window makes copies of sending
// parameters and the user switches "Can Surprise": the list grows, the records stay.
TEST_F(ParameterWindowTest, SurpriseUpdateRunsWhileCopiesAreMade) {
    std::atomic<bool> done{false};
    LiveBlock& live = *Eval().Live;
    // Use EXPECT, not ASSERT, between here and the join: a failed ASSERT returns from the test,
    // and destroying a std::thread that is still joinable ends the whole program.
    std::thread slow([&] {
        while (!done.load()) listener->Surprise.UpdateSurprise(live);
    });
    // One scaled send per slot makes one copy, so Groups grows 34 times while the other thread
    // works on the records. Parameters without an average row send from MinRow instead.
    for (int slot = 0; slot < 34; ++slot) {
        EineEvalParameterGruppe& g = G(slot);
        EinEvalEinzelParameter& row = g.AverageRow != nullptr ? *g.AverageRow : *g.MinRow;
        row.ScaledSendButton->click();
        if (g.SurpriseButton != nullptr) g.SurpriseButton->click();
        Word(slot, 0) = slot * 3;
        Evaluated();
    }
    done.store(true);
    slow.join();
    EXPECT_EQ(window->Groups.size(), 108u + 34u);
    EXPECT_EQ(listener->Surprise.Records[0].CanSurprise.Load(), 1);
    EXPECT_EQ(listener->Surprise.Records[0].Compared.Load(), G(0).AverageRow->Scaled.Load());
}

}  // namespace
}  // namespace zelvo::test

namespace zelvo::test {
namespace {

// The module can go before its window (its panel is freed a message later): the window
// then leaves the freed Listener alone, and another Listener keeps its own window.
TEST_F(ParameterWindowTest, AWindowOutlivingItsListenerLeavesItAlone) {
    DatListener* other = AddListener();
    TViewAssignListener otherWindow(nullptr, *desk, *other);
    // Read the id now: once the module is reclaimed, `listener` points to freed memory and must
    // not be used again in this test.
    const ModuleId id = listener->Id();
    desk->Engine().DeleteModule(desk->Engine().NumberOf(listener));
    // DeleteModule alone does not finish the job: Synchronize waits out readers that may still
    // hold the module, and Reclaim then frees it. Otherwise the window would not really outlive
    // its Listener and the test would prove nothing.
    GracePeriod::Instance().Synchronize();
    desk->Engine().Reclaim();
    ASSERT_EQ(desk->Engine().FindById(id), nullptr);  // the window really outlives it
    window.reset();
    EXPECT_EQ(other->ParameterWindow, &otherWindow);
    EXPECT_EQ(other->Surprise.Enabled.Load(), 1);
}

}  // namespace
}  // namespace zelvo::test

namespace zelvo::test {
namespace {

// The GUI thread is held for a second (a modal box whose own work takes that long, as a
// long repaint would) while notes are played: the controllers leave at every evaluation
// meanwhile, from the engine's threads.
TEST_F(ParameterWindowTest, ControllersKeepLeavingWhileTheGuiThreadIsHeld) {
    auto* in = Make<GUIInModul>(kTypeIn);
    ASSERT_NE(in, nullptr);
    ASSERT_EQ(MidiModul::ConnectOutput(in->Module(), listener, kKindNotes, kInputSignal, 0),
              WireResult::Done);
    EinEvalEinzelParameter& lastPitch = *G(58).MinRow;  // LAST MELODIC PITCH
    lastPitch.RealChannelField->setText("3");
    lastPitch.RealControllerField->setText("20");
    lastPitch.RealSendButton->click();
    OutModuleOn(listener->ParameterOutputOf(lastPitch.RealOutputId)->slot);
    const size_t before = Sent().size();
    // Picks messages by their low 16 bits, which hold the status byte with the channel and the
    // controller number. The value above them is masked out, so any value on channel 3, controller
    // 20 counts.
    const auto sentSinceBefore = [&] {
        std::vector<uint32_t> mine;
        for (size_t i = before; i < Sent().size(); ++i)
            if ((Sent()[i] & 0xFFFF) == (Controller(3, 20, 0) & 0xFFFF)) mine.push_back(Sent()[i]);
        return mine;
    };

    std::atomic<bool> played{false};
    int evaluations = 0;
    // The MIDI-in, timer and slow threads' turns for a second: a new pitch every two
    // evaluation cycles.
    constexpr int kNoteTicks = 2 * kEvaluationInterval;
    // One thread takes the turns of all three engine threads. `evaluations` can be a plain int
    // because the test reads it after the join.
    std::thread engineThreads([&] {
        const int first = listener->EvaluationCount();
        for (int step = 0; step < 8 * kNoteTicks; ++step) {
            const int pitch = 50 + step / kNoteTicks;
            if (step % kNoteTicks == 0) devices.Feed(NoteOn(1, pitch, 100));
            if (step % kNoteTicks == 30) devices.Feed(NoteOff(1, pitch));
            clock.Advance(1);
            desk->Engine().TimerCallback();
            if (step % 4 == 0) desk->Engine().SlowTick();
            std::this_thread::sleep_for(std::chrono::microseconds(2500));
        }
        evaluations = listener->EvaluationCount() - first;
        played.store(true);
    });
    std::vector<uint32_t> whileHeld;
    QMessageBox box(QMessageBox::Information, QStringLiteral("Held"), QStringLiteral("Busy"));
    // The timer fires inside exec(), and its lambda blocks the GUI thread until the notes are
    // over. The messages are collected before done(), so nothing the GUI thread might send after
    // its release can be among them.
    QTimer::singleShot(0, &box, [&] {
        while (!played.load()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        whileHeld = sentSinceBefore();
        box.done(0);
    });
    box.exec();
    engineThreads.join();

    // Eight notes of two cycles each make 16 evaluation intervals; asking for 14 leaves room for
    // two at the ends.
    EXPECT_GE(evaluations, 14);
    // Each new pitch left once, at the evaluation that took it (the first note begins the
    // melody).
    std::vector<uint32_t> expected;
    for (int pitch = 51; pitch <= 57; ++pitch) expected.push_back(Controller(3, 20, pitch));
    EXPECT_EQ(whileHeld, expected);
}

// The window is 1025 x 770: a smaller one cut off the list's scroll bar and the settings on
// the right, with nothing to scroll them into view.
TEST_F(ParameterWindowTest, EveryControlIsReachableInASmallerWindow) {
    window->show();
    // Both opening checks need the window as it first appears, so they come before the loop tries
    // other sizes.
    ExpectOpensAtItsSize(*window, QSize(1025, 770));
    ExpectOpensInsideTheScreen(*window);
    for (const QSize size : {QSize(800, 600), QSize(1025, 770)}) {
        SCOPED_TRACE(size.width());
        ExpectReachableAt(*window, size, {window->EvalParScrollerList, window->GotoList});
    }
}

}  // namespace
}  // namespace zelvo::test
