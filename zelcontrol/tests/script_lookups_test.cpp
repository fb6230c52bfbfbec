// The look-ups of the script bindings.

#include <gtest/gtest.h>

#include <string>

#include "../bindings/tables.h"
#include "qbtest.h"
#include "zelcontrol/scriptbind.h"

namespace {

using namespace zelcontrol;

TEST(ScriptLookups, PropertiesByNameWithoutCaseAndById) {
    struct Case {
        const char* name;
        int id;
    };
    // Id 0 is a real property, Name, so a failed look-up has to be -1; the empty name fails like
    // an unknown one.
    const Case cases[] = {{"posleft", 1},        {"POSLEFT", 1},     {"Name", 0},
                          {"textalign", 1022},   {"Style", 1004},    {"Maximum", 1056},
                          {"EditorStyle", 1051}, {"NoSuchName", -1}, {"", -1}};
    for (const Case& c : cases)
        EXPECT_EQ(GetPropertyIndex(c.name), c.id) << c.name;
    const ScriptPropertyRecord* p = GetPropertyDef(1060);
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(p->name, "Maximum");
    EXPECT_STREQ(p->type, "double");
    EXPECT_EQ(p->data_type, 3);
    EXPECT_EQ(p->category, 3);
    EXPECT_EQ(GetPropertyDef(13)->category, 0);
    // A known property may have an empty type text, while an unknown id gives a null record.
    EXPECT_STREQ(GetPropertyDef(1037)->type, "");
    EXPECT_EQ(GetPropertyDef(1300), nullptr);
    EXPECT_STREQ(GetCommonPropertyDefault(5), "true");
    EXPECT_STREQ(GetCommonPropertyDefault(13), "false");
    // Null means that no default is listed, which differs from the default text "false" just
    // above.
    EXPECT_EQ(GetCommonPropertyDefault(14), nullptr);
}

TEST(ScriptLookups, DeclarationsOfMethodsAndEvents) {
    EXPECT_EQ(GetMethodDecl(13), "int  get_PaddingLeft()");  // two blanks, as the engine knows it
    EXPECT_EQ(GetMethodDecl(10011), "int CreateS(Hwnd hwndParent, const String &in sPropertyList)");
    // Scripts hand over a name as text, never as an address.
    EXPECT_EQ(GetMethodDecl(10012), "void _SetName(int nLen, const String &in)");
    EXPECT_EQ(GetMethodDecl(10019), "int R2DY(int cy)");
    // An unknown id gives an empty text, not an error.
    EXPECT_EQ(GetMethodDecl(99999), "");
    // The tail starts at the event's name; GetEventDecl gives the declaration with "void " in
    // front.
    EXPECT_EQ(GetEventDeclTail(0), "OnClick()");
    EXPECT_EQ(GetEventDeclTail(4), "OnSize(int nFlag, int nWidth, int nHeight)");
    EXPECT_EQ(GetEventDeclTail(43), "OnExcept(ExcepInfo @info)");
    EXPECT_EQ(GetEventDecl(54), "void OnActivate(int nScreenNO, uint unActivateStyle)");
    EXPECT_EQ(GetEventDeclTail(61), "");
}

TEST(ScriptLookups, EnumerationsCompareNamesExactly) {
    // The third argument is the fallback: "false" gives its own value 0 in spite of the 7, while
    // "maybe" matches nothing and gives the fallback 1.
    EXPECT_EQ(EnumTextToValue(0, "true", -1), 1);
    EXPECT_EQ(EnumTextToValue(0, "false", 7), 0);
    EXPECT_EQ(EnumTextToValue(0, "maybe", 1), 1);
    EXPECT_EQ(EnumTextToValue(1001, "CBS_FRAME", -1), 3);
    EXPECT_EQ(EnumTextToValue(1001, "cbs_frame", 9), 9);  // names compare exactly
    // With -1 as the fallback, a text that matches no constant is read as a number: "7" gives 7
    // and "nothing", having no digits, gives 0. The 9 above came back unchanged.
    EXPECT_EQ(EnumTextToValue(1001, "7", -1), 7);
    EXPECT_EQ(EnumTextToValue(1001, "nothing", -1), 0);
    EXPECT_EQ(EnumTextToValue(6, "12", -1), 12);  // a type without constants
    // The same name under two types keeps each type's value.
    EXPECT_EQ(EnumTextToValue(1002, "CTA_MIDDLELEFT", -1), 1);
    // 0x10000000 is 268435456 in decimal, so this and the next expectation check the same constant
    // in both directions.
    EXPECT_EQ(EnumTextToValue(1008, "CALIGN_DISTRIBUTED", -1), 0x10000000);
    EXPECT_EQ(EnumValueToText(1008, 268435456), "CALIGN_DISTRIBUTED");
    EXPECT_EQ(EnumValueToText(1008, 3), "");
    EXPECT_EQ(EnumValueToText(0, 1), "true");
    EXPECT_EQ(EnumValueToText(0, 0), "false");
    EXPECT_STREQ(GetEnumList(1024),
                 "CPPS_NONE;CPPS_PWDINPUT;CPPS_NEWPWDINPUT;CPPS_PWDCONFIRM;CPPS_ERRPWDREINPUT");
    EXPECT_STREQ(GetEnumList(0), "true;false");
    // Type 6 has no list to show, although EnumTextToValue still converts a number for it.
    EXPECT_EQ(GetEnumList(6), nullptr);
    EXPECT_EQ(GetEnumTypeIdByName(""), -1);
}

TEST(ScriptLookups, ControlTypesAndWindowIds) {
    EXPECT_EQ(GetControlTypeId("button"), 500);
    EXPECT_EQ(GetControlTypeId("TABCTRL"), 505);
    EXPECT_EQ(GetControlTypeId("Screen"), 1);
    EXPECT_EQ(GetControlTypeId("GraphSysMon"), 540);
    EXPECT_EQ(GetControlTypeId("FutureHoga"), 533);
    // A misspelt name gives 533, the same id as FutureHoga, so 533 does not prove that the name
    // was recognised. The empty name gives 0.
    EXPECT_EQ(GetControlTypeId("Buton"), 533);
    EXPECT_EQ(GetControlTypeId(""), 0);

    // The counter is shared by the whole process, so this expects it to stand at its start. The
    // ids 6000 to 29999 are 24000 values: this call takes the first, the loop takes the other
    // 23999, and the call after it wraps to 6000.
    EXPECT_EQ(NextControlId(), 6000);
    int id = 0;
    for (int i = 2; i <= 24000; ++i)
        id = NextControlId();
    EXPECT_EQ(id, 29999);
    EXPECT_EQ(NextControlId(), 6000);
}

TEST(ScriptLookups, LeadingUnsignedNumber) {
    struct Case {
        const char* text;
        std::size_t length;
        std::uint64_t value;
    };
    // Leading letters are skipped and the length bounds the scan, so "12345" with length 3 gives
    // 123. A value of 2 to the power of 64 does not fit and gives 0, while one less is still read.
    // A sign directly before the digit at the start gives 0, but the minus inside "x-y7" is passed
    // over.
    const Case cases[] = {
        {"ab123cd", 7, 123},
        {"abc", 3, 0},
        {"12345", 3, 123},
        {"18446744073709551616", 20, 0},
        {"18446744073709551615", 20, 18446744073709551615ULL},
        {"-5", 2, 0},
        {"+5", 2, 0},
        {"x-y7", 4, 7},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseLeadingUInt64(c.text, c.length), c.value) << c.text;
    // A null text gives 0 even with a length that is not zero.
    EXPECT_EQ(ParseLeadingUInt64(nullptr, 4), 0u);
}

TEST(ScriptLookups, ActiveXListLines) {
    const std::string path = qbtest::MakeTempSubdir("ax") + "/as3axlist.dat";
    // The first field must be exactly "Activex", so the lines starting with a slash or a small
    // letter give no entry. The third field is the name, the fifth the program id and the tenth
    // the flag. The first Grid line ends in a carriage return, and its flag must still read as
    // set.
    qbtest::WriteFile(path,
                      "// comment line\n"
                      "/Activex,k,Skipped,x,Prog.Skipped\n"
                      "Activex,k,Grid,x,Prog.Grid.1,5,6,7,8,1\r\n"
                      "Activex,k,Grid,x,Prog.Second\n"
                      "activex,k,Lower,x,Prog.Lower\n"
                      "abc\n"
                      "Activex\n"
                      "Activex,k,Cal,x,Prog.Cal,5,6,7,8,0\n");
    bindings::ReloadActiveXList(path);
    const ActiveXListEntry* grid = GetActiveXListEntry("Grid");
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->prog_id, "Prog.Grid.1");  // the first line of a name stays
    EXPECT_TRUE(grid->flag);
    EXPECT_FALSE(GetActiveXListEntry("Cal")->flag);
    EXPECT_EQ(GetActiveXListEntry("Skipped"), nullptr);
    EXPECT_EQ(GetActiveXListEntry("Lower"), nullptr);
    // A line holding only the kind gives an entry with empty fields.
    const ActiveXListEntry* bare = GetActiveXListEntry("");
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->prog_id, "");
    // Reloading replaces the list instead of adding to it, so a missing file leaves it without the
    // earlier entries.
    bindings::ReloadActiveXList(path + ".missing");
    EXPECT_EQ(GetActiveXListEntry("Grid"), nullptr);
}

TEST(ScriptLookups, ColourTexts) {
    EXPECT_EQ(ColorToText(255), "255");
    // For index 18 the high word is 0x1012 and both low bytes are 100, or 0x64, so the text is the
    // decimal form of 0x10126464, which is 269640804.
    const std::string text = MakeColorDefaultText(18, 0.0f, 0.0f);
    // High word 0x1000 plus the index, factors 0 written as 100.
    EXPECT_EQ(text, std::to_string((0x1000u + 18u) << 16 | 100u << 8 | 100u));
}

}  // namespace
