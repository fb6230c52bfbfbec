// The browser control's page services: window.external by name and DISPID, the trusted origins,
// screen links, and the dated parameter with a decoder of its own.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "pal/com/dispatch.h"
#include "pal/profile.h"
#include "paltest/guitest.h"
#include "qbtest.h"
#include "zelcontrol/htmlview_external.h"
#include "zelcore_testing.h"

using namespace zelcontrol;

namespace {

// A facility that records the linked codes and the screens opened.
class CodeFacility : public zctest::TestFacility {
public:
    std::map<int, std::string> codes;
    // Counted apart from codes, because clearing an already empty map would leave no trace there.
    int clears = 0;
    struct Opened {
        pal::HWND sender;
        int screen, apply;
    };
    std::vector<Opened> opened;
    void ClearGlobalCode() override { ++clears, codes.clear(); }
    void SetGlobalCode(int index, const char* text) override { codes[index] = text; }
    // Looks with count() first, since codes[index] alone would insert an empty entry and upset the
    // tests that compare the whole map. An index never set gives an empty text, still with result
    // 1.
    int GetGlobalCode(int index, std::string& text) override {
        text = codes.count(index) ? codes[index] : "";
        return 1;
    }
    pal::HWND LT_InvokeScreen(pal::HWND sender, int screen, int apply, int) override {
        opened.push_back({sender, screen, apply});
        return 0;
    }
};

// Each test gets a fresh facility and dispatch object, but the facility pointer and the ini path
// are set process-wide, so TearDown has to take the pointer back.
class External : public ::testing::Test {
protected:
    void SetUp() override {
        paltest::GuiApp();
        SetWex2kIniPath(qbtest::TempDir() + "/Wex2k.ini");
        SetZelFacility(&facility_);
        external_ = new CImpIDispatch(0, false);
    }
    // The object goes through Release, not delete. The facility pointer is reset because facility_
    // ends with the fixture and would be left dangling.
    void TearDown() override {
        external_->Release();
        SetZelFacility(nullptr);
    }
    // Leaves the HRESULT in last_hr_ for the test to check. The name is copied because LPOLESTR
    // points to writable text.
    pal::DISPID Id(const std::u16string& name) {
        std::u16string copy = name;
        pal::LPOLESTR names[] = {copy.data()};
        pal::DISPID id = 0;
        last_hr_ = external_->GetIDsOfNames(pal::GUID_NULL, names, 1, 0, &id);
        return id;
    }
    // Calls a member with texts and numbers (numbers as VT_I4); returns the result.
    pal::VARIANT Call(pal::DISPID id, std::vector<pal::VARIANT> args,
                      pal::WORD flags = pal::DISPATCH_METHOD) {
        std::reverse(args.begin(), args.end());  // the last element is the first argument
        pal::DISPPARAMS params{args.data(), nullptr, static_cast<pal::UINT>(args.size()), 0};
        pal::VARIANT result;
        // S_OK is expected even for a wrong argument count or an unhandled id; tests see such a
        // refusal as a VT_EMPTY result.
        EXPECT_EQ(external_->Invoke(id, pal::GUID_NULL, 0, flags, &params, &result, nullptr, nullptr),
                  pal::S_OK);
        // Frees the BSTRs made by Text after the call, so callers pass freshly made values and do
        // not clear them.
        for (pal::VARIANT& v : args)
            pal::VariantClear(&v);
        return result;
    }
    static pal::VARIANT Text(const std::string& text) {
        pal::VARIANT v;
        v.vt = pal::VT_BSTR;
        v.bstrVal = pal::com::BstrFromCp949(text);
        return v;
    }
    static pal::VARIANT Number(int n) {
        pal::VARIANT v;
        v.vt = pal::VT_I4;
        v.lVal = n;
        return v;
    }
    static std::string TextOf(pal::VARIANT v) {
        const std::string text = v.vt == pal::VT_BSTR ? pal::com::BstrToCp949(v.bstrVal) : "<none>";
        pal::VariantClear(&v);
        return text;
    }
    CodeFacility facility_;
    CImpIDispatch* external_ = nullptr;
    pal::HRESULT last_hr_ = 0;
};

// The decoder of the page side: the payload digits at their positions, back to bits, rotated
// right by the day.
std::string Decode(const std::string& param, int day) {
    // The decimal number after the first 100 characters counts the hex digits: 6 for "abc", two
    // for each byte.
    const int length = std::stoi(param.substr(100));
    std::string bits;
    for (int i = 0; i < length; ++i) {
        const char c = param[static_cast<std::size_t>(DatedParameterPosition(i))];
        // Takes lower-case hex only: 'b' gives 11, while 'B' would give a negative number.
        const int v = c <= '9' ? c - '0' : c - 'a' + 10;
        for (int b = 3; b >= 0; --b)
            bits += ((v >> b) & 1) ? '1' : '0';
    }
    // Kept below the bit count, as std::rotate needs a point inside the range: 24 bits and day 31
    // give 7. There must be at least one digit, or the modulo divides by zero.
    const std::size_t shift = static_cast<std::size_t>(day) % bits.size();
    // Reverse iterators turn the left rotation of std::rotate into a right one: "0001" shifted by
    // 1 becomes "1000".
    std::rotate(bits.rbegin(), bits.rbegin() + static_cast<std::ptrdiff_t>(shift), bits.rend());
    std::string text;
    for (std::size_t i = 0; i < bits.size(); i += 8)
        text += static_cast<char>(std::stoi(bits.substr(i, 8), nullptr, 2));
    return text;
}

TEST_F(External, NamesAnswerWithoutCaseAndUnknownNamesFail) {
    EXPECT_EQ(Id(u"VDGETWEX2KVALUE"), DISPID_vdGetWex2kValue);
    EXPECT_EQ(last_hr_, pal::S_OK);
    EXPECT_EQ(Id(u"vdisinnerpopupmode"), DISPID_vdIsInnerPopupMode);
    EXPECT_EQ(Id(u"vdRunCommand"), pal::DISPID_UNKNOWN);
    EXPECT_EQ(last_hr_, pal::DISP_E_UNKNOWNNAME);
    void* dispatch = nullptr;
    EXPECT_EQ(external_->QueryInterface(pal::IID_IDispatch, &dispatch), pal::S_OK);
    // Gives back only the reference QueryInterface added; the fixture's own is released in
    // TearDown.
    static_cast<pal::IDispatch*>(dispatch)->Release();
    // Starts as non-null, so the null seen afterwards proves that the failed query cleared it.
    void* other = reinterpret_cast<void*>(1);
    EXPECT_EQ(external_->QueryInterface(pal::IID_IUnknown, &other), pal::E_NOINTERFACE);
    EXPECT_EQ(other, nullptr);
    pal::UINT count = 0;
    EXPECT_EQ(external_->GetTypeInfoCount(&count), pal::E_NOTIMPL);
}

TEST_F(External, PropertiesMethodsAndArgumentCounts) {
    pal::VARIANT v = Call(DISPID_vdIsOurCustomBrowser, {}, pal::DISPATCH_PROPERTYGET);
    EXPECT_EQ(v.vt, pal::VT_BOOL);
    // The boolean is 1, not the usual VARIANT_TRUE of -1, so a comparison with VARIANT_TRUE would
    // fail.
    EXPECT_EQ(v.boolVal, 1);
    v = Call(DISPID_vdClose, {}, pal::DISPATCH_PROPERTYGET);
    EXPECT_EQ(v.boolVal, 1);
    v = Call(DISPID_vdIsInnerPopupMode, {}, pal::DISPATCH_PROPERTYGET);
    EXPECT_EQ(v.vt, pal::VT_BOOL);
    EXPECT_EQ(v.boolVal, 0);
    external_->SetInnerPopup(true);
    // Read here with the default method flag, after the property read above: both ways of calling
    // answer.
    EXPECT_EQ(Call(DISPID_vdIsInnerPopupMode, {}).boolVal, 1);

    EXPECT_EQ(Call(DISPID_vdSetGCode, {Number(1), Text("005930")}).boolVal, 1);
    EXPECT_EQ(facility_.codes[1], "005930");
    EXPECT_EQ(TextOf(Call(DISPID_vdGetGCode, {Number(1)})), "005930");
    EXPECT_EQ(Call(DISPID_vdSetGCode, {Number(2)}).vt, pal::VT_EMPTY);  // wrong count: nothing
    EXPECT_EQ(facility_.codes.count(2), 0u);
    Call(DISPID_vdClearGCode, {});
    EXPECT_TRUE(facility_.codes.empty());
    Call(DISPID_vdInvokeScreen, {Number(2004), Number(1)});
    ASSERT_EQ(facility_.opened.size(), 1u);
    EXPECT_EQ(facility_.opened[0].screen, 2004);
    EXPECT_EQ(Call(DISPID_vdResize, {Number(1)}).vt, pal::VT_EMPTY);
    EXPECT_EQ(Call(77, {}).vt, pal::VT_EMPTY);
    // Only web addresses go to the desktop's browser.
    EXPECT_FALSE(OpenExternalBrowserLink("file:///etc/passwd"));
    EXPECT_FALSE(OpenExternalBrowserLink("javascript:alert(1)"));
}

TEST_F(External, Wex2kValuesAndTrustedOrigins) {
    const std::string ini = Wex2kIniPath();
    // The process id keeps runs that share an ini file from meeting each other's values.
    const std::string section = "ExternalTest" + std::to_string(::getpid());
    EXPECT_EQ(Call(DISPID_vdSetWex2kValue, {Text(section), Text("Key"), Text("v1")}).boolVal, 1);
    // Written as "Key" and read as "key": the lookup ignores case. The third argument comes back
    // only when the key is missing, as the next call shows.
    EXPECT_EQ(TextOf(Call(DISPID_vdGetWex2kValue, {Text(section), Text("key"), Text("none")})), "v1");
    EXPECT_EQ(TextOf(Call(DISPID_vdGetWex2kValue, {Text(section), Text("Other"), Text("none")})), "none");
    EXPECT_EQ(Call(DISPID_vdGetWex2kValue, {Text(section), Text("key")}).vt, pal::VT_EMPTY);  // two arguments
    // A line break in any part is refused: page text never adds lines of its own.
    EXPECT_EQ(Call(DISPID_vdSetWex2kValue, {Text(section), Text("Key"), Text("v2\r\n[Web]\r\nX=1")}).boolVal,
              0);
    EXPECT_EQ(Call(DISPID_vdSetWex2kValue, {Text(section + "]\n[Web"), Text("K"), Text("v")}).boolVal, 0);
    EXPECT_EQ(TextOf(Call(DISPID_vdGetWex2kValue, {Text(section), Text("key"), Text("none")})), "v1");

    // The blanks, the capitals in the host and the closing slash are deliberate: the entries must
    // still match the plain origins below.
    pal::Profile::WriteString("Web", "TrustedOrigins", " http://127.0.0.1:8080, https://Pages.Example.com/ ",
                              ini.c_str());
    EXPECT_TRUE(IsTrustedOrigin("http://127.0.0.1:8080/a/b.html?x=1"));
    // Port 443 is the default for https, so naming it makes no other origin.
    EXPECT_TRUE(IsTrustedOrigin("https://pages.example.com:443/x"));
    EXPECT_FALSE(IsTrustedOrigin("http://127.0.0.1:8081/"));
    EXPECT_FALSE(IsTrustedOrigin("http://pages.example.com/"));  // another scheme
    // The host must match as a whole; beginning with a trusted name is not enough.
    EXPECT_FALSE(IsTrustedOrigin("https://pages.example.com.evil.net/"));
    EXPECT_FALSE(IsTrustedOrigin("about:blank"));
    // Takes the entries out again, since every test of this fixture uses the same ini path.
    pal::Profile::WriteString(section.c_str(), nullptr, nullptr, ini.c_str());
    pal::Profile::WriteString("Web", "TrustedOrigins", nullptr, ini.c_str());
}

TEST_F(External, ScreenLinksSetTheCodesAndOpenTheScreen) {
    EXPECT_EQ(FindScreenLink("#TC2004;1=A"), std::string::npos);  // "#TC" at the very start
    EXPECT_EQ(FindScreenLink("$TC2004"), 3u);
    // The result is the offset of the screen number, just past the marker: '#' is at 15, so "2004"
    // begins at 18.
    EXPECT_EQ(FindScreenLink("http://h/p.html#TC2004;1=A"), 18u);
    EXPECT_EQ(FindScreenLink("http://h/p.html"), std::string::npos);

    // Only 1 and 3 are complete pairs. "=x" has no index, "4" no '=' and "5=" no text, so the
    // three are dropped and the map comparison below finds two entries.
    ASSERT_TRUE(RunScreenLink("http://h/p.html#TC2004;1=005930;3=KOSPI;=x;4;5=", 0));
    EXPECT_EQ(facility_.clears, 1);
    EXPECT_EQ(facility_.codes, (std::map<int, std::string>{{1, "005930"}, {3, "KOSPI"}}));
    ASSERT_EQ(facility_.opened.size(), 1u);
    EXPECT_EQ(facility_.opened[0].screen, 2004);
    EXPECT_EQ(facility_.opened[0].apply, 1);

    ASSERT_TRUE(RunScreenLink("x$TC0;1=A", 0));  // sets the code, opens nothing
    EXPECT_EQ(facility_.codes[1], "A");
    EXPECT_EQ(facility_.opened.size(), 1u);
    ASSERT_TRUE(RunScreenLink("x$TC7001", 0));
    // Without any code in the link the screen opens with apply 0; the link with codes above gave
    // 1.
    EXPECT_EQ(facility_.opened.back().apply, 0);
}

TEST(HtmlCodecs, UnescapeAndTheDatedParameter) {
    EXPECT_EQ(UnescapeUrl("a%41%4a%4Bb+c"), "aAJKb+c");
    EXPECT_EQ(UnescapeUrl("ab%4"), "ab");  // stops at a '%' without two digits
    EXPECT_EQ(UnescapeUrl("ab%zz1"), "ab");
    // The result is cut at 259 characters, however long the input.
    EXPECT_EQ(UnescapeUrl(std::string(400, 'x')).size(), 259u);

    std::vector<int> positions;
    for (int i = 0; i < 100; ++i)
        positions.push_back(DatedParameterPosition(i));
    // Sorted, the positions must read 0 to 99; a repeated one would let one payload digit
    // overwrite another.
    std::sort(positions.begin(), positions.end());
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(positions[static_cast<std::size_t>(i)], i);  // a permutation
    EXPECT_EQ(std::string(DatedParameterFiller()).size(), 73u);

    const std::string abc = BuildDatedParameter("abc");
    EXPECT_EQ(abc.size(), 101u);
    EXPECT_EQ(abc.substr(100), "6");
    // Day 31 exceeds the 24 bits of "abc", so the rotation wraps there; days 1 and 13 do not.
    for (int day : {1, 13, 31}) {
        // The second text has bytes above 0x7F and one with a leading zero digit. The third, 50
        // bytes, gives 100 digits and fills every position.
        for (const std::string& text :
             {std::string("abc"), std::string("\xB0\xA1\xFF\x01"), std::string(50, 'z')}) {
            // Decode is not given the 7, so the text must come back without knowing it.
            const std::string p = BuildDatedParameterFor(text, day, 7);
            ASSERT_EQ(p.size(), 100u + std::to_string(text.size() * 2).size());
            EXPECT_EQ(Decode(p, day), text) << day;
        }
    }
    EXPECT_EQ(BuildDatedParameterFor(std::string(51, 'z'), 3, 7), "");  // would run past the 100 positions
    // An empty text gives an empty parameter, not filler with a count of 0.
    EXPECT_EQ(BuildDatedParameter(""), "");
}

}  // namespace
