// The date field: formats and texts, typed-date checks, both calendar popups opened, a picked
// date or period written back and seeding the popup again, closed days, the plain-text field,
// the focus notices and the popup loop's way out on a quit request.

#include <gtest/gtest.h>
#include <QApplication>
#include <QTimer>

#include <functional>
#include <memory>

#include "../controls/datepicker.h"
#include "pal/keys.h"
#include "pal/message.h"
#include "zctest.h"
#include "zodori.h"

using pal::RECT;

namespace {

class DatePickerHost : public paltest::HostWindow {
public:
    DatePickerHost() : HostWindow(260, 80) {}
    struct Ev {
        int id;
        int code;
        pal::LPARAM lParam;
        pal::UINT message;
    };
    std::vector<Ev> events;
    std::vector<int> Codes() const {
        std::vector<int> c;
        for (const Ev& e : events)
            c.push_back(e.code);
        return c;
    }
    bool Has(int code) const {
        for (const Ev& e : events)
            if (e.code == code) return true;
        return false;
    }
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override {
        if (message == zelcontrol::WM_ZELCTRL_EVENT || message == zelcontrol::WM_ZELCTRL_EVENT2)
            events.push_back(
                {static_cast<int>(wParam & 0xFFFF), static_cast<int>(wParam >> 16), lParam, message});
        return HostWindow::WindowProc(message, wParam, lParam);
    }
};

class DatePicker : public ::testing::Test {
protected:
    void SetUp() override {
        paltest::GuiApp();
        zctest::SetTheme(0);
        host = std::make_unique<DatePickerHost>();
        field = std::make_unique<CComboPopupEx>();
        // Sundays and Saturdays are closed by the calendar itself; no extra closing dates.
        previous = zelcontrol::SetClosingDateSource([](long, std::string&) { return 0; });
    }
    void TearDown() override {
        field.reset();
        host.reset();
        zelcontrol::SetClosingDateSource(previous);
    }
    void Make(int format = zelcontrol::CDPT_DATE) {
        field->SetFormat(format);
        ASSERT_TRUE(field->CreateEx(0, pal::AfxRegisterWndClass(0), "", pal::WS_CHILD | pal::WS_VISIBLE,
                                    RECT{10, 10, 130, 34}, host.get(), 7));
        field->SetFormat(format);
    }
    void Type(const std::string& text) {
        for (char c : text)
            field->InnerEdit().SendMessage(pal::WM_CHAR, static_cast<unsigned char>(c), 1);
    }
    void Key(int vk) { field->InnerEdit().SendMessage(pal::WM_KEYDOWN, static_cast<pal::WPARAM>(vk), 1); }
    std::string Shown() {
        std::string text;
        field->InnerEdit().pal::CWnd::GetWindowText(text);
        return text;
    }
    // Opens the popup with a click on the button and runs `inside` once the popup is open.
    void Open(std::function<void()> inside) {
        QTimer::singleShot(0, std::move(inside));
        const RECT button = field->ButtonRect();
        paltest::Click(*field,
                       pal::POINT{(button.left + button.right) / 2, (button.top + button.bottom) / 2});
    }

