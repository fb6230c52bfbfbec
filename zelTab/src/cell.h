#pragma once

// The cell base: every cell of a tab screen is a child window derived from ICellCommon, driven
// by the tab screen and its container through the virtual operations below. Also the message
// handlers that many cells share and the small drawing functions cells use.

#include <functional>
#include <string>

#include "pal/dc.h"
#include "pal/wnd.h"
#include "zelTab/zeltab.h"
#include "zelutil/zellog.h"

// The tab screens' lines of the framework log.
inline constexpr ZELLOG_TAG kZelTabLog{"ZELTAB", -1, nullptr};

// Cell notices of OnCellNotify (the container's codes).
inline constexpr int kCellNoticeGlobalCode = 2;  // a global code of kind 2 (order views)
inline constexpr int kCellNoticeShown = 3;       // the cell has just been shown
inline constexpr int kCellNoticeColors = 7;      // colours changed: re-read and refresh
inline constexpr int kCellNoticeRefresh = 8;     // the container's refresh flag was set

// The size of a cell's data block that ICellSink::QueryEnabled hands over.
inline constexpr int kCellBlockSize = 3008;

class ICellCommon : public pal::CWnd {
public:
    ICellCommon() = default;
    ~ICellCommon() override;
    ICellCommon(const ICellCommon&) = delete;
    ICellCommon& operator=(const ICellCommon&) = delete;

    // The host tab screen; a null host leaves the one given before.
    void SetTrWnd(ITrWnd* host) {
        if (host != nullptr) m_pTrWnd = host;
    }
    ITrWnd* GetTrWnd() const { return m_pTrWnd; }
    // The host ends before the cell: the cell keeps no pointer to it.
    void ForgetTrWnd(const ITrWnd* host) {
        if (m_pTrWnd == host) m_pTrWnd = nullptr;
    }
    void* GetCellContext() const { return m_pContext; }
    // The factory hands a caller's context to a cell only while its window is made.
    void ForgetCellContext() { m_pContext = nullptr; }

    // Stores a non-null context (a null one keeps the earlier context).
    virtual void SetCellContext(void* context);
    virtual void ResetContent() {}
    virtual void RecalcLayout() = 0;
    virtual void SetCode(const char* code) = 0;
    virtual void ApplyParams(const char* params) { static_cast<void>(params); }
    virtual void OnCellCommand(int code) { static_cast<void>(code); }
    virtual void SaveSettings(const char* section) { static_cast<void>(section); }
    virtual void LoadSettings(const char* section) { static_cast<void>(section); }
    virtual void ApplyFonts() = 0;
    virtual void ApplyColors() {}
    // Hooks that keep their places in the slot order; nothing in the library calls them.
    virtual void Hook1() {}
    virtual void Hook2() {}
    virtual void Hook3(int, int) {}
    virtual void Hook4(int) {}
    virtual void Hook5() {}
    virtual void Hook6() {}
    virtual void Hook7(int) {}
    virtual void Hook8() {}
    virtual void Hook9() {}
    virtual void Hook10(int) {}
    virtual void Hook11(int) {}
    virtual void Hook12(int) {}
    virtual void Hook13(int) {}
    // The cell notices (WM_NOTIFY keeps the window's OnNotify). data: null, or a CodeEditItem for the order
    // and account views (codes in the table above).
    virtual void OnCellNotify(void* data, int code) = 0;

    // An automatic order book (cell 3020) and the refresh member of the financial cells.
    virtual void SetAutomatic(bool on) { static_cast<void>(on); }
    virtual void SetRefresh(bool on) { static_cast<void>(on); }
    // The current data block this cell keeps for cell id `cell` (the order book's for 3020),
    // copied into `buffer` of kCellBlockSize bytes; false, with nothing written, when it keeps none.
    virtual bool CopyDataBlock(int cell, void* buffer) const {
        static_cast<void>(cell);
        static_cast<void>(buffer);
        return false;
    }

protected:
    // The common ApplyParams: the value of key "SCODE" goes to SetCode.
    void ApplyCodeParams(const char* params);
    // Shared handlers.
    void OnCellPaint();  // fills the client area with colour role 1
    void OnCellSize(pal::UINT type, int cx, int cy);

    ITrWnd* m_pTrWnd = nullptr;

private:
    void* m_pContext = nullptr;
};

// The wait cursor of a cell's pending request. A request (id 10 or more) holds one wait, which
// ends at the first of: its own reply; the request layer's failure notice, a reply with id 0 that
// comes for a request that failed and for every open request when the PC server goes; and its
// replacement by a new request, whose reply the cell waits for instead. The id becomes 0 when the
// wait ends. end_wait ends one wait (the cell window's or the tab screen's).
void DropPendingRequest(int& request_id, const std::function<void()>& end_wait);
enum class PendingReply {
    kOther,    // not the pending request's: nothing ended
    kOwn,      // the pending request's reply: its wait has ended, the reply is to be read
    kFailure,  // the failure notice while the request was pending: its wait has ended
};
PendingReply TakePendingReply(int reply_id, int& request_id, const std::function<void()>& end_wait);

// Shared utility functions of the cells.
// mode 1 compares a with 0, others a with b: rise 32, fall 34, equal 47; NaN leaves out alone.
void PriceColor(pal::COLORREF* out, int mode, double a, double b);
// One line in rc (top 1 pixel lower; left-aligned text 5 pixels in from the left, right-aligned
// 5 pixels in from the right), single line and vertically centred.
void DrawCellText(pal::CDC* dc, const char* text, pal::RECT rc, pal::COLORREF color, pal::CFont* font,
                  pal::UINT align);
// Average character width and height of font kind 3 in a client DC of the window.
pal::SIZE* GetBoldFontMetrics(pal::SIZE* out, pal::CWnd* wnd);
// Wide text to the code page (949, also for 0, 1 and 3; 874; 65001), whole with its terminator;
// null for a null argument, a code page the system does not know, or a text that does not fit
// (dst emptied).
char* WideToMultiByte(char* dst, const wchar_t* src, int dst_size, pal::UINT code_page);
// The rectangle DrawCellText draws in.
pal::RECT CellTextRect(pal::RECT rc, pal::UINT align);
