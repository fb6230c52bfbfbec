#pragma once

// A recording tab screen and cell context for the market cells' tests.

#include <cstring>
#include <string>
#include <vector>

#include "cell.h"
#include "zelTab/zeltab.h"

namespace viewtest {

// A cell context that records its request marks and may hand out a block of cell 3020.
class RecordingSink : public ICellSink {
public:
    std::vector<std::string> marks;
    std::vector<unsigned char> block;  // empty: answers 0
    void BeginRequest(int request) override { marks.push_back("begin " + std::to_string(request)); }
    void EndRequest(int request) override { marks.push_back("end " + std::to_string(request)); }
    bool IsRequestPending(int) override { return false; }
    int ShowMessage(const char*) override { return 0; }
    pal::BOOL QueryEnabled(void* buffer, int cell) override {
        if (block.empty() || cell != 3020) return pal::FALSE;
        std::memcpy(buffer, block.data(), block.size());
        return pal::TRUE;
    }
    void NotifyAllCells(int) override {}
    void SetSymbol(const char*) override {}
};

// A tab screen as the cells see it, recording what they ask of it.
class RecordingHost : public ITrWnd {
public:
    std::string symbol = "005930";
    std::string ini;
    int screen = 1;
    std::vector<std::string> tabs;  // SelectTabByScreen calls "screen params"
    std::vector<CodeEditItem> codes;
    pal::CWnd* wnd = nullptr;
    void BeginWaitCursor(int, int) override {}
    void EndWaitCursor() override {}
    pal::BOOL IsCustomerUser() override { return pal::FALSE; }
    pal::CWnd* GetWnd() override { return wnd; }
    ICellSink* GetCellSink() override { return nullptr; }
    const char* GetSymbol() override { return symbol.c_str(); }
    const char* GetIniPath() override { return ini.c_str(); }
    pal::CFont* GetFont() override { return nullptr; }
    pal::CFont* GetNormalFont() override { return nullptr; }
    pal::CFont* GetBoldFont() override { return nullptr; }
    pal::IFont* GetOleFont() override { return nullptr; }
    int GetSizeStep() override { return 0; }
    int GetItemHeight() override { return 20; }
    const char* GetSectionName() override { return "MAIN"; }
    void SetTabState(int, int) override {}
    int GetTabIndex(int) override { return 0; }
    int GetSymbolTabFlag() override { return 0; }
    void SelectTabByScreen(int number, std::string params) override {
        tabs.push_back(std::to_string(number) + " " + params);
    }
    void LinkCell(ICellCommon*) override {}
    void AddNotifyCell(ICellCommon*) override {}
    void RemoveNotifyCell(ICellCommon*) override {}
    void Resize(int) override {}
    int GetWideMode() override { return 0; }
    int GetScreenNumber() override { return screen; }
    int GetExtraValue() override { return 0; }
    void Reserved(int) override {}
    void OpenOrderMenu(int, int, long) override {}
    int GetLinkValue() override { return 0; }
    void IgnoreText(std::string) override {}
    void OnGlobalCode(void* data, int) override { codes.push_back(*static_cast<CodeEditItem*>(data)); }
    const char* user_key = nullptr;  // the user key the host keeps; null: none
    const char* GetUserKey() override { return user_key; }
};

}  // namespace viewtest
