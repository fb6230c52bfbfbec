// The field manager: merging the system and user field files, upgrades, saving and removing
// sets, moving items, and the field-set editor that is looked up at run time.

#include <gtest/gtest.h>

#include <filesystem>

#include "../src/datamgr.h"
#include "fixture.h"
#include "zeldata/fieldmgr.h"

using namespace zeldata;
using zdtest::Root;

namespace {

std::string Fitem(int id, const std::string& extra = "") {
    return "<FITEM ID=\"" + std::to_string(id) + "\" NAME=\"f" + std::to_string(id) + "\" " + extra + "/>\n";
}

std::string Index(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<INDEX>\n" + body + "</INDEX>\n";
}

struct FieldRoot : Root {
    std::string sys;
    std::string usr;
    FieldRoot(const std::string& sys_body, const std::string& usr_body) : Root(false) {
        pal::MakeDirs(trade + "/System");
        detail::SetSysPathForTest(3, trade + "/System");
        sys = trade + "/System/sys_field.xml";
        usr = user + "/usr_field.xml";
        if (!sys_body.empty()) qbtest::WriteFile(sys, Index(sys_body));
        if (!usr_body.empty()) qbtest::WriteFile(usr, Index(usr_body));
    }
};

struct Recorder : IFieldSetListener {
    virtual ~Recorder() = default;
    std::vector<std::string> keys;
    void OnFieldSetChanged(const char* key) override { keys.emplace_back(key); }
};

std::vector<int> Ids(IZelFieldMgr* m, const char* key) {
    std::vector<int> out;
    for (int i = 0; i < m->GetItemCount(key); ++i)
        out.push_back(m->GetItemId(key, i));
    return out;
}

}  // namespace

TEST(FieldMgr, MergeDefaultsAndFallbacks) {
    FieldRoot root("<TR ID=\"S1\" >\n" + Fitem(1, "VISIBLE=\"true\" UNIT=\"1000\" ") +
                       Fitem(2, "VISIBLE=\"TRUE\" COMMA_USE=\"true\" ") + "</TR>\n<TR ID=\"S2\" >\n" +
                       Fitem(5, "VNAME=\"sys\" ") + "</TR>\n<TR>\n" + Fitem(9) + "</TR>\n",
                   "<TR ID=\"S1\" VER=\"2\" >\n" + Fitem(2, "VISIBLE=\"true\" ") + "</TR>\n");
    IZelFieldMgr* m = zelGetIFieldMgr();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m, zelGetIFieldMgr());
    EXPECT_EQ(DataMgr().m_pFieldMgr, m);

    EXPECT_TRUE(m->HasBaseSet("S1"));
    EXPECT_TRUE(m->HasSysSet("S2"));
    EXPECT_TRUE(m->HasUserFileSet("S1"));
    EXPECT_FALSE(m->HasUserFileSet("S2"));
    EXPECT_EQ(m->GetSysItemCount("S1"), 2);
    EXPECT_EQ(m->GetSysVisibleCount("S1"), 1);  // "TRUE" in capitals reads as 0
    EXPECT_EQ(m->GetSysItemUnit("S1", 0), 1000);
    EXPECT_EQ(m->GetSysItemCommaUse("S1", 1), 1);
    EXPECT_STREQ(m->GetSysItemAlign("S1", 0), "right");
    EXPECT_EQ(Ids(m, "S1"), (std::vector<int>{2}));  // the user's own set
    EXPECT_EQ(m->GetVisibleCount("S1"), 1);
    EXPECT_STREQ(m->GetItemVName("S2", 0), "sys");  // copy of the system set
    EXPECT_STREQ(m->GetItemVName("S2", 3), "");
    EXPECT_STREQ(m->GetSysFilePath(), root.sys.c_str());
    EXPECT_STREQ(m->GetUserFilePath(), root.usr.c_str());

    // Defaults of the getters for an absent set or position.
    EXPECT_EQ(m->GetBaseItemUnit("none", 0), 1);
    EXPECT_EQ(m->GetBaseItemCommaUse("none", 0), 1);
    EXPECT_EQ(m->GetBaseItemColWidth("none", 0), 0);
    EXPECT_EQ(m->GetBaseItemId("none", 0), -1);
    EXPECT_EQ(m->GetSysItemId("S1", -1), -1);
    EXPECT_EQ(m->GetItemId("none", 0), -1);
    EXPECT_STREQ(m->GetItemName("none", 0), "");

    EXPECT_EQ(m->SetItemColWidth("S1", 2, 77), 1);
    EXPECT_EQ(m->GetItemColWidth("S1", 0), 77);
    EXPECT_EQ(m->SetItemColWidth("S1", 9, 77), -1);
}

