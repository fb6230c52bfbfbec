// The composite's files: the layout reader (choice of the screen element, options in any case,
// defaults, names, the tree it builds, refused documents) and the user-data file (made from
// the template, rewritten keeping what else it holds, texts that must survive a round trip).

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "layout.h"
#include "pal/text.h"
#include "pal/xml/xml.h"
#include "qbtest.h"

namespace {

using namespace zelcomposite;

// Checks the layout reader and the user-data file through real files in temporary folders. The
// layout tests write XML, have LoadLayoutFile parse it into a Loaded, and compare the flat node
// list with the pointers that link its nodes. The user-data tests save a map with
// SaveUserDataFile, look at the raw bytes and read them back with LoadUserDataFile. Node pointers
// taken from a Loaded are usable only while it lives. Every test makes its own folders, so the
// tests need no order among themselves.
struct Loaded {
    pal::HRESULT hr = 0;
    ScreenOptions options;
    LayoutNodes nodes;
    UserDataMap user_data;
};

// The counter gives each call a folder of its own (layout1, layout2, ...), so a test can load
// several documents without overwriting one. The result code is stored, not asserted, because
// refused documents pass through here too.
Loaded LoadText(const std::string& xml, int screen, const std::string& user_data_path = "") {
    static int serial = 0;
    const std::string path = qbtest::MakeTempSubdir("layout" + std::to_string(++serial)) + "/layout.xml";
    qbtest::WriteFile(path, xml);
    Loaded out;
    out.hr = LoadLayoutFile(path, screen, user_data_path, &out.options, &out.nodes, &out.user_data);
    return out;
}

// Null when the node is a tab, and at() throws past the end. Callers dereference the result
// unchecked, so the index must be that of a tr.
const STRNODE* Tr(const Loaded& loaded, std::size_t index) {
    return dynamic_cast<const STRNODE*>(loaded.nodes.at(index).get());
}

// Despite the name there is no screen in it: the zelcomposite element sits below another root,
// which makes it the "no root" case of the refusal test.
constexpr const char* kTwoScreens =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
    "<other><zelcomposite/></other>\r\n";

TEST(CompositeLayout, ChoosesTheFirstScreenAndReadsOptionsInAnyCase) {
    // Two screens share number 7001. The second has one tr and other options, so taking it instead
    // of the first would break the node count and the option checks below.
    const std::string xml =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
        "<ZelComposite version=\"1\">\r\n"
        " <screen no=\"7001\" ontrclose=\"SCREEN\" ontabchange=\"Link\" persistcmpuserdata=\"TRUE\"\r\n"
        "   resizetobasic=\"True\" trmessageui=\"MsgBarAlways\" spvisible=\"tRUE\">\r\n"
        "  <Layout><TAB active=\"1\"><TR no=\"100\" name=\"\xEC\xB2\xAB\xEC\xA7\xB8\"/>"
        "<tr no=\"200\" name=\"two\"><ALIAS no=\"201\" name=\"alias one\"/><alias no=\"202\"/></tr>"
        "</TAB></Layout>\r\n"
        " </screen>\r\n"
        " <screen no=\"7001\" ontabchange=\"none\"><layout><tr no=\"9\"/></layout></screen>\r\n"
        " <screen no=\"7002\"><layout><tab><tr name=\"n\"/></tab></layout></screen>\r\n"
        "</ZelComposite>\r\n";
    // The user-data path lies in a folder this test never makes; the load must still answer 0.
    const Loaded first = LoadText(xml, 7001, qbtest::TempDir() + "/none/CmpScreen.xml");
    ASSERT_EQ(first.hr, 0);
    EXPECT_EQ(first.options.on_tr_close, 1);
    EXPECT_EQ(first.options.tab_change, 0);
    EXPECT_TRUE(first.options.persist_user_data);
    EXPECT_TRUE(first.options.resize_to_basic);
    EXPECT_TRUE(first.options.sp_visible);
    EXPECT_EQ(first.options.message_ui, 3);
    // The list is flat and in document order: the tab, then its two trs. Aliases are kept inside
    // their tr and add no nodes.
    ASSERT_EQ(first.nodes.size(), 3u);
    const auto* tab = dynamic_cast<const STABNODE*>(first.nodes[0].get());
    ASSERT_NE(tab, nullptr);
    EXPECT_EQ(tab->active, 1);
    EXPECT_EQ(tab->child_count, 2);
    EXPECT_EQ(tab->first_child, first.nodes[1].get());
    EXPECT_EQ(first.nodes[1]->next, first.nodes[2].get());
    EXPECT_EQ(first.nodes[2]->prev, first.nodes[1].get());
    // The file holds the name in UTF-8, while the node holds it in code page 949.
    EXPECT_EQ(Tr(first, 1)->aliases.front().second, pal::ToCp949("\xEC\xB2\xAB\xEC\xA7\xB8"));
    // An alias without a name has an empty one, not the name read before it.
    const std::vector<std::pair<int, std::string>> aliases = {{200, "two"}, {201, "alias one"}, {202, ""}};
    // A tr's own number and name come first in its alias list, followed by its alias elements in
    // document order.
    EXPECT_EQ(Tr(first, 2)->aliases, aliases);

    // Defaults: no options, a tab without "active", a tr without "no".
    const Loaded second = LoadText(xml, 7002);
    ASSERT_EQ(second.hr, 0);
    EXPECT_EQ(second.options.on_tr_close, 0);
    // Without the attribute the value is 1; "Link" gave 0 above.
    EXPECT_EQ(second.options.tab_change, 1);
    EXPECT_FALSE(second.options.persist_user_data);
    EXPECT_EQ(second.options.message_ui, 0);
    ASSERT_EQ(second.nodes.size(), 2u);
    EXPECT_EQ(dynamic_cast<const STABNODE*>(second.nodes[0].get())->active, 0);
    EXPECT_EQ(Tr(second, 1)->number, 0);
    EXPECT_EQ(Tr(second, 1)->aliases.front().second, "n");
}

TEST(CompositeLayout, TabsAreNotLinkedIntoTheTree) {
    const Loaded loaded = LoadText(
        "<zelcomposite><screen no=\"5\"><layout>"
        "<tr no=\"1\"/><tab><tr no=\"2\"/><tab><tr no=\"3\"/></tab></tab><tr no=\"4\"/>"
        "</layout><tr no=\"99\"/></screen></zelcomposite>",
        5);
    ASSERT_EQ(loaded.hr, 0);
    // In order: tr 1, the outer tab, tr 2, the inner tab, tr 3, tr 4.
    ASSERT_EQ(loaded.nodes.size(), 6u);  // the tr after the layout's end is not read
    const SLAYOUTNODE* first = loaded.nodes[0].get();
    const SLAYOUTNODE* outer_tab = loaded.nodes[1].get();
    const SLAYOUTNODE* inner_tab = loaded.nodes[3].get();
    const SLAYOUTNODE* last = loaded.nodes[5].get();
    EXPECT_EQ(outer_tab->prev, first);
    // The tab is nobody's next: the walk from the first node ends there, and the tr after the
    // tab hangs from the tab alone.
    EXPECT_EQ(first->next, nullptr);
    EXPECT_EQ(outer_tab->next, last);
    // The outer tab holds tr 2 and the inner tab, yet counts 1: a nested tab is not counted as a
    // child, though its parent pointer is set.
    EXPECT_EQ(outer_tab->child_count, 1);
    EXPECT_EQ(inner_tab->parent, outer_tab);
    EXPECT_EQ(inner_tab->prev, loaded.nodes[2].get());
    EXPECT_EQ(loaded.nodes[2]->next, nullptr);
    // Backward links do include tabs, so prev and next are not mirror images around a tab.
    EXPECT_EQ(last->prev, outer_tab);
    EXPECT_EQ(last->parent, nullptr);
}

TEST(CompositeLayout, RefusedAndMissingDocuments) {
    struct Case {
        const char* what;
        std::string xml;
        pal::HRESULT expected;
    };
    // All are loaded for screen 11. A readable document lacking the root or the screen gives 1,
    // while one the parser refuses gives the parser's error; the document type case does contain
    // screen 11, so only its DTD can refuse it.
    const Case cases[] = {
        {"no root", kTwoScreens, 1},
        {"no screen of the number", "<zelcomposite><screen no=\"12\"/></zelcomposite>", 1},
        {"a document type",
         "<?xml version=\"1.0\"?>\n<!DOCTYPE zelcomposite [<!ENTITY e \"x\">]>\n"
         "<zelcomposite><screen no=\"11\"/></zelcomposite>",
         pal::xml::XML_E_DTDPROHIBITED},
        {"malformed", "<zelcomposite><screen no=\"11\"></zelcomposite>", pal::xml::XML_E_INVALID},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LoadText(c.xml, 11).hr, c.expected) << c.what;

    // Calls the reader directly, since LoadText would create the file. The expected code is the
    // HRESULT form of "file not found".
    Loaded missing;
    EXPECT_EQ(LoadLayoutFile(qbtest::TempDir() + "/nothing.xml", 11, "", &missing.options, &missing.nodes,
                             &missing.user_data),
              static_cast<pal::HRESULT>(0x80070002u));
}

TEST(CompositeUserData, MadeFromTheTemplateAndReadBack) {
    const std::string path = qbtest::MakeTempSubdir("ud_new") + "/CmpScreen.xml";
    // Id 2 is given first, but the block expected below lists the ids in ascending order.
    const UserDataMap data = {{2, "second"}, {1, pal::ToCp949("\xED\x95\x9C\xEA\xB8\x80")}};
    ASSERT_EQ(SaveUserDataFile(path, 12, data), 0);
    const std::string bytes = qbtest::ReadFile(path);
    EXPECT_EQ(bytes.rfind("\xEF\xBB\xBF<?xml", 0), 0u) << bytes;
    // The screen number is padded to four digits (12 becomes "0012"), and the code page 949 text
    // is written as UTF-8.
    const std::string block =
        "<screen no=\"0012\">\r\n  <userdata>\r\n"
        "    <ud id=\"1\"><![CDATA[\xED\x95\x9C\xEA\xB8\x80]]></ud>\r\n"
        "    <ud id=\"2\"><![CDATA[second]]></ud>\r\n"
        "  </userdata>\r\n</screen>\r\n</zelcomposite>\r\n";
    EXPECT_NE(bytes.find(block), std::string::npos) << bytes;
    EXPECT_NE(bytes.find("xsi:noNamespaceSchemaLocation=\"zelcomposite.xsd\""), std::string::npos);
    // The block above covers only its own lines; this walks every line feed, so the template's
    // lines must end in CR LF as well.
    for (std::size_t at = bytes.find('\n'); at != std::string::npos; at = bytes.find('\n', at + 1))
        ASSERT_EQ(bytes[at - 1], '\r') << "a bare line end at " << at;

    UserDataMap read;
    ASSERT_EQ(LoadUserDataFile(path, 12, &read), 0);
    EXPECT_EQ(read, data);
    // A missing file is empty user data.
    UserDataMap none;
    EXPECT_EQ(LoadUserDataFile(path + ".absent", 12, &none), 1);
    EXPECT_TRUE(none.empty());
}

TEST(CompositeUserData, RewriteKeepsOtherScreensAndWhatLiesOutsideTheRoot) {
    const std::string path = qbtest::MakeTempSubdir("ud_keep") + "/CmpScreen.xml";
    // Screen 12 stands between 11 and 13 so that its place after the rewrite can be checked.
    const std::string before =
        "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
        "<!-- kept comment -->\r\n"
        "<zelcomposite version=\"1\">\r\n"
        "<screen no=\"0011\">\r\n  <userdata>\r\n    <ud id=\"1\"><![CDATA[eleven]]></ud>\r\n"
        "  </userdata>\r\n</screen>\r\n"
        "<screen no=\"0012\">\r\n  <userdata>\r\n    <ud id=\"1\"><![CDATA[old]]></ud>\r\n"
        "    <ud id=\"5\">plain text is not read</ud>\r\n  </userdata>\r\n</screen>\r\n"
        "<screen no=\"0013\"><userdata><ud id=\"3\"><![CDATA[thirteen]]></ud></userdata></screen>\r\n"
        "</zelcomposite>\r\n"
        "<!-- trailing -->\r\n";
    qbtest::WriteFile(path, before);

    UserDataMap old_data;
    ASSERT_EQ(LoadUserDataFile(path, 12, &old_data), 0);
    // Id 5 is missing because only CDATA content is read as user data.
    EXPECT_EQ(old_data, (UserDataMap{{1, "old"}}));

    ASSERT_EQ(SaveUserDataFile(path, 12, {{1, "new"}}), 0);
    // The previous file is kept byte for byte under the added ".old" suffix.
    EXPECT_EQ(qbtest::ReadFile(path + ".old"), before);
    const std::string after = qbtest::ReadFile(path);
    struct Kept {
        const char* text;
    };
    const Kept kept[] = {{"<!-- kept comment -->"},
                         {"<!-- trailing -->"},
                         {"<![CDATA[eleven]]>"},
                         {"<![CDATA[thirteen]]>"},
                         {"<ud id=\"1\"><![CDATA[new]]></ud>"}};
    for (const Kept& k : kept)
        EXPECT_NE(after.find(k.text), std::string::npos) << k.text << "\n" << after;
    // Both searches cover the whole file, so no kept text may contain these words. Id 5 disappears
    // because saving replaces all the entries of the screen with those of the map.
    EXPECT_EQ(after.find("old"), std::string::npos);
    EXPECT_EQ(after.find("plain text"), std::string::npos);
    // The rewritten screen keeps its place instead of moving to the end.
    EXPECT_LT(after.find("eleven"), after.find("new"));
    EXPECT_LT(after.find("new"), after.find("thirteen"));

    UserDataMap other;
    ASSERT_EQ(LoadUserDataFile(path, 13, &other), 0);
    EXPECT_EQ(other, (UserDataMap{{3, "thirteen"}}));
}

TEST(CompositeUserData, TextsSurviveTheRoundTrip) {
    const std::string path = qbtest::MakeTempSubdir("ud_texts") + "/CmpScreen.xml";
    // "]]>" would end a CDATA section early, so the first text has it alone, repeated and after
    // extra brackets. The second is 302 bytes in code page 949, its last character taking two
    // bytes there and three in UTF-8.
    const UserDataMap data = {
        {1, "a]]>b ]]> ]]]]> end"},
        {2, std::string(300, 'x') + pal::ToCp949("\xEA\xB0\x80")},
        {3, "<tag attr=\"1\"> & ;"},
        {4, ""},
    };
    ASSERT_EQ(SaveUserDataFile(path, 7, data), 0);
    UserDataMap read;
    ASSERT_EQ(LoadUserDataFile(path, 7, &read), 0);
    EXPECT_EQ(read[1], data.at(1));
    EXPECT_EQ(read[2], data.at(2));
    EXPECT_EQ(read[3], data.at(3));
    // Saving again over the written file changes nothing.
    const std::string once = qbtest::ReadFile(path);
    ASSERT_EQ(SaveUserDataFile(path, 7, data), 0);
    EXPECT_EQ(qbtest::ReadFile(path), once);
}

TEST(CompositeLayout, PlainFileNames) {
    struct Case {
        const char* name;
        bool plain;
    };
    // A backslash is refused like a slash, although it is an ordinary file name character on POSIX
    // systems.
    const Case cases[] = {{"cmp7001.xml", true}, {"", false},       {"..", false},
                          {"../x.xml", false},   {"/etc/x", false}, {"a\\b.xml", false}};
    for (const Case& c : cases)
        EXPECT_EQ(IsPlainFileName(c.name), c.plain) << c.name;
}

}  // namespace
