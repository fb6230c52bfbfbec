// Listed ActiveX controls: the type tables and declarations made from the test library's type
// information, the builder's property list, the host window (borders, placeholder, property
// texts), saved state in both forms, and events reaching the container.

#include <gtest/gtest.h>

#include <fstream>

#include "../bindings/tables.h"
#include "../script/activex.h"
#include "axfixture/gauge.h"
#include "pal/com/class_registry.h"
#include "pal/com/olefont.h"
#include "pal/com/typelib.h"
#include "pal/msgbox.h"
#include "pal/registry.h"
#include "pal/text.h"
#include "qbtest.h"
#include "scriptctl_fixture.h"
#include "zelcontrol/fontmgr.h"
#include "zeldrawing/color.h"
#include "zelutil/helpers.h"
#include "zelutil/syspath.h"

namespace {

using namespace zelcontrol;
using pal::com::ComPtr;
using scriptctl_test::Container;

// Runs the hosting of listed ActiveX controls from registration to events against a control
// library built for the tests. SetUp registers that library, writes a list that ties type names to
// ProgIDs, builds the type tables without an engine and then makes the script declarations with
// one. The tests look into those tables directly or create a buActiveX host inside a Container,
// which records registrations and event calls. Message boxes go to a hook that fills boxes_ and
// captions_, so a refusal can be checked without anyone clicking.
class ActiveX : public ::testing::Test {
protected:
    // The order matters: ProgIDs resolve once the library is registered, and the list must be
    // loaded before the listed types are declared. A failed ASSERT here skips the test body but
    // still runs TearDown, which can then find engine_ at 0.
    void SetUp() override {
        paltest::GuiApp();
        ASSERT_EQ(pal::com::RegisterServerLibrary(qbtest::HelperPath("zelcontrol_axfixture.so")), pal::S_OK);
        const std::string path = qbtest::MakeTempSubdir("ax") + "/as3axlist.dat";
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before the list is read back. Gauge and IGauge name the same ProgID.
        std::ofstream(path) << "//kind,0,type,0,progid\n"
                            << "Activex,0,Gauge,0,ZelTest.Gauge.1,0,0,0,0,0\n"
                            << "Activex,0,IGauge,0,ZelTest.Gauge.1,0,0,0,0,0\n"
                            << "Activex,0,IGaugeBag,0,ZelTest.GaugeBag.1,0,0,0,0,0\n"
                            << "Activex,0,IInet,0,ZelTest.Inet.1,0,0,0,0,0\n";
        bindings::ReloadActiveXList(path);
        // The tables of the listed types, as a builder-mode host builds them.
        for (const char* prog_id :
             {axfixture::kGaugeProgId, axfixture::kGaugeBagProgId, axfixture::kInetProgId}) {
            pal::CLSID clsid;
            ASSERT_EQ(pal::CLSIDFromProgID(prog_id, &clsid), pal::S_OK);
            // Each pass replaces lib_, so after the loop it holds the library loaded for the last
            // ProgID. The assignment comes before the type information is asked for, which is
            // looked up by the class's own GUID.
            lib_ = LoadTypeLibOfCLSID(clsid);
            ASSERT_TRUE(lib_);
            ComPtr<pal::ITypeInfo> info;
            ASSERT_EQ(lib_->GetTypeInfoOfGuid(clsid, info.put()), pal::S_OK);
            RegisterActiveXScriptTypes(nullptr, 0, "", lib_.get(), info.get(), 0);
        }
        // The declarations with an engine (the event tables come with them) and the property
        // lists, as the type registration makes them.
        engine_ = br_RTECreate(0, 0, false);
        ASSERT_NE(engine_, 0u);
        RegisterListedActiveXTypes(engine_);
        // The hook captures this and answers IDOK at once. The call returns the hook that was set
        // before, which TearDown puts back.
        box_hook_ = pal::SetMessageBoxHook(
            [this](pal::HWND, std::string_view text, std::string_view caption, pal::UINT) {
                boxes_.emplace_back(text);
                captions_.emplace_back(caption);
                return pal::IDOK;
            });
    }
    // The hook goes first because its lambda points into this fixture, which is destroyed after
    // TearDown.
    void TearDown() override {
        pal::SetMessageBoxHook(std::move(box_hook_));
        if (engine_ != 0) br_RTEseRelease(engine_);
        pal::com::RegisterServerLibrary(qbtest::HelperPath("zelcontrol_axfixture.so"), true);
    }

