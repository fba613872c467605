/*
 * Supplies the window behind a Listener panel, through a maker that the panel code can call. Which
 * of the two window classes it makes is settled at compile time by whether the header of the
 * parameter list is found. Both build a ListenerSettingsArea and pass the panel's requests on to
 * it. The fuller one also moves state between its controls and the Listener's Window: StoreState
 * gathers it and ApplyLoadedState spreads it out again, so a member added to one has to be added
 * to the other.
 */
#include <QWidget>
#include <memory>

#include "DatListener.h"
#include "EditorWindow.h"
#include "GUIListener.h"
#include "ListenerSettings.h"
#if __has_include("TViewAssignListener.h")
#include "AktivKnopf.h"
#include "TViewAssignListener.h"
#define ZELVO_LISTENER_PARAMETER_WINDOW 1
#endif

namespace zelvo {

namespace {

// The window a Listener gets while no parameter list is built into it: the settings area
// alone, in a window of the parameter window's size and caption.
class SettingsOnlyWindow final : public PanelWindowLink {
public:
    explicit SettingsOnlyWindow(GUIListener& panel) : window_(new QWidget(&panel, Qt::Window)) {
        window_->setWindowTitle(QStringLiteral("View And Assign Parameters For ") + panel.ModuleName);
        // Sized before the settings area is built, because the area reads its width only once, in
        // its constructor.
        window_->setGeometry(0, 0, 1025, 770);
        settings_ = new ListenerSettingsArea(EditorPage::Install(*window_), panel);
    }
    // Has to run while the panel still exists: as Qt parent, the panel would otherwise delete the
    // window itself. settings_ is not deleted here, since its own Qt parent does that.
    ~SettingsOnlyWindow() override { delete window_; }
    SettingsOnlyWindow(const SettingsOnlyWindow&) = delete;
    SettingsOnlyWindow& operator=(const SettingsOnlyWindow&) = delete;

    QWidget* Window() override { return window_; }
    void Refresh() override {}
    void ApplyLoadedState() override { settings_->RefreshFromListener(); }
    void ShowListening(bool on) override { settings_->ShowListening(on); }
    void ShowForgetBlank(bool blank) override { settings_->ShowForgetBlank(blank); }

private:
    QWidget* window_;  // owned; a child window of the panel until this goes
    ListenerSettingsArea* settings_;
};

#ifdef ZELVO_LISTENER_PARAMETER_WINDOW
// The parameter window with its list of parameter boxes, the settings area built into it.
// The Listener refreshes it and sets its listening switch itself; the panel hands it the
// state a save image brought and takes its state before a save.
class ParameterWindow final : public PanelWindowLink {
public:
    // The panel must have its Listener by now, because it is dereferenced here and again in the
    // body.
    explicit ParameterWindow(GUIListener& panel)
        : panel_(panel), window_(new TViewAssignListener(&panel, panel.Desktop(), *panel.Listener())) {
        window_->SetModuleName(panel.ModuleName);
        DatListener& l = *panel.Listener();
        ListenerSettingsGiven given;
        given.listening = window_->ListeningButton;
        // These are the words in Surprise, not the copies in Window, so an edit takes effect there
        // at once and reaches Window only through StoreState.
        given.attack = &l.Surprise.Attack;
        given.decay = &l.Surprise.Decay;
        settings_ = new ListenerSettingsArea(window_->SettingsArea, panel, given);
    }
    ~ParameterWindow() override { delete window_; }
    ParameterWindow(const ParameterWindow&) = delete;
    ParameterWindow& operator=(const ParameterWindow&) = delete;

    QWidget* Window() override { return window_; }
    void Refresh() override {}
    // Goes to the window and not to the area, which ignores this call once it has been handed a
    // switch.
    void ShowListening(bool on) override { window_->ShowListening(on); }
    void ShowForgetBlank(bool blank) override { settings_->ShowForgetBlank(blank); }