    std::unique_ptr<DatePickerHost> host;
    std::unique_ptr<CComboPopupEx> field;
    zelcontrol::ClosingDateSource previous;
};

TEST_F(DatePicker, FormatsMasksAndTexts) {
    Make();
    EXPECT_EQ(field->GetMaskText(), "99/99/9999");
    EXPECT_EQ(field->GetLimitText(), 8);
    Type("31122026");
    EXPECT_EQ(Shown(), "31/12/2026");
    EXPECT_EQ(field->GetDateText(), "20261231");
    EXPECT_EQ(field->GetTextString(), "20261231");
    field->SetDate(2026, 3, 5);
    EXPECT_EQ(Shown(), "05/03/2026");
    field->SetDateText("2026/12/31");
    EXPECT_EQ(Shown(), "31/12/2026");
    field->SetDateText("20261231");
    EXPECT_EQ(Shown(), "31/12/2026");

    struct Case {
        int format;
        const char* mask;
        int limit;
    };
    for (const Case& c : {Case{1, "99/9999", 6}, Case{2, "99/9999", 6}, Case{3, "9999", 4},
                          Case{4, "99/99/9999", 8}, Case{7, "99/99/9999", 8}}) {
        field->SetFormat(c.format);
        EXPECT_EQ(field->GetFormat(), c.format);
        EXPECT_EQ(field->GetMaskText(), c.mask) << c.format;
        EXPECT_EQ(field->GetLimitText(), c.limit) << c.format;
    }
    field->SetFormat(11);  // ignored
    EXPECT_EQ(field->GetFormat(), 7);

    // Year and period, and year alone, are written so that they read back unchanged.
    field->SetFormat(zelcontrol::CDPT_YEARMONTH);
    field->SetDateText("202603");
    EXPECT_EQ(Shown(), "03/2026");
    EXPECT_EQ(field->GetDateText(), "202603");
    field->SetFormat(zelcontrol::CDPT_YEAR);
    field->SetDateText("2026");
    EXPECT_EQ(Shown(), "2026");
    EXPECT_EQ(field->GetDateText(), "2026");
}

TEST_F(DatePicker, TypedDatesAreCheckedOnEnter) {
    Make();
    field->SetDataVerify(1);
    struct Case {
        const char* typed;
        bool taken;
    };
    for (const Case& c : {Case{"29022025", false}, Case{"29022024", true}, Case{"31042026", false},
                          Case{"01011899", false}, Case{"29022000", true}, Case{"29021900", false}}) {
        field->SetDateText("");
        Type(c.typed);
        host->events.clear();
        Key(pal::VK_RETURN);
        EXPECT_EQ(host->Has(100), c.taken) << c.typed;
        int s = 0, e = 0;
        field->GetEditSel(s, e);
        if (!c.taken) {
            EXPECT_EQ(s, 0) << c.typed;
            EXPECT_EQ(e, 10) << c.typed;  // the whole text selected, kept
            EXPECT_EQ(Shown().size(), 10u);
        } else {
            ASSERT_FALSE(host->events.empty());
            EXPECT_EQ(host->events.back().id, 7);
        }
    }
    // A blank field passes unless text is required; with clear-invalid-text a refused date goes.
    field->SetDateText("");
    host->events.clear();
    Key(pal::VK_RETURN);
    EXPECT_TRUE(host->Has(100));
    field->SetTextRequired(1);
    host->events.clear();
    Key(pal::VK_RETURN);
    EXPECT_FALSE(host->Has(100));
    field->SetTextRequired(0);
    field->SetClearInvalidText(1);
    Type("29022025");
    Key(pal::VK_RETURN);
    EXPECT_EQ(field->GetDateText(), "        ");
}

TEST_F(DatePicker, DayPopupPicksSeedsAndRefusesClosedDays) {
    Make();
    field->SetDate(2026, 12, 9);  // a Wednesday
    int esc_during = -1;
    int seeded = 0;
    Open([&] {
        CCalendarCtrl* cal = field->DayPopup();
        ASSERT_NE(cal, nullptr);
        esc_during = vdd_GetESCKeyEnable();
        seeded = cal->year * 10000 + cal->month * 100 + cal->day;
        zctest::SaveArtefact(paltest::Grab(*cal), "datepicker_day_popup");
        cal->SendMessage(pal::WM_KEYDOWN, pal::VK_RIGHT, 1);  // Thursday the 10th
        cal->SendMessage(pal::WM_KEYDOWN, pal::VK_RETURN, 1);
    });
    EXPECT_EQ(esc_during, 0);
    EXPECT_EQ(vdd_GetESCKeyEnable(), 1);
    EXPECT_EQ(seeded, 20261209);
    EXPECT_EQ(field->DayPopup(), nullptr);
    EXPECT_EQ(Shown(), "10/12/2026");
    ASSERT_TRUE(host->Has(116));
    EXPECT_EQ(host->events.back().code, 116);
    EXPECT_EQ(host->events.back().lParam, static_cast<pal::LPARAM>(field->m_hWnd));

    // Opened again it starts on the picked day; Enter on a Sunday takes nothing.
    host->events.clear();
    Open([&] {
        CCalendarCtrl* cal = field->DayPopup();
        ASSERT_NE(cal, nullptr);
        seeded = cal->year * 10000 + cal->month * 100 + cal->day;
        cal->SetDate(2026, 12, 13);
        cal->SendMessage(pal::WM_KEYDOWN, pal::VK_RETURN, 1);
    });
    EXPECT_EQ(seeded, 20261210);
    EXPECT_EQ(Shown(), "10/12/2026");
    EXPECT_FALSE(host->Has(116));

    // With closed days allowed the Sunday is taken; Esc closes without a pick.
    field->SetAllowClosedDays(1);
    Open([&] {
        field->DayPopup()->SetDate(2026, 12, 13);
        field->DayPopup()->SendMessage(pal::WM_KEYDOWN, pal::VK_RETURN, 1);
    });
    EXPECT_EQ(Shown(), "13/12/2026");
    host->events.clear();
    Open([&] { field->DayPopup()->SendMessage(pal::WM_KEYDOWN, pal::VK_ESCAPE, 1); });
    EXPECT_EQ(Shown(), "13/12/2026");
    EXPECT_FALSE(host->Has(116));
}

TEST_F(DatePicker, PeriodPopupWritesBackAndIsSeededAgain) {
    struct Case {
        int format;
        const char* start;
        int key;
        const char* shown;
        const char* read;
        int seedYear, seedPeriod;
    };
    // Each popup opens on the field's value and hands the picked one back unchanged.
    for (const Case& c : {Case{1, "202603", pal::VK_RETURN, "03/2026", "202603", 2026, 3},
                          Case{2, "202631", pal::VK_RETURN, "31/2026", "202631", 2026, 31},
                          Case{2, "202600", pal::VK_RETURN, "00/2026", "202600", 2026, 0},
                          Case{3, "2026", pal::VK_RETURN, "2026", "2026", 2026, 0}}) {
        field = std::make_unique<CComboPopupEx>();
        host->events.clear();
        Make(c.format);
        field->SetDateText(c.start);
        int year = 0, period = -1, esc_during = -1;
        Open([&] {
            CCalendarCtrl2* cal = field->PeriodPopup();
            ASSERT_NE(cal, nullptr);
            esc_during = vdd_GetESCKeyEnable();
            year = cal->year;
            period = cal->period;
            zctest::SaveArtefact(paltest::Grab(*cal), "datepicker_period_popup_" + std::to_string(c.format));
            if (c.format == 2) {
                // Keys turn a half year into a month: a half or the fiscal year is picked by click.
                const pal::RECT& cell = cal->periodRects[CCalendarCtrl2::CellOfCode(cal->period)];
                paltest::Click(*cal, pal::POINT{(cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2});
            } else {
                cal->SendMessage(pal::WM_KEYDOWN, static_cast<pal::WPARAM>(c.key), 1);
            }
        });
        EXPECT_EQ(esc_during, 0) << c.format;
        EXPECT_EQ(vdd_GetESCKeyEnable(), 1);
        EXPECT_EQ(year, c.seedYear) << c.format;
        if (c.format != 3) {
            EXPECT_EQ(period, c.seedPeriod) << c.format;
        }
        EXPECT_EQ(Shown(), c.shown) << c.format;
        EXPECT_EQ(field->GetDateText(), c.read) << c.format;
        EXPECT_TRUE(host->Has(116)) << c.format;
        EXPECT_EQ(field->PeriodPopup(), nullptr);
    }
    // A different year picked in the year popup seeds the next opening.
    Open([&] {
        field->PeriodPopup()->SetDate(2031, 0);
        field->PeriodPopup()->SendMessage(pal::WM_KEYDOWN, pal::VK_RETURN, 1);
    });
    EXPECT_EQ(field->GetDateText(), "2031");
    int year = 0;
    Open([&] {
        year = field->PeriodPopup()->year;
        field->PeriodPopup()->SendMessage(pal::WM_KEYDOWN, pal::VK_ESCAPE, 1);
    });
    EXPECT_EQ(year, 2031);
    EXPECT_EQ(field->GetDateText(), "2031");
}

TEST_F(DatePicker, PlainTextAndStoredOnlyFormatsOpenNoPopup) {
    Make(zelcontrol::CDPT_PLAINTEXT);
    EXPECT_EQ(field->GetMaskText(), "");
    field->SetDateText("free text");
    std::string text;
    EXPECT_EQ(field->GetText(text), 9);
    EXPECT_EQ(text, "free text");
    Open([] {});
    ASSERT_TRUE(host->Has(102));
    EXPECT_EQ(host->events.back().code, 102);
    EXPECT_EQ(host->events.back().lParam, static_cast<pal::LPARAM>(field->m_hWnd));
    EXPECT_EQ(field->DayPopup(), nullptr);
    EXPECT_EQ(field->PeriodPopup(), nullptr);
    for (int format : {5, 9}) {
        field->SetFormat(format);
        host->events.clear();
        field->ShowCalendar(pal::TRUE);
        EXPECT_EQ(field->DayPopup(), nullptr) << format;
        EXPECT_EQ(field->PeriodPopup(), nullptr) << format;
        EXPECT_FALSE(host->Has(102)) << format;
    }
}

TEST_F(DatePicker, FocusMarkIsClearedWhenTheFocusLeaves) {
    Make();
    // Clear-invalid-text 0: the parent hears each arrival and never a departure.
    for (int round = 0; round < 2; ++round) {
        host->events.clear();
        field->SetFocus();
        ASSERT_TRUE(paltest::WaitUntil([&] { return host->Has(120); })) << round;
        EXPECT_TRUE(field->FocusInside());
        host->SetFocus();
        ASSERT_TRUE(paltest::WaitUntil([&] { return !field->FocusInside(); })) << round;
        EXPECT_FALSE(host->Has(121));
    }
    // Clear-invalid-text 1 with data verify: an invalid date goes when the focus leaves, and 121
    // reaches the parent.
    field->SetClearInvalidText(1);
    field->SetDataVerify(1);
    field->SetFocus();
    ASSERT_TRUE(paltest::WaitUntil([&] { return field->FocusInside(); }));
    Type("31022026");
    host->events.clear();
    host->SetFocus();
    ASSERT_TRUE(paltest::WaitUntil([&] { return host->Has(121); }));
    EXPECT_EQ(field->GetDateText(), "        ");
    EXPECT_EQ(host->events.back().lParam, static_cast<pal::LPARAM>(host->m_hWnd));
}

// The button turns hot when the pointer moves onto it from the field's own frame, without
// leaving the field first: every move re-tests the point (the hover notice comes once a visit).
TEST_F(DatePicker, EveryMoveRetestsTheButtonsHotLook) {
    Make();
    const RECT button = field->ButtonRect();
    auto button_picture = [&](int state) { return zctest::DropDownButtonPicture(button, state); };
    auto shown = [&] {
        return paltest::Grab(*field)
            .copy(button.left, button.top, button.right - button.left, button.bottom - button.top)
            .convertToFormat(QImage::Format_RGB32);
    };
    ASSERT_NE(button_picture(1), button_picture(2));
    // The pointer rests on the left frame first: its hover notice finds no button there.
    field->SendMessage(pal::WM_MOUSEMOVE, 0, (12 << 16) | 1);
    field->SendMessage(pal::WM_MOUSEHOVER, 0, (12 << 16) | 1);
    EXPECT_EQ(shown(), button_picture(1));
    const int x = (button.left + button.right) / 2, y = (button.top + button.bottom) / 2;
    field->SendMessage(pal::WM_MOUSEMOVE, 0, (y << 16) | x);
    EXPECT_EQ(shown(), button_picture(2));
}

TEST_F(DatePicker, AQuitRequestEndsThePopupLoopAndReachesTheOuterLoop) {
    Make();
    QTimer::singleShot(0, [] { pal::PostQuitMessage(3); });
    field->ShowCalendar(pal::TRUE);
    EXPECT_EQ(field->DayPopup(), nullptr);
    EXPECT_EQ(vdd_GetESCKeyEnable(), 1);
    EXPECT_EQ(pal::RunMessageLoop(), 3);
}

// The field goes (its screen freeing it) while its day or period popup is open: the popup goes
// with it and the popup's loop ends without touching either again.
TEST_F(DatePicker, TheFieldGoingWhileItsPopupIsOpenEndsThePopupAndItsLoop) {
    for (const int format : {zelcontrol::CDPT_DATE, zelcontrol::CDPT_YEARMONTH, zelcontrol::CDPT_YEAR}) {
        SCOPED_TRACE(format);
        field = std::make_unique<CComboPopupEx>();
        Make(format);
        CComboPopupEx* shown = field.get();
        bool was_open = false;
        QTimer::singleShot(0, [&] {
            was_open = shown->DayPopup() != nullptr || shown->PeriodPopup() != nullptr;
            field.reset();
        });
        shown->ShowCalendar(pal::TRUE);
        EXPECT_TRUE(was_open);
        EXPECT_EQ(field, nullptr);
        EXPECT_EQ(vdd_GetESCKeyEnable(), 1);
        for (QWidget* w : QApplication::topLevelWidgets()) {
            EXPECT_EQ(dynamic_cast<CCalendarCtrl*>(w), nullptr);
            EXPECT_EQ(dynamic_cast<CCalendarCtrl2*>(w), nullptr);
        }
    }
}

TEST(DatePickerFactory, CreatorsGiveTheDateAndThePlainTextField) {
    paltest::GuiApp();
    zelcontrol::IDatePicker* date = zelCreateDatePicker();
    ASSERT_NE(date, nullptr);
    EXPECT_EQ(date->GetFormat(), zelcontrol::CDPT_DATE);
    EXPECT_EQ(date->GetLimitText(), 32767);  // no edit yet
    zelcontrol::IDatePicker* plain = zelCreateComboPopup();
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->GetFormat(), zelcontrol::CDPT_PLAINTEXT);
    date->GetUnknown()->Release();
    plain->GetUnknown()->Release();
}

}  // namespace
