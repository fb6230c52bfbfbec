// The image paint base in a small host window with tip texts: hot tracking from item to item,
// presses that end off their item, items that do not take part, the tooltip's text and tool,
// and a base without an image store. Real mouse input through the window system's path.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ltd/gdipaint.h"
#include "pal/controls/tooltip.h"
#include "pal/resources.h"
#include "paltest/guitest.h"

namespace {

using pal::DWORD;
using pal::POINT;

// Items 1 and 2 side by side take part in tracking; item 3 has no flag and only a tip text.
constexpr pal::RECT kRectOne{10, 10, 50, 40};
constexpr pal::RECT kRectTwo{50, 10, 90, 40};
constexpr pal::RECT kRectThree{100, 10, 140, 40};
constexpr POINT kOnOne{20, 20};
constexpr POINT kOnTwo{70, 20};
constexpr POINT kOnThree{120, 20};
constexpr POINT kOnNothing{160, 100};

class TipHost : public pal::CWnd, public ltd::CBaseGdiPaint {
public:
    struct HotCall {
        DWORD id;
        int state_one;  // states of items 1 and 2 when the call came
        int state_two;
    };
    std::vector<HotCall> hot_calls;
    std::vector<DWORD> clicks;

    void RecalcLayout() override {
        SetItemRect(1, 0, kRectOne);
        SetItemRect(2, 0, kRectTwo);
        SetItemRect(3, 0, kRectThree);
    }
    void OnHotItem(DWORD id, const POINT* point) override {
        hot_calls.push_back({id, GetItemState(1), GetItemState(2)});
        ltd::CBaseGdiPaint::OnHotItem(id, point);
    }
    int OnItemClick(DWORD id) override {
        clicks.push_back(id);
        return 1;
    }
    // Hands the tip an item's text as the hot-item road does.
    void Hot(DWORD id) { ltd::CBaseGdiPaint::OnHotItem(id, nullptr); }

protected:
    void OnLButtonDown(pal::UINT flags, pal::CPoint point) override {
        HostButtonDown(*this, point);
        pal::CWnd::OnLButtonDown(flags, point);
    }
    void OnMouseMove(pal::UINT flags, pal::CPoint point) override {
        pal::CWnd::OnMouseMove(flags, point);
        HostMouseMove(*this, point);
    }
    void OnLButtonUp(pal::UINT flags, pal::CPoint point) override {
        HostButtonUp(*this, point);
        pal::CWnd::OnLButtonUp(flags, point);
    }
    void OnMouseLeave() override { HostMouseLeave(*this); }
};

class GdiPaintTest : public ::testing::Test {
protected:
    void SetUp() override {
        paltest::GuiApp();
        top_ = std::make_unique<paltest::HostWindow>(200, 150);
        host_ = std::make_unique<TipHost>();
        ASSERT_TRUE(host_->Create(nullptr, "", pal::WS_CHILD | pal::WS_VISIBLE, pal::RECT{0, 0, 200, 150},
                                  top_.get(), 1));
        Init(pal::Resources::ModuleHandle("zelcommondlg"));
    }
    void Init(pal::HINSTANCE module) {
        host_->Initialize(module, host_->m_hWnd);
        host_->AddItem(1, ltd::kItemClickable, 0);
        host_->AddItem(2, ltd::kItemClickable, 0);
        host_->AddItem(3, 0, 0);
        host_->RecalcLayout();
        host_->SetItemTip(1, "first");
        host_->SetItemTip(2, std::string(300, 'x'));
        host_->SetItemTip(3, "never");
    }
    void TearDown() override {
        host_.reset();
        top_.reset();
    }

