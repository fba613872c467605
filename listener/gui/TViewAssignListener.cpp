/*
 * Builds one box per catalogue parameter, plus one per copy, and lays them out in a scrolling
 * list. ArrangeFields orders, filters and numbers the boxes. The number and y position it leaves
 * on each box then decide what Visible, GotoEntry and Refresh work on. Refresh compares the
 * Listener's values with those last shown, so that unchanged rows cost little. Copies are appended
 * to Groups after the catalogue parameters and stay tied to their source through CopyPartner. The
 * constructor has to build the list first, then the groups, and link and arrange them only after
 * that.
 */
#include "TViewAssignListener.h"

#include <QCloseEvent>
#include <QLabel>
#include <QResizeEvent>
#include <QShowEvent>
#include <algorithm>
#include <cstdlib>

#include "AktivKnopf.h"
#include "DatListener.h"
#include "EditorWindow.h"
#include "EvalParLists.h"
#include "Evaluation.h"
#include "GUIModul.h"
#include "Knoepfe.h"
#include "TZelvoDesktop.h"
#include "ZelvoEngine.h"

namespace zelvo {

namespace {
constexpr int kWidth = 1025;
constexpr int kHeight = 770;
// At the initial height this gives 770 - 300 = 470, which is kListHeight, so fitting the list to
// an unresized window leaves it as built.
constexpr int kBelowList = 300;  // the window's height minus the list's
constexpr int kSettingsHeight = 222;
constexpr int kControlsTop = 224;
constexpr int kHeadingHeight = 30;
// Stands in a box's Number while it is not placed. It must stay above any real number: 108
// parameters with at most one copy each give at most 216 boxes.
constexpr int kNotShown = 1000;
constexpr int kGotoMargin = 50;
constexpr int kFirstCopyRoom = 30;  // the copies' heading
constexpr int kRequestedOrderEvaluation = 3;
constexpr char kCopyPrefix[] = " COPY OF ACTIVE PARAMETER: ";
constexpr char kCaptionPrefix[] = "View And Assign Parameters For ";
}  // namespace

TViewAssignListener::TViewAssignListener(QWidget* owner, TZelvoDesktop& desktop, DatListener& listener)
    : QWidget(owner, Qt::Window), Listener(listener), Desktop(desktop), listenerId_(listener.Id()) {
    setWindowTitle(QStringLiteral("View And Assign Listener Parameters"));
    // The form's face at the size of 8 every form has unless it says otherwise: the boxes'
    // labels take it, whatever size the desktop gives its own texts.
    setFont(QFont(QStringLiteral("MS Sans Serif"), 8));
    // The parameters take their table slots in creation order.
    Listener.ValueTableCopies = 0;
    move(0, 0);
    resize(kWidth, kHeight);
    ValueFields.reserve(1000);

    // The list follows the window's height; only a narrower window scrolls sideways.
    Page = EditorPage::Install(*this, Qt::Horizontal);
    // The area ends at 222, just above the controls at 224 and the list at kListTop, 250. Making
    // it taller means moving both.
    SettingsArea = new QWidget(Page);
    SettingsArea->setGeometry(0, 0, kWidth, kSettingsHeight);
    EvalParScrollerList = new EvalParScroller(Page, kListTop, 0, kListHeight);
    EvalParScrollerList->Scrolled = [this](int) { RememberScroll(); };
    CreateParameterGroups();
    // Both counts are taken before any copy can exist, so they mark where the catalogue's own
    // groups and rows end.
    GroupsAtConstruction = static_cast<int>(Groups.size());
    ValueFieldsAtConstruction = static_cast<int>(ValueFields.size());
    // Partners are searched for across the whole of Groups, so every catalogue group must exist by
    // now.
    LinkComparisonPartners();

    // With both flags at 1 HiddenByFilters rejects nothing, so the first arrangement places every
    // catalogue parameter.
    SortOrder = kRequestedOrderEvaluation;
    ShowAux = 1;
    ShowMelodicAndChords = 1;
    ArrangeFields(kRequestedOrderEvaluation);

    HeadingLabel = new QLabel(QStringLiteral("                      LISTENER PARAMETERS:"), Page);
    HeadingLabel->setFont(EvalFont(font().pointSize(), true));
    FillBackground(HeadingLabel, kWhite);
    HeadingLabel->setGeometry(1, kControlsTop, 336, kSpeedButtonHeight);
    // QRect::right() is the last column inside the rectangle, hence the + 1: the label starts at 1
    // and is 336 wide, right() is 336, and the next control starts at 337. The controls after it
    // chain in the same way.
    int left = HeadingLabel->geometry().right() + 1;
    AuxButton = new EvalEditKnopf(Page, 1, QStringLiteral("Hiding Aux Eval."),
                                  QStringLiteral("Showing Aux Eval."), 120, kControlsTop, left, &ShowAux);
    left = AuxButton->geometry().right() + 1;
    MelodicAndChordsButton = new EvalEditKnopf(Page, 1, QStringLiteral("Hiding 'Mel.+ Chords'"),
                                               QStringLiteral("Showing 'Mel.+ Chords'"), 150, kControlsTop,
                                               left, &ShowMelodicAndChords);
    // Passing the current SortOrder makes ArrangeFields keep the scroll position. A different
    // order would send the list back to the top.
    AuxButton->Rearrange = [this] { ArrangeFields(SortOrder); };
    MelodicAndChordsButton->Rearrange = [this] { ArrangeFields(SortOrder); };
    left = MelodicAndChordsButton->geometry().right() + 1;
    SortList = new EvalParSortierung(Page, kControlsTop - 1, left);
    SortList->resize(SortList->width(), SortList->height() - 2);
    SortList->SortChange = [this](int order) {
        ArrangeFields(order);
        EvalParScrollerList->setFocus();
    };
    left = SortList->geometry().right() + 1;
    GotoList = new EvalParGoto(Page, kControlsTop - 1, left);
    GotoList->GotoChange = [this](int entry) { GotoEntry(entry); };

    ListeningButton = new AktivKnopf(SettingsArea, &Listener.active, 10, 35, 120, QStringLiteral("Listening"),
                                     QStringLiteral("Not Listening"));
    // The panel's own callback takes precedence. Without one the panel is looked up through the
    // desktop, and either the panel or its button may be absent.
    ListeningButton->RefreshOwnerButton = [this] {
        if (RefreshPanelActiveButton) {
            RefreshPanelActiveButton();
            return;
        }
        GUIModul* panel = Desktop.PanelOfModule(&Listener);
        if (panel != nullptr && panel->ActiveButton != nullptr) panel->ActiveButton->ActiveKnopfUpdate();
    };

    // When the desktop knows no panel for the module yet, the general title set above stays until
    // SetModuleName is called.
    GUIModul* panel = Desktop.PanelOfModule(&Listener);
    if (panel != nullptr) SetModuleName(panel->ModuleName);
    // From here on Of() finds this window. Surprise is enabled for as long as the window exists,
    // not just while it is visible, and the destructor takes both settings back.
    Listener.ParameterWindow = this;
    Listener.Surprise.Enabled = 1;
}

// The lookup uses the id stored at construction and compares addresses only, so nothing is read
// from the Listener until it is known to exist. Checking ParameterWindow as well keeps a window
// from clearing a link that belongs to another one.
TViewAssignListener::~TViewAssignListener() {
    // The module may be gone already (deleted before its panel): then nothing points here.
    if (Desktop.Engine().FindById(listenerId_) == &Listener && Listener.ParameterWindow == this) {
        Listener.Surprise.Enabled = 0;
        Listener.ParameterWindow = nullptr;
    }
}

UserDialogs& TViewAssignListener::Dialogs() {
    return Desktop.Dialogs();
}

void TViewAssignListener::SetModuleName(const QString& name) {
    setWindowTitle(QString::fromLatin1(kCaptionPrefix) + name);
}

// A dynamic_cast of a null pointer yields null, so a Listener without a window needs no separate
// test.
TViewAssignListener* TViewAssignListener::Of(DatListener& listener) {
    return dynamic_cast<TViewAssignListener*>(listener.ParameterWindow);
}

// A closed window is merely hidden and still linked, so it comes back here with its order, filters
// and copies intact. `owner` matters only when a new window is built.
TViewAssignListener* TViewAssignListener::OpenOrRaise(QWidget* owner, TZelvoDesktop& desktop,
                                                      DatListener& listener) {
    TViewAssignListener* w = Of(listener);
    if (w == nullptr) w = new TViewAssignListener(owner, desktop, listener);
    w->show();
    w->raise();
    w->activateWindow();
    return w;
}

// Groups are pushed in slot order, so a group's index equals its slot. CreateParameterCopy relies
// on this when it passes a slot to Group().
void TViewAssignListener::CreateParameterGroups() {
    const auto& catalogue = ParameterCatalogue();
    for (int slot = 0; slot < kEvalParameterSlots; ++slot) {
        const ParameterDescriptor& d = catalogue[static_cast<size_t>(slot)];
        // A copy passes its source's TableCopyIndex in place of the -1.
        Groups.push_back(std::make_unique<EineEvalParameterGruppe>(*this, std::string(d.Name), d, slot, -1));
    }
}

// --- events ---

void TViewAssignListener::closeEvent(QCloseEvent* e) {
    // Closing only hides: the window lives as long as its panel.
    QFont f = font();
    f.setFamily(QString::fromLatin1(kPanelFontFamily));  // the name only: the size stays
    setFont(f);
    hide();
    // An ignored close event tells Qt not to carry the close through. The hide() above has already
    // taken the window off the screen.
    e->ignore();
}

void TViewAssignListener::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    RememberScroll();
}