    ComPtr<pal::ITypeLib> lib_;
    // Stays 0 until br_RTECreate succeeds; TearDown releases the engine only when it is not 0.
    HVDPRTE engine_ = 0;
    // Filled together with captions_, so the same index in both belongs to the same box.
    std::vector<std::string> boxes_;
    std::vector<std::string> captions_;
    pal::MessageBoxHook box_hook_;
};

// Version keys are read as hexadecimal: 1.a is major 1, minor 10, and beats 1.9. Read as decimal,
// the letter would not count as a number and 1.9 would look like the highest.
TEST_F(ActiveX, LibraryFoundThroughTheHighestHexadecimalVersion) {
    const std::string libid = pal::StringFromGUID(axfixture::kLibId);
    // A lower version beside the registered 1.a, and a key that is no version.
    pal::Registry::SetString(pal::HKEY_CURRENT_USER, "Software\\Classes\\TypeLib\\" + libid + "\\1.9", "",
                             "old");
    pal::Registry::SetString(pal::HKEY_CURRENT_USER, "Software\\Classes\\TypeLib\\" + libid + "\\FLAGS", "",
                             "x");
    pal::WORD major = 0, minor = 0;
    ASSERT_TRUE(SelectTypeLibVersion(libid, &major, &minor));
    EXPECT_EQ(major, 1);
    EXPECT_EQ(minor, 0xA);
    EXPECT_FALSE(SelectTypeLibVersion("{00000000-1111-2222-3333-444444444444}", &major, &minor));
    EXPECT_FALSE(LoadTypeLibOfCLSID(pal::com::MakeGuid("{00000000-1111-2222-3333-444444444444}")));
}

// A member is stored under its name followed by its invoke kind: 1 method, 2 property get, 4
// property put, 8 put by reference. One property can therefore have several entries, such as
// Caption2 and Caption4.
TEST_F(ActiveX, MembersAreKeyedByKindAndTypedByTheMapping) {
    ActiveXTypeInfo* gauge = FindActiveXTypeInfo("IGauge");
    ASSERT_NE(gauge, nullptr);
    const ActiveXMemberInfo* get = FindMemberByKey(gauge, "Caption", 2);
    ASSERT_NE(get, nullptr);
    EXPECT_EQ(get->key, "Caption2");
    EXPECT_EQ(get->return_type, pal::VT_BSTR);
    const ActiveXMemberInfo* put = FindMemberByKey(gauge, "Caption", 4);
    ASSERT_NE(put, nullptr);
    EXPECT_EQ(put->param_types[0], pal::VT_BSTR);
    // A 0 after the last parameter type ends the list.
    EXPECT_EQ(put->param_types[1], 0);
    ASSERT_NE(FindMemberByKey(gauge, "Font", 8), nullptr);  // put by reference: kept, never declared
    const ActiveXMemberInfo* needle = FindMemberByKey(gauge, "Needle", 1);
    ASSERT_NE(needle, nullptr);
    // The library declares a pointer to the user type INeedle. The mapping turns it into a plain
    // dispatch value and keeps the interface's name beside it, since the VARTYPE alone no longer
    // tells which interface it is.
    EXPECT_EQ(needle->return_type, pal::VT_DISPATCH);
    EXPECT_EQ(needle->return_type_name, "INeedle");
    const ActiveXMemberInfo* color = FindMemberByKey(gauge, "BackColor", 2);
    ASSERT_NE(color, nullptr);
    // BackColor is declared as the alias OLE_COLOR, which resolves to VT_UI4; the enum type of
    // Style below becomes VT_I4.
    EXPECT_EQ(color->return_type, pal::VT_UI4);
    EXPECT_EQ(FindMemberByKey(gauge, "Style", 2)->return_type, pal::VT_I4);
    EXPECT_EQ(FindMemberByKey(gauge, "SetTag", 1)->param_types[0], pal::VT_VARIANT);
    EXPECT_EQ(FindMemberByKey(gauge, "Nothing", 1), nullptr);
    // Kind 3 is not taken as a mask of 1 and 2: although Caption has a get, the key Caption3 does
    // not exist.
    EXPECT_EQ(FindMemberByKey(gauge, "Caption", 3), nullptr);

    // Script values as VARIANTs.
    const std::int64_t big = 1LL << 40;
    pal::VARIANT v;
    // The result goes with the width of the script value: 2 for the eight-byte integer, 1 for the
    // bool below. 1 << 40 does not fit in 32 bits, so a shortened copy would show.
    EXPECT_EQ(ScriptArgToVariant("int64", &big, &v), 2);
    EXPECT_EQ(v.llVal, big);
    // A script bool of 2 must become VARIANT_TRUE, which is -1, and not be copied as the number 2.
    const std::uint8_t two = 2;
    EXPECT_EQ(ScriptArgToVariant("bool", &two, &v), 1);
    EXPECT_EQ(v.boolVal, pal::VARIANT_TRUE);
    const int marker = 0;
    // VT_ERROR with DISP_E_PARAMNOTFOUND is how Automation marks an optional argument that was
    // left out.
    ScriptArgToVariant("EVDP_VARTYPE_DEFAULT", &marker, &v);
    EXPECT_EQ(v.vt, pal::VT_ERROR);
    EXPECT_EQ(v.scode, pal::DISP_E_PARAMNOTFOUND);
    // A type name without a VARIANT form gives VT_EMPTY, so nothing from the previous conversion
    // stays in v.
    ScriptArgToVariant("Screen", &marker, &v);
    EXPECT_EQ(v.vt, pal::VT_EMPTY);
}

TEST_F(ActiveX, PropertyListOfTheBuilder) {
    const tagSVDPControlInfo* info = GetActiveXControlInfo(axfixture::kGaugeProgId);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->nEventCount, 4);
    // The declaration is built from the library's event: the long parameter "Value" becomes an int
    // and gets the prefix n.
    EXPECT_EQ(info->events[1], "void OnChange(int nValue)");
    // Index 46 is read next, so at least 47 entries are asserted first; the property count below
    // is guarded in the same way for index 16.
    ASSERT_GE(info->nMethodCount, 47);
    EXPECT_EQ(info->methods[46], GetMethodDecl(1015));
    // The library declares width with a get and no put. The builder lists it among the methods,
    // and the property loop below checks that it does not show up there as well.
    bool width_method = false;
    for (const std::string& m : info->methods)
        width_method = width_method || m == "int width()";
    EXPECT_TRUE(width_method);
    ASSERT_GE(info->nPropertyCount, 17);
    EXPECT_EQ(info->properties[14].name, "PropertyPage");
    EXPECT_EQ(info->properties[15].name, "OutBorderStyle");
    EXPECT_EQ(info->properties[16].name, "OutBorderColor");
    const PropertyInfoEntry* back = nullptr;
    const PropertyInfoEntry* style = nullptr;
    for (const PropertyInfoEntry& p : info->properties) {
        if (p.name == "BackColor") back = &p;
        if (p.name == "Style") style = &p;
        EXPECT_NE(p.name, "width");
    }
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->type_name, "uint");
    EXPECT_EQ(back->data_type, 4);
    ASSERT_NE(style, nullptr);
    // An enum property gets a number of 2000 or more as its data type. That number is the key for
    // the two lookups below, which give the value names joined by semicolons and turn a name into
    // its value.
    EXPECT_GE(style->data_type, 2000);
    EXPECT_EQ(std::string(GetEnumList(style->data_type)), "gsFlat;gsRaised;gsSunken");
    // Names match without regard to case, so GSRAISED finds gsRaised with value 1. The -1 is a
    // fallback no value of this enum has, so a miss could not pass for a hit.
    EXPECT_EQ(EnumTextToValue(style->data_type, "GSRAISED", -1), 1);
    // One record per ProgID; an unknown ProgID has none.
    EXPECT_EQ(GetActiveXControlInfo(axfixture::kGaugeProgId), info);
    EXPECT_EQ(GetActiveXControlInfo("ZelTest.Nothing.1"), nullptr);
}

