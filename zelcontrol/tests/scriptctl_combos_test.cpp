// The script-bound combo box, date field and calendar: property texts, the style before and
// after the window exists, the enter / focus events with the focus-next request, and the
// calendar's date text.

#include <gtest/gtest.h>

#include "../bindings/builder.h"
#include "../scriptctl/combos.h"
#include "screen_fixture.h"
#include "scriptctl_fixture.h"
#include "zelcontrol/scriptinfo.h"

namespace {

using namespace zelcontrol;
using scriptctl_test::Container;

using scriptctl_test::Read;

using screen_test::List;

TEST(ScriptCtlCombo, PropertyTextsAndFallbacks) {
    paltest::GuiApp();
    Container host;
    buCCombo combo;
    ASSERT_GT(static_cast<IVDPUIC&>(combo).Create(host.m_hWnd, 0, 0, 120, 24, 0), 0);
    ASSERT_TRUE(paltest::ShowAndExpose(host));
    combo.UpdateWindow();
    scriptctl_test::ExpectDefaultsRoundTrip(combo);
    struct Case {
        const char* name;
        const char* put;
        const char* read;
    };
    const Case cases[] = {
        {"Items", "Buy;Sell;", "Buy;Sell;"},   {"Text", "Sell", "Sell"},
        {"IME", "CIME_KOREAN", "CIME_KOREAN"}, {"IME", "CIME_KLINGON", "CIME_DEFAULT"},
        {"AutoFocus", "false", "false"},       {"AutoFocus", "perhaps", "true"},
        {"TextRequired", "true", "true"},      {"TextIncludePrompt", "what", "false"},
        {"TableFieldIndex", "3", "3"},         {"LimitText", "12", "12"},
        {"DroppedListRowsCount", "4", "4"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(combo.PutPropertyText(c.name, c.put), 1) << c.name;
        EXPECT_EQ(Read(combo, c.name), c.read) << c.name << " " << c.put;
    }
}

TEST(ScriptCtlCombo, StyleCountsOnlyBeforeTheWindowExists) {
    paltest::GuiApp();
    Container host;
    buCCombo list_combo;
    ASSERT_GT(list_combo.CreateS(host.m_hWnd,
                                 List({{"Width", "100"}, {"Height", "20"}, {"Style", "CCBT_DROPDOWNLIST"}})),
              0);
    EXPECT_EQ(list_combo.GetStyle() & 3u, 3u);
    EXPECT_EQ(Read(list_combo, "Style"), "CCBT_DROPDOWNLIST");

    buCCombo combo;
    ASSERT_GT(combo.CreateS(host.m_hWnd, List({{"Width", "100"}, {"Height", "20"}})), 0);
    EXPECT_EQ(combo.GetStyle() & 3u, 2u);
    // The text after creation changes the stored bits, not the window; put_Style changes nothing.
    combo.PutPropertyText("Style", "CCBT_DROPDOWNLIST");
    EXPECT_EQ(combo.GetStyleBits(), 3u);
    EXPECT_EQ(combo.GetStyle() & 3u, 2u);
    combo.PutPropertyText("Style", "CCBT_DROPDOWN");
    combo.SetStyle(3);
    EXPECT_EQ(combo.GetStyleBits(), 2u);
    // Before the window: only 2 and 3 count.
    buCCombo loose;
    loose.SetStyle(7);
    EXPECT_EQ(loose.GetStyleBits(), 2u);
    loose.SetStyle(3);
    EXPECT_EQ(loose.GetStyleBits(), 3u);
}

TEST(ScriptCtlCombo, EventsCarryTheFocusRequestAndTheOtherWindow) {
    paltest::GuiApp();
    Container host;
    buCCombo combo;
    static_cast<IVDPUIC&>(combo).SetName("cmbKind");
    ASSERT_GT(static_cast<IVDPUIC&>(combo).Create(host.m_hWnd, 0, 0, 120, 24, 0), 0);
    const int id = combo.GetDlgCtrlID();
    combo.SendCtrlEvent(MakeEventWParam(id, 100), 0);
    combo.PutPropertyText("AutoFocus", "false");
    combo.SendCtrlEvent(MakeEventWParam(id, 100), 0);
    combo.SendCtrlEvent(MakeEventWParam(id, 116), 0);
    combo.SendCtrlEvent(MakeEventWParam(id, 120), static_cast<pal::LPARAM>(host.m_hWnd));
    combo.SendCtrlEvent(MakeEventWParam(id, 121), 0);
    combo.SendCtrlEvent(MakeEventWParam(id, 130), 0);  // other codes: nothing
    ASSERT_EQ(host.calls.size(), 5u);
    EXPECT_EQ(host.calls[0].function, "void cmbKind_OnEnterPress()");
    EXPECT_EQ(host.calls[0].move_focus, 1);
    EXPECT_EQ(host.calls[1].move_focus, 0);
    EXPECT_EQ(host.calls[2].function, "void cmbKind_OnSelEndOk()");
    EXPECT_EQ(host.calls[3].function, "void cmbKind_OnSetFocus(const Hwnd& hwndOld)");
    ASSERT_EQ(host.calls[3].args.size(), 1u);
    EXPECT_EQ(host.calls[3].args[0].vt, pal::VT_PTR);
    // A reference to a copy of the other window's handle, never a null reference.
    EXPECT_FALSE(host.calls[3].null_handle);
    EXPECT_EQ(host.calls[3].handle_arg, host.m_hWnd);
    EXPECT_EQ(host.calls[4].function, "void cmbKind_OnKillFocus(const Hwnd& hwndNew)");
    EXPECT_FALSE(host.calls[4].null_handle);
}

TEST(ScriptCtlCombo, FindAndDeleteByCellText) {
    paltest::GuiApp();
    Container host;
    buCCombo combo;
    ASSERT_GT(static_cast<IVDPUIC&>(combo).Create(host.m_hWnd, 0, 0, 120, 24, 0), 0);
    combo.AddItem("Buy");
    combo.AddItem("Sell");
    combo.AddItem("Sell");
    EXPECT_EQ(combo.DeleteFound(0, 0, "Hold"), -1);
    EXPECT_EQ(combo.DeleteFound(0, 0, "Sell"), 2);  // the remaining count
    EXPECT_EQ(combo.GetCount(), 2);
}

TEST(ScriptCtlDatePicker, StyleFormatAndEditFull) {
    paltest::GuiApp();
    Container host;
    buCComboPopup date;
    static_cast<IVDPUIC&>(date).SetName("dtpFrom");
    ASSERT_GT(static_cast<IVDPUIC&>(date).Create(host.m_hWnd, 0, 0, 120, 24, 0), 0);
    ASSERT_TRUE(paltest::ShowAndExpose(host));
    date.UpdateWindow();
    // An empty date reads as the blank mask of its form.
    scriptctl_test::ExpectDefaultsRoundTrip(date, {{"Text", "        "}});
    date.PutPropertyText("Text", "20261213");
    EXPECT_EQ(Read(date, "Text"), "20261213");
    // A new format keeps the date and shows it in that form.
    date.PutPropertyText("Format", "CDPT_YEARMONTH");
    EXPECT_EQ(Read(date, "Format"), "CDPT_YEARMONTH");
    EXPECT_EQ(Read(date, "Text"), "202612");
    date.PutPropertyText("Format", "CDPT_DECADE");  // no such form: the date form
    EXPECT_EQ(Read(date, "Format"), "CDPT_DATE");
    EXPECT_EQ(Read(date, "Text"), "20261201");
    // AutoFocus is not set by text.
    date.PutPropertyText("AutoFocus", "false");
    EXPECT_EQ(Read(date, "AutoFocus"), "true");

    const int id = date.GetDlgCtrlID();
    date.SendCtrlEvent(MakeEventWParam(id, 101), 0);
    date.PutPropertyText("Style", "CCBT_DROPDOWNLIST");
    EXPECT_EQ(Read(date, "Style"), "CCBT_DROPDOWNLIST");
    date.SendCtrlEvent(MakeEventWParam(id, 101), 0);  // a list-only date is never full
    date.PutPropertyText("Style", "CCBT_SOMETHING");  // the fallback 2 applies
    EXPECT_EQ(Read(date, "Style"), "CCBT_DROPDOWN");
    date.SendCtrlEvent(MakeEventWParam(id, 120), static_cast<pal::LPARAM>(host.m_hWnd));
    ASSERT_EQ(host.calls.size(), 2u);
    EXPECT_EQ(host.calls[0].function, "void dtpFrom_OnEditFull()");
    EXPECT_EQ(host.calls[1].handle_arg, host.m_hWnd);
}

// The builder lists the common methods, then the type's rows above 10000 in table order; the
// date field's last row (11217) has no declaration of its own and lists as an empty text.
TEST(ScriptCtlDatePicker, TheMethodRowWithoutDeclarationListsEmpty) {
    paltest::GuiApp();
    const tagSVDPControlInfo& info = bu_GetControlInfo("DatePicker");
    ASSERT_EQ(info.methods.size(), 12u + 7u);
    EXPECT_EQ(info.methods[12], "String GetDisplayText()");
    EXPECT_EQ(info.methods.back(), "");
    EXPECT_EQ(GetMethodDecl(11217), "");
}

TEST(ScriptCtlCalendar, DateTextAndNoInterfaceOfItsOwn) {
    paltest::GuiApp();
    Container host;
    buCCalendarCtrl calendar;
    static_cast<IVDPUIC&>(calendar).SetName("cal");
    ASSERT_GT(static_cast<IVDPUIC&>(calendar).Create(host.m_hWnd, 0, 0, 200, 160, 0), 0);
    void* out = &host;
    EXPECT_EQ(static_cast<IVDPUIC&>(calendar).GetUnknown()->QueryInterface(512, &out), pal::E_FAIL);
    EXPECT_EQ(out, &host);
    EXPECT_TRUE(calendar.SetDateText("20261213"));
    EXPECT_EQ(calendar.GetDateText(), "20261213");
    EXPECT_EQ(calendar.GetDayOfWeekName(), "Sun");
    EXPECT_FALSE(calendar.SetDateText("2026121"));
    EXPECT_EQ(calendar.GetDateText(), "20261213");
    // Every name is "known".
    EXPECT_EQ(calendar.PutPropertyText("NoSuchProperty", "1"), 1);
    std::string text;
    EXPECT_EQ(calendar.GetPropertyText("NoSuchProperty", &text), 1);
    calendar.SendCtrlEvent(MakeEventWParam(calendar.GetDlgCtrlID(), CE_CALENDAR_DAY), 0);
    ASSERT_EQ(host.calls.size(), 1u);
    EXPECT_EQ(host.calls[0].function, "void cal_OnDaySelected()");
}

// The calendar of a script screen is a child: a day clicked is the script's event and the
// calendar stays on the screen (a popup would hide itself).
TEST(ScriptCtlCalendar, AClickedDayIsTheScriptsEventAndTheCalendarStays) {
    paltest::GuiApp();
    Container host;
    buCCalendarCtrl calendar;
    static_cast<IVDPUIC&>(calendar).SetName("cal");
    ASSERT_GT(static_cast<IVDPUIC&>(calendar).Create(host.m_hWnd, 0, 0, 249, 328, 0), 0);
    ASSERT_TRUE(paltest::ShowAndExpose(host));
    ASSERT_TRUE(calendar.SetDateText("20261209"));
    const pal::RECT& cell = calendar.dayRects[calendar.CellOfDay(16)];  // a Wednesday
    paltest::Click(calendar, pal::POINT{(cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2});
    EXPECT_EQ(calendar.GetDateText(), "20261216");
    ASSERT_EQ(host.calls.size(), 1u);
    EXPECT_EQ(host.calls[0].function, "void cal_OnDaySelected()");
    EXPECT_TRUE(calendar.IsWindowVisible());
}

}  // namespace

namespace {

TEST(ScriptCtlDatePicker, DateTimeInAndOut) {
    paltest::GuiApp();
    scriptctl_test::Container host;
    buCComboPopup date;
    ASSERT_GT(static_cast<IVDPUIC&>(date).Create(host.m_hWnd, 0, 0, 120, 24, 0), 0);
    EXPECT_FALSE(date.GetDateTime().bValid);
    date.SetDate(2026, 12, 13);
    const vdprte::DateTime shown = date.GetDateTime();
    EXPECT_TRUE(shown.bValid);
    EXPECT_EQ(shown.nYear * 10000 + shown.nMonth * 100 + shown.nDay, 20261213);

    // A date-time goes in only when it is valid and the field holds full dates.
    vdprte::DateTime in;
    in.nYear = 2027, in.nMonth = 1, in.nDay = 2;
    EXPECT_FALSE(date.SetDateTime(in));
    EXPECT_EQ(date.DateText(), "20261213");
    in.bValid = true;
    date.SetFormat(zelcontrol::CDPT_YEARMONTH);
    auto raw = [&] {
        std::string text;
        date.GetRawText(text);
        return text;
    };
    const std::string year_month = raw();
    EXPECT_FALSE(date.SetDateTime(in));
    EXPECT_EQ(raw(), year_month);
    date.SetFormat(zelcontrol::CDPT_DATE);
    EXPECT_TRUE(date.SetDateTime(in));
    EXPECT_EQ(date.DateText(), "20270102");
}

}  // namespace
