#pragma once

// Shared pieces of the order views' tests: the field sets of the views as the system field file
// holds them, sign-on records handed to zeldata, and an owner window that records the grid's
// notices and answers its hints.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "fieldfile_testing.h"
#include "orders/accgrid.h"
#include "pal/message.h"
#include "paltest/guitest.h"
#include "zeldata/accinfo.h"

namespace ordertest {

// The font a control's window was given (WM_GETFONT).
inline pal::HFONT WindowFont(pal::CWnd* wnd) {
    return wnd != nullptr ? reinterpret_cast<pal::HFONT>(wnd->SendMessage(pal::WM_GETFONT, 0, 0)) : nullptr;
}

// The font of an exported workbook's style whose texts take `colour` (zoDori's SpreadsheetML).
inline std::string WorkbookFont(pal::COLORREF colour) {
    char text[40];
    std::snprintf(text, sizeof text, "<Font ss:Color=\"#%02X%02X%02X\"/>", colour & 0xFF,
                  (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
    return text;
}

struct FieldItem {
    int id;  // 1-based: the field number is id - 1
    const char* name;
    int width;
    bool visible = true;
    const char* align = "RIGHT";
};

// One <TR> of the field file.
inline std::string FieldSet(const std::string& key, const std::vector<FieldItem>& items) {
    std::string xml = "<TR ID=\"" + key + "\" >\n";
    for (const FieldItem& i : items)
        xml += "<FITEM ID=\"" + std::to_string(i.id) + "\" NAME=\"" + i.name + "\" VNAME=\"" + i.name +
               "\" VISIBLE=\"" + (i.visible ? "true" : "false") + "\" ALIGN=\"" + i.align +
               "\" COL_WIDTH=\"" + std::to_string(i.width) + "\" />\n";
    return xml + "</TR>\n";
}

// The system field file of the tests: the shipped file (the unmatched view's set: fields 0 to 9
// in order, 770 pixels in all, "Symbol" fourth) with layouts of the tests in front: a portfolio
// set of four equal columns, a matched set whose last item is hidden, and a set with no visible
// item.
inline std::string FieldFile() {
    std::string sets;
    sets += FieldSet("4004_PORTFOLIO_CASH_5",
                     {{1, "Symbol", 60}, {2, "Volume", 60}, {3, "Cost", 60}, {4, "Value", 60}});
    sets += FieldSet("4004_MATCHED_4", {{1, "A", 100}, {2, "B", 100}, {3, "C", 100}, {4, "D", 0, false}});
    sets += FieldSet("ALL_HIDDEN", {{1, "A", 100, false}, {2, "B", 100, false}});
    return fieldtest::ShippedFieldFileWith(sets);
}

// Writes the field file into the System folder of an installation root's trade folder.
inline void WriteFieldFile(const std::string& trade) {
    std::filesystem::create_directories(trade + "/System");
    std::ofstream(trade + "/System/sys_field.xml", std::ios::binary) << FieldFile();
}

// A sign-on record: user id, type (1 customer, 3 staff) and accounts "NNNNNNNK" (7 digits, kind).
inline std::string SignOnBytes(int type, const std::string& user, const std::vector<std::string>& accounts) {
    zeldata::ZEVU_JXOTSLOGINPRC_RQ_OUTPUT0 r{};
    std::memset(&r, 0, sizeof r);
    std::memcpy(r.userId, user.data(), std::min<std::size_t>(user.size(), sizeof r.userId));
    r.userType = type;
    r.accountCount = static_cast<std::int32_t>(accounts.size());
    for (std::size_t i = 0; i < accounts.size() && i < 50; ++i) {
        std::memset(r.accounts[i].accountNo, ' ', 7);
        std::memcpy(r.accounts[i].accountNo, accounts[i].data(), 7);
        r.accounts[i].accountKind = accounts[i].size() > 7 ? accounts[i][7] : 'C';
    }
    return std::string(reinterpret_cast<const char*>(&r), sizeof r);
}

// zeldata's view of the PC client: the sign-on records by index.
class SignOnSource final : public zeldata::IWexDataSource {
public:
    std::vector<std::string> records;
    bool GetData(int key, const zeldata::WexValue& in, zeldata::WexValue& out) override {
        if (key == 38) {
            out = zeldata::WexValue::FromInt(static_cast<int>(records.size()));
            return true;
        }
        if (key != 39 || records.empty()) return false;
        const std::size_t i = in.kind == zeldata::WexValue::Int ? static_cast<std::size_t>(in.number) : 0;
        if (i >= records.size()) return false;
        out = {zeldata::WexValue::Bytes, 0, records[i]};
        return true;
    }
    bool SetData(int, const zeldata::WexValue&) override { return true; }
};

// One notice of a grid or cell editor: code, then lParam's high and low words.
struct Notice {
    int code, high, low;
    bool operator==(const Notice&) const = default;
};

// A window that owns grids: records WM_USER+101 and WM_USER+104 and answers the row hints.
class OwnerWindow : public paltest::HostWindow, public IAccGridHintSource {
public:
    OwnerWindow(int width = 820, int height = 420) : paltest::HostWindow(width, height) {}
    std::vector<Notice> notices;
    int columnsChanged = 0;
    std::string rowHint, statusHint, field14Hint;
    std::function<pal::LRESULT(const Notice&)> answer;  // the answer to a notice (default 0)

    std::string GetRowHint(long) override { return rowHint; }
    std::string GetStatusHint(long) override { return statusHint; }
    std::string GetField14Hint(long) override { return field14Hint; }

    pal::LRESULT WindowProc(pal::UINT msg, pal::WPARAM wParam, pal::LPARAM lParam) override {
        if (msg == WM_ACCGRID_NOTIFY) {
            const auto packed = static_cast<std::uint32_t>(lParam);
            const Notice n{static_cast<int>(wParam), static_cast<int>(packed >> 16),
                           static_cast<int>(packed & 0xFFFF)};
            notices.push_back(n);
            return answer ? answer(n) : 0;
        }
        if (msg == WM_ACCGRID_COLUMNS) {
            ++columnsChanged;
            return 0;
        }
        return paltest::HostWindow::WindowProc(msg, wParam, lParam);
    }
};

// The part of a window that its parents leave in view, up to `top` (up to its top-level window
// when null), in screen coordinates.
inline pal::RECT InView(const pal::CWnd* wnd, const pal::CWnd* top = nullptr) {
    pal::RECT seen{};
    wnd->GetWindowRect(&seen);
    for (const pal::CWnd* p = wnd->GetParent(); p != nullptr; p = p->GetParent()) {
        pal::RECT client{};
        p->GetClientRect(&client);
        p->ClientToScreen(&client);
        seen.left = std::max(seen.left, client.left);
        seen.top = std::max(seen.top, client.top);
        seen.right = std::min(seen.right, client.right);
        seen.bottom = std::min(seen.bottom, client.bottom);
        if (p == top || (p->GetStyle() & pal::WS_CHILD) == 0) break;
    }
    return seen;
}

}  // namespace ordertest