TEST_F(ActiveX, BuilderExportsBranches) {
    IVDPUIC* made = CreateActiveXBuilderObject("IGauge");
    ASSERT_NE(made, nullptr);
    auto* host = dynamic_cast<buActiveX*>(made);
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->m_nMode, 0);
    EXPECT_STREQ(host->m_pszProgID, axfixture::kGaugeProgId);
    // Gives back the reference that came with the new object. The host must not be touched after
    // this line.
    host->UnknownPart()->Release();

    EXPECT_EQ(CreateActiveXBuilderObject("FutureHoga"), nullptr);
    // Exactly one box means that the successful creation of IGauge above showed none.
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0], "FutureHoga - This control type is not supported. !!");
    EXPECT_EQ(captions_[0], zelGetProductName());

    EXPECT_GE(ActiveXControlInfoOfName("IGauge").nPropertyCount, 17);
    // The addresses are compared: an unknown name gives the shared empty record by reference,
    // whereas GetActiveXControlInfo answers null.
    EXPECT_EQ(&ActiveXControlInfoOfName("FutureHoga"), &EmptyControlInfo());
}

TEST_F(ActiveX, BorderStylesLayTheHostOut) {
    Container parent;
    buActiveX gauge(0, "IGauge");
    // A negative result means that creation failed; the refused name in the placeholder test gets
    // -1.
    ASSERT_GE(gauge.CreateControlWindow(parent.m_hWnd, 10, 10, 100, 50, 0), 0);
    ASSERT_TRUE(gauge.m_pHost);
    gauge.put_OutBorderStyle(3);
    pal::RECT rc;
    gauge.m_pHost->GetWindowRect(&rc);
    // GetWindowRect gives screen coordinates. They are converted to the outer window's client area
    // so that left and top are the border's thickness.
    gauge.ScreenToClient(&rc);
    EXPECT_EQ(rc.left, 3);
    EXPECT_EQ(rc.top, 3);
    // Style 3 takes three pixels on each side: 100 - 2 * 3 = 94 wide and 50 - 2 * 3 = 44 high.
    EXPECT_EQ(rc.right - rc.left, 94);
    EXPECT_EQ(rc.bottom - rc.top, 44);
    const QImage framed = paltest::Grab(gauge);
    EXPECT_EQ(paltest::PixelAt(framed, 0, 0), pal::GetSysColor(pal::COLOR_3DHILIGHT));
    EXPECT_EQ(paltest::PixelAt(framed, 99, 49), pal::GetSysColor(pal::COLOR_3DDKSHADOW));
    EXPECT_EQ(paltest::PixelAt(framed, 1, 1), pal::GetSysColor(pal::COLOR_3DFACE));
    EXPECT_EQ(paltest::PixelAt(framed, 50, 25), pal::RGB(0, 0, 255));  // the control paints itself

    // Names are matched without regard to case when a property is put, and the border style is
    // given by name. CBS_LOW is style 9 with a one-pixel border: 100 - 2 = 98 and 50 - 2 = 48.
    ASSERT_EQ(gauge.PutPropertyText("outborderstyle", "CBS_LOW"), 1);
    EXPECT_EQ(gauge.get_OutBorderStyle(), 9u);
    gauge.m_pHost->GetWindowRect(&rc);
    gauge.ScreenToClient(&rc);
    EXPECT_EQ(rc.left, 1);
    EXPECT_EQ(rc.right - rc.left, 98);
    EXPECT_EQ(rc.bottom - rc.top, 48);
    gauge.PutPropertyText("OutBorderStyle", "CBS_ETCHED");
    // Starts with a text so that the empty result below proves the failed read cleared it. That
    // read still returns 1, so the return value does not tell whether the name was found.
    std::string text = "x";
    EXPECT_EQ(gauge.GetPropertyText("outborderstyle", &text), 1);  // exact names only when read
    EXPECT_EQ(text, "");
    EXPECT_EQ(gauge.GetPropertyText("OutBorderStyle", &text), 1);
    EXPECT_EQ(text, "CBS_ETCHED");
}

