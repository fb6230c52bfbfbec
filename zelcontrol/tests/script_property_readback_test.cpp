// Every property of every script control type, written as text and read back as the builder's
// property page does, with and without a window: the answers of PutPropertyText and
// GetPropertyText and the text read back must be those recorded in
// data/property_readback.txt. A name the record does not list for a type is unknown to it:
// both calls answer 0 and the reading is empty.
//
// To record the answers anew, run with ZELCONTROL_READBACK_OUT=<folder>: each type writes its
// lines to <folder>/<type>.txt; the record is their concatenation, sorted.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "../bindings/builder.h"
#include "../controls/controltypes.h"
#include "../scriptctl/proptable.h"
#include "pal/msgbox.h"
#include "paltest/guitest.h"
#include "webengine_setup.h"
#include "zelcontrol/scriptbind.h"

namespace {

using zelcontrol::IVDPUIC;

// Tabs, line ends and backslashes of a value or reading, escaped to keep one case a line.
std::string Escape(const std::string& text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// The representative values written to a property of that data type: two that differ from
// each other, so that a write that is ignored shows.
std::vector<std::string> SampleValues(int data_type) {
    switch (data_type) {
        case 0:  // yes/no
            return {"false", "true"};
        case 1:  // text
            return {"alpha", "beta;gamma"};
        case 2:  // integer
            return {"7", "120"};
        case 3:  // ratio
            return {"0.25", "1.5"};
        case 4:  // colour
            return {"255", "65280"};
        default:
            break;
    }
    if (data_type >= 1000) {
        // The last and the first constant of the enumeration.
        const char* list = zelcontrol::GetEnumList(data_type);
        if (list != nullptr) {
            std::vector<std::string> names;
            std::stringstream in(list);
            std::string name;
            while (std::getline(in, name, ';'))
                if (!name.empty()) names.push_back(name);
            if (!names.empty()) return {names.back(), names.front()};
        }
    }
    return {"1", "abc"};  // flag sets, pickers and what has its own editor
}

struct Property {
    std::string name;
    int data_type;
};

// Every property name of the declaration table, its first record.
std::vector<Property> AllProperties() {
    std::vector<Property> out;
    for (int id = 0; id < 4000; ++id) {
        const zelcontrol::ScriptPropertyRecord* record = zelcontrol::GetPropertyDef(id);
        if (record == nullptr || record->name == nullptr) continue;
        if (zelcontrol::GetPropertyIndex(record->name) != id) continue;
        out.push_back({record->name, record->data_type});
    }
    return out;
}

std::vector<std::string> TypeNames() {
    std::vector<std::string> out;
    for (const zelcontrol::ControlTypeName& type : zelcontrol::kControlTypeNames)
        if (type.name != nullptr) out.emplace_back(type.name);
    return out;
}

// The key of a case: type, window or not, property and the value written.
std::string Key(const std::string& type, const char* mode, const std::string& property,
                const std::string& value) {
    return type + "\t" + mode + "\t" + property + "\t" + Escape(value);
}

// The recorded answers of a type: key to "put get reading".
std::map<std::string, std::string> Recorded(const std::string& type) {
    std::map<std::string, std::string> out;
    std::ifstream in(ZELCONTROL_READBACK_RECORD);
    std::string line;
    while (std::getline(in, line)) {
        if (line.compare(0, type.size() + 1, type + "\t") != 0) continue;
        // type, mode, property, value | put, get, reading
        std::size_t cut = 0;
        for (int i = 0; i < 4 && cut != std::string::npos; ++i)
            cut = line.find('\t', cut + (i == 0 ? 0 : 1));
        if (cut == std::string::npos) continue;
        out[line.substr(0, cut)] = line.substr(cut + 1);
    }
    return out;
}

class PropertyReadback : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        paltest::GuiApp();
        pal::SetMessageBoxHook(
            [](pal::HWND, std::string_view, std::string_view, pal::UINT) { return pal::IDOK; });
    }
    void TearDown() override { pal::SetMessageBoxHook({}); }
};

