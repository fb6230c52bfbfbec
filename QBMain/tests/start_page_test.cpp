// The start page as a web page: the page's view covers the screen's window at every size the
// frame gives it, so that no part of the screen is left without the page when the user sizes the
// screen or the frame tiles its screens.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

#include "pal/wnd.h"
#include "paltest/guitest.h"
#include "webengine_setup.h"
#include "zelcore/zelcore.h"

namespace {

using CreateScreenFn = zelcore::IZelUnknown* (*)(int screen, const char* name, zelcore::IZelSite* site);

TEST(WebStartPage, ThePageCoversTheScreenAtEverySizeTheFrameGivesIt) {
    paltest::GuiApp();
    void* module = ::dlopen(WEB_START_PAGE, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr) << ::dlerror();
    const auto create = reinterpret_cast<CreateScreenFn>(::dlsym(module, "zelCreateScreen"));
    ASSERT_NE(create, nullptr);
    zelcore::IZelUnknown* unknown = create(1000, "", nullptr);
    ASSERT_NE(unknown, nullptr);
    void* answer = nullptr;
    ASSERT_EQ(unknown->QueryInterface(zelcore::IID_IZelScreen, &answer), 0);
    auto* screen = static_cast<zelcore::IZelScreen*>(answer);

    paltest::HostWindow frame(900, 700);
    ASSERT_TRUE(screen->StartScreen(frame.m_hWnd, 1000, 0, 0, 0, 400, 300));
    pal::CWnd* window = pal::CWnd::FromHandle(screen->GetHwnd());
    ASSERT_NE(window, nullptr);
    const auto views = window->ChildWindows();
    ASSERT_EQ(views.size(), 1u);
    pal::CWnd* view = views.front();
    // Larger (the frame sized up or tiled over the whole area), smaller, and back.
    for (const auto& [cx, cy] : {std::pair{820, 640}, std::pair{260, 170}, std::pair{400, 300}}) {
        window->MoveWindow(0, 0, cx, cy);
        pal::RECT rc{};
        view->GetWindowRect(&rc);
        window->ScreenToClient(&rc);
        const std::string size = std::to_string(cx) + "x" + std::to_string(cy);
        EXPECT_EQ(rc.left, 0) << size;
        EXPECT_EQ(rc.top, 0) << size;
        EXPECT_EQ(rc.right, cx) << size;
        EXPECT_EQ(rc.bottom, cy) << size;
    }
    unknown->Release();
}

}  // namespace