TEST_F(ActiveX, PlaceholderOfIInetAndUnlistedNames) {
    Container parent;
    buActiveX builder(0, "IInet");
    ASSERT_GE(builder.CreateControlWindow(parent.m_hWnd, 0, 0, 120, 40, 0), 0);
    const QImage picture = paltest::Grab(builder);
    // In mode 0 the host fills its area with this colour. The point lies near the left edge, and
    // the next check looks for other colours inside the frame.
    EXPECT_EQ(paltest::PixelAt(picture, 3, 20), zelGetColor2(1, 0));
    EXPECT_FALSE(
        paltest::InkBounds(picture, zelGetColor2(1, 0), QRect(2, 2, 116, 36)).isEmpty());  // the name

    // The same type in mode 1 is created without error but stays hidden, and get_Visible agrees
    // with the window.
    buActiveX running(1, "IInet");
    ASSERT_GE(running.CreateControlWindow(parent.m_hWnd, 0, 50, 120, 40, 0), 0);
    EXPECT_FALSE(running.IsWindowVisible());
    EXPECT_EQ(running.get_Visible(), 0);

    buActiveX unknown(1, "NotListed");
    EXPECT_EQ(unknown.CreateControlWindow(parent.m_hWnd, 0, 0, 10, 10, 0), -1);
    // The two registrations are those of builder and running.
    EXPECT_EQ(parent.Count(CNC_REGISTER), 2);  // a refused window is not registered
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_NE(boxes_[0].find("NotListed"), std::string::npos);
    EXPECT_EQ(captions_[0], zelGetProductName());

    buActiveX hidden(1, "IGauge");
    // The last argument is 4 here instead of 0, and the window starts out hidden.
    ASSERT_GE(hidden.CreateControlWindow(parent.m_hWnd, 0, 0, 50, 50, 4), 0);
    EXPECT_FALSE(hidden.IsWindowVisible());
    EXPECT_EQ(hidden.get_Visible(), 0);
}

