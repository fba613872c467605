// Where windows appear: every dialog opens centred on the main window and wholly on the
// screen; a new module panel never lands exactly on top of another.
#include <QScreen>
#include <functional>

#include "ModalDialogs.h"
#include "RoomFixture.h"
#include "THardwareSettings.h"
#include "TNotizBlock.h"

namespace zelvo::test {
namespace {

// How a dialog is opened, then handed to the test while it is up.
struct DialogKind {
    const char* name;
    std::function<void(DesktopFixture&, SwitchedDialogs&, const std::function<void(QWidget&)>&)> open;
};

void PrintTo(const DialogKind& k, std::ostream* os) {
    *os << k.name;
}

class DialogPlacementTest : public RoomFixture, public ::testing::WithParamInterface<DialogKind> {
public:
    DialogPlacementTest() { windowDialogs = &switched; }
    void SetUp() override {
        RoomFixture::SetUp();
        switched.qt.SetParent(desk.get());
        switched.real = true;
    }
    using RoomFixture::Choose;
    using RoomFixture::desk;
    SwitchedDialogs switched{dialogs};
};

// Measures a modal dialog once it is shown, then closes it.
void WhileModalShown(const std::function<void()>& open, const std::function<void(QWidget&)>& look) {
    const ModalRun run = WhileModal(open, [&look](QDialog& d) {
        if (QTest::qWaitForWindowExposed(&d)) {
            QCoreApplication::processEvents();
            look(d);
        }
        d.reject();
    });
    EXPECT_FALSE(run.timedOut);
}

const DialogKind kDialogs[] = {
    {"Settings",
     [](DesktopFixture& t, SwitchedDialogs&, const std::function<void(QWidget&)>& look) {
         static_cast<DialogPlacementTest&>(t).Choose("Global Audio and Midi In Settings");
         THardwareSettings* d = static_cast<DialogPlacementTest&>(t).desk->HardwareSettings;
         ASSERT_NE(d, nullptr);
         ASSERT_TRUE(QTest::qWaitForWindowExposed(d));
         look(*d);
         d->close();
         QCoreApplication::processEvents();  // a closed dialog goes
     }},
    {"NotePad",
     [](DesktopFixture& t, SwitchedDialogs&, const std::function<void(QWidget&)>& look) {
         TSchnappschuss* room = static_cast<DialogPlacementTest&>(t).desk->ActiveRoom;
         room->ShowRoomNote();
         ASSERT_NE(room->NotePad(), nullptr);
         ASSERT_TRUE(QTest::qWaitForWindowExposed(room->NotePad()));
         look(*room->NotePad());
         room->NotePad()->close();
         QCoreApplication::processEvents();
     }},
    {"MessageBox",
     [](DesktopFixture& t, SwitchedDialogs&, const std::function<void(QWidget&)>& look) {
         WhileModalShown([&t] { static_cast<DialogPlacementTest&>(t).Choose("Save selected Modules"); },
                         look);
     }},
    {"FileDialog",
     [](DesktopFixture& t, SwitchedDialogs&, const std::function<void(QWidget&)>& look) {
         WhileModalShown([&t] { static_cast<DialogPlacementTest&>(t).Choose("Open Room (Ctr+O)"); }, look);
     }},
};

// The main window in the middle of the screen and near each of its corners: the dialog's
// centre is the main window's wherever that leaves it wholly on the screen.
TEST_P(DialogPlacementTest, OpensCentredOnTheMainWindowAndWhollyOnTheScreen) {
    const QRect area = desk->screen()->availableGeometry();
    desk->resize(area.width() / 2, area.height() / 2);
    const QPoint places[] = {
        area.center() - QPoint(area.width() / 4, area.height() / 4),
        area.bottomRight() - QPoint(area.width() / 3, area.height() / 3),
        area.topLeft() - QPoint(area.width() / 3, area.height() / 3),
        QPoint(area.right() - area.width() / 8, area.top()),
        QPoint(area.left(), area.bottom() - area.height() / 8),
    };
    for (const QPoint& at : places) {
        SCOPED_TRACE(::testing::Message() << "main window at " << at.x() << "," << at.y());
        desk->move(at);
        QCoreApplication::processEvents();
        const QRect main = desk->frameGeometry();
        bool looked = false;
        GetParam().open(*this, switched, [&](QWidget& d) {
            looked = true;
            const QRect frame = d.frameGeometry();
            EXPECT_TRUE(area.contains(frame))
                << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
            QRect centred(QPoint(0, 0), frame.size());
            centred.moveCenter(main.center());
            if (area.contains(centred)) {
                EXPECT_LE((frame.center() - main.center()).manhattanLength(), 2)
                    << frame.center().x() << "," << frame.center().y();
            }
        });
        EXPECT_TRUE(looked);
    }
}

INSTANTIATE_TEST_SUITE_P(Dialogs, DialogPlacementTest, ::testing::ValuesIn(kDialogs),
                         [](const auto& p) { return std::string(p.param.name); });

using MessageBoxTest = DialogPlacementTest;

// A box with a short text was cut to its text's width, its title to "Me... ge"; and the
// settings window, which stays on top, hid a box that belonged to the main window.
TEST_F(MessageBoxTest, ABoxShowsItsWholeTitleInFrontOfTheSettingsWindow) {
    Choose("Global Audio and Midi In Settings");
    ASSERT_NE(desk->HardwareSettings, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(desk->HardwareSettings));
    const ModalRun run = WhileModal(
        [this] { desk->Dialogs().MessageBox("x", "Two Midi/Audio In Modules", DialogButtons::Ok); },
        [this](QDialog& box) {
            EXPECT_TRUE(QTest::qWaitForWindowExposed(&box));
            EXPECT_GE(box.width(), box.fontMetrics().horizontalAdvance(box.windowTitle()) + 100);
            EXPECT_EQ(box.parentWidget(), desk->HardwareSettings);
            box.accept();
        });
    EXPECT_FALSE(run.timedOut);
    desk->HardwareSettings->close();
    QCoreApplication::processEvents();
}

// A question asked from an editor belonged to the main window: answered, it left the main
// window active, in front of the editor the user was working in.
TEST_F(MessageBoxTest, ABoxAskedFromAnotherWindowBelongsToIt) {
    QWidget editor;
    editor.resize(300, 200);
    editor.show();
    editor.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&editor));
    const ModalRun run =
        WhileModal([this] { desk->Dialogs().MessageBox("Save?", "Message", DialogButtons::OkCancel); },
                   [&editor](QDialog& box) {
                       EXPECT_EQ(box.parentWidget(), &editor);
                       box.accept();
                   });
    EXPECT_FALSE(run.timedOut);
}

