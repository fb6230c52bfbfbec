// Screen objects: the parent-mode change with its 0x52F notices, opening a screen by number,
// and the process-wide facility pointer.

#include <gtest/gtest.h>

#include <memory>

#include "rolbase/rolbase.h"
#include "zelcore/zelcore.h"
#include "zelcore_testing.h"

namespace {

using zctest::TestSite;
using zctest::TestWindow;
using zelcore::WM_ZEL_PFMODECHANGED;

// A screen on CZelScreen whose window lives in a test window; it may act as its own frame
// mediator.
class TestScreen : public zelcore::CZelScreen,
                   public zelcore::IZelUnknown,
                   public zelcore::IZelEventFrameMediator {
public:
    explicit TestScreen(TestWindow* parent) : window_(std::make_unique<TestWindow>(parent)) {
        m_hTBI = tbi_MakeTBI();
    }
    // The block is removed while window_ still exists, since members are destroyed after this
    // body.
    ~TestScreen() override { tbi_RemoveTBI(m_hTBI); }

    bool offer_mediator_ = false;
    int can_change_answer_ = 1;
    std::vector<int> asked_, changed_;
    TestWindow* window() { return window_.get(); }

    pal::HRESULT QueryInterface(int id, void** out) override {
        if (id == zelcore::IID_IZelUnknown) {
            *out = static_cast<zelcore::IZelUnknown*>(this);
        } else if (id == zelcore::IID_IZelScreen) {
            *out = static_cast<zelcore::IZelScreen*>(this);
        } else if (id == zelcore::IID_IZelEventFrameMediator && offer_mediator_) {
            *out = static_cast<zelcore::IZelEventFrameMediator*>(this);
        } else {
            return pal::E_FAIL;
        }
        return 0;
    }
    // The count is constant because tests hold the screen as a member or a local; a Release must
    // not delete it.
    int AddRef() override { return 1; }
    int Release() override { return 1; }

    zelcore::IZelUnknown* GetUnknown() override { return this; }
    pal::BOOL StartScreen(pal::HWND, int, pal::DWORD, int, int, int, int) override { return pal::FALSE; }
    pal::HWND GetHwnd() override { return window_->hwnd(); }
    int OnFrameNotify8(int) override { return 1; }
    int OnFrameNotify9(int) override { return 1; }
    int OnFrameNotify10(int) override { return 1; }
    int OnFrameNotify11(int, int, int) override { return 1; }

    int CanChangeParentMode(PFMODE mode) override {
        // The question is recorded before the answer is given, so a vetoed change also shows in
        // asked_.
        asked_.push_back(mode);
        return can_change_answer_;
    }
    void OnParentModeChanged(PFMODE mode) override { changed_.push_back(mode); }
    void OnFrameNotify() override {}

private:
    std::unique_ptr<TestWindow> window_;
};

// A screen in an old frame window, a site whose ChangeParent moves it into a new frame window,
// and three mode listeners.
class ChangeParentMode : public ::testing::Test {
protected:
    // The starting point of each test: a visible, titled old frame holds the screen, and the new
    // frame is still hidden.
    void SetUp() override {
        old_frame_.SetWindowText("Old frame");
        old_frame_.MoveWindow(0, 0, 300, 200);
        old_frame_.ShowWindow(pal::SW_SHOW);
        new_frame_.MoveWindow(100, 100, 640, 480);
        new_frame_tbi_ = tbi_MakeTBI();
        // The screen is never given this block. It is tied to the new frame only by the window
        // handle, so codes that turn up in it were found through that handle.
        tbi_SetHwnd(new_frame_tbi_, new_frame_.hwnd(), 0);
        // Without next_, TestSite::ChangeParent would record the call but move nothing.
        site_.next_ = &new_frame_;
        site_.screen_wnd_ = screen_.GetHwnd();
        screen_.SetSite(&site_);
        screen_.offer_mediator_ = true;
        // The stored mode decides which requests are changes: from here PFMODE_MDICHILD and
        // PFMODE_EMBEDDED are, while PFMODE_FLOATING is the mode already held.
        tbi_SetFrameMode(screen_.GetHTBI(), PFMODE_FLOATING);
        tbi_SetMainTrCode(screen_.GetHTBI(), 2000);
        tbi_SetSubTrCode(screen_.GetHTBI(), 2004);
    }
    // Only the new frame's block is removed here; the screen removes its own in its destructor.
    void TearDown() override { tbi_RemoveTBI(new_frame_tbi_); }