TEST_F(ActiveX, PropertyTextsReachTheControl) {
    Container parent;
    buActiveX gauge(0, "IGauge");
    ASSERT_GE(gauge.CreateControlWindow(parent.m_hWnd, 0, 0, 100, 50, 0), 0);
    // The text travels as CP949, becomes UTF-16 for the control and comes back as CP949, so Korean
    // text shows a wrong conversion where ASCII would not.
    ASSERT_EQ(gauge.PutPropertyText("caption", pal::ToCp949("한글 게이지")), 1);
    std::string text;
    gauge.GetPropertyText("Caption", &text);
    EXPECT_EQ(text, pal::ToCp949("한글 게이지"));
    // The enum name is turned into its number for the control and back into the name when read.
    gauge.PutPropertyText("Style", "gsSunken");
    gauge.GetPropertyText("Style", &text);
    EXPECT_EQ(text, "gsSunken");
    gauge.PutPropertyText("BackColor", "255");
    gauge.GetPropertyText("BackColor", &text);
    EXPECT_EQ(text, "255");

    // A text for a type that has no text form: no call, and a failure rather than a stale result.
    ActiveXTypeInfo* info = FindActiveXTypeInfo("IGauge");
    ASSERT_NE(info, nullptr);
    // Puts a success into the record first, so that a failure returned below must come from this
    // very call.
    info->last_result = pal::S_OK;
    EXPECT_EQ(InvokeWithText(info, gauge.m_spControl.get(), FindMemberByKey(info, "Font", 4), "Arial"),
              pal::DISP_E_TYPEMISMATCH);
    // The builder's defaults are the control's own values.
    const tagSVDPControlInfo* list = FindControlInfo(axfixture::kGaugeProgId);
    ASSERT_NE(list, nullptr);
    for (const PropertyInfoEntry& p : list->properties) {
        if (p.name == "Caption") {
            EXPECT_EQ(p.default_value, "Gauge");
        }
    }
}

