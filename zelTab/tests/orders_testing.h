#pragma once

// Shared pieces of the order views' tests: the field sets of the views as the system field file
// holds them, sign-on records handed to zeldata, and an owner window that records the grid's
// notices and answers its hints.

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "orders/accgrid.h"
#include "pal/message.h"
#include "paltest/guitest.h"
#include "zeldata/accinfo.h"

namespace ordertest {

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

// The unmatched view's columns, fields 0 to 9 in order (770 pixels in all).
inline std::vector<FieldItem> UnmatchedItems() {
    return {{1, "Order No", 70},
            {2, "Time", 60, true, "CENTER"},
            {3, "Account", 80, true, "LEFT"},
            {4, "Symbol", 80, true, "LEFT"},
            {5, "Side", 50, true, "CENTER"},
            {6, "Price", 70},
            {7, "Volume", 70},
            {8, "Matched Price", 80},
            {9, "Open Volume", 70},
            {10, "Status", 140, true, "LEFT"}};
}

// The system field file of the tests: the unmatched set and small sets of the other kinds.
inline std::string FieldFile() {
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<INDEX>\n";
    xml += FieldSet("4004_UNMATCHED_4", UnmatchedItems());
    xml += FieldSet("4004_ORDERSTATUS_5", {{1, "Sel", 30},
                                           {2, "Change", 40},
                                           {3, "Cancel", 40},
                                           {9, "M1", 20},
                                           {10, "M2", 20},
                                           {16, "Status", 80},
                                           {15, "Note", 60}});
    xml += FieldSet("4004_OVERNIGHT_4", {{1, "No", 40},
                                         {2, "Change", 40},
                                         {3, "Cancel", 40},
                                         {9, "M1", 20},
                                         {10, "M2", 20},
                                         {11, "Status", 80}});
    xml += FieldSet("4004_HISTORICALORDER_4", {{1, "Date", 60}, {2, "No", 60}, {4, "Symbol", 80}});
    xml += FieldSet("4004_DEALSUMMARY_4", {{1, "Symbol", 100}, {2, "Buy", 50}, {3, "Sell", 50}});
    xml += FieldSet("4004_PORTFOLIO_CASH_5",
                    {{1, "Symbol", 60}, {2, "Volume", 60}, {3, "Cost", 60}, {4, "Value", 60}});
    xml += FieldSet("4004_MATCHED_4", {{1, "A", 100}, {2, "B", 100}, {3, "C", 100}, {4, "D", 0, false}});
    xml += FieldSet("ALL_HIDDEN", {{1, "A", 100, false}, {2, "B", 100, false}});
    return xml + "</INDEX>\n";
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

}  // namespace ordertest