TEST(FieldMgr, UpgradesApplyOnceAndKeepUserEdits) {
    const std::string sys =
        "<TR ID=\"S\" >\n" + Fitem(1) + Fitem(2) +
        "<INSERT ID=\"3\" VER=\"3\" NAME=\"ins3\" />\n<INSERT ID=\"4\" VER=\"5\" NAME=\"ins4\" />\n"
        "<INSERT ID=\"1\" VER=\"9\" NAME=\"dup\" />\n"
        "<MODIFY ID=\"2\" VER=\"4\" ALIGN=\"left\" />\n<MODIFY ID=\"8\" VER=\"4\" ALIGN=\"x\" />\n"
        "</TR>\n<TR ID=\"T\" >\n" +
        Fitem(1) + "<MODIFY ID=\"1\" VER=\"1\" VNAME=\"up\" />\n</TR>\n";
    FieldRoot root(sys, "<TR ID=\"S\" VER=\"3\" >\n" + Fitem(1) + Fitem(2) + "</TR>\n");
    IZelFieldMgr* m = zelGetIFieldMgr();
    // INSERT of VER 3 is not newer than the set; INSERT 5 and MODIFY 4 apply; an INSERT of an id
    // already there and a MODIFY of a missing id change nothing.
    EXPECT_EQ(Ids(m, "S"), (std::vector<int>{1, 2, 4}));
    EXPECT_STREQ(m->GetItemVName("S", 0), "");
    EXPECT_STREQ(m->GetItemAlign("S", 1), "left");
    // A set only in the system file takes every upgrade.
    EXPECT_STREQ(m->GetItemVName("T", 0), "up");

    // The user edits the upgraded item and saves: the next load keeps the edit.
    m->SetItemAlign("S", 2, "center");
    ASSERT_TRUE(m->SaveUserSet("S", 0));
    EXPECT_NE(qbtest::ReadFile(root.usr).find("<TR ID=\"S\" VER=\"5\" >"), std::string::npos);
    EXPECT_TRUE(m->LoadAll());
    EXPECT_STREQ(m->GetItemAlign("S", 1), "center");
    EXPECT_EQ(Ids(m, "S"), (std::vector<int>{1, 2, 4}));
}

TEST(FieldMgr, SaveReplacesEverySectionAndNotifies) {
    FieldRoot root("<TR ID=\"S\" >\n" + Fitem(7) + Fitem(8) + "</TR>\n",
                   "<TR ID=\"S\" VER=\"1\" >\n" + Fitem(7) + "</TR>\n<TR ID=\"S\" VER=\"1\" >\n" + Fitem(8) +
                       "</TR>\n<TR ID=\"K\" VER=\"1\" >\n" + Fitem(1) + "</TR>\n");
    IZelFieldMgr* m = zelGetIFieldMgr();
    Recorder listener;
    m->RegisterListener(&listener);
    m->RegisterListener(nullptr);
    EXPECT_EQ(Ids(m, "S"), (std::vector<int>{7}));  // the first TR of a key

    m->ResetUserSet("S");
    m->InsertUserItem("S", 8, 2);
    m->ModifyUserItem("S", 7, 1, "vn", "center", 40, 10);
    m->InsertUserItem("S", 99, 1);  // no such base item
    EXPECT_EQ(Ids(m, "S"), (std::vector<int>{8, 7}));
    ASSERT_TRUE(m->SaveUserSet("S", 1));
    EXPECT_EQ(listener.keys, (std::vector<std::string>{"S"}));
    const std::string file = qbtest::ReadFile(root.usr);
    EXPECT_NE(
        file.find("<FITEM ALIGN=\"right\" COL_WIDTH=\"0\" COMMA_ENABLE=\"false\" COMMA_LIMIT=\"0\" "
                  "COMMA_USE=\"false\" FIX=\"false\" HIDDEN=\"false\" ID=\"0008\" NAME=\"f8\" UNIT=\"0\" "
                  "UNIT_ENABLE=\"false\" VALUE=\"\" VISIBLE=\"false\" VNAME=\"\" >"),
        std::string::npos)
        << file;

    // Both old sections went, so the next load reads the saved set; the other set stays.
    EXPECT_TRUE(m->LoadAll());
    EXPECT_EQ(Ids(m, "S"), (std::vector<int>{8, 7}));
    EXPECT_EQ(m->GetItemVisible("S", 0), 0);  // VISIBLE 2 was written "false"
    EXPECT_STREQ(m->GetItemVName("S", 1), "vn");
    EXPECT_EQ(m->GetItemColWidth("S", 1), 40);
    EXPECT_EQ(Ids(m, "K"), (std::vector<int>{1}));

    m->RemoveUserSet("S");
    EXPECT_FALSE(m->HasUserFileSet("S"));
    EXPECT_EQ(Ids(m, "S"), (std::vector<int>{7, 8}));  // the system set answers
    EXPECT_FALSE(m->SaveUserSet("S", 1));
    EXPECT_EQ(qbtest::ReadFile(root.usr).find("ID=\"S\""), std::string::npos);
    EXPECT_TRUE(m->LoadAll());
    EXPECT_EQ(Ids(m, "K"), (std::vector<int>{1}));
    EXPECT_EQ(listener.keys.size(), 1u);
    m->UnregisterListener(&listener);
}

