#pragma once

// The Fin. Highlight tab (cell 3060): the financial figures of a symbol by period and its market
// ratios by date in the ratio grid, from "jxiis.fin.new". A refresh asks for the symbol's price
// first ("jxiis.stk.curr", kept in CodeInfo); its reply fills the price row and sends the
// financial inquiry, whose reply fills the grid and subscribes the symbol's "stcr." prices. A
// standalone cell shows its code editor and the price row in the toolbar row.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "../src/cell.h"
#include "finrecords.h"
#include "xgrid.h"
#include "xtable.h"

namespace zelcontrol {
class IZelCodeEditor;
class IButtonEx;
class ILabelEx;
}  // namespace zelcontrol

// The price inquiry of one symbol and its last reply.
class CodeInfo {
public:
    static constexpr int kInputSize = 21;
    static constexpr int kClearedSize = 1257;

    CodeInfo() = default;
    virtual ~CodeInfo() = default;
    CodeInfo(const CodeInfo&) = delete;
    CodeInfo& operator=(const CodeInfo&) = delete;

    // Keeps the code (blanks on the right trimmed) and asks for its price; the request id.
    int Request(const char* code, pal::HWND wnd);
    // Takes the reply. False for a failed read or a host error (the host's text in *message):
    // the record then reads as zero.
    bool Reply(pal::HWND wnd, int map_id, std::string* message);
    // The symbol's name of the last reply ("" before the first).
    std::string Name() const;
    const std::string& Code() const { return code_; }
    float Last() const;
    float Change() const;
    float Rate() const;
    char Sign() const;

private:
    std::string code_;
    std::vector<char> reply_;  // allocated on the first reply
};

class CFnGeneralWnd : public ICellCommon {
public:
    static constexpr pal::UINT kTableId = 2020;
    static constexpr pal::UINT kGridId = 2021;
    static constexpr pal::UINT kUnitLabelId = 2010;
    static constexpr int kFinReplySize = finnew::kReplySize;
    static constexpr int kFinInputSize = finnew::kInputSize;

    explicit CFnGeneralWnd(int mode = 0) : m_nMode(mode) {}
    ~CFnGeneralWnd() override;

    void RecalcLayout() override {}
    void SetCode(const char* code) override;
    void ApplyFonts() override;
    void ApplyColors() override;
    void OnCellNotify(void* data, int code) override;
    void SetRefresh(bool on) override { m_bStandalone = on; }

    // The heading of a period (block A) or a date (block B) of "jxiis.fin.new"; `this_year`
    // the current calendar year.
    static std::string PeriodHeading(std::int32_t date, bool period, int this_year);

    zelcontrol::IZelCodeEditor* GetCodeEditor() const { return m_pCodeEditor; }
    CXGrid* GetGrid() const { return m_pGrid.get(); }
    CXTable* GetTable() const { return m_pTable.get(); }
    const CodeInfo& GetCodeInfo() const { return m_codeInfo; }
    const std::string& GetSubscribedCode() const { return m_strSubscribed; }
    int GetPriceRequestId() const { return m_nPriceRequest; }
    int GetFinRequestId() const { return m_nFinRequest; }
    int GetSubscriptionId() const { return m_nSubscription; }
    bool IsStandalone() const { return m_bStandalone; }
    zelcontrol::IButtonEx* GetRefreshButton() const { return m_pRefresh; }
    zelcontrol::IButtonEx* GetExcelButton() const { return m_pExcel; }
    zelcontrol::ILabelEx* GetUnitLabel() const { return m_pUnit; }

protected:
    int OnCreate(pal::LPCREATESTRUCT cs) override;
    void OnDestroy() override;
    void OnPaint() override;
    void OnSize(pal::UINT type, int cx, int cy) override;
    pal::BOOL OnCommand(pal::WPARAM wParam, pal::LPARAM lParam) override;
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override;

private:
    void Layout(int cx, int cy);
    void Refresh();
    void OnPriceReply(pal::LPARAM map_id);
    void OnFinReply(pal::LPARAM map_id);
    void Subscribe();
    void OnPublication(pal::LPARAM record);
    void OnCodeEntered();

    zelcontrol::IZelCodeEditor* m_pCodeEditor = nullptr;
    CodeInfo m_codeInfo;
    std::unique_ptr<CXGrid> m_pGrid;
    std::unique_ptr<CXTable> m_pTable;
    std::string m_strSubscribed;
    int m_nMode = 0;
    zelcontrol::IButtonEx* m_pExcel = nullptr;
    int m_nPriceRequest = 0;
    int m_nFinRequest = 0;
    int m_nSubscription = 0;
    std::vector<char> m_finReply;  // allocated on the first financial reply
    zelcontrol::ILabelEx* m_pUnit = nullptr;
    zelcontrol::IButtonEx* m_pRefresh = nullptr;
    bool m_bStandalone = false;
};
