// The table editor's commands that change the whole table or its rows: clearing,
// reversing, undoing, switching the conversion direction, opening and saving.
#include <QLabel>
#include <QToolButton>
#include <array>
#include <atomic>
#include <filesystem>

#include "ByteIO.h"
#include "TTableEditor.h"
#include "TZelvoDesktop.h"
#include "TableCurveView.h"
#include "TableEditScroller.h"
#include "TableFiles.h"
#include "TableZahlEingabe.h"
#include "UserDialogs.h"
#include "WaitCursor.h"

namespace zelvo {

FileDialogRequest TTableEditor::TableFileRequest() const {
    FileDialogRequest request;
    request.filter = "Table Files (*.tbl)|*.tbl";
    request.defaultExtension = "tbl";
    request.initialFolder = TablesFolder();
    return request;
}

void TTableEditor::Button2Click() {
    BuildingScope building(*this);
    RefillRow(0);
    RefillRow(127);
    for (int k = 1; k <= 126; ++k) {
        Rows[static_cast<size_t>(k)]->setText(QString());
        SupportPoint[static_cast<size_t>(k)] = 0;
    }
}

void TTableEditor::Button3Click() {
    {
        BuildingScope building(*this);
        std::array<float, kTableSize> values{};
        std::array<int32_t, kTableSize> scaled{};
        for (int i = 0; i < kTableSize; ++i) {
            values[static_cast<size_t>(i)] = EditedTable->TrueValue(i);
            scaled[static_cast<size_t>(i)] = EditedTable->Scaled(i);
        }
        for (int i = 0; i < kTableSize; ++i) {
            EditedTable->SetTrueValue(i, values[static_cast<size_t>(127 - i)]);
            EditedTable->SetScaled(i, scaled[static_cast<size_t>(127 - i)]);
        }
        RefillAllRows();
    }
    RedrawTable();
}

void TTableEditor::Button5Click() {
    *EditedTable = UndoCopy;  // name and values; the table keeps naming this editor
    SetCaptionFromName();
    RefillAllRows();
    SupportPoint.fill(0);
    RedrawTable();
}

void TTableEditor::SpeedButton6Click() {
    WaitCursor wait;
    Direction = 1 - Direction;
    if (LinkedDirection != nullptr) {
        // The engine reads the flag while it plays: one atomic store.
        std::atomic_ref<int> flag(*LinkedDirection);
        flag.store(flag.load(std::memory_order_relaxed) != 0 ? 0 : 1, std::memory_order_relaxed);
    }
    {
        BuildingScope building(*this);
        Rows.fill(nullptr);
        delete Scroller;
        Scroller = new TableEditScroller(*this, 100, 30, Page->height() - 60);
        ShowRangeLabels();
        Scroller->show();
        if (DirectionLabel != nullptr) {
            DirectionLabel->setText(Direction == 1 ? QStringLiteral("True Value >> Scaled Value")
                                                   : QStringLiteral("Scaled Value  >> True Value"));
            DirectionLabel->setGeometry(Direction == 1 ? 137 : 67, 10, 200, DirectionLabel->height());
        }
    }
    RedrawTable();
}

void TTableEditor::SpeedButton9Click() {
    const FileDialogResult chosen = Dialogs().OpenFile(TableFileRequest());
    if (!chosen.cancelled) {
        const std::string& path = chosen.file;
        std::string problem;
        switch (OpenTblIntoTable(path, *EditedTable, problem)) {
            case TblOpenResult::Taken:
                EditedTable->name = TableNameFromOpenedPath(path);
                break;
            case TblOpenResult::Refused:
                Dialogs().MessageBox(problem, "Message", DialogButtons::Ok);
                break;
            case TblOpenResult::NotOpened:
                break;
        }
    }
    SetCaptionFromName();
    RefillAllRows();
    RedrawTable();
}

void TTableEditor::Button4Click() {
    FileDialogRequest request = TableFileRequest();
    request.proposedName = EditedTable->name + ".tbl";
    const FileDialogResult chosen = Dialogs().SaveFile(request);
    if (chosen.cancelled) return;
    std::filesystem::path path = chosen.file;
    if (!path.has_extension()) path += ".tbl";
    // A read-only file is refused, not replaced behind the user's back.
    if (IsWriteProtected(path)) {
        Dialogs().MessageBox("The file is read-only: " + path.string(), "Message", DialogButtons::Ok);
        return;
    }
    if (!WriteTblFile(path, *EditedTable, EditedTable->name))
        Dialogs().MessageBox("Can't save the table to " + path.string(), "Message", DialogButtons::Ok);
}

}  // namespace zelvo
