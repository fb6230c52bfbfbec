#pragma once

// The cell classes by cell id: what the container builds when a tab is first shown, and what
// the factory (IZelTab::GetCell) builds for an outside caller. An id whose class has not come
// yet has no creator and makes nothing.

#include <map>
#include <memory>

#include "../market/basic.h"
#include "../market/chart.h"
#include "../market/fnchart.h"
#include "../market/hogalist.h"
#include "../market/infownd.h"
#include "../market/listcells.h"
#include "../market/stdtable.h"
#include "../orders/matched.h"
#include "../orders/orderstatus.h"
#include "../orders/portfolio.h"
#include "../orders/unmatched.h"
#include "cell.h"
#include "screenhost.h"

// Makes a cell object; `value` is the constructor value of the classes that take one (the
// financial cells the tab-set mode, the portfolio 0).
using CellCreator = std::unique_ptr<ICellCommon> (*)(int value);

struct CellClass {
    CellCreator container = nullptr;  // the container's class
    CellCreator factory = nullptr;    // the factory's class (null: the factory makes none)
};

template <class Cell>
std::unique_ptr<ICellCommon> MakeCell(int) {
    return std::make_unique<Cell>();
}

// The classes that have come: id -> classes.
inline std::map<int, CellClass> BuildCellClasses() {
    return {
        {3011, {&MakeCell<CHogaListWnd>, &MakeCell<CHogaListWnd>}},
        {3014, {&MakeCell<CNewsWnd>, &MakeCell<CNewsWnd>}},
        {3016, {&MakeCell<CStdTableWnd>, nullptr}},
        {3017, {&MakeCell<CInfoWnd>, &MakeCell<CInfoWnd>}},
        {3018, {&MakeCell<CBasicWnd>, &MakeCell<CBasicWnd>}},
        {3020, {&MakeCell<CHogaListWnd>, &MakeCell<CHogaListWnd>}},
        {3021, {&MakeCell<CWeekListWnd>, &MakeCell<CWeekListWnd>}},
        {3026, {&MakeCell<CDllLoaderWnd>, &MakeCell<CDllLoaderWnd>}},
        {3027, {&MakeCell<CChartWnd>, &MakeCell<CChartWnd>}},
        {3036, {&MakeCell<CTimeListWnd>, &MakeCell<CTimeListWnd>}},
        {3052, {&MakeCell<CPortfolioWnd>, &MakeCell<CPortfolioWnd>}},
        {3053, {&MakeCell<COrderStatusWnd>, &MakeCell<COrderStatusWnd>}},
        {3054, {&MakeCell<CMatchedWnd>, &MakeCell<CMatchedWnd>}},
        {3055, {&MakeCell<CUnmatchedWnd>, &MakeCell<CUnmatchedWnd>}},
        {3059, {&MakeCell<CPortfolioWnd>, nullptr}},
        {3062, {&MakeCell<CFnChartWnd>, &MakeCell<CFnChartWnd>}},
    };
}

// The table in use (tests put small cells in it).
std::map<int, CellClass>& CellClasses();
