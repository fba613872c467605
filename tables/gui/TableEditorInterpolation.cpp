// Supporting points and the two interpolations of the table editor.
#include <QString>
#include <string>

#include "TTableEditor.h"
#include "TZelvoDesktop.h"
#include "TableCurveView.h"
#include "TableInterpolation.h"
#include "TableZahlEingabe.h"
#include "UserDialogs.h"
#include "WaitCursor.h"

namespace zelvo {

void TTableEditor::EmptyRowsThatAreNoSupportPoints() {
    BuildingScope building(*this);
    for (int k = 1; k <= 126; ++k)
        if (SupportPoint[static_cast<size_t>(k)] == 0) Rows[static_cast<size_t>(k)]->setText(QString());
}

void TTableEditor::SpeedButton2Click() {
    EmptyRowsThatAreNoSupportPoints();
}

bool TTableEditor::StraightLinePrefill() {
    int a = 0;
    for (int r = 1; r <= 127; ++r) {
        TableZahlEingabe& row = *Rows[static_cast<size_t>(r)];
        if (row.text().isEmpty()) continue;
        if (!StoreRowValue(row)) return false;
        FillLinear(*EditedTable, a, r, [this](int k) { RefillRow(k); });
        a = r;
    }
    return true;
}

void TTableEditor::Button1Click() {
    {
        BuildingScope building(*this);
        RefillRow(0);
        RefillRow(127);
        if (AnySupportPoint()) EmptyRowsThatAreNoSupportPoints();
        if (!StraightLinePrefill()) return;
    }
    RedrawTable();
}

void TTableEditor::SpeedButton1Click() {
    Fit.NoSupportPoints = 0;
    WaitCursor wait;
    {
        BuildingScope building(*this);
        RefillRow(0);
        RefillRow(127);
        if (AnySupportPoint())
            EmptyRowsThatAreNoSupportPoints();
        else
            Fit.NoSupportPoints = 1;

        const int n = Fit.FindSupports(SupportPoint);
        if (n > 2)
            Dialogs().MessageBox(
                "Only 2 supporting points besides 0 and 127 are being used:\n the one on the left and that "
                "on "
                "the right.",
                "Too many supporting points!", DialogButtons::Ok);
        const bool single = Fit.LeftSupport == Fit.RightSupport;
        if (!StraightLinePrefill()) return;

        // The straight-line picture is the target the curves are compared with.
        PaintBox1->ClearView();
        DrawFitCurve();
        Fit.ReadCurveFromBitmap();
        PaintBox1->ClearView();

        const bool rising = EditedTable->TrueValue(127) > EditedTable->TrueValue(0);
        Fit.Search(rising, single, [this](const TableRaster& bitmap) { PaintBox1->ShowRaster(bitmap); });
        if (ReportFit() != -2) {
            Fit.DrawCandidate(Fit.FitPoints);
            Fit.CurveBitmap().SetPixel(Fit.FitPoints[3].x, Fit.FitPoints[3].y, kRasterBlack);
            Fit.CurveToTrueValues(*EditedTable, SupportPoint, [this](int k) { RefillRow(k); });
        }
    }
    RedrawTable();
}

int TTableEditor::ReportFit() {
    if (Fit.NoSupportPoints != 0) return -1;
    const CurveFit::Score score = Fit.CountMissedSupportPoints();
    const bool two = Fit.LeftSupport != Fit.RightSupport;
    const bool leftMissed = !score.leftHit;
    const bool rightMissed = two && !score.rightHit;
    if (!leftMissed && !rightMissed) return score.error;

    auto rowText = [this](int k) { return Rows[static_cast<size_t>(k)]->text().toStdString(); };
    std::string text = "I missed " + std::to_string((leftMissed ? 1 : 0) + (rightMissed ? 1 : 0)) +
                       " supporting point(s):  ";
    if (leftMissed) text += std::to_string(Fit.LeftSupport) + " / " + rowText(Fit.LeftSupport);
    if (rightMissed) text += "   " + std::to_string(Fit.RightSupport) + " / " + rowText(Fit.RightSupport);
    text += "\nLinear Interpolation?";

    // The user sees the straight lines with their markers and the fitted curve over them.
    const int building = Building;
    Building = 0;
    RedrawTable();
    PaintBox1->DrawCurveOver(Fit.FitPoints);
    Building = building;
    const DialogAnswer answer = Dialogs().MessageBox(text, "Interpolation Problem:", DialogButtons::YesNo);
    PaintBox1->ClearView();
    return answer == DialogAnswer::Yes ? -2 : -1;
}

}  // namespace zelvo
