#pragma once

// CCexMemoMgrWnd: the memo manager, an always-on-top pop-up in which the user browses all memos
// (All, By stock, By date), searches them, creates, opens and deletes them and sets the
// window's transparency and the two confirmations. The memo service makes it (at most one) and
// ends it; the window talks to the service, its two memo lists and the basic controls.

#include <memory>
#include <string>
#include <vector>

#include "memolist.h"
#include "memomgr_iface.h"
#include "pal/wnd.h"

class CButtonEx;
class CEditEx;
class CComboPopupEx;
class CCalendarCtrl3;
namespace zeldata {
class IVDPortMgr;
}

class CCexMemoMgrWnd : public pal::CWnd {
public:
    enum : pal::UINT {
        kMemoList = 6666,
        kNewMemo = 6667,
        kClose = 6668,
        kCloseAll = 6669,
        kDeleteMemo = 6670,
        kEditMemo = 6671,
        kSettings = 6672,
        kStockList = 6673,
        kCalendar = 6675,
        kSearchEdit = 6676,
        kSearchMemo = 6677,
        kAll = 6678,
        kByStock = 6679,
        kByDate = 6680,
        kEndDate = 6681,
        kStartDate = 6682,
        kSearchDate = 6683,
        kMemoCloud = 6684,
    };
    static constexpr pal::UINT kShowMemos = 1633;
    static constexpr pal::UINT kCloudNotice = 1676;
    static constexpr pal::UINT kWexReply = 2025;
    static constexpr int kCloudBlockSize = 71;
    static constexpr int kMinWidth = 650;
    static constexpr int kMinHeight = 450;

    // Reads the memo file through the service (null: the process's memo service).
    explicit CCexMemoMgrWnd(ICexMemoMgr* service = nullptr);
    ~CCexMemoMgrWnd() override;

    pal::BOOL CreateManagerWindow(int x, int y, int width, int height);
    pal::BOOL PreTranslateMessage(pal::MSG* msg) override;

    // The window's transparency in percent (0 opaque) as its opacity.
    void SetWindowTransparency(int percent);
    // The date forms of the memo list.
    static std::string FormatMemoDate(const std::string& date);
    static std::string ParseMemoDate(const std::string& text);

    CCexMemoListCtrl& MemoList() { return memoList; }
    CCexMemoListCtrl& StockList() { return stockList; }
    CButtonEx* Button(pal::UINT id) const;
    CEditEx* SearchEdit() const { return searchEdit.get(); }
    CComboPopupEx* DatePicker(pal::UINT id) const;
    CCalendarCtrl3* Calendar() const { return calendar.get(); }
    const std::vector<MemoRecord>& Rows() const { return memoRows; }
    // The memo cloud check's input block: the customer number, "HSN" and a memo count of 0.
    static std::string CloudCheckBlock(const std::string& customerNo);
    // The memo count of a check reply, -1 for a reply too short to hold it.
    static int ReplyMemoCount(const char* data, int size);
    // Sends the memo cloud check: 1 when sent, -1 when not.
    int RequestCloudMemoCheck();
    int CloudRequestId() const { return cloudRequestId; }
    // The answer of the frameless move and resize for a client point.
    int HitTestClient(pal::POINT p) const;

    pal::BYTE transparencyPercent = 0;
    int hoverTimer = 0;
    int hoverActive = 0;
    std::string currentCode;
    int viewMode = 0;

protected:
    int OnCreate(pal::LPCREATESTRUCT cs) override;
    void OnSize(pal::UINT type, int cx, int cy) override;
    void OnPaint() override;
    pal::BOOL OnEraseBkgnd(pal::CDC* dc) override;
    void OnDestroy() override;
    pal::LRESULT OnNcHitTest(pal::CPoint screen_point) override;
    void OnSetFocus(pal::CWnd* old_focus) override;
    void OnMouseMove(pal::UINT flags, pal::CPoint point) override;
    void OnNcMouseMove(pal::UINT hit, pal::CPoint screen_point) override;
    void OnTimer(pal::UINT_PTR id) override;
    pal::BOOL OnCommand(pal::WPARAM wParam, pal::LPARAM lParam) override;
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override;

private:
    ICexMemoMgr& Service() const;
    void HoverEnter(pal::UINT_PTR id);
    void OnSettings();
    void CloseManager();
    // ---- views and commands ----
    void InitialFill();
    void InsertMemoRow(int row, const MemoRecord& r);
    void FillStockList();
    void RefillMemoList(std::vector<MemoRecord> records, bool keepSort);
    void SelectRow(CCexMemoListCtrl& list, int row);
    int FindRecord(int row) const;
    void RememberSelection(std::string& name, std::string& date, int& index) const;
    void SelectRemembered(const std::string& name, const std::string& date, int index);
    void ShowView(int mode);
    void PressView(pal::UINT id);
    pal::LRESULT ShowMemos(const std::string& text, int kind);
    void RefreshMemoList();
    void RefreshStockList();
    void NewMemo();
    void OpenMemo(bool doubleClick);
    void SelectMemo();
    void SelectStock();
    void DeleteMemo();
    void SearchDate();
    void OnListNotice(pal::WPARAM event);
    void OnControlNotice(pal::WPARAM wParam);
    std::string CalendarDay() const;
    std::string TodayDay() const;
    // ---- memo cloud ----
    void OnMemoCloud();
    void PressCloud(bool pressed);
    void CloudFailed();
    void AskCloudOff();
    void AskUseServerMemos();
    void AskSendMemos();
    void CloudBoardClosed(pal::INT_PTR result);
    pal::LRESULT OnWexReply(pal::WPARAM id, pal::LPARAM map);
    void OnCloudNotice(pal::LPARAM code);
    void EndWait();

    ICexMemoMgr* m_service;
    CCexMemoListCtrl stockList;
    CCexMemoListCtrl memoList;
    std::vector<std::unique_ptr<CButtonEx>> buttons;
    std::unique_ptr<CEditEx> searchEdit;
    std::vector<MemoRecord> memoRows;
    std::unique_ptr<CCalendarCtrl3> calendar;
    std::unique_ptr<CComboPopupEx> endDatePicker, startDatePicker;
    zeldata::IVDPortMgr* portMgr = nullptr;
    int cloudRequestId = 0;
    bool waiting = false;
};