    void AddListeners(int n) {
        for (int i = 0; i < n; ++i) {
            // Each listener is held by pointer, so growth of the vector does not move a window
            // whose handle is already registered.
            listeners_.push_back(std::make_unique<TestWindow>());
            tbi_AddPFMODEListener(screen_.GetHTBI(), listeners_.back()->hwnd());
        }
    }
    // The screen window covers the new frame's client area.
    void ExpectFillsNewFrame() {
        pal::RECT client{};
        new_frame_.GetClientRect(&client);
        // The client rectangle is relative to the frame, while GetWindowRect answers in screen
        // coordinates, so it is converted before the edges are compared.
        new_frame_.ClientToScreen(&client);
        pal::RECT window{};
        screen_.window()->GetWindowRect(&window);
        EXPECT_EQ(window.left, client.left);
        EXPECT_EQ(window.top, client.top);
        EXPECT_EQ(window.right, client.right);
        EXPECT_EQ(window.bottom, client.bottom);
    }
    // Every listener got 0x52F once with (mode, 0).
    void ExpectListenersTold(PFMODE mode) {
        for (auto& l : listeners_) {
            // No events are run before this look, so the notice must already have been delivered
            // when ChangeParentMode returned. The host's notice is different: it is posted and
            // needs DrainPosted.
            const auto got = l->MessagesOf(WM_ZEL_PFMODECHANGED);
            ASSERT_EQ(got.size(), 1u);
            EXPECT_EQ(got[0].wParam, static_cast<pal::WPARAM>(mode));
            EXPECT_EQ(got[0].lParam, 0);
        }
    }
    void ExpectNothingSent() {
        for (auto& l : listeners_)
            EXPECT_TRUE(l->MessagesOf(WM_ZEL_PFMODECHANGED).empty());
        for (TestWindow* w : {&old_frame_, &new_frame_}) {
            // A posted notice could still wait in the queue, and the check for none would then
            // pass wrongly.
            w->DrainPosted();
            EXPECT_TRUE(w->MessagesOf(WM_ZEL_PFMODECHANGED).empty());
        }
    }

    // Members are built in this order and destroyed in reverse: the application must precede the
    // windows, and old_frame_ must precede the site and the screen that point to it.
    QApplication& app_ = zctest::App();  // before the first window
    TestWindow old_frame_;
    TestWindow new_frame_;
    HTBI new_frame_tbi_ = 0;
    TestSite site_{&old_frame_};
    TestScreen screen_{&old_frame_};
    std::vector<std::unique_ptr<TestWindow>> listeners_;
};

TEST_F(ChangeParentMode, ToModeZeroMovesTheScreenAndPostsToTheNewHost) {
    AddListeners(3);
    // The answer 0 does not prove a change, as a veto and a missing site also give 0. The checks
    // below therefore look at the mode, the windows and the recorded calls.
    EXPECT_EQ(screen_.ChangeParentMode(PFMODE_MDICHILD), 0);

    EXPECT_EQ(tbi_GetFrameMode(screen_.GetHTBI()), PFMODE_MDICHILD);
    EXPECT_EQ(site_.calls_, std::vector<std::string>{"ChangeParent:0"});
    // The old frame is hidden and its title moves to the new one, which is shown and filled.
    EXPECT_FALSE(old_frame_.IsWindowVisible());
    EXPECT_EQ(new_frame_.GetWindowText(), "Old frame");
    EXPECT_TRUE(new_frame_.IsWindowVisible());
    EXPECT_EQ(screen_.window()->GetParent(), &new_frame_);
    ExpectFillsNewFrame();
    // The new frame's block takes the screen codes.
    EXPECT_EQ(tbi_GetMainTrCode(new_frame_tbi_), 2000);
    EXPECT_EQ(tbi_GetSubTrCode(new_frame_tbi_), 2004);
    EXPECT_EQ(screen_.asked_, std::vector<int>{0});
    EXPECT_EQ(screen_.changed_, std::vector<int>{0});

    ExpectListenersTold(PFMODE_MDICHILD);
    // The host's notice is only in the queue until events run.
    new_frame_.DrainPosted();
    const auto posted = new_frame_.MessagesOf(WM_ZEL_PFMODECHANGED);
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].wParam, 0u);
    EXPECT_EQ(posted[0].lParam, 0);
}

