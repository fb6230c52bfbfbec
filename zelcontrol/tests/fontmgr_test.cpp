// Screen font managers: screens' managers from their information blocks, the proportional and
// the anchored layout of registered controls, fonts given to windows, grids and ActiveX
// controls, and window managers replaced when their window is gone.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "pal/com/dispatch.h"
#include "pal/com/olefont.h"
#include "pal/com/variant.h"
#include "pal/dc.h"
#include "pal/message.h"
#include "paltest/guitest.h"
#include "rolbase/rolbase.h"
#include "ugrid/ugctrl.h"
#include "zelcontrol/fontmgr.h"
#include "zeldrawing/font.h"

using pal::RECT;
using zelcontrol::IScrFontMgr;
using zelcontrol::SCRFONT_ANCHORS;

namespace {

// A child window that counts the fonts it is given.
class Probe : public pal::CWnd {
public:
    Probe(pal::CWnd* parent, RECT rc) {
        CreateEx(0, nullptr, "", pal::WS_CHILD | pal::WS_VISIBLE, rc, parent, 1);
    }
    ~Probe() override { DestroyWindow(); }
    int fonts = 0;
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override {
        if (message == pal::WM_SETFONT) ++fonts;
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

RECT PlaceInParent(pal::CWnd& child) {
    RECT rc{};
    child.GetWindowRect(&rc);
    child.GetParent()->ScreenToClient(&rc);
    return rc;
}

std::string Str(const RECT& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

// A hosted control that takes its "Font" property (or refuses it).
class FontTaker : public pal::com::ComObject<pal::IDispatch> {
public:
    explicit FontTaker(bool accept) : accept_(accept) {}
    pal::com::ComPtr<pal::IFont> font;
    pal::HRESULT GetTypeInfoCount(pal::UINT*) override { return pal::E_NOTIMPL; }
    pal::HRESULT GetTypeInfo(pal::UINT, pal::LCID, pal::ITypeInfo**) override { return pal::E_NOTIMPL; }
    pal::HRESULT GetIDsOfNames(pal::REFIID, pal::LPOLESTR* names, pal::UINT, pal::LCID,
                               pal::DISPID* ids) override {
        *ids = std::u16string(names[0]) == u"Font" ? 7 : pal::DISPID_UNKNOWN;
        return *ids == 7 ? pal::S_OK : pal::DISP_E_UNKNOWNNAME;
    }
    pal::HRESULT Invoke(pal::DISPID id, pal::REFIID, pal::LCID, pal::WORD flags, pal::DISPPARAMS* params,
                        pal::VARIANT*, pal::EXCEPINFO*, pal::UINT*) override {
        if (!accept_) return pal::E_FAIL;
        if (id != 7 || flags != pal::DISPATCH_PROPERTYPUT || params->cArgs != 1 ||
            params->rgvarg[0].vt != pal::VT_DISPATCH)
            return pal::DISP_E_MEMBERNOTFOUND;
        return params->rgvarg[0].pdispVal->QueryInterface(pal::IID_IFont, font.put_void());
    }

private:
    bool accept_;
};

// An ActiveX host window: its handle first, then the window that answers for its control.
class AxHost : public pal::CWnd {
public:
    AxHost(pal::CWnd* parent, RECT rc, bool accept) : control(pal::com::MakeObject<FontTaker>(accept)) {
        CreateEx(0, nullptr, "", pal::WS_CHILD | pal::WS_VISIBLE, rc, parent, 2);
        link.m_hWnd = m_hWnd;
    }
    ~AxHost() override { DestroyWindow(); }
    zelcontrol::SCRFONT_AXHOST link;
    pal::com::ComPtr<FontTaker> control;
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override {
        if (message == zelcontrol::SCRFONT_WM_GETCONTROL) {
            control->AddRef();
            *reinterpret_cast<pal::IUnknown**>(lParam) = control.get();
            return 1;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

constexpr SCRFONT_ANCHORS kFixed{};

TEST(ScrFontMgr, ScreensTakeTheirSettingsFromTheirInformationBlock) {
    paltest::GuiApp();
    paltest::HostWindow screen(300, 200);
    const HTBI h = tbi_MakeTBI();
    tbi_SetHwnd(h, screen.m_hWnd, 0);
    tbi_SetFontSize(h, 9);
    tbi_SetVectored(h, true);
    tbi_SetBold(h, true);
    tbi_SetScrSize(h, pal::SIZE{640, 480});
    tbi_SetFontStyle(h, 1);

    zelcontrol::IGlbScrFontMgr* glb = zel_GetIGlbScrFontMgr();
    IScrFontMgr* mgr = glb->RegisterScreen(&screen);
    ASSERT_NE(mgr, nullptr);
    EXPECT_EQ(glb->RegisterScreen(&screen), nullptr);  // once per screen; the first stays
    EXPECT_EQ(glb->FindScreen(&screen), mgr);
    EXPECT_EQ(mgr->GetOwner(), mgr);
    EXPECT_EQ(mgr->GetLayoutMode(), 1);
    EXPECT_TRUE(mgr->IsBold());
    EXPECT_TRUE(mgr->IsFontStyle());
    EXPECT_DOUBLE_EQ(mgr->GetFontPixels(), mgr->GetScreenDpiScale(9));
    pal::CSize size;
    mgr->GetScreenSize(&size);
    EXPECT_EQ(size, pal::CSize(640, 480));
    EXPECT_EQ(mgr->GetWindowHandle(), screen.m_hWnd);
    glb->UnregisterScreen(&screen);
    EXPECT_EQ(glb->FindScreen(&screen), nullptr);

    // The bold flag of RegisterScreenEx is its argument, and it sets no font style.
    mgr = glb->RegisterScreenEx(&screen, pal::FALSE);
    ASSERT_NE(mgr, nullptr);
    EXPECT_FALSE(mgr->IsBold());
    EXPECT_FALSE(mgr->IsFontStyle());
    glb->UnregisterScreen(&screen);
    tbi_RemoveTBI(h);
}

TEST(ScrFontMgr, SizesRatiosAndDefaults) {
    paltest::GuiApp();
    paltest::HostWindow wnd(200, 100);
    IScrFontMgr* mgr = zel_GetIGlbScrFontMgr()->GetWindowFontMgr(&wnd);
    ASSERT_NE(mgr, nullptr);
    // Without options and owner.
    EXPECT_EQ(mgr->GetLayoutMode(), 2);
    EXPECT_DOUBLE_EQ(mgr->GetFontPixels(), 12.0);
    EXPECT_FALSE(mgr->IsBold());
    EXPECT_EQ(mgr->GetFontSizeFor(300, 50), 12);

    pal::CSize out;
    EXPECT_EQ(*mgr->ScaleSize(&out, 100, 50, 14.0), pal::CSize(117, 59));
    for (int index : {3, -1, 99}) {
        const SCRFONT_ANCHORS* a = mgr->GetAnchorPreset(index);
        EXPECT_EQ(a->left + a->top + a->right + a->bottom, 0.0) << index;
    }
    EXPECT_EQ(mgr->GetAnchorPreset(2)->top, 1.0);

    // An owner in the proportional mode: the font follows the smaller ratio.
    IScrFontMgr* owner = zel_GetIGlbScrFontMgr()->GetWindowFontMgr(&wnd);
    paltest::HostWindow other(50, 50);
    IScrFontMgr* child = zel_GetIGlbScrFontMgr()->GetWindowFontMgr(&other);
    owner->CreateOptions();
    owner->SetLayoutMode(1);
    child->SetOwner(owner);
    child->SetDesignSize(200, 100);
    EXPECT_EQ(child->GetFontSizeFor(300, 50), 6);
    EXPECT_DOUBLE_EQ(child->GetFontPixelsFor(300, 80), 9.6);
    // In the anchored mode the owner's font pixels rule.
    owner->SetLayoutMode(2);
    owner->SetFontPixels(15.5);
    EXPECT_EQ(child->GetFontSizeFor(300, 50), 15);
    EXPECT_DOUBLE_EQ(child->GetCurrentFontPixels(), 15.5);

    // Mapping one rectangle: proportional truncates, a mode outside 0..2 gives an empty one.
    RECT r{};
    child->MapRect(&r, RECT{10, 10, 110, 60}, 300, 50, kFixed, 1);
    EXPECT_EQ(Str(r), "15,5,165,30");
    child->MapRect(&r, RECT{10, 10, 110, 60}, 300, 50, kFixed, 3);
    EXPECT_EQ(Str(r), "0,0,0,0");
    child->DetachWindow(&other);
    mgr->DetachWindow(&wnd);
}

TEST(ScrFontMgr, ProportionalLayoutMovesWindowsGridsAndContainers) {
    paltest::GuiApp();
    paltest::HostWindow screen(400, 100);
    Probe label(&screen, RECT{0, 0, 10, 10});
    CUGCtrl grid;
    ASSERT_TRUE(grid.CreateGrid(pal::WS_VISIBLE, RECT{0, 0, 10, 10}, &screen, 3));
    grid.SetNumberCols(1);
    grid.SetColWidth(0, 40);
    Probe box(&screen, RECT{0, 0, 10, 10});
    Probe inner(&box, RECT{0, 0, 5, 5});

    IScrFontMgr* mgr = zel_GetIGlbScrFontMgr()->RegisterScreenEx(&screen, pal::FALSE);
    ASSERT_NE(mgr, nullptr);
    mgr->SetLayoutMode(1);
    mgr->AddControl(static_cast<pal::CWnd*>(&label), RECT{10, 10, 110, 60}, kFixed, 0, nullptr,
                    pal::SWP_NOZORDER);
    mgr->AddControl(static_cast<pal::CWnd*>(&grid), RECT{0, 60, 100, 100}, kFixed, 2, nullptr,
                    pal::SWP_NOZORDER);
    mgr->AddControl(static_cast<pal::CWnd*>(&box), RECT{100, 0, 200, 50}, kFixed, 3, nullptr,
                    pal::SWP_NOZORDER);
    IScrFontMgr* nested = zel_GetIGlbScrFontMgr()->GetWindowFontMgr(&box);
    ASSERT_NE(nested, nullptr);
    EXPECT_EQ(nested->GetOwner(), mgr);  // a container gets its screen's owner
    nested->AddControl(static_cast<pal::CWnd*>(&inner), RECT{0, 0, 50, 25}, kFixed, 0, nullptr,
                       pal::SWP_NOZORDER);

    // No design size: nothing moves.
    mgr->RescaleToClient(pal::TRUE, 0);
    EXPECT_EQ(Str(PlaceInParent(label)), "0,0,10,10");

    mgr->SetDesignSize(200, 100);
    mgr->LayoutChildren(RECT{0, 0, 400, 100}, pal::FALSE, 0);
    EXPECT_EQ(Str(PlaceInParent(label)), "20,10,220,60");
    EXPECT_EQ(Str(PlaceInParent(grid)), "0,60,200,100");
    EXPECT_EQ(Str(PlaceInParent(box)), "200,0,400,50");
    int w = 0;
    grid.GetColWidth(0, &w);
    EXPECT_EQ(w, 80);  // cells scaled by the same ratios
    pal::CSize size;
    mgr->GetClientSize(&size);
    EXPECT_EQ(size, pal::CSize(400, 100));
    nested->GetClientSize(&size);
    EXPECT_EQ(size, pal::CSize(200, 50));
    // The font follows min(2, 1) × 12 = 12 px, which is the current size: nothing was sent.
    EXPECT_EQ(label.fonts, 0);
    // A grid's font is made in pixels, with the bold weight when the screen is bold.
    mgr->SetBold(pal::TRUE);
    mgr->CreateScaledFont(14.0, pal::FALSE);
    EXPECT_EQ(label.fonts, 1);
    ASSERT_NE(grid.GetDefFont(), nullptr);
    pal::LOGFONT lf{};
    grid.GetDefFont()->GetLogFont(&lf);
    EXPECT_EQ(lf.lfHeight, -14);
    EXPECT_EQ(lf.lfWeight, 700);
    mgr->CreateScaledFont(14.0, pal::FALSE);  // same size, not forced
    EXPECT_EQ(label.fonts, 1);
    mgr->CreateScaledFont(-3.0, pal::FALSE);
    EXPECT_EQ(label.fonts, 2);
    EXPECT_DOUBLE_EQ(nested->GetCurrentFontPixels(), mgr->GetFontPixels());  // owner's mode 1: own size
    mgr->SetLayoutMode(1);

    nested->DetachWindow(&box);
    zel_GetIGlbScrFontMgr()->UnregisterScreen(&screen);
}

// The ratios are single precision, and so is every product of a design coordinate and a ratio:
// at 130 % a control at 10 lands at 13 (10 × 1.3f is 13 in single precision, 12.9999995 in
// double), where MapRect of the same manager puts it too. Ratios that are exact in binary land
// the same either way.
TEST(ScrFontMgr, InexactRatiosPlaceControlsWhereMapRectDoes) {
    paltest::GuiApp();
    paltest::HostWindow screen(700, 700);
    Probe label(&screen, RECT{0, 0, 10, 10});
    IScrFontMgr* mgr = zel_GetIGlbScrFontMgr()->RegisterScreenEx(&screen, pal::FALSE);
    ASSERT_NE(mgr, nullptr);
    mgr->SetLayoutMode(1);
    mgr->SetDesignSize(100, 100);
    struct Case {
        int client;
        RECT design;
        const char* placed;
    } cases[] = {
        {130, RECT{10, 20, 50, 100}, "13,26,65,130"},
        {140, RECT{5, 5, 15, 25}, "7,7,21,35"},
        {150, RECT{10, 20, 50, 100}, "15,30,75,150"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.client);
        mgr->AddControl(static_cast<pal::CWnd*>(&label), c.design, kFixed, 0, nullptr, pal::SWP_NOZORDER);
        mgr->LayoutChildren(RECT{0, 0, c.client, c.client}, pal::FALSE, 0);
        EXPECT_EQ(Str(PlaceInParent(label)), c.placed);
        RECT mapped{};
        mgr->MapRect(&mapped, c.design, c.client, c.client, kFixed, 1);
        EXPECT_EQ(Str(mapped), c.placed);
    }
    zel_GetIGlbScrFontMgr()->UnregisterScreen(&screen);
}

TEST(ScrFontMgr, AnchoredLayoutAddsTheSharesOfTheSizeChange) {
    paltest::GuiApp();
    paltest::HostWindow screen(300, 200);
    Probe right(&screen, RECT{0, 0, 10, 10});
    Probe stretch(&screen, RECT{0, 0, 10, 10});
    IScrFontMgr* mgr = zel_GetIGlbScrFontMgr()->RegisterScreenEx(&screen, pal::FALSE);
    ASSERT_NE(mgr, nullptr);
    mgr->SetLayoutMode(2);
    mgr->SetFontPixels(12.0);
    mgr->SetDesignSize(200, 100);
    mgr->AddControl(static_cast<pal::CWnd*>(&right), RECT{150, 10, 190, 30}, *mgr->GetAnchorPreset(0), 0,
                    nullptr, pal::SWP_NOZORDER);
    mgr->AddControl(static_cast<pal::CWnd*>(&stretch), RECT{10, 40, 190, 90}, SCRFONT_ANCHORS{0, 0, 1, 1}, 0,
                    nullptr, pal::SWP_NOZORDER);
    // The base is the design size at 12 px: the size grows by 160 × 160.
    mgr->ResizeChildren(360, 260, pal::FALSE);
    EXPECT_EQ(Str(PlaceInParent(right)), "310,10,350,30");
    EXPECT_EQ(Str(PlaceInParent(stretch)), "10,40,350,250");
    RECT r{};
    mgr->MapRect(&r, RECT{0, 0, 300, 200}, 330, 220, SCRFONT_ANCHORS{0, 0, 1, 1}, 0);
    EXPECT_EQ(Str(r), "0,0,430,320");
    // At 18 px the design rectangles and the base grow by half.
    mgr->SetFontPixels(18.0);
    mgr->ResizeChildren(300, 150, pal::FALSE);
    EXPECT_EQ(Str(PlaceInParent(right)), "225,15,285,45");
    zel_GetIGlbScrFontMgr()->UnregisterScreen(&screen);
}

TEST(ScrFontMgr, ActiveXControlsGetTheOleFontAndAFailingOneStopsNothing) {
    paltest::GuiApp();
    paltest::HostWindow screen(300, 200);
    AxHost refusing(&screen, RECT{0, 0, 10, 10}, false);
    AxHost taking(&screen, RECT{0, 0, 10, 10}, true);
    Probe after(&screen, RECT{0, 0, 10, 10});
    IScrFontMgr* mgr = zel_GetIGlbScrFontMgr()->RegisterScreenEx(&screen, pal::FALSE);
    ASSERT_NE(mgr, nullptr);
    mgr->AddControl(&refusing.link, RECT{0, 0, 50, 20}, kFixed, 4, nullptr, pal::SWP_NOZORDER);
    mgr->AddControl(&taking.link, RECT{0, 20, 50, 40}, kFixed, 4, nullptr, pal::SWP_NOZORDER);
    mgr->AddControl(static_cast<pal::CWnd*>(&after), RECT{0, 40, 50, 60}, kFixed, 0, nullptr,
                    pal::SWP_NOZORDER);
    mgr->CreateScaledFont(16.0, pal::TRUE);
    EXPECT_EQ(after.fonts, 1);
    ASSERT_TRUE(taking.control->font);
    // The OLE font describes the base font: its size in points at the screen's pixels per inch.
    pal::LOGFONT lf{};
    pal::GetObject(static_cast<pal::HGDIOBJ>(zelGetFont(4)), sizeof(lf), &lf);
    pal::CClientDC dc(nullptr);
    pal::CY size;
    taking.control->font->get_Size(&size);
    EXPECT_EQ(size.int64,
              static_cast<long long>(std::abs(lf.lfHeight)) * 720000 / dc.GetDeviceCaps(pal::LOGPIXELSY));
    pal::com::Bstr face;
    taking.control->font->get_Name(face.Out());
    EXPECT_EQ(face.ToCp949(), lf.lfFaceName);

    // The host is moved through its handle.
    mgr->SetLayoutMode(1);
    mgr->SetDesignSize(100, 100);
    mgr->LayoutChildren(RECT{0, 0, 200, 100}, pal::FALSE, 0);
    EXPECT_EQ(Str(PlaceInParent(taking)), "0,20,100,40");
    zel_GetIGlbScrFontMgr()->UnregisterScreen(&screen);
}

TEST(ScrFontMgr, AWindowManagerWhoseWindowIsGoneIsReplaced) {
    paltest::GuiApp();
    paltest::HostWindow screen(300, 200);
    auto box = std::make_unique<Probe>(&screen, RECT{0, 0, 10, 10});
    pal::CWnd* key = box.get();
    IScrFontMgr* mgr = zel_GetIGlbScrFontMgr()->RegisterScreenEx(&screen, pal::FALSE);
    ASSERT_NE(mgr, nullptr);
    mgr->SetLayoutMode(1);
    mgr->SetDesignSize(300, 200);
    mgr->AddControl(key, RECT{0, 0, 100, 100}, kFixed, 3, nullptr, pal::SWP_NOZORDER);
    IScrFontMgr* first = zel_GetIGlbScrFontMgr()->GetWindowFontMgr(key);
    EXPECT_EQ(zel_GetIGlbScrFontMgr()->GetWindowFontMgr(key), first);

    box->DestroyWindow();
    IScrFontMgr* second = zel_GetIGlbScrFontMgr()->GetWindowFontMgr(key);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->GetWindowHandle(), 0u);
    // The screen's record no longer names the freed manager: its layouts run without it.
    mgr->RemoveControl(key);
    mgr->AddControl(key, RECT{0, 0, 100, 100}, kFixed, 3, nullptr, pal::SWP_NOZORDER);
    mgr->LayoutChildren(RECT{0, 0, 300, 200}, pal::TRUE, 0);
    mgr->ResizeGridCells(pal::TRUE, 0);
    mgr->RemoveAllControls();
    zel_GetIGlbScrFontMgr()->UnregisterScreen(&screen);
    EXPECT_EQ(zel_GetIGlbScrFontMgr()->GetWindowFontMgr(nullptr), nullptr);
}

}  // namespace