void TViewAssignListener::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    FitListToHeight();
}

void TViewAssignListener::FitListToHeight() {
    // The pointer is null until the constructor has built the list, so a resize that arrives
    // earlier changes nothing.
    if (EvalParScrollerList == nullptr) return;
    // A window 900 high gives a list of 600. One of 200 would give -100, which is held at 0. The
    // content keeps its height, but is handed over again because the view around it has changed.
    EvalParScrollerList->resize(EvalParScrollerList->width(), std::max(0, height() - kBelowList));
    EvalParScrollerList->SetContentHeight(EvalParScrollerList->Inner()->height());
}

void TViewAssignListener::RememberScroll() {
    RememberedScroll = EvalParScrollerList->ScrollPosition();
}

void TViewAssignListener::ShowListening(bool down) {
    ListeningButton->setChecked(down);
    ListeningButton->ApplyState();
}

bool TViewAssignListener::Visible(const EineEvalParameterGruppe* p) const {
    // The number has to be tested first: a filtered box is hidden without being moved, so its old
    // y could still fall inside the view.
    if (p == nullptr || p->Field->Number == kNotShown) return false;
    // Turns the box's place in the content into its place in the view. A box at 500 with height
    // 100 has top -50 at scroll 550 and still shows. At scroll 600 top is -100, and it is out.
    const int top = p->Field->y() - EvalParScrollerList->ScrollPosition();
    return top > -p->Field->height() && top < EvalParScrollerList->height();
}