TEST(FieldMgr, DamagedUserFileIsKept) {
    const std::string damaged = Index("<TR ID=\"S\" VER=\"1\" >\n" + Fitem(1)).substr(0, 90);
    FieldRoot root("<TR ID=\"S\" >\n" + Fitem(1) + Fitem(2) + "</TR>\n", "");
    qbtest::WriteFile(root.usr, damaged);
    IZelFieldMgr* m = zelGetIFieldMgr();
    EXPECT_FALSE(m->HasUserFileSet("S"));
    EXPECT_EQ(Ids(m, "S"), (std::vector<int>{1, 2}));
    EXPECT_FALSE(m->SaveUserSet("S", 0));
    m->RemoveUserSet("S");
    EXPECT_EQ(qbtest::ReadFile(root.usr), damaged);

    // Missing system file: empty maps, LoadAll false.
    std::filesystem::remove(root.sys);
    EXPECT_FALSE(m->LoadAll());
    EXPECT_EQ(m->GetSysItemCount("S"), 0);
}

// A whole user file whose end tag carries a blank before its '>' is read and saved to; a user
// file of line ends only holds no set and is started anew by a save.
TEST(FieldMgr, EndTagWithABlankAndAFileOfLineEndsOnly) {
    FieldRoot root("<TR ID=\"S\" >\n" + Fitem(1) + Fitem(2) + "</TR>\n", "");
    const std::string blank_end =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<INDEX>\n<TR ID=\"S\" VER=\"1\" >\n" + Fitem(2) +
        "</TR>\n</INDEX >\n";
    qbtest::WriteFile(root.usr, blank_end);
    IZelFieldMgr* m = zelGetIFieldMgr();
    ASSERT_TRUE(m->LoadAll());
    EXPECT_TRUE(m->HasUserFileSet("S"));
    EXPECT_EQ(Ids(m, "S"), (std::vector<int>{2}));
    EXPECT_TRUE(m->SaveUserSet("S", 0));

    for (const char* only_line_ends : {"\r\n\r\n", "\n", "\r"}) {
        SCOPED_TRACE(only_line_ends);
        qbtest::WriteFile(root.usr, only_line_ends);
        ASSERT_TRUE(m->LoadAll());
        EXPECT_TRUE(m->SaveUserSet("S", 0));
        const std::string saved = qbtest::ReadFile(root.usr);
        EXPECT_EQ(saved.rfind("<?xml", 0), 0u) << saved;
        EXPECT_NE(saved.find("<INDEX>\n<TR ID=\"S\""), std::string::npos) << saved;
    }
}

// A set saved with a long value comes back at the next load, and the other sets of the user file
// stay and can still be saved.
TEST(FieldMgr, SavedLongValueIsReadBack) {
    FieldRoot root("<TR ID=\"S\" >\n" + Fitem(1) + "</TR>\n<TR ID=\"K\" >\n" + Fitem(2) + "</TR>\n", "");
    IZelFieldMgr* m = zelGetIFieldMgr();
    ASSERT_EQ(m->SetItemColWidth("K", 2, 55), 1);
    ASSERT_TRUE(m->SaveUserSet("K", 0));
    const std::string long_value(5000, 'v');
    ASSERT_EQ(m->SetItemValue("S", 1, long_value.c_str()), 1);
    ASSERT_TRUE(m->SaveUserSet("S", 0));

    EXPECT_TRUE(m->LoadAll());
    EXPECT_TRUE(m->HasUserFileSet("S"));
    EXPECT_EQ(std::string(m->GetItemValue("S", 0)), long_value);
    EXPECT_EQ(m->GetItemColWidth("K", 0), 55) << "the user's other set is lost";
    EXPECT_EQ(m->SetItemColWidth("K", 2, 66), 1);
    EXPECT_TRUE(m->SaveUserSet("K", 0));
}

