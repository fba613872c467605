#pragma once
// The Listener's parameter window (T = window, View And Assign): the 108 evaluation
// parameters in a scrolling list of boxes, refreshed after every evaluation, where the
// user assigns controllers to values and switches the comparisons of Main parameters with
// their Aux and last-event twins; copies of the sending parameters gather at the end of
// the list. The Listener itself scales, compares and sends (ParameterSends); the window
// shows its values and edits its settings. Above the list it carries the Listener's
// settings area.
//
// Entry point: TViewAssignListener::OpenOrRaise (the panel's "Edit"); the panel builds the
// window hidden with the constructor when it builds the module.
//
// Threads: GUI thread only. The settings it edits are relaxed words of the Listener's
// ParameterSends and SurpriseMeasure, which the slow thread reads.
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "EineEvalParameterGruppe.h"
#include "ListenerWindowLink.h"
#include "MeterFahrplan.h"

class QLabel;

namespace zelvo {

// The Active/listening switch button (Aktiv = active, Knopf = button).
class AktivKnopf;
class DatListener;
class EvalParGoto;
class EvalParSortierung;
class TZelvoDesktop;
class UserDialogs;

// What the save image keeps of the window itself (its per-parameter settings are each
// group's EvalParameterSettings; the table copies are the Listener's tables1).
struct ParameterWindowState {
    int32_t ScrollPosition = 0;
    int32_t SortOrder = 3;  // 1 event type, 2 parameter type, 3 evaluation
    int32_t GotoEntry = 0;
    int32_t ShowAux = 1;
    int32_t ShowMelodicAndChords = 1;
};

// The Listener's parameter window.
class TViewAssignListener : public QWidget, public ListenerWindowLink {
public:
    // Builds the window hidden, owned by `owner` (the Listener's panel), for `listener`.
    TViewAssignListener(QWidget* owner, TZelvoDesktop& desktop, DatListener& listener);
    ~TViewAssignListener() override;

    // The window of `listener`, built hidden (owned by `owner`) when it has none; then shown
    // and raised. The panel's "Edit" button.
    static TViewAssignListener* OpenOrRaise(QWidget* owner, TZelvoDesktop& desktop, DatListener& listener);
    // The window of `listener`, or null.
    static TViewAssignListener* Of(DatListener& listener);
    // The caption: "View And Assign Parameters For " and the module's name.
    void SetModuleName(const QString& name);

    // --- ListenerWindowLink ---
    void Refresh() override;
    void ShowListening(bool down) override;

    // Copies of sending parameters.
    void CreateParameterCopy(int slot);
    void SyncParameterCopy(EineEvalParameterGruppe* source, EineEvalParameterGruppe* copy);

    // Hides, orders, numbers and shows the boxes: 1 event type, 2 parameter type, 3 evaluation.
    void ArrangeFields(int order);
    void LinkComparisonPartners();
    // The "go to" list's entry: scrolls to the first shown box of that kind.
    void GotoEntry(int entry);
    // The list's height follows the window's.
    void FitListToHeight();

    ParameterWindowState State() const;
    // Applies a stored state: flags, sort order (arranged at once), "go to" entry, scroll.
    void ApplyState(const ParameterWindowState& s);

    // True when a box lies in the visible part of the list.
    bool Visible(const EineEvalParameterGruppe* p) const;

    // The rows of the refresh whose texts are shown again.
    std::vector<EinEvalEinzelParameter*> VisibleRows;
    // The registered real value fields, in registration order (at most 1,000).
    std::vector<EinEvalEinzelParameter*> ValueFields;
    int ValueFieldsAtConstruction = 0;
    // Text parameters: their group and the text last shown (at most 10).
    struct TextDisplay {
        EineEvalParameterGruppe* group;
        std::string shown;
    };
    std::vector<TextDisplay> TextDisplays;
    EineEvalParameterGruppe* ScaleGroup = nullptr;
    std::array<int32_t, 12> ScaleShown{};

    // The parameter list: the 108 catalogue parameters in slot order, then the copies.
    std::vector<std::unique_ptr<EineEvalParameterGruppe>> Groups;
    int GroupsAtConstruction = 0;
    EineEvalParameterGruppe* Group(int i) const {
        return i >= 0 && i < static_cast<int>(Groups.size()) ? Groups[static_cast<size_t>(i)].get() : nullptr;
    }

    int32_t SortOrder = 3;
    int32_t ShowAux = 1;
    int32_t ShowMelodicAndChords = 1;
    int32_t RememberedScroll = 0;
    int32_t PreviousRefreshScroll = 0;
    std::vector<EvalPanelSortier*> Headings;

    // Controls.
    EvalParScroller* EvalParScrollerList = nullptr;
    // What the window scrolls when it is smaller than its widgets; they are built on it.
    QWidget* Page = nullptr;
    QWidget* SettingsArea = nullptr;  // the settings editors are built in here
    AktivKnopf* ListeningButton = nullptr;
    QLabel* HeadingLabel = nullptr;
    EvalEditKnopf* AuxButton = nullptr;
    EvalEditKnopf* MelodicAndChordsButton = nullptr;
    EvalParSortierung* SortList = nullptr;
    EvalParGoto* GotoList = nullptr;

    // The panel builds a connector for a new parameter output of the Listener (its slot)
    // and learns of one switched off; set by the panel.
    std::function<void(int32_t parameter, int32_t slot)> ParameterOutputAdded;
    std::function<void(int32_t parameter)> ParameterOutputSwitchedOff;
    // The panel's Active button shows the listening flag again; set by the panel.
    std::function<void()> RefreshPanelActiveButton;

    DatListener& Listener;
    TZelvoDesktop& Desktop;
    UserDialogs& Dialogs();

    static constexpr int kListTop = 250;
    static constexpr int kListHeight = 470;

protected:
    void closeEvent(QCloseEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void CreateParameterGroups();
    void PlaceHeading(const QString& name, int& y);
    void PlaceBox(EineEvalParameterGruppe* g, int& y);
    bool HiddenByFilters(const EineEvalParameterGruppe* g) const;
    void RememberScroll();

    ModuleId listenerId_;
};

}  // namespace zelvo
