#pragma once

// CSymbolInfoWnd: the strip over the financial tabs that shows one symbol's last price, its
// change with the change rate and the symbol's name, coloured by the up/down sign. It asks for
// the price once ("jxiis.stk.curr") and then follows the symbol's "stcr." publications.

#include <string>
#include <vector>

#include "pal/wnd.h"

namespace zelcontrol {
class ILabelEx;
}

class CSymbolInfoWnd : public pal::CWnd {
public:
    static constexpr pal::UINT kControlId = 2022;
    static constexpr pal::UINT kPriceLabelId = 2011;
    static constexpr pal::UINT kChangeLabelId = 2012;
    static constexpr pal::UINT kNameLabelId = 2013;
    static constexpr int kRequestInputSize = 21;

    CSymbolInfoWnd();
    ~CSymbolInfoWnd() override;
    CSymbolInfoWnd(const CSymbolInfoWnd&) = delete;
    CSymbolInfoWnd& operator=(const CSymbolInfoWnd&) = delete;

    // Stores the trimmed code and asks for its price; TRUE when the inquiry went out. An empty
    // code changes nothing.
    pal::BOOL SetCode(const char* code);
    void ApplyFonts();

    // The colour role of an up/down sign: rise 32, fall 34, anything else 47.
    static int SignRole(char sign);
    // "%.2f (%.2f%%) " of the change and its rate as they are.
    static std::string ChangeText(double change, double rate);

    void* m_pOwner = nullptr;  // the creating cell; the header does not use it
    int GetWidth() const { return m_nWidth; }
    int GetRequestId() const { return m_nRequestId; }
    int GetSubscriptionId() const { return m_nSubscriptionId; }
    const std::string& GetCode() const { return m_strCode; }
    zelcontrol::ILabelEx* GetPriceLabel() const { return m_pPrice; }
    zelcontrol::ILabelEx* GetChangeLabel() const { return m_pChange; }
    zelcontrol::ILabelEx* GetNameLabel() const { return m_pName; }

protected:
    int OnCreate(pal::LPCREATESTRUCT cs) override;
    void OnDestroy() override;
    void OnPaint() override;
    pal::BOOL OnEraseBkgnd(pal::CDC*) override { return pal::TRUE; }
    void OnSize(pal::UINT type, int cx, int cy) override;
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override;

private:
    void Layout();
    void OnReply(pal::WPARAM id, pal::LPARAM map_id);
    pal::LRESULT OnPublication(pal::WPARAM id, pal::LPARAM record);
    void Subscribe();
    void RefreshLabels();
    void ResetDisplay();

    zelcontrol::ILabelEx* m_pPrice = nullptr;
    zelcontrol::ILabelEx* m_pChange = nullptr;
    zelcontrol::ILabelEx* m_pName = nullptr;
    int m_nWidth = 0;
    int m_nRequestId = 0;
    int m_nSubscriptionId = 0;
    std::string m_strCode;
    std::vector<char> m_record;
};
