#pragma once

// The order confirmation: the modal dialog between an order window and the host. It shows one
// order (or the summary of a batch) in coloured rows with the order kind's picture, plays the
// kind's sound, takes the customer's PIN and, for a single order, sends the order through the
// order sender before it closes; for a batch it has the host check the PIN first.

#include <QPointer>

#include <array>
#include <string>
#include <vector>

#include "pal/dc.h"
#include "pal/gdi.h"
#include "pal/wnd.h"
#include "transbmp.h"
#include "zelcommondlg/zelcommondlg.h"
#include "zeldrawing/titlewnd.h"

namespace zelcontrol {
class IButtonEx;
class ILabelEx;
class IPINPassword;
}  // namespace zelcontrol

class COrderConfirm : public CTitleDialog {
public:
    static constexpr pal::UINT IDD = 102;
    static constexpr int IDC_PIN_LABEL = 16013;
    static constexpr int IDC_PIN = 601;

    // The order kinds, each with its sound, picture and value colour.
    enum class Kind { None, Buy, Sell, Change, Cancel };

    explicit COrderConfirm(pal::CWnd* parent);
    ~COrderConfirm() override;

    // Single mode: the order, where the sender's answer goes, the type (1 to 4) and the line
    // texts (null as empty; only the type's lines are taken).
    void SetOrder(zelCoreCom::STOCK_ORDER_RECORD* order, int* result, int type,
                  const std::array<const char*, 7>& lines);
    // Batch mode.
    void SetBatch(const ORDERCONFIRM_BATCH_SUMMARY* summary);
    void SetPosition(int x, int y) {
        m_nX = x;
        m_nY = y;
    }
    void SetReady() { m_bReady = true; }

    // The PIN that the host accepted (batch mode).
    const std::string& AcceptedPin() const { return m_strPin; }
    // The kind the dialog shows, and its parts.
    Kind OrderKind() const;
    const std::string& Line(int index) const { return m_strLines[static_cast<std::size_t>(index)]; }
    // What the dialog draws: rows of text parts, each row `step` pixels below the one before
    // (the first at y = 18), its parts side by side from x = 64.
    enum Style { kLabel = 0, kValue = 1, kQuestion = 2, kHighlight = 3 };
    struct TextPart {
        std::string text;
        int style;
    };
    struct Row {
        int step;
        std::vector<TextPart> parts;
    };
    std::vector<Row> Rows() const;

    // For its users and tests.
    zelcontrol::IPINPassword* PinControl() const { return m_pPin; }
    zelcontrol::IButtonEx* OkButton() const { return m_pOk; }
    bool HasPicture() const { return m_bmp.HasBitmap(); }

    // "123456789" as "123-456789"; other lengths unchanged.
    static std::string FormatAccountNo(const std::string& text);
    // Thousands separators in the integer part: "1234567" as "1,234,567".
    static std::string FormatThousands(const std::string& text);

    pal::INT_PTR DoModal() override;
    pal::BOOL OnInitDialog() override;
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override;

protected:
    void OnOK() override;
    void OnCancel() override;
    void OnPaint() override;
    void OnDestroy() override;
    // The PIN control's answer to a check (event 999, lParam the answer text).
    pal::LRESULT OnControlEvent(pal::WPARAM wParam, pal::LPARAM lParam);

private:
    void DrawTextPart(pal::CDC& dc, pal::POINT& pen, const std::string& text, int style);
    std::vector<Row> OrderRows() const;
    std::vector<Row> BatchRows() const;
    void Place();
    void PinFocus();
    std::string PinText() const;
    pal::COLORREF ValueColor() const;
    void ReleaseControls();

    int m_nX = 0;
    int m_nY = 0;
    int m_nType = 0;
    std::array<std::string, 7> m_strLines;
    zelcontrol::IButtonEx* m_pOk = nullptr;
    zelcontrol::IButtonEx* m_pCancel = nullptr;
    pal::HFONT m_hLabelFont = nullptr;
    pal::HFONT m_hValueFont = nullptr;
    pal::HFONT m_hQuestionFont = nullptr;
    CTransBmp m_bmp;
    zelcontrol::ILabelEx* m_pPinLabel = nullptr;
    zelcontrol::IPINPassword* m_pPin = nullptr;
    // The window that asked (a screen's view): it may end while the dialog runs.
    QPointer<pal::CWnd> m_pParent;
    int* m_pResult = nullptr;
    std::string m_strPin;
    zelCoreCom::STOCK_ORDER_RECORD* m_pOrder = nullptr;
    const ORDERCONFIRM_BATCH_SUMMARY* m_pSummary = nullptr;
    bool m_bReady = false;
    bool m_bBatch = false;
};
