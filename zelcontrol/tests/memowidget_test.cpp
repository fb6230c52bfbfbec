// The memo text field, the settings dialog, the memo widget and the widget registry of the
// memo service, offscreen on the trading test set-up.

#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <filesystem>
#include <memory>

#include "../controls/menu.h"
#include "../controls/skinbutton.h"
#include "../trading/codeeditor.h"
#include "memoedit.h"
#include "memomgr.h"
#include "memowidget.h"
#include "pal/clipboard.h"
#include "pal/controls/button.h"
#include "pal/controls/slider.h"
#include "pal/controls/tooltip.h"
#include "pal/msgbox.h"
#include "paltest/guitest.h"
#include "qbtest.h"
#include "rolbase/rolbase.h"
#include "trading_env.h"
#include "zelManage/preference.h"

using namespace tradingtest;
using zelcontrol::trading::CCexMemoMgr;

namespace {

// A parent that records the text field's notices.
class NoticeHost : private tradingtest::AppFirst, public pal::CWnd {
public:
    NoticeHost() { CreateEx(0, nullptr, "", pal::WS_POPUP, pal::RECT{0, 0, 300, 200}, nullptr, 0); }
    ~NoticeHost() override {
        if (IsWindow()) DestroyWindow();
    }
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override {
        if (message == zelcontrol::trading::WM_MEMOEDIT_NOTIFY) {
            notices.push_back({static_cast<int>(wParam >> 16), static_cast<int>(lParam)});
            return 0;
        }
        return pal::CWnd::WindowProc(message, wParam, lParam);
    }
    std::vector<std::pair<int, int>> notices;
};

pal::UINT State(CMenuEx& menu, pal::UINT id) {
    return menu.GetMenuState(id, pal::MF_BYCOMMAND);
}

TEST(MemoTextField, MenuStatesFollowSelectionAndReadOnlyAndCommandsReport) {
    NoticeHost host;
    CCexRichEditCtrl edit;
    ASSERT_TRUE(edit.Create(pal::WS_CHILD | pal::WS_VISIBLE | pal::ES_MULTILINE, pal::RECT{0, 0, 200, 100},
                            &host, 8880));
    edit.SetWindowText("memo text");
    pal::OpenClipboard(0);
    pal::EmptyClipboard();
    pal::CloseClipboard();
    {
        CMenuEx menu, sub;
        edit.SetSel(2, 2);
        edit.BuildContextMenu(menu, sub, 1);
        EXPECT_TRUE(State(menu, CCexRichEditCtrl::kCut) & pal::MF_GRAYED);
        EXPECT_TRUE(State(menu, CCexRichEditCtrl::kDelete) & pal::MF_GRAYED);
        EXPECT_FALSE(State(menu, CCexRichEditCtrl::kCopy) & pal::MF_GRAYED);
        EXPECT_TRUE(State(menu, CCexRichEditCtrl::kPaste) & pal::MF_GRAYED);  // empty clipboard
        EXPECT_TRUE(State(sub, CCexRichEditCtrl::kOpaque) & pal::MF_CHECKED);
    }
    {
        edit.ModifyStyle(0, pal::ES_READONLY);
        edit.SetSel(0, 4);
        CMenuEx menu, sub;
        edit.BuildContextMenu(menu, sub, 1);
        EXPECT_FALSE(State(menu, CCexRichEditCtrl::kCut) & pal::MF_GRAYED);
        EXPECT_TRUE(State(menu, CCexRichEditCtrl::kDelete) & pal::MF_GRAYED);
        EXPECT_TRUE(State(menu, CCexRichEditCtrl::kPaste) & pal::MF_GRAYED);
        edit.ModifyStyle(pal::ES_READONLY, 0);
    }
    {
        // Without the clipboard items the menu starts with the transparency submenu.
        CMenuEx menu, sub;
        edit.BuildContextMenu(menu, sub, 0);
        EXPECT_EQ(State(menu, CCexRichEditCtrl::kCut), 0xFFFFFFFFu);
    }
    // The checked transparency chosen again still reports; colours and defaults report too.
    edit.transparency = 80;
    edit.RunCommand(CCexRichEditCtrl::kTransparent80);
    edit.RunCommand(CCexRichEditCtrl::kOpaque + 2);
    edit.RunCommand(CCexRichEditCtrl::kBlue + 3);
    edit.RunCommand(CCexRichEditCtrl::kSaveDefault);
    edit.RunCommand(CCexRichEditCtrl::kLoadDefault);
    edit.RunCommand(0);
    const std::vector<std::pair<int, int>> expected = {
        {1124, 80}, {1124, 30}, {1125, 3}, {1126, 3}, {1127, 3}};
    EXPECT_EQ(host.notices, expected);
    EXPECT_EQ(edit.transparency, 30);
    EXPECT_EQ(edit.colorIndex, 3);
}

struct DialogCase {
    int slider;  // -1: untouched
    int transparency, del, change;
};

TEST(MemoSettingsDialog, SliderTopBecomes99AndUntouchedValuesComeBack) {
    paltest::GuiApp();
    for (const DialogCase& c :
         {DialogCase{100, 99, 0, 1}, DialogCase{-1, 40, 1, 0}, DialogCase{57, 57, 1, 0}}) {
        CCexMWMGRDlg dlg(nullptr);
        dlg.transparency = 40;
        dlg.confirmDelete = 1;
        dlg.confirmChange = 0;
        QTimer::singleShot(0, [&] {
            auto* slider = dynamic_cast<pal::CSliderCtrl*>(dlg.GetDlgItem(CCexMWMGRDlg::kSlider));
            ASSERT_NE(slider, nullptr);
            EXPECT_EQ(slider->GetPos(), 40);
            if (c.slider == 100) {
                // Dragging the thumb shows the position beside it.
                pal::CRect thumb;
                slider->GetThumbRect(&thumb);
                const pal::CPoint at = thumb.CenterPoint();
                slider->SendMessage(pal::WM_LBUTTONDOWN, pal::MK_LBUTTON, pal::MAKELPARAM(at.x, at.y));
                slider->SendMessage(pal::WM_MOUSEMOVE, pal::MK_LBUTTON, pal::MAKELPARAM(at.x + 20, at.y));
                EXPECT_TRUE(slider->GetToolTips() != nullptr && slider->GetToolTips()->IsWindowVisible());
                slider->SendMessage(pal::WM_LBUTTONUP, 0, pal::MAKELPARAM(at.x + 20, at.y));
            }
            if (c.slider >= 0) slider->SetPos(c.slider);
            if (c.slider == 100) {
                auto* del = dynamic_cast<pal::CButton*>(dlg.GetDlgItem(CCexMWMGRDlg::kConfirmDelete));
                auto* change = dynamic_cast<pal::CButton*>(dlg.GetDlgItem(CCexMWMGRDlg::kConfirmChange));
                del->SetCheck(0);
                change->SetCheck(1);
            }
            dlg.SendMessage(pal::WM_COMMAND, pal::IDOK, 0);
        });
        EXPECT_EQ(dlg.DoModal(), pal::IDOK);
        EXPECT_EQ(dlg.transparency, c.transparency);
        EXPECT_EQ(dlg.confirmDelete, c.del);
        EXPECT_EQ(dlg.confirmChange, c.change);
    }
    // Cancel leaves the values.
    CCexMWMGRDlg dlg(nullptr);
    dlg.transparency = 10;
    QTimer::singleShot(0, [&] {
        dynamic_cast<pal::CSliderCtrl*>(dlg.GetDlgItem(CCexMWMGRDlg::kSlider))->SetPos(70);
        dlg.SendMessage(pal::WM_COMMAND, pal::IDCANCEL, 0);
    });
    EXPECT_EQ(dlg.DoModal(), pal::IDCANCEL);
    EXPECT_EQ(dlg.transparency, 10);
}

class MemoWidgets : public TradingTest {
protected:
    void SetUp() override {
        TradingTest::SetUp();
        paltest::GuiApp();
        // The process's service: the widget's code field reaches it too.
        mgr = static_cast<CCexMemoMgr*>(zelGetMemoMgr());
        // The process's service: the memos it holds come from this test's user folder alone.
        mgr->ClearMemos(1);
        mgr->LoadMemoFile(1);
        pal::SetMessageBoxHook([this](pal::HWND, std::string_view text, std::string_view caption, pal::UINT) {
            boxes.push_back(std::string(caption) + ": " + std::string(text));
            return answer;
        });
        pal::SetMessageBoxCheckHook([this](pal::HWND, std::string_view text, std::string_view caption,
                                           pal::UINT, pal::MessageBoxCheck*) {
            boxes.push_back(std::string(caption) + ": " + std::string(text));
            return answer;
        });
    }
    void TearDown() override {
        // The process's service ends once, when the application quits; a test leaves it without
        // its widgets and manager window for the next one.
        mgr->CloseMemoMgrWnd(0, 0);
        mgr->CloseAllWidgets();
        pal::SetMessageBoxHook({});
        pal::SetMessageBoxCheckHook({});
        TradingTest::TearDown();
    }
    CCexMemoWidget* Widget(pal::HWND hwnd) {
        return dynamic_cast<CCexMemoWidget*>(pal::CWnd::FromHandle(hwnd));
    }
    // Clicks a widget's button and waits until the registry has let the widget go.
    void Press(CCexMemoWidget* w, pal::UINT id) {
        const pal::HWND hwnd = w->m_hWnd;
        w->SendMessage(pal::WM_COMMAND, id, 0);
        EXPECT_TRUE(paltest::WaitUntil([&] { return pal::CWnd::FromHandle(hwnd) == nullptr; }, 20000));
    }
    void Memo(const char* code, const char* day, const char* text) { mgr->SetMemoOfDate(1, code, day, text); }
    std::string Stored(const std::string& code, const std::string& day) {
        mgr->SetCurrentDate(day.c_str());
        std::string text;
        mgr->GetMemo(1, code.c_str(), &text);
        return text;
    }

