#pragma once

// What the road tests of the deal summary and historical orders cells share: a tab screen on the
// road (WexMain32, QBWexServer, hostsim), run inside an installation root whose System folder
// holds the shipped field file; the frame that records the codes the cells publish, message
// boxes answered in place of the user and an exporter that keeps the table it was given.

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "cellclasses.h"
#include "fieldfile_testing.h"
#include "orders/accgrid.h"
#include "orders_testing.h"
#include "pal/controls/combobox.h"
#include "pal/msgbox.h"
#include "qbtest.h"
#include "road.h"
#include "tabwnd.h"
#include "zelcontrol/combobox.h"
#include "zelcontrol/zelcontrol.h"
#include "zelcore_testing.h"
#include "zeldrawing/color.h"
#include "zeldrawing/font.h"
#include "zodori.h"

namespace dealhist_test {

using ordertest::WorkbookFont;
using zcc_test::Layout;
using zcc_test::PumpUntil;

// The installation root's System folder takes the shipped field file.
inline void WriteFieldSets(zctest::InstallRoot& root) {
    fieldtest::PlaceFieldFile(root.Trade() + "/System");
}

using ordertest::WindowFont;

// The tab screen's frame: keeps the code records that cells hand to it (9445).
class Frame : public paltest::HostWindow {
public:
    Frame() : paltest::HostWindow(1000, 640) {}
    std::vector<CodeEditItem> published;
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override {
        if (message == WM_ZELTAB_GLOBALCODE && wParam == 1) {
            published.push_back(*reinterpret_cast<const CodeEditItem*>(lParam));
            return 0;
        }
        return paltest::HostWindow::WindowProc(message, wParam, lParam);
    }
};

// The table an export was given.
class TableExport final : public IDataExport {
public:
    int columns = -1, rows = -1, runs = 0;
    std::map<std::pair<int, int>, std::string> cells;  // (col, row) -> text; row 0 the headings
    std::vector<int> widths;
    void SetSize(int c, int r) override {
        columns = c, rows = r;
        cells.clear();
        widths.assign(static_cast<std::size_t>(std::max(c, 0)), 0);
    }
    void SetMergeRange(int, int, int, int) override {}
    void SetColumnWidth(int col, int pixels) override {
        if (col >= 0 && col < static_cast<int>(widths.size())) widths[static_cast<std::size_t>(col)] = pixels;
    }
    void SetHeaderCell(int col, int row, const char* text, int, int, int) override {
        cells[{col, row}] = text;
    }
    void SetCell(int col, int row, const char* text, int, int, int) override { cells[{col, row}] = text; }
    std::string Cell(int col, int row) const {
        const auto it = cells.find({col, row});
        return it != cells.end() ? it->second : std::string();
    }
    void ExportToExcel() override { ++runs; }
    void Print() override { ++runs; }
    void SaveAsExcel(int, int, int) override { ++runs; }
    void SaveAsText(int, int, int) override { ++runs; }
    void SetTextCell(int, int, const char*, const char*, int, int, int) override {}
    void ExportToExcelEx() override {}
    void SaveAsExcelEx(int, int, int) override {}
    void SaveAsTextEx(int, int, int) override {}
};

class OrderViewRoad : public zcc_test::RoadTest {
protected:
    // In the parent: runs the test again inside an installation root with the field sets (true).
    // In the child: false, and the programs it starts take their own installation's libraries.
    static bool RanInRoot() {
        if (zctest::RanInInstallRoot(WriteFieldSets)) return true;
        unsetenv("LD_LIBRARY_PATH");
        return false;
    }
    void TearDown() override {
        DropCell();
        zodori::SetIDataExport(nullptr);
        RoadTest::TearDown();
    }
    // The cell `id` as the tab container's factory makes it, in a 900 x 520 window of the frame; the
    // tab screen is of the kind without default tabs, so no other view asks the host anything.
    ICellCommon* Make(int id) {
        pal::SetMessageBoxHook([this](pal::HWND, std::string_view text, std::string_view caption, pal::UINT) {
            boxes.emplace_back(text);
            captions.emplace_back(caption);
            return pal::IDOK;
        });
        tab = new CTabWnd();
        if (!tab->Create(5, 0, 0, 980, 600, frame.m_hWnd, 4004, kTabScreenDefaultWindowId)) return nullptr;
        cell = tab->GetCell(id, &frame, nullptr);
        if (cell != nullptr) cell->MoveWindow(0, 0, 900, 520);
        return cell;
    }
    // Ends the cell that Make made, and its tab screen.
    void DropCell() {
        if (cell != nullptr) {
            // The owner of a cell that the factory made unlinks it before it ends it.
            if (tab != nullptr) tab->UnlinkCell(cell, 0);
            cell->DestroyWindow();
        }
        delete cell;
        cell = nullptr;
        if (tab != nullptr) tab->Destroy();
        tab = nullptr;
    }
    // Sends a grid notice to the cell as its body passes it on.
    void Notify(int code, int high, int low) {
        cell->SendMessage(WM_ACCGRID_NOTIFY, static_cast<pal::WPARAM>(code),
                          static_cast<pal::LPARAM>(
                              pal::MAKELONG(static_cast<pal::WORD>(low), static_cast<pal::WORD>(high))));
    }
    // The file that zoDori's own exporter saves for a grid-menu command (kPopupSaveExcel: the
    // workbook; kPopupSaveText: the text), as the user would open it.
    std::string Saved(int command) {
        const std::string path = qbtest::MakeTempSubdir(qbtest::PerTest("export")) +
                                 (command == kPopupSaveExcel ? "/export.xls" : "/export.txt");
        zodori::DataExportDesktop desktop;
        desktop.ask_save_path = [&](const char*) { return path; };
        zodori::SetDataExportDesktop(desktop);
        IDataExport* was = zodori::SetIDataExport(nullptr);
        Notify(kAccGridPopup, command, 0);
        zodori::SetIDataExport(was);
        zodori::SetDataExportDesktop({});
        return qbtest::ReadFile(path);
    }
    // Selects `index` in a drop-down and sends the choice to its parent (event 116).
    static void Choose(zelcontrol::IComboBoxEx* box, int index) {
        pal::CWnd* wnd = box->GetWnd();
        wnd->SendMessage(pal::CB_SETCURSEL, static_cast<pal::WPARAM>(index), 0);
        wnd->GetParent()->SendMessage(zelcontrol::WM_ZELCTRL_EVENT,
                                      zelcontrol::MakeEventWParam(wnd->GetDlgCtrlID(), 116),
                                      static_cast<pal::LPARAM>(wnd->m_hWnd));
    }
    static std::vector<std::string> Items(zelcontrol::IComboBoxEx* box) {
        std::vector<std::string> out;
        const int n = static_cast<int>(box->GetWnd()->SendMessage(pal::CB_GETCOUNT, 0, 0));
        for (int i = 0; i < n; ++i) {
            std::string text;
            box->GetLBText(i, text);
            out.push_back(text);
        }
        return out;
    }
    static std::string Text(CUGCtrl* grid, int col, long row) {
        const char* text = grid->QuickGetText(col, row);
        return text != nullptr ? text : "";
    }
    static std::string FieldText(CAccGrid* grid, int field, long row) {
        return Text(grid, grid->ColumnOfField(field), row);
    }

    Frame frame;
    CTabWnd* tab = nullptr;
    ICellCommon* cell = nullptr;
    std::vector<std::string> boxes, captions;
};

}  // namespace dealhist_test
