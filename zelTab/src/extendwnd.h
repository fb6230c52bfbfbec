#pragma once

// The tab container: the one child window of a tab screen. It carries the tab strip, creates
// the cell of a tab when the tab is first shown, shows one cell at a time under the strip,
// passes the screen's global-code events to its cells and destroys its cells. Its factory
// builds single cells for outside callers.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "cell.h"
#include "pal/wnd.h"

namespace zelcontrol {
class ILabelEx;
class ITabCtrlEx;
}  // namespace zelcontrol
class CZovChart;

inline constexpr int kTabStripId = 3000;
// The tab id of the chart strip: a plain window placed like a cell when its tab is current; no
// cell operation reaches it.
inline constexpr int kChartStripTabId = 3035;

class CExtendWnd : public pal::CWnd {
public:
    CExtendWnd();
    ~CExtendWnd() override;
    CExtendWnd(const CExtendWnd&) = delete;
    CExtendWnd& operator=(const CExtendWnd&) = delete;

    // The owner's end of a container made with new: destroys the window (its cells with it) and
    // deletes the object, at once or, when a handler of the container or of a window under it is
    // running, once the window's destroy, put off until that handler returns, has run.
    void EndObject();

    void SetCellContext(ITrWnd* host) {
        if (host != nullptr) host_ = host;
    }
    void SetTabReportCode(int code) { report_code_ = code; }
    void SetTabSetMode(int mode) { mode_ = mode; }
    int GetTabSetMode() const { return mode_; }
    void SetRefreshFlag(int on) { refresh_ = on; }
    const std::string& GetAccountText() const { return account_; }
    void SetAccountText(const std::string& account) { account_ = account; }

    void SetTabs(std::vector<int> ids);
    void AddTab(int id);
    void SelectTab(int index, pal::BOOL set_strip);
    void SelectTabWithParams(int index, const std::string& params);
    pal::BOOL ActivateCell(int id);
    void LayoutCells();
    // The screen's symbol changed: the no-symbol notice comes or goes with it.
    void OnSymbolChanged();
    // Whether the notice that the screen has no symbol shows above the current cell: that cell
    // shows a symbol's data and the screen has none.
    bool ShowsNoSymbolNotice() const;
    void OnGlobalCode(const CodeEditItem* record, int kind);
    void ResetStripFont();
    // A new cell for an outside caller, who owns it; null for an id without a caption or class,
    // or when its window cannot be made.
    ICellCommon* CreateCell(int id, pal::CWnd* parent, void* context);

    // Ours, for the tab screen and tests.
    const std::vector<int>& GetTabIds() const { return tabs_; }
    ICellCommon* GetCellOf(int id) const;
    // The data block of cell `id` from the cell of this container that keeps it (kCellBlockSize
    // bytes into buffer); false when none does.
    bool CopyDataBlock(int id, void* buffer) const;
    zelcontrol::ITabCtrlEx* GetStrip() const { return strip_; }
    pal::CWnd* GetStripWnd() const;
    CZovChart* GetChartStrip() const { return chart_strip_.get(); }
    // The strip's height: the standard control height and 4.
    static int StripHeight();
    // The height of the no-symbol notice's band between the strip and the cell.
    static int NoticeHeight();

protected:
    int OnCreate(pal::LPCREATESTRUCT cs) override;
    void OnDestroy() override;
    void OnPaint() override;
    pal::BOOL OnEraseBkgnd(pal::CDC* dc) override;
    void OnSize(pal::UINT type, int cx, int cy) override;
    pal::BOOL OnNotify(pal::WPARAM wParam, pal::LPARAM lParam, pal::LRESULT* result) override;
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override;
    void PostNcDestroy() override;

private:
    void DestroyCells();
    void ReleaseStrip();
    void OnTabSelChange();
    // The strip position of the tab at list index `index`, -1 when that tab has no strip tab; and
    // the list index of the tab at a strip position, -1 when there is none.
    int StripPosition(int index) const;
    int TabIndexAt(int position) const;
    // Puts the strip's selection on the tab at list index `index`.
    void PutStripOn(int index);
    // Shows the no-symbol notice across the client's `width` under the strip, or hides it.
    void PlaceNoSymbolNotice(bool shown, int width);
    bool MakeChartStrip();
    void DestroyChartStrip();

    ITrWnd* host_ = nullptr;
    zelcontrol::ITabCtrlEx* strip_ = nullptr;
    int report_code_ = 1;
    int mode_ = 0;
    std::string account_;
    int refresh_ = 0;
    // Every cell the container made, one per id, owned here. The Quote (3011) and AUTO (3020)
    // books have a cell each: with one shared, the tab shown second would show no cell at all.
    std::map<int, std::unique_ptr<ICellCommon>> cells_;
    std::vector<int> tabs_;
    // The chart strip, made the first time its tab is shown, owned here; not one of the cells.
    std::unique_ptr<CZovChart> chart_strip_;
    bool delete_when_gone_ = false;
    // The no-symbol notice, made when first shown, owned here; whether it shows.
    zelcontrol::ILabelEx* notice_ = nullptr;
    bool notice_shown_ = false;
};