    CCexMemoMgr* mgr = nullptr;
    std::vector<std::string> boxes;
    int answer = pal::IDYES;
};

TEST_F(MemoWidgets, PlacementCascadesAndTheLimitIsThirty) {
    const QRect d = QGuiApplication::primaryScreen()->geometry();
    const pal::HWND first = mgr->OpenMemoWidget(1, "A000001", 0, -1, -1, -1, -1);
    const pal::HWND second = mgr->OpenMemoWidget(1, "A000002", 0, -1, -1, -1, -1);
    ASSERT_NE(first, 0u);
    ASSERT_NE(second, 0u);
    const auto& w = mgr->Widgets();
    const int right = d.left() + d.width();
    EXPECT_EQ(w[0].x, right - 260 - 150);
    EXPECT_EQ(w[0].y, d.top() + 150);
    EXPECT_EQ(w[1].x, w[0].x - 265);
    EXPECT_EQ(w[1].y, w[0].y);
    EXPECT_TRUE(apc_IsPopupRegistered(first));
    // The same code and day again focuses the open widget.
    const pal::HWND dated = mgr->OpenMemoWidgetOfDate(1, "A000009", "20240102", 0, 5, 5, 260, 200);
    EXPECT_EQ(mgr->OpenMemoWidgetOfDate(0, "A000009", "20240102", 0, -1, -1, -1, -1), dated);
    EXPECT_EQ(mgr->GetWidgetCount(), 3);
    mgr->RemoveWidget(Widget(dated));
    EXPECT_EQ(mgr->GetWidgetCount(), 2);
    EXPECT_TRUE(paltest::WaitUntil([&] { return pal::CWnd::FromHandle(dated) == nullptr; }, 20000));
    // Off the left edge: back to the right side, one height and 5 pixels lower.
    int count = 2;
    while (mgr->Widgets().back().x - 265 > d.left()) {
        mgr->OpenMemoWidget(1, "A000003", 0, -1, -1, -1, -1);
        ++count;
    }
    mgr->OpenMemoWidget(1, "A000003", 0, -1, -1, -1, -1);
    ++count;
    EXPECT_EQ(mgr->Widgets().back().x, right - 410);
    EXPECT_EQ(mgr->Widgets().back().y, d.top() + 150 + 205);
    while (count < 30) {
        ASSERT_NE(mgr->OpenMemoWidget(1, "A000004", 0, 10, 10, 200, 150), 0u);
        ++count;
    }
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(mgr->OpenMemoWidget(1, "A000005", 0, -1, -1, -1, -1), 0u);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "Notice: Unable to create more memos.");
    EXPECT_EQ(mgr->GetWidgetCount(), 30);
    mgr->CloseAllWidgets();
    EXPECT_EQ(mgr->GetWidgetCount(), 0);
    EXPECT_FALSE(apc_IsPopupRegistered(first));
}