TEST_F(ActiveX, ScreenFontReachesTheControl) {
    Container parent;
    buActiveX gauge(0, "IGauge");
    ASSERT_GE(gauge.CreateControlWindow(parent.m_hWnd, 0, 0, 100, 50, 0), 0);
    pal::CDC* dc = gauge.GetDC();
    const int py = dc->GetDeviceCaps(pal::LOGPIXELSY);
    gauge.ReleaseDC(dc);
    struct Case {
        pal::LONG height, width;
        const char* font_width;
    };
    // Both sizes are in pixels, negative as LOGFONT allows. At 96 dots per inch a width of 12
    // becomes 12 * 72 / 96 = 9 points, while 8, half the height, is expected to give 0. The
    // zero-width case is only checked for the way the font was put.
    for (const Case& c : {Case{-16, -8, "0"}, Case{-16, 0, "0"}, Case{-16, -12, "9"}}) {
        pal::LOGFONT lf;
        lf.lfHeight = c.height;
        lf.lfWidth = c.width;
        std::strcpy(lf.lfFaceName, "Gulim");
        pal::HFONT font = pal::CreateFontIndirect(&lf);
        pal::SendMessage(gauge.m_hWnd, pal::WM_SETFONT, reinterpret_cast<pal::WPARAM>(font), 0);
        // The handle is deleted as soon as SendMessage returns, so the host must have taken what
        // it needs from the font by then.
        pal::DeleteObject(font);
        std::string text;
        gauge.GetPropertyText("FontWidth", &text);
        // The expected texts are worked out for 96 dots per inch, so other screens skip the
        // comparison.
        if (py == 96 && c.width != 0) {
            EXPECT_EQ(text, c.font_width) << c.width;
        }
        gauge.GetPropertyText("LastCall", &text);
        EXPECT_EQ(text, "putref Font");  // an interface goes by reference first
    }
    pal::DISPPARAMS none;
    pal::VARIANT v;
    ASSERT_EQ(gauge.m_spControl->Invoke(axfixture::kIdFont, pal::GUID_NULL, 0, pal::DISPATCH_PROPERTYGET,
                                        &none, &v, nullptr, nullptr),
              pal::S_OK);
    ASSERT_EQ(v.vt, pal::VT_DISPATCH);
    ComPtr<pal::IFont> font;
    ASSERT_EQ(v.pdispVal->QueryInterface(pal::IFont::kIid, font.put_void()), pal::S_OK);
    pal::CY size;
    font->get_Size(&size);
    // CY counts ten-thousandths. At 96 dots per inch (16 * 72 + 48) / 96 is 12 in whole numbers,
    // so the size is 120000. Adding half of py rounds to the nearest point.
    EXPECT_EQ(size.int64, static_cast<long long>((16 * 72 + py / 2) / py) * 10000);
    // Releases the dispatch pointer held by the VARIANT; the IFont pointer has a reference of its
    // own.
    pal::VariantClear(&v);

    // The font manager asks the host for its control.
    pal::IUnknown* control = nullptr;
    EXPECT_EQ(
        pal::SendMessage(gauge.m_hWnd, SCRFONT_WM_GETCONTROL, 0, reinterpret_cast<pal::LPARAM>(&control)), 1);
    ASSERT_NE(control, nullptr);
    // The message hands out the control with a reference added for the caller, which is given back
    // here.
    control->Release();
}