// A save whose write fails still tells the listeners (the set in memory changed) and answers
// false; a name the file could not hold is refused and leaves the file as it was.
TEST(FieldMgr, FailedWriteNotifiesAndAnswersFalse) {
    struct Case {
        const char* what;
        bool dropUserFolder;
        const char* name;
    };
    const Case cases[] = {
        {"user folder gone", true, "v"},
        {"name not in the file's code page", false, "ab\xB0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FieldRoot root("<TR ID=\"S\" >\n" + Fitem(1) + "</TR>\n",
                       "<TR ID=\"S\" VER=\"1\" >\n" + Fitem(1) + "</TR>\n");
        const std::string before = qbtest::ReadFile(root.usr);
        IZelFieldMgr* m = zelGetIFieldMgr();
        ASSERT_TRUE(m->LoadAll());
        Recorder listener;
        m->RegisterListener(&listener);
        ASSERT_EQ(m->SetItemVName("S", 1, c.name), 1);
        if (c.dropUserFolder) std::filesystem::remove_all(root.user);
        EXPECT_FALSE(m->SaveUserSet("S", 1));
        EXPECT_EQ(listener.keys, (std::vector<std::string>{"S"}));
        if (!c.dropUserFolder) {
            EXPECT_EQ(qbtest::ReadFile(root.usr), before);
            EXPECT_TRUE(m->LoadAll());
            EXPECT_TRUE(m->HasUserFileSet("S"));
            EXPECT_STREQ(m->GetItemVName("S", 0), "");
        }
        m->UnregisterListener(&listener);
    }
}

TEST(FieldMgr, MoveUserItem) {
    FieldRoot root("<TR ID=\"S\" >\n" + Fitem(1) + Fitem(2) + Fitem(3) + Fitem(4) + "</TR>\n", "");
    IZelFieldMgr* m = zelGetIFieldMgr();
    Recorder listener;
    m->RegisterListener(&listener);
    struct Case {
        int moved, target, mode;
        std::vector<int> after;
    };
    const Case cases[] = {
        {2, -1, 1, {1, 3, 4, 2}},  // to the end
        {1, 4, 1, {3, 1, 4, 2}},   // before a later target
        {4, 3, 1, {3, 1, 4, 2}},   // target before the moved item: unchanged
        {3, 2, 0, {1, 4, 3, 2}},   // other mode, target after
        {2, 4, 0, {1, 2, 4, 3}},   // other mode, target before
        {1, 99, 0, {1, 2, 4, 3}},  // no target: the item is kept
        {99, 1, 0, {1, 2, 4, 3}},  // no moved item
        {4, 4, 0, {1, 2, 4, 3}},
    };
    for (const Case& c : cases) {
        m->MoveUserItem("S", c.moved, c.target, c.mode);
        EXPECT_EQ(Ids(m, "S"), c.after) << c.moved << " " << c.target << " " << c.mode;
    }
    EXPECT_EQ(listener.keys.size(), std::size(cases));
    // A set the user map lacks: nothing moves and no listener is told.
    m->MoveUserItem("none", 1, 2, 0);
    EXPECT_EQ(listener.keys.size(), std::size(cases));
    m->UnregisterListener(&listener);
}

TEST(FieldMgr, EditorLibraryByName) {
    FieldRoot root("", "");
    IZelFieldMgr* m = zelGetIFieldMgr();
    EXPECT_FALSE(m->DoModalEditor("S"));
    EXPECT_FALSE(m->DoModalEditorEx("S", 0));
    // Found without regard to case; the entry point's result 1 is a confirmation.
    std::filesystem::copy_file(ZD_COMMONDLG_STUB, root.trade + "/ZelCommonDlg.so");
    EXPECT_TRUE(m->DoModalEditor("OK"));
    EXPECT_FALSE(m->DoModalEditorEx("cancel", 0));
}

TEST(FieldMgr, EditorLibraryUnderItsShippedName) {
    FieldRoot root("", "");
    IZelFieldMgr* m = zelGetIFieldMgr();
    // Without "zelcommondlg.so" the built library's own name is tried next.
    std::filesystem::copy_file(ZD_COMMONDLG_STUB, root.trade + "/libzelcommondlg.so");
    EXPECT_TRUE(m->DoModalEditorEx("OK", 0));
    EXPECT_FALSE(m->DoModalEditorEx("cancel", 0));
}