// --- the refresh ---

void TViewAssignListener::Refresh() {
    VisibleRows.clear();

    for (TextDisplay& t : TextDisplays) {
        const SharedText<kSharedTextSize>* text = t.group->Text();
        // A text out of view is skipped without updating `shown`, so the difference remains and is
        // drawn by the first refresh after the box scrolls into view.
        if (text == nullptr || !Visible(t.group)) continue;
        std::string now = text->Get();
        if (now == t.shown) continue;
        t.group->TextLabel->setText(QString::fromStdString(now));
        t.shown = std::move(now);
    }

    if (ScaleGroup != nullptr && Visible(ScaleGroup)) {
        // A nonzero entry paints its marker red, and zero gives the key its own white or black
        // back. Only entries that differ from ScaleShown are repainted.
        const Evaluation& e = *Listener.Analysis();
        for (size_t c = 0; c < 12; ++c) {
            const int32_t v = e.CurrentScale[c];
            if (v == ScaleShown[c]) continue;
            FillBackground(ScaleGroup->ScaleMarkers[c], v != 0                         ? kRed
                                                        : ScaleGroup->WhiteKey[c] != 0 ? kWhite
                                                                                       : kBlack);
            ScaleShown[c] = v;
        }
    }

    // The Listener took the values, compared and sent after the evaluation; the rows
    // show what changed. A copy's row takes its value itself.
    EineEvalParameterGruppe* lastChanged = nullptr;
    for (EinEvalEinzelParameter* row : ValueFields) {
        EineEvalParameterGruppe* g = row->Group;
        if (g->IsOriginal()) {
            const int32_t v = row->Row.Real.Load();
            // Negative values are not shown. LastShownValue advances even for a box out of view,
            // so this comparison cannot tell later that its text is stale. The scrolled branch
            // further down covers that case.
            if (v < 0 || v == row->RealField->LastShownValue) continue;
            row->RealField->LastShownValue = v;
        } else {
            const int32_t v = row->RealValue();
            if (v < 0 || v == row->RealField->LastShownValue) continue;
            row->Recompute();
        }
        if (Visible(g)) VisibleRows.push_back(row);
        // The diffusion value is updated once per run of rows from the same group, when the next
        // group begins. If A1, A2 and B1 changed, A is updated on reaching B1 and B after the
        // loop. Rows of one group should therefore stay adjacent in ValueFields.
        if (lastChanged != nullptr && lastChanged != g) lastChanged->UpdateDiffusionValue();
        lastChanged = g;
    }
    if (lastChanged != nullptr) lastChanged->UpdateDiffusionValue();
    for (const auto& g : Groups)
        if (g->IsOriginal() && g->EvalKind == kEvalMain) g->ShowMarks();

    const int scroll = EvalParScrollerList->ScrollPosition();
    // With the list unmoved, the changed rows in view are enough. After a scroll, boxes may have
    // come into view whose values changed unseen, so every visible box shows all rows that have a
    // value.
    if (scroll == PreviousRefreshScroll) {
        for (EinEvalEinzelParameter* row : VisibleRows) row->ShowTexts();
    } else {
        for (const auto& g : Groups) {
            if (!Visible(g.get())) continue;
            for (EinEvalEinzelParameter* row : g->Rows())
                if (row != nullptr && row->RealField->LastShownValue >= 0) row->ShowTexts();
            g->UpdateDiffusionValue();
        }
    }
    PreviousRefreshScroll = scroll;
}

