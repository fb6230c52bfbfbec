// Field editor tables: reading and writing "FieldEditorTable.xml", the stores and their
// registration rules, module handlers, screen paths and the dialog looked up at run time.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "fixture.h"
#include "pal/message.h"
#include "pal/text.h"
#include "zeldata/fieldeditor.h"

using namespace zeldata;
using zdtest::Root;

namespace {

std::string Utf16(const std::string& cp949) {
    std::string out = "\xFF\xFE";
    for (char16_t c : pal::Cp949ToUtf16(cp949)) {
        out += static_cast<char>(c & 0xFF);
        out += static_cast<char>(c >> 8);
    }
    return out;
}

std::string FromUtf16(const std::string& bytes) {
    std::u16string wide;
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2)
        wide += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                      (static_cast<unsigned char>(bytes[i + 1]) << 8));
    return pal::Utf16ToCp949(wide);
}

const std::string kSystemFile =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<TABLES version=\"1\">\n"
    " <Table URL=\"/s/g\" version=\"3\"><NAME>grid</NAME><Fields>\n"
    "  <field id=\"5\" index=\"1\" name=\"a\" width=\"10\" align=\"MR\" format=\"REAL\" visible=\"FaLsE\"/>\n"
    "  <field id=\"7\" index=\"0\" name=\"b\" width=\"20\" align=\"zz\" format=\"zz\" hidden=\"no\"/>\n"
    "  <field id=\"9\" index=\"9\" name=\"c\" width=\"30\"/>\n"
    "  <field id=\"11\" index=\"-5\" name=\"d\" width=\"5\"/>\n"
    "  <field id=\"12\" name=\"no width\"/>\n"
    " </Fields></Table>\n"
    " <other url=\"/s/g\"><name>renamed</name><fields><f id=\"5\" name=\"x\" width=\"1\"/>"
    "<f id=\"13\" name=\"e\" width=\"1\"/></fields></other>\n"
    " <table url=\"/s/noname\"><fields><field id=\"1\" name=\"z\" width=\"1\"/></fields></table>\n"
    "</TABLES>\n";

struct TableRoot : Root {
    std::string system_file;
    std::string user_file;
    explicit TableRoot(const std::string& system = kSystemFile) : Root(false) {
        pal::MakeDirs(trade + "/System");
        detail::SetSysPathForTest(3, trade + "/System");
        system_file = trade + "/System/FieldEditorTable.xml";
        user_file = user + "/FieldEditorTable.xml";
        if (!system.empty()) qbtest::WriteFile(system_file, system);
    }
};

// A screen window that answers message 0x7FFC with its screen path.
class ScreenWindow : public pal::MessageTarget {
public:
    explicit ScreenWindow(std::string path) : path_(std::move(path)) { CreateHandle("ZdScreen"); }
    ~ScreenWindow() override { DestroyHandle(); }
    pal::LRESULT WindowProc(pal::UINT msg, pal::WPARAM wParam, pal::LPARAM) override {
        if (msg != 0x7FFC) return 0;
        std::strncat(reinterpret_cast<char*>(wParam), path_.c_str(), 259);
        return 1;
    }

private:
    std::string path_;
};

tagSFIELDINFO10 Field(std::int16_t id, std::int16_t index, const std::string& name, std::int16_t width) {
    tagSFIELDINFO10 f;
    f.id = id;
    f.index = index;
    f.name = name;
    f.width = width;
    return f;
}

}  // namespace

