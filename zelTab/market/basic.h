#pragma once

// The basic-information cell (3018): the member view of the symbol in the upper left, the
// foreign-ownership and investor table under it and the table of basic figures on the right,
// whose high/low rows switch between 52 weeks and the year. The figures come from the order
// book's data block and are kept current from four publications; clicks on the member view and
// on two rows switch the tab screen's tab.

#include <map>
#include <vector>

#include "../src/cell.h"
#include "basicdata.h"
#include "viewhost.h"

namespace zelcontrol {
class IButtonEx;
}

class CBasicWnd : public ICellCommon {
public:
    CBasicWnd();
    ~CBasicWnd() override;

    void RecalcLayout() override;
    void SetCode(const char* code) override;
    void OnCellCommand(int code) override;
    void SaveSettings(const char* section) override;
    void LoadSettings(const char* section) override;
    void ApplyFonts() override;
    void OnCellNotify(void*, int) override {}

    const BasicRecord& GetRecord() const { return record_; }
    bool Is52Weeks() const { return weeks52_ != 0; }
    const std::vector<int>& GetRightItems() const { return right_items_; }
    const int* GetSubscriptions() const { return subscriptions_; }
    rizviews::INewStockMember* GetMember() const { return member_.View<rizviews::INewStockMember>(); }
    pal::CWnd* GetMemberHost() const { return member_.Host(); }
    zelcontrol::IButtonEx* GetToggle() const { return toggle_; }
    // The rectangle of an item in the table that holds it (empty when it is not shown).
    pal::RECT ItemRect(int item) const;
    pal::RECT HotRect(int item) const;
    // The last repaint areas of items (tests read which items a publication repainted).
    const std::vector<int>& RepaintedItems() const { return repainted_; }

protected:
    int OnCreate(pal::LPCREATESTRUCT cs) override;
    void OnDestroy() override;
    void OnPaint() override;
    pal::BOOL OnEraseBkgnd(pal::CDC*) override { return pal::TRUE; }
    void OnSize(pal::UINT type, int cx, int cy) override { OnCellSize(type, cx, cy); }
    pal::BOOL OnCommand(pal::WPARAM wParam, pal::LPARAM lParam) override;
    void OnLButtonDown(pal::UINT flags, pal::CPoint point) override;
    void OnMouseMove(pal::UINT flags, pal::CPoint point) override;
    void OnMouseLeave() override;
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override;

private:
    void LoadFromBlock();
    void Subscribe();
    void Unsubscribe();
    void RebuildItems();
    void UpdateToggleText();
    void OnPublication(pal::WPARAM id, pal::LPARAM record);
    void RepaintItems(const std::vector<int>& items);
    void OnMemberEvent(pal::DISPID id, const std::vector<pal::VARIANT>& args);
    void PaintTable(pal::CDC* dc, bool left);
    int HotAt(pal::CPoint point) const;

    CHostedView member_;
    std::map<int, pal::RECT> left_rects_;
    std::map<int, pal::RECT> right_rects_;
    std::map<int, pal::RECT> hot_rects_;
    std::vector<int> left_a_;
    std::vector<int> left_b_;
    std::vector<int> right_items_;
    BasicRecord record_;
    int subscriptions_[4] = {};
    int weeks52_ = 1;
    zelcontrol::IButtonEx* toggle_ = nullptr;
    int hovered_ = -1;
    std::vector<int> repainted_;
};