TEST_P(PropertyReadback, EveryPropertyReadsBackAsRecorded) {
    const std::string type = GetParam();
    paltest::HostWindow parent(400, 300);
    const std::vector<Property> properties = AllProperties();
    ASSERT_GT(properties.size(), 100u);

    std::vector<std::string> lines;  // key \t put \t get \t reading
    for (const char* mode : {"bare", "window"}) {
        IVDPUIC* control = bu_CreateObject(type.c_str());
        if (control == nullptr) GTEST_SKIP() << type << " is not made by the builder";
        if (std::string(mode) == "window") control->Create(parent.m_hWnd, 0, 0, 80, 24, 8);
        for (const Property& property : properties) {
            for (const std::string& value : SampleValues(property.data_type)) {
                const int put = control->PutPropertyText(property.name, value);
                std::string reading = "stale";
                const int get = control->GetPropertyText(property.name, &reading);
                lines.push_back(Key(type, mode, property.name, value) + "\t" + std::to_string(put) + "\t" +
                                std::to_string(get) + "\t" + Escape(reading));
            }
        }
        bu_DestroyObject(control);
    }

    if (const char* folder = std::getenv("ZELCONTROL_READBACK_OUT")) {
        std::ofstream out(std::string(folder) + "/" + type + ".txt");
        for (const std::string& line : lines) {
            // Only what a type knows is recorded; the rest answers 0 with an empty reading.
            if (line.size() < 5 || line.compare(line.size() - 5, 5, "\t0\t0\t") != 0) out << line << "\n";
        }
        return;
    }

    const std::map<std::string, std::string> recorded = Recorded(type);
    ASSERT_FALSE(recorded.empty()) << "no recorded answers for " << type;
    std::set<std::string> seen;
    for (const std::string& line : lines) {
        std::size_t cut = 0;
        for (int i = 0; i < 4; ++i)
            cut = line.find('\t', cut + (i == 0 ? 0 : 1));
        const std::string key = line.substr(0, cut);
        const std::string answer = line.substr(cut + 1);
        const auto found = recorded.find(key);
        EXPECT_EQ(answer, found != recorded.end() ? found->second : std::string("0\t0\t")) << key;
        seen.insert(key);
    }
    for (const auto& [key, answer] : recorded)
        EXPECT_TRUE(seen.count(key) != 0) << "recorded but not tried: " << key;
}

// The reader and writer over a small type with a row of each kind.
struct Sample {
    std::string text;
    int number = 0;
    std::uint32_t colour = 0;
    bool flag = false;
    int align = 0;
    double ratio = 0;
    int writes = 0;
};

zelcontrol::PropertyTable<Sample> SampleRows() {
    using namespace zelcontrol::scriptctl;
    using Row = zelcontrol::prop::Rows<Sample>;
    static const zelcontrol::PropertyRow<Sample> rows[] = {
        Row::Text(
            kText, [](Sample& s) { return s.text; }, [](Sample& s, std::string_view v) { s.text = v; }),
        Row::Integer(
            kMaximum, [](Sample& s) { return s.number; }, [](Sample& s, int v) { s.number = v; }),
        Row::Colour(
            kForeColor, [](Sample& s) { return s.colour; }, [](Sample& s, std::uint32_t v) { s.colour = v; }),
        Row::YesNo<1>(
            kReadOnly, [](Sample& s) { return s.flag; }, [](Sample& s, bool v) { s.flag = v; }),
        Row::Enumeration<1007, 2>(
            kTextAlign, [](Sample& s) { return s.align; }, [](Sample& s, int v) { s.align = v; }),
        Row::Ratio(
            kResizeLeft, [](Sample& s) { return s.ratio; }, [](Sample& s, double v) { s.ratio = v; }),
        Row::Text(kItems, zelcontrol::prop::None{}, [](Sample& s, std::string_view) { ++s.writes; }),
        Row::Own(
            kUrl,
            [](Sample&, std::string* out) {
                *out = "own";
                return 1;
            },
            nullptr),
    };
    return rows;
}