TEST(FieldEditor, ReadsTheSystemFile) {
    TableRoot root;
    IFieldEditorHandler* h = GetFieldEditorHandler();
    ASSERT_NE(h, nullptr);
    tagSTABLEINFO10 t;
    ASSERT_TRUE(h->GetTable("/s/g", &t, kTableDefault));
    EXPECT_EQ(t.version, 3);
    EXPECT_EQ(t.name, "renamed");  // a later element of the URL renames and adds new ids
    ASSERT_EQ(t.fields.size(), 5u);
    const tagSFIELDINFO10& a = t.fields.at(5);
    EXPECT_EQ(a.name, "a");  // the first field of an id wins
    EXPECT_EQ(a.align, 7u);
    EXPECT_EQ(a.format, 2u);
    EXPECT_FALSE(a.visible);
    EXPECT_FALSE(a.hidden);
    const tagSFIELDINFO10& b = t.fields.at(7);
    EXPECT_EQ(b.align, 1u);
    EXPECT_EQ(b.format, 0u);
    EXPECT_TRUE(b.visible);
    EXPECT_TRUE(b.hidden);
    EXPECT_EQ(t.fields.at(11).index, -5);
    EXPECT_EQ(t.fields.count(12), 0u);
    EXPECT_EQ(t.SortedByIdx(), (std::vector<std::int16_t>{7, 5, 0, 0, 0}));

    tagSTABLEINFO10 noname;
    ASSERT_TRUE(h->GetTable("/s/noname", &noname, kTableDefault));
    EXPECT_TRUE(noname.fields.empty());

    // A record whose size stamp is not 120 is not written; unknown modes answer true.
    tagSTABLEINFO10 odd;
    odd.size = 7;
    EXPECT_TRUE(h->GetTable("/s/g", &odd, kTableDefault));
    EXPECT_TRUE(odd.fields.empty());
    EXPECT_TRUE(h->GetTable("/none", &t, 9));
    EXPECT_FALSE(h->GetTable("/none", &t, kTableEffective));

    // The missing user file was made from the template, UTF-16LE with its mark.
    const std::string made = qbtest::ReadFile(root.user_file);
    ASSERT_EQ(made.substr(0, 2), "\xFF\xFE");
    EXPECT_EQ(
        FromUtf16(made),
        "<?xml version=\"1.0\" encoding=\"utf-16\"?>\r\n<tables  "
        "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
        "xsi:noNamespaceSchemaLocation=\"../sys/FieldEditorTable.xsd\" version=\"1\">\r\n</tables>\r\n");
}