TEST_F(ActiveX, DefaultEventInterfaceRules) {
    using pal::com::TypeSpec;
    struct Case {
        std::vector<pal::com::ImplSpec> impls;
        const char* chosen;  // "" for none
    };
    // The flags are 1 for default and 2 for source, so 3 is a default source, 1 the default
    // incoming interface and 2 a source that is not the default.
    const Case cases[] = {
        // A dispatch source wins over a custom one, both default.
        {{{"ICustomEvents", 3}, {"DEvents", 3}, {"IMain", 1}}, "DEvents"},
        // The only implemented interface, a source without the default flag.
        {{{"ICustomEvents", 2}}, "ICustomEvents"},
        // A source that is not default among others: none.
        {{{"IMain", 1}, {"DEvents", 2}}, ""},
    };
    for (const Case& c : cases) {
        // Static because the local class Provider below uses it, and a local class cannot reach an
        // automatic variable of the function around it. The next line therefore resets it for each
        // case.
        static pal::com::TypeLibDescription d;
        d = pal::com::TypeLibDescription();
        d.libid = pal::com::MakeGuid("{7A000001-0000-4000-8000-000000000001}");
        d.types.push_back({"IMain", pal::com::MakeGuid("{7A000002-0000-4000-8000-000000000001}")});
        d.types.push_back({"DEvents", pal::com::MakeGuid("{7A000003-0000-4000-8000-000000000001}")});
        d.types.push_back({"ICustomEvents", pal::com::MakeGuid("{7A000004-0000-4000-8000-000000000001}"),
                           pal::TKIND_INTERFACE});
        pal::com::TypeDescription cls{"Thing", pal::com::MakeGuid("{7A000005-0000-4000-8000-000000000001}"),
                                      pal::TKIND_COCLASS};
        cls.impls = c.impls;
        d.types.push_back(cls);

        class Provider final : public pal::com::ComObject<pal::IProvideClassInfo> {
        public:
            pal::HRESULT GetClassInfo(pal::ITypeInfo** info) override {
                ComPtr<pal::ITypeLib> lib;
                pal::com::CreateTypeLib(d, lib.put());
                // Index 3 is the class Thing, which is pushed after the three interfaces. Another
                // type added before it would shift this number.
                return lib->GetTypeInfo(3, info);
            }
        };
        ComPtr<Provider> provider = pal::com::MakeObject<Provider>();
        const pal::IID chosen = GetDefaultEventInterface(provider.get());
        std::string name;
        // Turns the chosen GUID back into a name. GUID_NULL matches none of the types, so the name
        // stays empty when no interface was chosen.
        for (const auto& t : d.types) {
            if (t.guid == chosen) name = t.name;
        }
        EXPECT_EQ(name, c.chosen);
    }
    EXPECT_EQ(GetDefaultEventInterface(nullptr), pal::GUID_NULL);
}

TEST_F(ActiveX, SavedStateRestoresInBothForms) {
    Container parent;
    struct Case {
        const char* type;
        bool base64;
    };
    // IGauge offers stream persistence and is saved as base64. IGaugeBag refuses that interface
    // and is saved through a property bag as readable text.
    for (const Case& c : {Case{"IGauge", true}, Case{"IGaugeBag", false}}) {
        buActiveX source(0, c.type);
        ASSERT_GE(source.CreateControlWindow(parent.m_hWnd, 0, 0, 100, 50, 0), 0) << c.type;
        source.PutPropertyText("Caption", "Saved");
        source.PutPropertyText("Value", "42");
        std::string changed, state;
        // The message-style parameters carry the addresses of two strings, which the host fills
        // in.
        source.OnDesignEdit("", reinterpret_cast<pal::WPARAM>(&changed),
                            reinterpret_cast<pal::LPARAM>(&state));
        ASSERT_FALSE(state.empty()) << c.type;
        if (c.base64) {
            // The base64 alphabet has no '|', so its absence tells the two forms apart.
            EXPECT_EQ(state.find('|'), std::string::npos);
        } else {
            // Each entry is name, VARTYPE, text length and text: 8 is VT_BSTR with the five
            // characters of Saved, 3 is VT_I4 with the two of 42.
            EXPECT_EQ(state, "Caption,8,5,Saved|Value,3,2,42|");
        }

        buActiveX target(0, c.type);
        ASSERT_GE(target.CreateControlWindow(parent.m_hWnd, 0, 60, 100, 50, 0), 0);
        // Saved state comes back in through the property PropertyPage, in either form.
        ASSERT_EQ(target.PutPropertyText("PropertyPage", state), 1);
        std::string text;
        target.GetPropertyText("Caption", &text);
        EXPECT_EQ(text, "Saved") << c.type;
        target.GetPropertyText("Value", &text);
        EXPECT_EQ(text, "42") << c.type;
    }

    // A stream saved by another class is refused.
    buActiveX gauge(0, "IGauge");
    ASSERT_GE(gauge.CreateControlWindow(parent.m_hWnd, 0, 0, 100, 50, 0), 0);
    gauge.PutPropertyText("Caption", "Mine");
    std::string changed, state;
    gauge.OnDesignEdit("", reinterpret_cast<pal::WPARAM>(&changed), reinterpret_cast<pal::LPARAM>(&state));
    EXPECT_EQ(changed, "");
    // Decoding base64 gives about three bytes for four characters, so a buffer as long as the text
    // is large enough.
    std::string bytes(state.size(), '\0');
    const int n = base64_decode(state.c_str(), reinterpret_cast<unsigned char*>(bytes.data()),
                                static_cast<int>(bytes.size()));
    ASSERT_GE(n, 16);
    pal::CLSID head;
    std::memcpy(&head, bytes.data(), 16);
    // The stream starts with the 16 bytes of the class ID. The control's own Save does not write
    // them, so they are put in front of its data and let a loader see which class the state
    // belongs to.
    EXPECT_EQ(head, axfixture::kGaugeClass);
}