TEST_F(MemoWidgets, CloseSavesCancelDoesNotAndAnEmptiedTextAsksToDelete) {
    const std::string korean = K("메모 내용\n둘째 줄");
    CCexMemoWidget* w = Widget(mgr->OpenMemoWidgetOfDate(1, "A000001", "20240102", 0, 10, 10, 260, 200));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->memoDate, "20240102");
    w->SetMemoText(korean);
    EXPECT_EQ(w->MemoText(), korean);
    Press(w, CCexMemoWidget::kClose);
    EXPECT_EQ(mgr->GetWidgetCount(), 0);
    // The CP949 text reaches the store unchanged; a new memo is stored without a question.
    EXPECT_EQ(Stored("A000001", "20240102"), korean);
    EXPECT_TRUE(boxes.empty());
    EXPECT_NE(qbtest::ReadFile(Path("PimMemo3.mno")).find(K("메모 내용")), std::string::npos)
        << qbtest::ReadFile(Path("PimMemo3.mno"));

    // Reopened, the widget shows the stored text; Cancel drops the edit.
    w = Widget(mgr->OpenMemoWidgetOfDate(0, "A000001", "20240102", 0, 10, 10, 260, 200));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->MemoText(), korean);
    w->SetMemoText("changed");
    Press(w, CCexMemoWidget::kCancel);
    EXPECT_EQ(Stored("A000001", "20240102"), korean);
    EXPECT_TRUE(boxes.empty());
    // A changed memo goes through the change question.
    w = Widget(mgr->OpenMemoWidgetOfDate(0, "A000001", "20240102", 0, 10, 10, 260, 200));
    w->SetMemoText(korean + "!");
    Press(w, CCexMemoWidget::kClose);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("Modify"), std::string::npos);
    EXPECT_EQ(Stored("A000001", "20240102"), korean + "!");

    // Emptied and confirmed: the delete question, answered No, keeps the memo.
    boxes.clear();
    answer = pal::IDNO;
    w = Widget(mgr->OpenMemoWidgetOfDate(0, "A000001", "20240102", 0, 10, 10, 260, 200));
    w->SetMemoText("");
    Press(w, CCexMemoWidget::kConfirm);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("delete the memo"), std::string::npos);
    EXPECT_EQ(Stored("A000001", "20240102"), korean + "!");
    // Answered Yes, the memo goes.
    answer = pal::IDYES;
    w = Widget(mgr->OpenMemoWidgetOfDate(0, "A000001", "20240102", 0, 10, 10, 260, 200));
    w->SetMemoText("");
    Press(w, CCexMemoWidget::kConfirm);
    EXPECT_EQ(Stored("A000001", "20240102"), "");
}