// A minimised host is restored; one without a title keeps its own when the old parent has none.
TEST_F(ChangeParentMode, AMinimisedHostIsRestored) {
    old_frame_.SetWindowText("");
    new_frame_.SetWindowText("New frame");
    new_frame_.ShowWindow(pal::SW_SHOWMINIMIZED);
    // Asserted first, because the later check that the frame is no longer minimised would mean
    // nothing if it had never been so.
    ASSERT_TRUE(new_frame_.IsIconic());
    EXPECT_EQ(screen_.ChangeParentMode(PFMODE_MDICHILD), 0);
    EXPECT_FALSE(new_frame_.IsIconic());
    EXPECT_TRUE(new_frame_.IsWindowVisible());
    EXPECT_EQ(new_frame_.GetWindowText(), "New frame");
    ExpectFillsNewFrame();
}

TEST_F(ChangeParentMode, ToModeOneMovesTheScreenButPostsNothing) {
    // The fixture starts in floating mode, so another mode is stored first; otherwise the call
    // would ask for the mode already held and answer 1.
    tbi_SetFrameMode(screen_.GetHTBI(), PFMODE_MDICHILD);
    AddListeners(3);
    EXPECT_EQ(screen_.ChangeParentMode(PFMODE_FLOATING), 0);
    EXPECT_EQ(screen_.window()->GetParent(), &new_frame_);
    ExpectFillsNewFrame();
    ExpectListenersTold(PFMODE_FLOATING);
    // The queue is emptied first, so that an empty list means nothing was posted and not that it
    // has yet to arrive.
    new_frame_.DrainPosted();
    EXPECT_TRUE(new_frame_.MessagesOf(WM_ZEL_PFMODECHANGED).empty());
}

// Mode 2 is only stored: no window moves, the one listener is told, the host gets nothing.
TEST_F(ChangeParentMode, ToModeTwoOnlyStoresAndTellsTheListener) {
    AddListeners(1);
    EXPECT_EQ(screen_.ChangeParentMode(PFMODE_EMBEDDED), 0);
    EXPECT_EQ(tbi_GetFrameMode(screen_.GetHTBI()), PFMODE_EMBEDDED);
    EXPECT_TRUE(site_.calls_.empty());
    EXPECT_TRUE(old_frame_.IsWindowVisible());
    EXPECT_EQ(screen_.window()->GetParent(), &old_frame_);
    ExpectListenersTold(PFMODE_EMBEDDED);
    old_frame_.DrainPosted();
    EXPECT_TRUE(old_frame_.MessagesOf(WM_ZEL_PFMODECHANGED).empty());
}

TEST_F(ChangeParentMode, TheStoredModeAnswersOneAndDoesNothing) {
    AddListeners(3);
    // The answer 1 marks a request for the stored mode. It is given before the mediator is asked,
    // as the empty asked_ shows.
    EXPECT_EQ(screen_.ChangeParentMode(PFMODE_FLOATING), 1);
    EXPECT_TRUE(screen_.asked_.empty());
    EXPECT_TRUE(site_.calls_.empty());
    ExpectNothingSent();
}