using PanelPlacementTest = RoomFixture;

// The panels of a room that overlap another panel of it, named by their numbers.
std::string Overlaps(const std::vector<GUIModul*>& panels) {
    std::string out;
    for (size_t i = 0; i < panels.size(); ++i)
        for (size_t j = i + 1; j < panels.size(); ++j)
            if (panels[i]->geometry().intersects(panels[j]->geometry()))
                out += std::to_string(panels[i]->Tag()) + "/" + std::to_string(panels[j]->Tag()) + " ";
    return out;
}

// New modules piled up at the room's top left over the In module's outputs, the first a
// user wires, and pasted modules landed exactly on each other.
TEST_F(PanelPlacementTest, ANewPanelCoversNoOtherPanel) {
    Choose("Audio/Midi In");
    Choose("Audio/Midi Out");
    std::vector<GUIModul*> panels = desk->PanelsOfRoom(Room(1));
    ASSERT_EQ(panels.size(), 2u);
    // Where the type's own place is free, the panel stays there.
    EXPECT_EQ(panels[0]->pos(), QPoint(2, 155));
    EXPECT_EQ(panels[1]->pos(), QPoint(Room(1)->width() - 147, 155));
    for (int i = 0; i < 3; ++i) Choose("Audio/Midi Out");
    for (int i = 0; i < 3; ++i) Make<ParameterPanel>(kTypeModifier)->MoveToFreePlace();
    panels = desk->PanelsOfRoom(Room(1));
    ASSERT_EQ(panels.size(), 8u);
    EXPECT_EQ(panels[0]->pos(), QPoint(2, 155));
    EXPECT_EQ(Overlaps(panels), "");
    const QRect visible(QPoint(0, 0), Room(1)->VisibleSize());
    for (const GUIModul* g : panels) EXPECT_TRUE(visible.contains(g->geometry())) << g->Tag();

    // Copied and pasted twice: each paste keeps its panels' arrangement and covers none.
    desk->DeselectAll();
    for (size_t i = 5; i < 8; ++i) Select(panels[i]);
    Choose("Copy Selected Modules (Ctr+C)");
    Choose("Paste (Ctr+V)");
    Choose("Paste (Ctr+V)");
    panels = desk->PanelsOfRoom(Room(1));
    ASSERT_EQ(panels.size(), 14u);
    EXPECT_EQ(Overlaps(panels), "");
    for (size_t paste : {8u, 11u})
        for (size_t k = 1; k < 3; ++k)
            EXPECT_EQ(panels[paste + k]->pos() - panels[paste]->pos(),
                      panels[5 + k]->pos() - panels[5]->pos());
}