TEST_F(MemoWidgets, ACodeChangeSavesTheOldMemoAndLoadsTheNewCodes) {
    Memo("A000002", "20240102", "second code");
    CCexMemoWidget* w = Widget(mgr->OpenMemoWidgetOfDate(1, "A000001", "20240102", 0, 10, 10, 260, 200));
    ASSERT_NE(w, nullptr);
    ASSERT_NE(w->CodeField(), nullptr);
    w->SetMemoText("first code");
    w->CodeField()->SetCode("A000002", CCEOP_PARENTNOTIFY);
    EXPECT_EQ(w->memoCode, "A000002");
    EXPECT_EQ(w->MemoText(), "second code");
    EXPECT_EQ(mgr->Widgets()[0].code, "A000002");
    EXPECT_EQ(Stored("A000001", "20240102"), "first code");
    // Colours change with a reload of the code tables: the name is looked up again.
    EXPECT_FALSE(w->codeName.empty());
    tables.missing.insert(80000130);
    w->SendMessage(pal::WM_SYSCOLORCHANGE);
    EXPECT_EQ(w->codeName, "");
    tables.missing.clear();
}

TEST_F(MemoWidgets, NoCodeGivesTheStandInCodeAndTransparencyBecomesOpacity) {
    CCexMemoWidget* w = Widget(mgr->OpenMemoWidget(1, "", 0, 10, 10, 260, 200));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->memoCode, CCexMemoWidget::kNoCode);
    EXPECT_EQ(w->memoDate, today);  // no memo yet: today
    struct Case {
        int percent, alpha;
    };
    for (const Case& c : {Case{15, 216}, Case{30, 178}, Case{45, 140}, Case{60, 102}, Case{80, 51}}) {
        w->TextField().transparency = static_cast<std::uint8_t>(c.percent);
        w->TextField().RunCommand(c.percent == 80
                                      ? CCexRichEditCtrl::kTransparent80
                                      : CCexRichEditCtrl::kOpaque + static_cast<pal::UINT>(c.percent / 15));
        EXPECT_EQ(zelcontrol::trading::MemoAlpha(c.percent), c.alpha);
        EXPECT_NEAR(w->windowOpacity(), c.alpha / 255.0, 0.01);
        EXPECT_TRUE(w->GetExStyle() & pal::WS_EX_LAYERED);
        EXPECT_EQ(mgr->Widgets()[0].alpha, c.percent);
    }
    w->TextField().RunCommand(CCexRichEditCtrl::kOpaque);
    EXPECT_FALSE(w->GetExStyle() & pal::WS_EX_LAYERED);
    EXPECT_DOUBLE_EQ(w->windowOpacity(), 1.0);
    // A colour reaches the record; "Save as default" keeps size and look as the default.
    w->TextField().RunCommand(CCexRichEditCtrl::kBlue + 1);
    EXPECT_EQ(mgr->Widgets()[0].colorindex, 1);
    w->TextField().RunCommand(CCexRichEditCtrl::kSaveDefault);
    EXPECT_EQ(mgr->GetDefaultWidgetInfo()->colorindex, 1);
    EXPECT_EQ(mgr->GetDefaultWidgetInfo()->width, 260);
}