// --- copies ---

void TViewAssignListener::CreateParameterCopy(int slot) {
    EineEvalParameterGruppe* source = Group(slot);
    // A parameter has at most one copy, and a copy cannot itself be copied.
    if (source == nullptr || source->CopyPartner != nullptr || source->IsCopy != 0) return;
    // Must be determined before the new copy joins Groups, or it would always be false.
    const bool firstCopy =
        std::none_of(Groups.begin(), Groups.end(), [](const auto& g) { return g->IsCopy != 0; });
    const int index = static_cast<int>(Groups.size());
    auto copy = std::make_unique<EineEvalParameterGruppe>(
        *this, kCopyPrefix + source->Name, source->Descriptor(), index, source->TableCopyIndex);
    copy->IsCopy = 1;
    copy->CopyPartner = source;
    copy->ComparedScaled = copy->AverageRow != nullptr ? &copy->AverageRow->Scaled
                           : copy->MinRow != nullptr   ? &copy->MinRow->Scaled
                                                       : nullptr;
    // The pointer stays valid when the unique_ptr moves into Groups, because the group object
    // itself does not move.
    source->CopyPartner = copy.get();
    source->CopyIndex = index;
    // Copies are placed above the other boxes, so a new one pushes the rest down by its height,
    // and the first also by its heading. Scrolling by the same amount keeps the view on the same
    // boxes: from 400, a first copy 120 high gives 550. Both inputs are read before the move and
    // the rearrangement.
    const int target =
        EvalParScrollerList->ScrollPosition() + copy->Field->height() + (firstCopy ? kFirstCopyRoom : 0);
    Groups.push_back(std::move(copy));
    ArrangeFields(SortOrder);
    EvalParScrollerList->SetScrollPosition(target);
    RememberScroll();
    if (isVisible()) EvalParScrollerList->setFocus();
}