TEST(FieldEditor, RegisterKeepsOnlyDifferencesAndSaves) {
    TableRoot root;
    IFieldEditorHandler* h = GetFieldEditorHandler();
    tagSTABLEINFO10 def;
    ASSERT_TRUE(h->GetTable("/s/g", &def, kTableDefault));

    // Equal to the default: no own record.
    h->RegisterTable(def, 7);
    EXPECT_FALSE(h->GetTable("/s/g", nullptr, kTableOwn));

    // One field differs: only that field is kept, with the default version.
    tagSTABLEINFO10 changed = def;
    changed.version = 8;
    changed.name = "\xC7\xD1\xB1\xDB";  // CP949 text
    changed.fields.at(9).width = 99;
    changed.fields.at(9).align = 4;
    h->RegisterTable(changed, 7);
    tagSTABLEINFO10 own;
    ASSERT_TRUE(h->GetTable("/s/g", &own, kTableOwn));
    EXPECT_EQ(own.version, 3);
    ASSERT_EQ(own.fields.size(), 1u);
    EXPECT_EQ(own.fields.at(9).width, 99);
    tagSTABLEINFO10 eff;
    ASSERT_TRUE(h->GetTable("/s/g", &eff, kTableEffective));
    EXPECT_EQ(eff.fields.size(), 5u);
    EXPECT_EQ(eff.fields.at(9).width, 99);
    EXPECT_EQ(eff.name, changed.name);

    // A table with no default record, set through its version only.
    h->SetTableVersion("/u/v", 1);
    std::int16_t version = 0;
    EXPECT_TRUE(h->GetTableVersion("/u/v", &version, 1));
    EXPECT_FALSE(h->GetTableVersion("/u/v", &version, 2));
    const char* name = nullptr;
    EXPECT_TRUE(h->GetTableName("/u/v", &name, false));
    EXPECT_STREQ(name, "");
    EXPECT_TRUE(h->DelTableField("/u/v", 3));
    EXPECT_FALSE(h->DelTableField("/none", 3));

    ASSERT_TRUE(h->SaveTables(nullptr));
    const std::string text = FromUtf16(qbtest::ReadFile(root.user_file));
    EXPECT_NE(text.find("<table url=\"/s/g\" version=\"3\">"), std::string::npos) << text;
    EXPECT_NE(text.find("<field id=\"9\" index=\"9\" name=\"c\" width=\"99\" align=\"mc\" />"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("<table url=\"/u/v\">"), std::string::npos) << text;
    EXPECT_FALSE(std::filesystem::exists(root.user_file + "_"));

    // A new handler reads the same tables back.
    IDynamicModuleUserData* fresh = h->GetModuleUserData()->CreateNew();
    tagSTABLEINFO10 back;
    ASSERT_TRUE(fresh->GetHandler()->GetTable("/s/g", &back, kTableOwn));
    EXPECT_EQ(back, own);
    EXPECT_TRUE(fresh->GetHandler()->GetTable("/u/v", nullptr, kTableOwn));
    fresh->Destroy();
}

// The library's handler lives as long as the library: the release of the data manager's managers
// neither ends it nor saves it.
TEST(FieldEditor, TheLibraryHandlerOutlivesTheManagersRelease) {
    TableRoot root;
    IFieldEditorHandler* h = GetFieldEditorHandler();
    ASSERT_TRUE(h->GetTable("/s/g", nullptr, kTableDefault));
    h->SetTableVersion("/u/v", 1);
    ReleaseZelDataMgr(0);
    EXPECT_EQ(FromUtf16(qbtest::ReadFile(root.user_file)).find("/u/v"), std::string::npos);
    EXPECT_TRUE(GetFieldEditorHandler()->GetTable("/u/v", nullptr, kTableOwn));
}

TEST(FieldEditor, ModuleHandlerNeverWritesItsStaleCopy) {
    TableRoot root;
    IFieldEditorHandler* library = GetFieldEditorHandler();
    IFieldEditorHandler* module = library->CreateModuleHandler();
    // The library handler gets a newer table after the module copied the store.
    library->SetTableName("/lib/newer", "newer");
    ASSERT_TRUE(library->SaveTables(nullptr));

    // The module changes its own table and is discarded without committing.
    module->SetTableName("/mod/own", "mine");
    module->GetModuleUserData()->Destroy();

    IDynamicModuleUserData* reader = library->GetModuleUserData()->CreateNew();
    const char* name = nullptr;
    EXPECT_TRUE(reader->GetHandler()->GetTableName("/lib/newer", &name, false));
    EXPECT_TRUE(reader->GetHandler()->GetTableName("/mod/own", &name, false));
    EXPECT_STREQ(name, "mine");
    reader->Destroy();

    // Marked and committed tables move into the library handler.
    IFieldEditorHandler* second = library->CreateModuleHandler();
    second->SetTableName("/mod/two", "two");
    second->MarkTableUsed("/mod/two");
    second->MarkTableUsed("/mod/two");
    second->CommitUsedTables();
    EXPECT_TRUE(library->GetTableName("/mod/two", &name, false));
    second->GetModuleUserData()->Destroy();
}

TEST(FieldEditor, DamagedUserFileIsLeftAlone) {
    TableRoot root;
    const std::string good =
        "<tables version=\"1\"><table url=\"/a\"><name>n</name><fields/></table></tables>";
    const std::string cases[] = {
        Utf16(good).substr(0, 41),                  // truncated, odd length
        Utf16(good.substr(0, good.size() - 9)),     // truncated element
        "<tables version=\"1\">\x80\x80</tables>",  // neither UTF-8 nor CP949
    };
    for (const std::string& bytes : cases) {
        qbtest::WriteFile(root.user_file, bytes);
        IDynamicModuleUserData* h = GetFieldEditorHandler()->GetModuleUserData()->CreateNew();
        EXPECT_FALSE(h->GetHandler()->LoadTables(nullptr));
        h->GetHandler()->SetTableName("/x", "x");
        EXPECT_FALSE(h->GetHandler()->SaveTables(nullptr));
        h->Destroy();
        EXPECT_EQ(qbtest::ReadFile(root.user_file), bytes);
    }
    // UTF-16, 8-bit text in the system code page and long values are read.
    for (const std::string& bytes :
         {Utf16(good), "<tables version=\"1\"><table url=\"" + std::string(9000, 'u') + "\"/></tables>",
          std::string("<tables version=\"1\"><table url=\"/\xC7\xD1\"><name>n</name></table></tables>")}) {
        qbtest::WriteFile(root.user_file, bytes);
        EXPECT_TRUE(GetFieldEditorHandler()->LoadTables(nullptr));
    }
    EXPECT_TRUE(GetFieldEditorHandler()->GetTable("/\xC7\xD1", nullptr, kTableOwn));
}

TEST(FieldEditor, ScreenPathsAndRegistration) {
    TableRoot root("");  // no System file: registered tables stay
    ScreenWindow screen("/scr/1000");
    tagSTABLEINFO10 t;
    t.url = "grid";
    t.name = "first";
    t.fields[1] = Field(1, 0, "one", 10);
    const char* url = RegisterFieldEditorTable(screen.GetSafeHwnd(), t);
    ASSERT_NE(url, nullptr);
    EXPECT_STREQ(url, "/scr/1000/grid");
    EXPECT_EQ(t.url, "grid");
    EXPECT_EQ(GetFieldEditorTableURL(screen.GetSafeHwnd(), "grid"), url);
    EXPECT_EQ(GetFieldEditorTableURL(screen.GetSafeHwnd(), "other"), nullptr);

    // A window that does not answer gives "/" and the id.
    EXPECT_STREQ(RegisterFieldEditorTable(0, t), "/grid");

    // An update replaces fields by id and keeps the others.
    t.name = "second";
    t.fields.clear();
    t.fields[2] = Field(2, 1, "two", 20);
    RegisterFieldEditorTable(screen.GetSafeHwnd(), t);
    tagSTABLEINFO10 stored;
    ASSERT_TRUE(GetFieldEditorHandler()->GetTable("/scr/1000/grid", &stored, kTableDefault));
    EXPECT_EQ(stored.name, "second");
    EXPECT_EQ(stored.fields.size(), 2u);

    // A URL longer than 259 characters is refused.
    ScreenWindow deep("/" + std::string(250, 'p'));
    tagSTABLEINFO10 big;
    big.url = std::string(20, 'g');
    EXPECT_EQ(RegisterFieldEditorTable(deep.GetSafeHwnd(), big), nullptr);
    EXPECT_EQ(GetFieldEditorTableURL(deep.GetSafeHwnd(), big.url.c_str()), nullptr);

    EXPECT_TRUE(UnregisterFieldEditorTable("/grid"));
    EXPECT_FALSE(UnregisterFieldEditorTable("/grid"));
}

TEST(FieldEditor, RegisteredBeforeTheFirstLoadIsReplaced) {
    TableRoot root;
    // The system file is read once per process, at the first handler.
    qbtest::InFreshProcess([] {
        tagSTABLEINFO10 t;
        t.url = "early";
        ASSERT_NE(RegisterFieldEditorTable(0, t), nullptr);
        GetFieldEditorHandler();
        EXPECT_FALSE(GetFieldEditorHandler()->GetTable("/early", nullptr, kTableDefault));
        EXPECT_TRUE(GetFieldEditorHandler()->GetTable("/s/g", nullptr, kTableDefault));
    });
}

// The dialog library, once loaded, stays loaded for the rest of the process: which one is found
// is seen in a process of its own.
TEST(FieldEditor, DialogLibraryByName) {
    TableRoot root;
    qbtest::InFreshProcess([&] {
        EXPECT_EQ(DoModalFieldEditor(0, "OK"), 0);
        std::filesystem::copy_file(ZD_COMMONDLG_STUB, root.trade + "/ZELCOMMONDLG.so");
        EXPECT_EQ(DoModalFieldEditor(0, "OK"), 1);
        EXPECT_EQ(DoModalFieldEditor(0, "cancel"), 2);
    });
}

TEST(FieldEditor, DialogLibraryUnderItsShippedName) {
    TableRoot root;
    qbtest::InFreshProcess([&] {
        std::filesystem::copy_file(ZD_COMMONDLG_STUB, root.trade + "/libzelcommondlg.so");
        EXPECT_EQ(DoModalFieldEditor(0, "OK"), 1);
        EXPECT_EQ(DoModalFieldEditor(0, "cancel"), 2);
    });
}

// A table whose names are longer than any the system ships is saved and read back, and the other
// tables of the user file with it.
TEST(FieldEditor, LongNamesAreSavedAndReadBack) {
    TableRoot root;
    const std::string long_name(5000, 'n');
    IFieldEditorHandler* library = GetFieldEditorHandler();
    library->SetTableName("/long", long_name.c_str());
    library->SetTableName("/short", "s");
    ASSERT_TRUE(library->SaveTables(nullptr));

    IDynamicModuleUserData* reader = library->GetModuleUserData()->CreateNew();
    ASSERT_TRUE(reader->GetHandler()->LoadTables(nullptr));
    const char* name = nullptr;
    ASSERT_TRUE(reader->GetHandler()->GetTableName("/long", &name, false));
    EXPECT_EQ(std::string(name), long_name);
    ASSERT_TRUE(reader->GetHandler()->GetTableName("/short", &name, false));
    EXPECT_STREQ(name, "s");
    reader->Destroy();
}