// The note keeps its light colours in either look, and its text is drawn dark on them: the dark
// look's window text, light, would all but vanish on the note.
TEST_F(MemoWidgets, TheMemoTextIsDarkOnTheNoteInEitherLook) {
    jxcfg::IPreference* pref = mcfg_GetIPreference();
    pref->SetActive(1);
    const int before = mcfg_GetColorTheme();
    for (int theme : {0, 1}) {
        SCOPED_TRACE(theme == 0 ? "classic look" : "dark look");
        pref->SetColorTheme(theme);
        CCexMemoWidget* w = Widget(mgr->OpenMemoWidget(1, "A000001", 0, 10, 10, 260, 200));
        ASSERT_NE(w, nullptr);
        w->SetMemoText("WWWWWWWW");
        const QImage field = paltest::Grab(w->TextField());
        int darkest = 255 * 3;
        for (int y = 0; y < field.height(); ++y)
            for (int x = 0; x < field.width(); ++x) {
                const QRgb c = field.pixel(x, y);
                darkest = std::min(darkest, qRed(c) + qGreen(c) + qBlue(c));
            }
        EXPECT_LT(darkest, 3 * 100) << "no dark text on the note";
        Press(w, CCexMemoWidget::kCancel);
    }
    pref->SetColorTheme(before);
}