void TViewAssignListener::SyncParameterCopy(EineEvalParameterGruppe* source, EineEvalParameterGruppe* copy) {
    if (source == nullptr || copy == nullptr) return;
    // Syncing is 1 while the copy's settings and widgets are being written. An early return added
    // below would leave it set.
    copy->Syncing = 1;
    // The bound number and the displayed text are both taken from the source. A field missing on
    // either side is skipped.
    const auto takeText = [](EvalTEdit* to, const EvalTEdit* from) {
        if (to == nullptr || from == nullptr) return;
        to->BoundInt()->Store(from->BoundInt()->Load());
        to->ShowText(from->text());
    };
    const auto takeSwitch = [](ContrOnKnopf* to, const ContrOnKnopf* from) {
        if (to == nullptr || from == nullptr) return;
        to->Bound->Store(from->Bound->Load());
        to->ShowState();
    };
    const auto sourceRows = source->Rows();
    const auto copyRows = copy->Rows();
    // Rows are paired by index, which works because a copy is built from its source's descriptor.
    // Either side may have a gap.
    for (size_t i = 0; i < copyRows.size(); ++i) {
        EinEvalEinzelParameter* c = copyRows[i];
        const EinEvalEinzelParameter* s = sourceRows[i];
        if (c == nullptr || s == nullptr) continue;
        takeSwitch(c->RealSendButton, s->RealSendButton);
        takeSwitch(c->ScaledSendButton, s->ScaledSendButton);
        takeText(c->RealChannelField, s->RealChannelField);
        takeText(c->RealControllerField, s->RealControllerField);
        takeText(c->ScaledChannelField, s->ScaledChannelField);
        takeText(c->ScaledControllerField, s->ScaledControllerField);
    }
    if (source->SurpriseButton != nullptr) takeSwitch(copy->SurpriseButton, source->SurpriseButton);
    // The factor is not written through takeText, so both fields are checked here.
    if (source->SurpriseFactorField != nullptr && copy->SurpriseFactorField != nullptr) {
        copy->SurpriseFactor = source->SurpriseFactor.Load();
        copy->SurpriseFactorField->ShowText(source->SurpriseFactorField->text());
    }
    if (source->DiffusionSendButton != nullptr) {
        takeSwitch(copy->DiffusionSendButton, source->DiffusionSendButton);
        takeText(copy->DiffusionChannelField, source->DiffusionChannelField);
        takeText(copy->DiffusionControllerField, source->DiffusionControllerField);
    }
    if (source->EvalKind == kEvalMain) {
        takeSwitch(copy->AuxButton, source->AuxButton);
        takeSwitch(copy->LastButton, source->LastButton);
    }
    copy->Syncing = 0;
}

// --- arranging ---

bool TViewAssignListener::HiddenByFilters(const EineEvalParameterGruppe* g) const {
    if (g->EvalKind == kEvalAux && ShowAux == 0) return true;
    // Special parameters survive this filter, whereas the Aux filter above makes no such
    // exception.
    return g->EventType == kEventMelodicAndChords && ShowMelodicAndChords == 0 && g->IsSpecial == 0;
}

void TViewAssignListener::PlaceHeading(const QString& name, int& y) {
    // `y` is the running content offset shared by headings and boxes. The pointer is kept in
    // Headings so that the next arrangement can delete the panel.
    Headings.push_back(
        new EvalPanelSortier(EvalParScrollerList->Inner(), name, y, EvalParScroller::kWidth - 33));
    y += kHeadingHeight;
}

void TViewAssignListener::PlaceBox(EineEvalParameterGruppe* g, int& y) {
    g->Field->move(0, y);
    y += g->Field->height();
    // Count rises before it is assigned, so numbers run from 1 downwards through the list.
    // Headings get none.
    EvalParScrollerList->Count += 1;
    g->Field->Number = EvalParScrollerList->Count;
}