TEST(PropertyRows, EachKindConvertsTheTextBothWays) {
    struct Case {
        const char* name;
        const char* written;
        const char* read;
    } cases[] = {
        {"Text", "a|b c", "a|b c"},
        {"text", "", ""},  // names compare without case
        {"Maximum", "42", "42"},
        {"Maximum", "-7xyz", "-7"},
        {"Maximum", "none", "0"},
        {"ForeColor", "65280", "65280"},
        {"ReadOnly", "false", "false"},
        {"ReadOnly", "true", "true"},
        {"ReadOnly", "maybe", "true"},  // neither: the row's fallback
        {"TextAlign", "CALIGN_CENTER", "CALIGN_CENTER"},
        {"TextAlign", "CALIGN_NONE", "CALIGN_RIGHT"},  // not a constant: the fallback value
        {"ResizeLeft", "0.25", "0.250000"},
        {"ResizeLeft", "x", "0.000000"},
    };
    Sample sample;
    for (const Case& c : cases) {
        EXPECT_EQ(zelcontrol::WriteProperty(SampleRows(), sample, c.name, c.written), 1) << c.name;
        std::string text = "stale";
        EXPECT_EQ(zelcontrol::ReadProperty(SampleRows(), sample, c.name, &text), 1) << c.name;
        EXPECT_EQ(text, c.read) << c.name << " <- " << c.written;
    }
}

TEST(PropertyRows, MissingNamesReadingsAndWritingsAnswerZero) {
    Sample sample;
    std::string text = "stale";
    // A name the table lacks, and one no property has: 0, the reading emptied, nothing written.
    for (const char* name : {"Elapse", "NoSuchProperty"}) {
        text = "stale";
        EXPECT_EQ(zelcontrol::ReadProperty(SampleRows(), sample, name, &text), 0) << name;
        EXPECT_EQ(text, "") << name;
        EXPECT_EQ(zelcontrol::WriteProperty(SampleRows(), sample, name, "1"), 0) << name;
    }
    // A row written only has no reading; one read only takes no writing.
    EXPECT_EQ(zelcontrol::WriteProperty(SampleRows(), sample, "Items", "x"), 1);
    EXPECT_EQ(sample.writes, 1);
    text = "stale";
    EXPECT_EQ(zelcontrol::ReadProperty(SampleRows(), sample, "Items", &text), 0);
    EXPECT_EQ(text, "");
    EXPECT_EQ(zelcontrol::WriteProperty(SampleRows(), sample, "Url", "x"), 0);
    EXPECT_EQ(zelcontrol::ReadProperty(SampleRows(), sample, "Url", &text), 1);
    EXPECT_EQ(text, "own");
}

TEST(PropertyRows, TheFirstTableThatHasTheNameDecides) {
    using Row = zelcontrol::prop::Rows<Sample>;
    static const zelcontrol::PropertyRow<Sample> first[] = {
        Row::Text(
            zelcontrol::scriptctl::kText, [](Sample&) { return std::string("first"); },
            zelcontrol::prop::None{}),
    };
    Sample sample;
    std::string text;
    // The first table's row has no writing: the second table's row of that name is not tried.
    EXPECT_EQ(zelcontrol::WriteProperty({zelcontrol::PropertyTable<Sample>(first), SampleRows()}, sample,
                                        "Text", "x"),
              0);
    EXPECT_EQ(sample.text, "");
    EXPECT_EQ(zelcontrol::ReadProperty({zelcontrol::PropertyTable<Sample>(first), SampleRows()}, sample,
                                       "Text", &text),
              1);
    EXPECT_EQ(text, "first");
    // A name only the second table has.
    EXPECT_EQ(zelcontrol::WriteProperty({zelcontrol::PropertyTable<Sample>(first), SampleRows()}, sample,
                                        "Maximum", "5"),
              1);
    EXPECT_EQ(sample.number, 5);
}

INSTANTIATE_TEST_SUITE_P(EveryType, PropertyReadback, ::testing::ValuesIn(TypeNames()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
