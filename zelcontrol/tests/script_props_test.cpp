// The property list that CreateS reads.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../script/scriptprops.h"
#include "script_fixture.h"

namespace {

using zelcontrol::CScriptPropertyManager;

struct Pair {
    std::string name;
    std::string value;
    int free;
};

using script_test::Text;

std::vector<Pair> Entries(CScriptPropertyManager& m) {
    std::vector<Pair> out;
    for (int i = 0; i < m.GetCount(); ++i) {
        Pair p;
        p.free = m.GetAt(i, &p.name, &p.value);
        out.push_back(p);
    }
    return out;
}

std::string Names(CScriptPropertyManager& m) {
    std::string out;
    for (const Pair& p : Entries(m))
        out += p.name + "=" + p.value + ";";
    return out;
}

TEST(ScriptPropertyList, RecordsAreReadByTheirByteLength) {
    struct Case {
        std::string text;
        std::string entries;
    };
    const Case cases[] = {
        // A value may hold the separator.
        {"Name|4|Btn1|PosLeft|2|10|Text|3|A|B|", "Name=Btn1;PosLeft=10;Text=A|B;"},
        // An empty value does not end the list.
        {"Caption|0||Width|3|100|", "Caption=;Width=100;"},
        // The last record may lack its final separator.
        {"Width|3|100", "Width=100;"},
        // A length past the end of the text gives what is left as the value and ends the list.
        {"Name|2|ab|Text|9|short|", "Name=ab;Text=short|;"},
        {"Name|2|ab|Width|3", "Name=ab;Width=;"},
        // A missing or non-numeric length reads as 0.
        {"Name|x||Width|2|50|", "Name=;Width=50;"},
        {"Name", ""},
        {"", ""},
        // Double-byte characters count two bytes each (CP949 text).
        {"Text|4|\xC7\xD1\xB1\xDB|Height|1|9|", "Text=\xC7\xD1\xB1\xDB;Height=9;"},
    };
    CScriptPropertyManager m;
    for (const Case& c : cases) {
        EXPECT_EQ(m.Parse(c.text), 1);
        EXPECT_EQ(Names(m), c.entries) << c.text;
    }
}

TEST(ScriptPropertyList, RectangleFromPositionAndSizeInAnyOrder) {
    CScriptPropertyManager m;
    pal::RECT r{9, 9, 9, 9};
    m.Parse("Width|2|50|Height|2|20|");
    m.GetRect(&r);
    EXPECT_EQ(Text(r), "0,0,50,20");
    m.Parse("Height|2|20|Width|2|50|PosLeft|1|5|");
    m.GetRect(&r);
    EXPECT_EQ(Text(r), "5,0,55,20");
    m.Parse("PosTop|2|-3|");
    m.GetRect(&r);
    EXPECT_EQ(Text(r), "0,-3,0,-3");

    // Only the names present are rewritten; none is added.
    m.Parse("PosLeft|1|5|PosTop|1|6|Width|2|50|Text|1|x|");
    m.PutRect(pal::RECT{10, 20, 110, 70});
    EXPECT_EQ(Names(m), "PosLeft=10;PosTop=20;Width=100;Text=x;");

    m.Parse("IndentTop|1|2|IndentBottom|1|4|");
    m.GetIndentRect(&r);
    EXPECT_EQ(Text(r), "0,2,0,4");
}

TEST(ScriptPropertyList, ConsumedAndRepeatedNames) {
    CScriptPropertyManager m;
    m.Parse("Text|1|a|Name|2|n1|Text|1|b|");
    EXPECT_EQ(m.HasProperty("Text"), 1);
    EXPECT_EQ(m.HasProperty("text"), 0);  // names compare exactly
    // The first entry of a name answers and is marked; the second stays free.
    EXPECT_EQ(m.GetValue("Text", 1), "a");
    EXPECT_EQ(m.GetValue("Missing", 1), "");
    const auto e = Entries(m);
    ASSERT_EQ(e.size(), 3u);
    EXPECT_EQ(e[0].free, 0);
    EXPECT_EQ(e[1].free, 1);
    EXPECT_EQ(e[2].free, 1);
    EXPECT_EQ(e[2].value, "b");
    // Marking with 0 frees it again; a new list forgets the marks.
    m.GetValue("Text", 0);
    EXPECT_EQ(Entries(m)[0].free, 1);
    m.GetValue("Text", 1);
    m.Parse("Text|1|c|");
    EXPECT_EQ(Entries(m)[0].free, 1);
    EXPECT_EQ(zelcontrol::GetScriptPropertyManager(), zelcontrol::GetScriptPropertyManager());
}

}  // namespace