void TViewAssignListener::ArrangeFields(int order) {
    EvalParScroller& list = *EvalParScrollerList;
    // Must be read before SortOrder is overwritten below. Rearranging in the same order keeps the
    // position, and a new order starts at the top.
    const int scroll = order == SortOrder ? list.ScrollPosition() : 0;
    for (const auto& g : Groups) {
        g->Field->hide();
        g->Field->Number = kNotShown;
    }
    for (EvalPanelSortier* h : Headings) delete h;
    Headings.clear();
    SortOrder = order;
    list.Count = 0;
    int y = 0;

    // Copies come first in every order and are not subject to the filters.
    if (std::any_of(Groups.begin(), Groups.end(), [](const auto& g) { return g->IsCopy != 0; })) {
        PlaceHeading(QStringLiteral("Copies Of Active Parameters"), y);
        for (const auto& g : Groups)
            if (g->IsCopy != 0) PlaceBox(g.get(), y);
    }
    const auto placeable = [this](const EineEvalParameterGruppe* g) {
        return g->IsCopy == 0 && !HiddenByFilters(g);
    };

    if (order == 3) {
        int previousKey = -1;
        for (const auto& g : Groups) {
            if (!placeable(g.get())) continue;
            // A heading is placed whenever the key changes along the slot order, so keys 0, 0, 1
            // give two headings. Filtered groups are skipped before the comparison, and a section
            // with nothing to place gets no heading.
            const int key = g->EvalKind + g->IsSpecial;
            if (key != previousKey) PlaceHeading(QString::fromLatin1(EvaluationName(key).data()), y);
            previousKey = key;
            PlaceBox(g.get(), y);
        }
    } else if (order == 1) {
        static const char* const kHeadings[] = {"Melodic Input", "Chords", "Groups",
                                                "All Input (Melodies + Chords)"};
        for (int eventType = kEventMelodic; eventType <= kEventMelodicAndChords; ++eventType) {
            // This event type is the last of the loop, so leaving here drops its heading together
            // with its boxes.
            if (eventType == kEventMelodicAndChords && ShowMelodicAndChords == 0) break;
            PlaceHeading(QString::fromLatin1(kHeadings[eventType - 1]), y);
            for (const auto& g : Groups)
                if (placeable(g.get()) && g->EventType == eventType) PlaceBox(g.get(), y);
        }
    } else if (order == 2) {
        PlaceHeading(QString::fromLatin1(EvaluationName(kSpecialParametersName).data()), y);
        for (const auto& g : Groups)
            if (g->IsCopy == 0 && g->IsSpecial != 0) PlaceBox(g.get(), y);
        for (int t = 10; t <= 89; ++t) {
            // The outer loop runs over the types, so boxes are sorted by type and, within a type,
            // by slot.
            const auto ofType = [t, &placeable](const auto& g) {
                return placeable(g.get()) && g->IsSpecial == 0 && g->ParameterType == t;
            };
            // The test looks for a placeable box of exactly type t. The headings at 63 and 80
            // below are placed regardless, and the limit of 70 keeps 80 from getting two.
            if (t % 10 == 0 && t <= 70 && std::any_of(Groups.begin(), Groups.end(), ofType))
                PlaceHeading(QString::fromLatin1(ParameterTypeName(t).data()), y);
            if (t == 63) PlaceHeading(QStringLiteral("Groups"), y);
            if (t == 80) PlaceHeading(QStringLiteral("Rests"), y);
            for (const auto& g : Groups)
                if (ofType(g)) PlaceBox(g.get(), y);
        }
    }

    // The new height goes in before the position, so that the scroll applies to the new content
    // and not the old.
    list.SetContentHeight(y);
    list.SetScrollPosition(scroll);
    RememberScroll();
    // Unplaced boxes still carry 1000, which is above Count, and stay hidden.
    for (const auto& g : Groups)
        if (g->Field->Number <= list.Count) g->Field->show();
}