    // Copies the state of the controls into the Listener's Window. Without a Listener there is
    // nowhere to put it, and nothing happens.
    void StoreState() override {
        DatListener* l = panel_.Listener();
        if (l == nullptr) return;
        for (int i = 0; i < kEvalParameterSlots; ++i) {
            const EineEvalParameterGruppe* g = window_->Group(i);
            // A slot without a group keeps the values its image already has.
            if (g == nullptr) continue;
            const EvalParameterSettings s = g->Settings();
            EvalParameterImage& p = l->Window.Parameters[static_cast<size_t>(i)];
            // The image sets the number of rows, so the settings must hold at least as many.
            for (size_t r = 0; r < p.Rows.size(); ++r)
                p.Rows[r] = {s.Rows[r].RealSend,   s.Rows[r].RealChannel,   s.Rows[r].RealController,
                             s.Rows[r].ScaledSend, s.Rows[r].ScaledChannel, s.Rows[r].ScaledController};
            p.CanSurprise = s.CanSurprise;
            p.SurpriseFactor = s.SurpriseFactor;
            p.DiffusionSend = s.DiffusionSend;
            p.DiffusionChannel = s.DiffusionChannel;
            p.DiffusionController = s.DiffusionController;
            p.CompareWithAux = s.CompareWithAux;
            p.CompareWithLast = s.CompareWithLast;
        }
        const ParameterWindowState w = window_->State();
        l->Window.ScrollPosition = w.ScrollPosition;
        l->Window.SortOrder = w.SortOrder;
        l->Window.GotoEntry = w.GotoEntry;
        l->Window.ShowAux = w.ShowAux;
        l->Window.ShowMelodyChords = w.ShowMelodicAndChords;
        // Brings the copies in Window up to date with the words that the two fields edit.
        l->Window.SurpriseAttack = l->Surprise.Attack.Load();
        l->Window.SurpriseDecay = l->Surprise.Decay.Load();
    }

    // The reverse of StoreState: each group gets a complete settings object built from its image,
    // and then the window gets its own state.
    void ApplyLoadedState() override {
        DatListener* l = panel_.Listener();
        if (l == nullptr) return;
        for (int i = 0; i < kEvalParameterSlots; ++i) {
            EineEvalParameterGruppe* g = window_->Group(i);
            if (g == nullptr) continue;
            const EvalParameterImage& p = l->Window.Parameters[static_cast<size_t>(i)];
            EvalParameterSettings s;
            for (size_t r = 0; r < p.Rows.size(); ++r)
                s.Rows[r] = {p.Rows[r].RealSend,   p.Rows[r].RealChannel,   p.Rows[r].RealController,
                             p.Rows[r].ScaledSend, p.Rows[r].ScaledChannel, p.Rows[r].ScaledController};
            s.CanSurprise = p.CanSurprise;
            s.SurpriseFactor = p.SurpriseFactor;
            s.DiffusionSend = p.DiffusionSend;
            s.DiffusionChannel = p.DiffusionChannel;
            s.DiffusionController = p.DiffusionController;
            s.CompareWithAux = p.CompareWithAux;
            s.CompareWithLast = p.CompareWithLast;
            g->ApplySettings(s);
        }
        ParameterWindowState w;
        w.ScrollPosition = l->Window.ScrollPosition;
        w.SortOrder = l->Window.SortOrder;
        w.GotoEntry = l->Window.GotoEntry;
        w.ShowAux = l->Window.ShowAux;
        w.ShowMelodicAndChords = l->Window.ShowMelodyChords;
        window_->ApplyState(w);
        // Must come before the refresh below, because the attack and decay fields read Surprise.
        // That refresh also holds the words to 1 to 20: a loaded attack of 25 ends as 20 in
        // Surprise, while Window keeps 25 until the next StoreState.
        l->Surprise.Attack = l->Window.SurpriseAttack.Load();
        l->Surprise.Decay = l->Window.SurpriseDecay.Load();
        settings_->RefreshFromListener();
        // The switch is bound to the flag: left as it was, its next click would only catch up.
        window_->ShowListening(l->Listening());
        window_->SetModuleName(panel_.ModuleName);
    }

private:
    GUIListener& panel_;
    TViewAssignListener* window_;  // owned; a child window of the panel until this goes
    ListenerSettingsArea* settings_;
};
#endif

}  // namespace

// The reference leads to one static object, created at the first call, so assigning through it
// changes which window later callers get. The maker needs a panel that already has its Listener,
// and the caller owns the window link it returns.
ListenerWindowMaker& ListenerParameterWindowMaker() {
    static ListenerWindowMaker maker = [](GUIListener& panel) -> std::unique_ptr<PanelWindowLink> {
#ifdef ZELVO_LISTENER_PARAMETER_WINDOW
        return std::make_unique<ParameterWindow>(panel);
#else
        return std::make_unique<SettingsOnlyWindow>(panel);
#endif
    };
    return maker;
}

}  // namespace zelvo