    std::unique_ptr<paltest::HostWindow> top_;
    std::unique_ptr<TipHost> host_;
};

TEST_F(GdiPaintTest, HotItemFollowsTheMouseAndOnlyClickableItemsTakePart) {
    struct Step {
        POINT at;
        DWORD hot;
        int state_one;
        int state_two;
    };
    const Step steps[] = {
        {kOnOne, 1, 1, 0},   {kOnTwo, 2, 0, 1},  // straight from one item onto the next
        {kOnThree, 0, 0, 0},                     // an item without the flag is no hot item
        {kOnTwo, 2, 0, 1},   {kOnNothing, 0, 0, 0},
    };
    for (const Step& step : steps) {
        paltest::MouseMove(*host_, step.at);
        EXPECT_EQ(host_->GetHotItem(), step.hot) << step.at.x;
        EXPECT_EQ(host_->GetItemState(1), step.state_one) << step.at.x;
        EXPECT_EQ(host_->GetItemState(2), step.state_two) << step.at.x;
    }
    // When item 2 became hot straight from item 1, item 1 was back in state 0 already.
    ASSERT_GE(host_->hot_calls.size(), 2u);
    EXPECT_EQ(host_->hot_calls[0].id, 1u);
    EXPECT_EQ(host_->hot_calls[1].id, 2u);
    EXPECT_EQ(host_->hot_calls[1].state_one, 0);
    EXPECT_EQ(host_->hot_calls[1].state_two, 1);
    // Over the flagless item and over nothing the hook hears "no item".
    EXPECT_EQ(host_->hot_calls[2].id, ltd::kNoHotItem);
}

TEST_F(GdiPaintTest, ClickNeedsPressAndReleaseOnTheSameClickableItem) {
    struct Case {
        const char* name;
        POINT press;
        POINT release;
        std::vector<DWORD> clicks;
    };
    const Case cases[] = {
        {"same item", kOnOne, kOnOne, {1}},
        {"moved off and released", kOnOne, kOnTwo, {}},
        {"released over nothing", kOnTwo, kOnNothing, {}},
        {"flagless item", kOnThree, kOnThree, {}},
    };
    for (const Case& c : cases) {
        host_->clicks.clear();
        paltest::MouseMove(*host_, c.press);
        paltest::MousePress(*host_, c.press);
        const DWORD pressed = host_->HitTest(c.press.x, c.press.y);
        EXPECT_EQ(host_->IsPressed(), pressed != 0) << c.name;
        if (pressed != 0) {
            EXPECT_EQ(host_->GetItemState(pressed), ltd::kItemPressed) << c.name;
        }
        paltest::MouseMove(*host_, c.release);
        paltest::MouseRelease(*host_, c.release);
        EXPECT_EQ(host_->clicks, c.clicks) << c.name;
        EXPECT_FALSE(host_->IsPressed()) << c.name;
        EXPECT_EQ(host_->GetPressedItem(), 0u) << c.name;
        // Nothing keeps looking pressed after the release; the item under the mouse is hot.
        for (DWORD id : {1u, 2u, 3u}) {
            const int expected = id == host_->GetHotItem() ? ltd::kItemHot : ltd::kItemNormal;
            EXPECT_EQ(host_->GetItemState(id), expected) << c.name << " item " << id;
        }
        paltest::MouseMove(*host_, kOnNothing);
    }
}

TEST_F(GdiPaintTest, TipFollowsTheHotItemAndIsUpdatedOnlyWhenItsTextChanges) {
    ASSERT_NE(host_->GetTipWindow(), 0u);
    pal::CWnd* tip = pal::CWnd::FromHandle(host_->GetTipWindow());
    ASSERT_NE(tip, nullptr);
    int updates = 0;
    tip->SetWindowSubclass(
        1, [&](pal::UINT msg, pal::WPARAM wp, pal::LPARAM lp, const pal::CWnd::SubclassNext& next) {
            if (msg == pal::TTM_UPDATETIPTEXT) ++updates;
            return next(msg, wp, lp);
        });

    paltest::MouseMove(*host_, kOnOne);
    EXPECT_EQ(host_->GetTipTool(), host_->m_hWnd);
    EXPECT_STREQ(host_->GetTipBuffer(), "first");
    EXPECT_EQ(updates, 1);
    // The same text again does not reach the tooltip.
    host_->Hot(1);
    EXPECT_EQ(updates, 1);

    // The mouse rests on the item: the tooltip shows the text.
    paltest::MouseMove(*host_, POINT{kOnOne.x + 2, kOnOne.y + 1});
    EXPECT_TRUE(paltest::WaitUntil([&] { return tip->IsWindowVisible() != 0; }, 10000));
    char shown[64] = {};
    pal::TOOLINFO ti;
    ti.uFlags = pal::TTF_IDISHWND;
    ti.hwnd = host_->m_hWnd;
    ti.uId = host_->m_hWnd;
    ti.lpszText = shown;
    tip->SendMessage(pal::TTM_GETTEXT, sizeof(shown), reinterpret_cast<pal::LPARAM>(&ti));
    EXPECT_STREQ(shown, "first");

    // A long text is cut to the tip's limit.
    paltest::MouseMove(*host_, kOnTwo);
    EXPECT_EQ(std::string(host_->GetTipBuffer()), std::string(ltd::CBaseGdiPaint::kTipTextMax, 'x'));
    EXPECT_EQ(host_->GetCurrentTip().size(), 300u);

    // Off every clickable item the tip has no tool and no text.
    paltest::MouseMove(*host_, kOnThree);
    EXPECT_EQ(host_->GetTipTool(), 0u);
    EXPECT_STREQ(host_->GetTipBuffer(), "");
    tip->RemoveWindowSubclass(1);
}

TEST_F(GdiPaintTest, WithoutAModuleThereIsNoStoreAndNothingReacts) {
    host_ = std::make_unique<TipHost>();
    ASSERT_TRUE(host_->Create(nullptr, "", pal::WS_CHILD | pal::WS_VISIBLE, pal::RECT{0, 0, 200, 150},
                              top_.get(), 1));
    host_->InitializeImages(nullptr);
    EXPECT_EQ(host_->GetSupport(), nullptr);
    host_->AddItem(1, ltd::kItemClickable, 0);
    host_->RecalcLayout();
    EXPECT_EQ(host_->HitTest(kOnOne.x, kOnOne.y), 0u);
    const pal::RECT rc = host_->GetItemRect(1);
    EXPECT_EQ(rc.right - rc.left, 0);
    EXPECT_EQ(host_->GetTipWindow(), 0u);
    paltest::MouseMove(*host_, kOnOne);
    paltest::Click(*host_, kOnOne);
    EXPECT_EQ(host_->GetHotItem(), 0u);
    EXPECT_TRUE(host_->clicks.empty());
    for (const TipHost::HotCall& call : host_->hot_calls)
        EXPECT_EQ(call.id, ltd::kNoHotItem);
}

}  // namespace