TEST_F(MemoWidgets, HitTestsMoveAndResizeAndHoverFollowsTheTextFocus) {
    CCexMemoWidget* w = Widget(mgr->OpenMemoWidget(1, "A000001", 0, 10, 10, 260, 200));
    ASSERT_NE(w, nullptr);
    struct Case {
        pal::POINT p;
        int hit;
    };
    for (const Case& c :
         {Case{{258, 198}, pal::HTBOTTOMRIGHT}, Case{{0, 199}, pal::HTBOTTOMLEFT},
          Case{{259, 0}, pal::HTTOPRIGHT}, Case{{0, 0}, pal::HTTOPLEFT}, Case{{100, 1}, pal::HTTOP},
          Case{{100, 199}, pal::HTBOTTOM}, Case{{1, 100}, pal::HTLEFT}, Case{{259, 100}, pal::HTRIGHT},
          Case{{100, 20}, pal::HTCAPTION}, Case{{100, 100}, pal::HTCLIENT}}) {
        SCOPED_TRACE(std::to_string(c.p.x) + "," + std::to_string(c.p.y));
        EXPECT_EQ(w->HitTestClient(c.p), c.hit);
    }
    // The smallest size is 150 x 100.
    w->MoveWindow(10, 10, 50, 50);
    pal::RECT rc;
    w->GetWindowRect(&rc);
    EXPECT_EQ(rc.right - rc.left, 150);
    EXPECT_EQ(rc.bottom - rc.top, 100);
    EXPECT_EQ(mgr->Widgets()[0].width, 150);
    // Focus lost: the title buttons and Confirm/Cancel hide; the text's focus shows them again.
    w->SetHovered(false);
    EXPECT_FALSE(w->Button(CCexMemoWidget::kConfirm)->IsWindowVisible());
    w->SendMessage(zelcontrol::trading::WM_MEMOEDIT_NOTIFY, (120u << 16) | CCexMemoWidget::kText, 0);
    EXPECT_TRUE(w->Hovered());
    EXPECT_EQ(w->hoverLock, 1);
    EXPECT_TRUE(w->Button(CCexMemoWidget::kClose)->IsWindowVisible());
    w->SendMessage(zelcontrol::trading::WM_MEMOEDIT_NOTIFY, (121u << 16) | CCexMemoWidget::kText, 0);
    EXPECT_EQ(w->hoverLock, 0);
}

TEST_F(MemoWidgets, ClosingTheManagerWindowWritesTheWidgetFileFirst) {
    for (const char* code : {"A000001", "A000002", "A000003"})
        mgr->OpenMemoWidgetOfDate(1, code, "20240103", 0, -1, -1, -1, -1);
    ASSERT_TRUE(mgr->ChangeWidgetCode("A000009", "A000004", mgr->Widgets()[0].widget->m_hWnd) == 0);
    EXPECT_EQ(mgr->ChangeWidgetCode("A000001", "A000001", mgr->Widgets()[0].widget->m_hWnd), 0);
    auto* window = new pal::CWnd;
    window->CreateEx(0, nullptr, "", pal::WS_POPUP, pal::RECT{0, 0, 100, 100}, nullptr, 0);
    mgr->SetManagerWindow(window);
    mgr->CloseMemoMgrWnd(1, 0);
    EXPECT_EQ(mgr->GetWidgetCount(), 0);
    const std::string ini = qbtest::ReadFile(Path("MemoWidget.ini"));
    EXPECT_NE(ini.find("MemoNum=3"), std::string::npos) << ini;
    EXPECT_NE(ini.find("2_code=A000003"), std::string::npos) << ini;
    EXPECT_NE(ini.find("0_date=20240103"), std::string::npos) << ini;
    EXPECT_NE(ini.find("width=260"), std::string::npos) << ini;
    // At the end of the service an open manager window records the widgets still open.
    mgr->OpenMemoWidgetOfDate(1, "A000001", "20240103", 0, -1, -1, -1, -1);
    auto* second = new pal::CWnd;
    second->CreateEx(0, nullptr, "", pal::WS_POPUP, pal::RECT{0, 0, 100, 100}, nullptr, 0);
    mgr->SetManagerWindow(second);
    mgr->End();
    EXPECT_NE(qbtest::ReadFile(Path("MemoWidget.ini")).find("MemoNum=1"), std::string::npos);
}