TEST_F(ActiveX, EventsReachTheContainerInScriptOrder) {
    Container parent;
    buActiveX gauge(1, "IGauge");
    // The name becomes the first part of the script function called for an event: gauge1 and
    // OnChange give gauge1_OnChange.
    gauge.SetName("gauge1");
    ASSERT_GE(gauge.CreateControlWindow(parent.m_hWnd, 0, 0, 100, 50, 0), 0);
    ASSERT_NE(gauge.m_pEventSink, nullptr);
    // A cookie other than 0 shows that the sink is connected to the control.
    EXPECT_NE(gauge.m_pEventSink->cookie(), 0u);
    ActiveXTypeInfo* info = gauge.m_pTypeInfo;
    ASSERT_NE(info, nullptr);

    // Calls the control's Fire method, whose count picks the event: 0 OnClick, 1 OnChange with 7,
    // 2 OnMove, anything else OnTriple.
    auto fire = [&](int count) {
        pal::VARIANT arg;
        arg.vt = pal::VT_I4;
        arg.lVal = count;
        pal::DISPID named = 0;
        pal::DISPPARAMS params{&arg, &named, 1, 0};
        gauge.m_spControl->Invoke(axfixture::kIdFire, pal::GUID_NULL, 0, pal::DISPATCH_METHOD, &params,
                                  nullptr, nullptr, nullptr);
    };
    fire(1);
    fire(3);
    ASSERT_EQ(parent.calls.size(), 2u);
    EXPECT_EQ(parent.calls[0].function, "void gauge1_OnChange(int nValue)");
    ASSERT_EQ(parent.calls[0].args.size(), 1u);
    EXPECT_EQ(parent.calls[0].args[0].lVal, 7);
    EXPECT_EQ(parent.calls[1].function, "void gauge1_OnTriple(String &in strA, int nB, Variant &in vtC)");
    ASSERT_EQ(parent.calls[1].args.size(), 3u);
    // COM passes arguments last first, but the container gets them in script order: the text, then
    // 2, then 3.5.
    EXPECT_EQ(parent.calls[1].args[0].vt, pal::VT_BSTR);
    EXPECT_EQ(parent.calls[1].args[1].lVal, 2);
    EXPECT_EQ(parent.calls[1].args[2].dblVal, 3.5);

    // An array element's events carry its index; an unknown event id is dropped.
    gauge.SetArrayElement(2);
    fire(0);
    ASSERT_EQ(parent.calls.size(), 3u);
    EXPECT_EQ(parent.calls[2].array_element, 1);
    EXPECT_EQ(parent.calls[2].array_index, 2);
    // An unknown id still answers S_OK; the unchanged number of calls shows that it went no
    // further.
    EXPECT_EQ(gauge.OnControlEvent(gauge.m_pEventSink, 99, nullptr), pal::S_OK);
    EXPECT_EQ(parent.calls.size(), 3u);

    // Destroying the window also drops the event sink and the control, and unregisters the host
    // once.
    gauge.DestroyWindow();
    EXPECT_EQ(gauge.m_pEventSink, nullptr);
    EXPECT_FALSE(gauge.m_spControl);
    EXPECT_EQ(parent.Count(CNC_UNREGISTER), 1);
}

}  // namespace

namespace {

// The binding tables' end takes the ActiveX type information with it: after the tables are
// freed, no type keeps its member and event tables.
TEST_F(ActiveX, FreeingTheBindingTablesFreesTheActiveXTypeInformation) {
    // Checked before the tables are freed, since the null results below would prove nothing if the
    // type had not been there.
    ASSERT_NE(FindActiveXTypeInfo("IGauge"), nullptr);
    FreeScriptBindingTables();
    EXPECT_EQ(FindActiveXTypeInfo("IGauge"), nullptr);
    EXPECT_EQ(FindActiveXTypeInfo("IGaugeBag"), nullptr);
}

}  // namespace