TEST_F(ChangeParentMode, AVetoOfTheMediatorLeavesEverything) {
    AddListeners(3);
    // The screen is its own mediator here, because SetUp turned offer_mediator_ on. Its refusal
    // must come before the mode is stored, the site is called or a listener is told.
    screen_.can_change_answer_ = 0;
    EXPECT_EQ(screen_.ChangeParentMode(PFMODE_MDICHILD), 0);
    EXPECT_EQ(tbi_GetFrameMode(screen_.GetHTBI()), PFMODE_FLOATING);
    EXPECT_TRUE(site_.calls_.empty());
    EXPECT_TRUE(screen_.changed_.empty());
    EXPECT_EQ(screen_.window()->GetParent(), &old_frame_);
    EXPECT_TRUE(old_frame_.IsWindowVisible());
    ExpectNothingSent();
}

TEST_F(ChangeParentMode, WithoutASiteNothingChanges) {
    AddListeners(1);
    // With no site there is nothing to move the window, so the mode must stay floating and the
    // listener must hear nothing.
    screen_.SetSite(nullptr);
    EXPECT_EQ(screen_.ChangeParentMode(PFMODE_MDICHILD), 0);
    EXPECT_EQ(tbi_GetFrameMode(screen_.GetHTBI()), PFMODE_FLOATING);
    ExpectNothingSent();
}

// ---- opening a screen by number ----------------------------------------------------------

TEST(LTInvokeScreen, FillsTheContextAndAnswersTheContentWindow) {
    zctest::App();
    zctest::TestFacility facility;
    TestWindow old_frame;
    TestScreen screen(&old_frame);
    facility.invoke_answer_ = &screen;

    EXPECT_EQ(facility.LT_InvokeScreen(0x4321, 3101, 1, 5), screen.GetHwnd());
    ASSERT_EQ(facility.invocations_.size(), 1u);
    // This reference points into the vector, so it may be used only until the next
    // LT_InvokeScreen, whose push_back can move the elements.
    const auto& i = facility.invocations_[0];
    EXPECT_EQ(i.sub_code, 3101);
    EXPECT_EQ(i.user_data, nullptr);
    EXPECT_EQ(i.gcode_apply, 1);
    EXPECT_EQ(i.create_org, 0u);
    EXPECT_EQ(i.caller_frame_type, PFMODE_MDICHILD);
    EXPECT_FALSE(i.has_init_pos);
    EXPECT_EQ(i.version_check, 1);
    // Invocation starts these fields at 0, so the -1 values can only have been read from the
    // create context.
    EXPECT_EQ(i.hold_pin, -1);
    EXPECT_EQ(i.group_id, -1);
    EXPECT_EQ(i.topmost, -1);
    EXPECT_EQ(i.translucency, 0);
    EXPECT_EQ(i.show_cmd, -1);
    EXPECT_EQ(i.sender, 0x4321u);
    EXPECT_EQ(i.instance, 1);
    // The context is removed after the call.
    EXPECT_EQ(tbcx_GetSubTrCode(i.ctx), 0);

    // A facility that opens no screen gives the window handle 0, and the context must be removed
    // on this path too.
    facility.invoke_answer_ = nullptr;
    EXPECT_EQ(facility.LT_InvokeScreen(0, 3102, 0, 0), 0u);
    ASSERT_EQ(facility.invocations_.size(), 2u);
    EXPECT_EQ(facility.invocations_[1].instance, 0);
    EXPECT_EQ(tbcx_GetSubTrCode(facility.invocations_[1].ctx), 0);
}

TEST(ZelFacilityPointer, IsNullUntilSetAndThenTheFacility) {
    // The pointer is shared by the whole process, so this holds only if no earlier test left a
    // facility set.
    EXPECT_EQ(GetZelFacility(), nullptr);
    zctest::TestFacility facility;
    EXPECT_EQ(SetZelFacility(&facility), &facility);
    EXPECT_EQ(GetZelFacility(), &facility);
    // The facility is a local object, so the shared pointer is cleared before it goes out of
    // scope.
    SetZelFacility(nullptr);
}

}  // namespace