void TViewAssignListener::LinkComparisonPartners() {
    const auto onlyOrAverage = [](EineEvalParameterGruppe* g) -> EinEvalEinzelParameter* {
        return g->AverageRow != nullptr ? g->AverageRow : g->MinRow;
    };
    const auto compare = [&](EineEvalParameterGruppe* g) {
        g->ComparedRow = onlyOrAverage(g);
        g->ComparedScaled = g->ComparedRow != nullptr ? &g->ComparedRow->Scaled : nullptr;
    };
    for (const auto& owned : Groups) {
        EineEvalParameterGruppe* g = owned.get();
        if (g->IsCopy != 0) continue;
        if (g->EvalKind == kEvalLastOrSpecial) compare(g);
        // An Aux box may already have been linked from a Main box earlier in this loop. The null
        // test keeps that link.
        if (g->EvalKind == kEvalAux && g->ComparedRow == nullptr) compare(g);
        if (g->EvalKind != kEvalMain) continue;
        compare(g);
        for (const auto& other : Groups) {
            EineEvalParameterGruppe* a = other.get();
            // The Aux twin shares parameter type and event type with its Main. The first match in
            // slot order wins, and both sides store the link.
            if (a->EvalKind == kEvalAux && a->ParameterType == g->ParameterType &&
                a->EventType == g->EventType) {
                g->AuxPartner = a;
                a->MainOfAux = g;
                compare(a);
                break;
            }
        }
        // Without a live source there is nothing to identify a last-event twin by, so the search
        // is skipped.
        if (g->LiveValue.source == EvalSource::None) continue;
        for (const auto& other : Groups) {
            EineEvalParameterGruppe* l = other.get();
            EinEvalEinzelParameter* row = onlyOrAverage(l);
            if (l == g || row == nullptr || l->Value != g->LiveValue || l->EvalKind == kEvalMain) continue;
            g->LastPartner = l;
            l->MainOfLast = g;
            l->ComparedRow = l->MinRow;
            l->ComparedScaled = l->MinRow != nullptr ? &l->MinRow->Scaled : nullptr;
            // The caption is cut at the first " - ", so "Abc - Def" gives "->Abc". Without a
            // separator find returns npos, and substr then takes the whole caption.
            const size_t cut = l->Caption.find(" - ");
            g->CompareText = "->" + l->Caption.substr(0, cut);
            if (g->CompareLabel != nullptr) g->CompareLabel->setText(QString::fromStdString(g->CompareText));
            break;
        }
    }
}

// --- navigation and state ---

void TViewAssignListener::GotoEntry(int entry) {
    const EineEvalParameterGruppe* best = nullptr;
    for (const auto& g : Groups) {
        if (g->Field->Number == kNotShown || !EvalParGoto::Selects(entry, g->Descriptor())) continue;
        // The lowest number is the topmost box, whatever its slot. Copies share their source's
        // descriptor and stand first, so a matching copy is chosen ahead of its original.
        if (best == nullptr || g->Field->Number < best->Field->Number) best = g.get();
    }
    // No shown box of that kind: the list stays where it is.
    if (best == nullptr) return;
    EvalParScrollerList->SetScrollPosition(0);
    // Leaves 50 pixels above the box: y 800 scrolls to 750, while y 30 would give -20 and is held
    // at 0.
    EvalParScrollerList->SetScrollPosition(std::max(0, best->Field->y() - kGotoMargin));
    RememberScroll();
    EvalParScrollerList->setFocus();
}

ParameterWindowState TViewAssignListener::State() const {
    ParameterWindowState s;
    s.ScrollPosition = EvalParScrollerList->ScrollPosition();
    s.SortOrder = SortOrder;
    s.GotoEntry = GotoList->currentIndex();
    s.ShowAux = ShowAux;
    s.ShowMelodicAndChords = ShowMelodicAndChords;
    return s;
}

void TViewAssignListener::ApplyState(const ParameterWindowState& s) {
    // The filter flags come before ArrangeFields, which decides by them which boxes to place.
    AuxButton->SetState(s.ShowAux != 0);
    MelodicAndChordsButton->SetState(s.ShowMelodicAndChords != 0);
    // Any stored number names one of the three orders.
    const int entry = ((s.SortOrder % 3) + 3) % 3;
    const int order = entry == 0 ? 3 : entry;
    ArrangeFields(order);
    SortList->setCurrentIndex(EvalParSortierung::EntryOfOrder(order));
    // An entry of -1 becomes 0, and one past the end becomes the last.
    GotoList->setCurrentIndex(std::clamp(s.GotoEntry, 0, EvalParGoto::kEntries - 1));
    // The position goes last, because ArrangeFields returns to the top when the stored order
    // differs from the current one.
    EvalParScrollerList->SetScrollPosition(std::max(0, s.ScrollPosition));
    RememberScroll();
}

}  // namespace zelvo
