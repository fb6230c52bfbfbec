// The chart classes leave the shared library whole.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "GraphPane_MFC/GraphPane_MFC.h"

// Lists the built library's dynamic symbols with nm and searches the text for the functions,
// vtables and type information that client code links to, then checks that an internal name is
// absent. The second test takes the client's side: it derives from the chart in this program and
// calls a notification through the base class.
TEST(GraphPaneExports, ClassesAreInTheDynamicSymbols) {
    // -C demangles, so the names below can be written as C++; --defined-only leaves out symbols
    // the library merely imports.
    const std::string command = std::string("nm -DC --defined-only '") + GRAPHPANE_LIBRARY + "'";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string symbols;
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr)
        symbols += buffer;
    // popen succeeds once a shell starts, so a missing or failing nm shows up only in this exit
    // status.
    ASSERT_EQ(pclose(pipe), 0);
    // Names cut at the opening parenthesis match any parameter list; those written in full also
    // pin the signature.
    for (const char* name : {"CTChart::AppendData(",
                             "CTChart::ModifyLastData(",
                             "CTChart::AppendSubChart(int, double)",
                             "CTChart::SetDisplayCount(int, bool)",
                             "CTChart::OnGetTooltipString(",
                             "CTChart::OnSetDivision(",
                             "CTChart::DrawLast()",
                             "vtable for CTChart",
                             "CSubChart::AppendGraph(int)",
                             "CSubChart::GetMaxMinValueApplyAll(",
                             "CSubChart::GetDisplayValueRange(",
                             "CSubChart::CaptureLast(",
                             "vtable for CSubChart",
                             "vtable for CBarGraph",
                             "vtable for CStickGraph",
                             "vtable for CPMStickGraph",
                             "vtable for CMAGraph",
                             "vtable for CEventGraph",
                             "vtable for CLineGraph",
                             "CGraph::GetMaxMinValue(",
                             "CDivision::CDivision(int)",
                             "CChartValue::CChartValue()",
                             "graphpane::COleDateTime::COleDateTime(",
                             "typeinfo for CTChart"}) {
        EXPECT_NE(symbols.find(name), std::string::npos) << name;
    }
    // Internals stay hidden.
    EXPECT_EQ(symbols.find("DaysFromCivil"), std::string::npos);
}

// An outside module derives from the chart and overrides its notifications.
TEST(GraphPaneExports, DerivedChartOverridesTheIndicatorText) {
    struct MyChart : CTChart {
        void OnGetIndicatorStringRight(CSubChart*, double value, std::string& text) override {
            text = "v=" + std::to_string(static_cast<int>(value));
        }
    } chart;
    std::string text;
    // The base reference forces virtual dispatch; the override's cast truncates 42.7 to 42.
    static_cast<CTChart&>(chart).OnGetIndicatorStringRight(nullptr, 42.7, text);
    EXPECT_EQ(text, "v=42");
    CTChart plain;
    plain.OnGetIndicatorStringRight(nullptr, 42.7, text);
    // The base version replaces the "v=42" left in text: 42.7 rounds to 43, padded to seven
    // characters.
    EXPECT_EQ(text, "     43");
}