// A room opened into a new room window grew past the main window, which hid its right
// part, the Out module's place, behind the main window's edge.
TEST_F(PanelPlacementTest, ARoomOpenedInANewRoomStaysInsideTheMainWindow) {
    Choose("Audio/Midi In");
    Choose("Audio/Midi Out");
    const QSize area = desk->Area()->viewport()->size();
    desk->PanelsOfRoom(Room(1))[1]->move(area.width(), area.height());
    const std::string file = RoomPath("Wide.room");
    SaveAs(file);
    Choose("New Room (Ctr+N)");
    Open(file);
    const QRect inside(QPoint(0, 0), area);
    EXPECT_TRUE(inside.contains(Room(2)->frameGeometry()))
        << Room(2)->frameGeometry().right() << "," << Room(2)->frameGeometry().bottom();
    // What does not fit is reached by the room's own scroll bars.
    EXPECT_EQ(desk->PanelsOfRoom(Room(2))[1]->pos(), QPoint(area.width(), area.height()));
}

TEST_F(PanelPlacementTest, ARoomReadFromAFileKeepsTheStoredPlaces) {
    Choose("Audio/Midi Out");
    Make<GUIOutModul>(kTypeOut);  // made by the room reader's factory: on the same place
    std::vector<GUIModul*> panels = desk->PanelsOfRoom(Room(1));
    ASSERT_EQ(panels[0]->pos(), panels[1]->pos());
    const QPoint stored = panels[0]->pos();
    const std::string file = RoomPath("Stacked.room");
    SaveAs(file);
    Choose("New Room (Ctr+N)");
    Open(file);
    panels = desk->PanelsOfRoom(Room(2));
    ASSERT_EQ(panels.size(), 2u);
    EXPECT_EQ(panels[0]->pos(), stored);
    EXPECT_EQ(panels[1]->pos(), stored);
}

// New rooms cascaded past the main window's right edge, and a click on the part of a room
// that showed under a later one did not always bring that room forward.
TEST_F(PanelPlacementTest, NewRoomsOpenInsideTheFrameAndAClickOnAnyVisiblePartActivatesIt) {
    for (int i = 0; i < 5; ++i) Choose("New Room (Ctr+N)");
    QWidget* viewport = desk->Area()->viewport();
    const QRect inside(QPoint(0, 0), viewport->size());
    for (int n = 1; n <= 6; ++n)
        EXPECT_TRUE(inside.contains(Room(n)->frameGeometry()))
            << "ROOM " << n << ": " << Room(n)->frameGeometry().right() << ","
            << Room(n)->frameGeometry().bottom();
    // Each room below the newest shows at least a strip of itself; a click there (on the
    // widget the point shows) makes it the active room.
    for (int n = 5; n >= 1; --n) {
        const QRect own = Room(n)->frameGeometry();
        QPoint spot(-1, -1);
        for (int y = own.top() + 2; y < own.bottom() && spot.x() < 0; y += 7)
            for (int x = own.left() + 2; x < own.right(); x += 7) {
                QWidget* hit = viewport->childAt(QPoint(x, y));
                while (hit != nullptr && dynamic_cast<TSchnappschuss*>(hit) == nullptr)
                    hit = hit->parentWidget();
                if (hit == Room(n)) {
                    spot = QPoint(x, y);
                    break;
                }
            }
        ASSERT_GE(spot.x(), 0) << "ROOM " << n << " shows nothing";
        QWidget* target = viewport->childAt(spot);
        QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(viewport, spot));
        EXPECT_EQ(desk->Area()->activeSubWindow(), Room(n)) << "ROOM " << n;
        EXPECT_EQ(desk->ActiveRoom, Room(n)) << "ROOM " << n;
    }
}

}  // namespace
}  // namespace zelvo::test