// The widget's record takes all three values it is given: the code, the transparency and the colour.
TEST_F(MemoWidgets, WidgetInfoTakesTheCodeTheTransparencyAndTheColour) {
    const pal::HWND hwnd = mgr->OpenMemoWidget(1, "A000001", 0, -1, -1, -1, -1);
    ASSERT_NE(hwnd, 0u);
    mgr->SetWidgetInfo("A000002", hwnd, 40, 3);
    ASSERT_EQ(mgr->Widgets().size(), 1u);
    EXPECT_EQ(mgr->Widgets()[0].alpha, 40);
    EXPECT_EQ(mgr->Widgets()[0].colorindex, 3);
    EXPECT_EQ(mgr->Widgets()[0].code, "A000002");
}

// The user closes the memo manager while a widget's own question is open (the question disables
// only the widget): the widget whose handler waits on the question outlives that handler, which
// then goes on with the answer, and goes once the handler has returned.
TEST_F(MemoWidgets, ClosingTheManagerDuringAWidgetsQuestionKeepsThatWidgetUntilItsHandlerEnds) {
    for (const pal::UINT reply : {pal::IDNO, pal::IDYES}) {
        SCOPED_TRACE(reply == pal::IDYES ? "Yes" : "No");
        mgr->GetDefaultWidgetInfo()->width = 260;
        mgr->ShowMemoMgrWnd(-1, -1, 650, 450);
        ASSERT_NE(mgr->ManagerWindow(), nullptr);
        const pal::HWND hwnd = mgr->OpenMemoWidgetOfDate(1, "A000001", "20240102", 0, 10, 10, 300, 220);
        ASSERT_NE(hwnd, 0u);
        bool aliveDuringQuestion = false;
        auto fixtures = pal::SetMessageBoxCheckHook(
            [&](pal::HWND, std::string_view, std::string_view, pal::UINT, pal::MessageBoxCheck*) {
                mgr->CloseMemoMgrWnd(1, 0);  // the manager's close button, clicked while the box is open
                aliveDuringQuestion = pal::CWnd::FromHandle(hwnd) != nullptr;
                return static_cast<int>(reply);
            });
        // "Save as default settings" from the widget's text menu asks first.
        Widget(hwnd)->SendMessage(
            zelcontrol::trading::WM_MEMOEDIT_NOTIFY,
            pal::MAKEWPARAM(CCexMemoWidget::kText, zelcontrol::trading::kMemoEditSaveDefault), 0);
        pal::SetMessageBoxCheckHook(std::move(fixtures));
        EXPECT_TRUE(aliveDuringQuestion);
        // Yes: the handler went on with the widget's size.
        EXPECT_EQ(mgr->GetDefaultWidgetInfo()->width, reply == pal::IDYES ? 300 : 260);
        EXPECT_EQ(mgr->ManagerWindow(), nullptr);
        EXPECT_EQ(mgr->GetWidgetCount(), 0);
        EXPECT_EQ(pal::CWnd::FromHandle(hwnd), nullptr);
    }
}

}  // namespace
