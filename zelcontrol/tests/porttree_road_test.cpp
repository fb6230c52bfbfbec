// The portfolio tree's theme and strategy branches over the real road: the data object stand-in
// asks hostsim (tools/hostsim fixtures "jxiis.port.*") through the PC client and QBWexServer.
// The data object is staged in a folder of the test's own, with a subjects file that hands out
// two rows a part.

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "../trading/porttree.h"
#include "pal/controls/treectrl.h"
#include "pal/process.h"
#include "paltest/guitest.h"
#include "paltest/recorder.h"
#include "qbtest.h"
#include "wexe2e/local_host.h"
#include "zelcontrol/codeitem.h"
#include "zelcontrol/codeselect.h"
#include "zelcontrol/porttree.h"

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

constexpr auto kLong = 30s;

class Owner : public paltest::HostWindow {
public:
    Owner() : HostWindow(300, 400) {}
    std::vector<std::pair<pal::WPARAM, pal::LPARAM>> notices;
    int markers = 0;
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override {
        if (message == WM_PORTTREE_NOTIFY) notices.emplace_back(wParam, lParam);
        if (message == pal::WM_USER + 77) ++markers;
        return HostWindow::WindowProc(message, wParam, lParam);
    }
    // Every message posted before now has arrived.
    void Drain() {
        const int want = markers + 1;
        PostMessage(pal::WM_USER + 77);
        paltest::PumpUntil([&] { return markers >= want; }, kLong);
    }
};

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class PortTreeRoad : public testing::Test {
protected:
    void SetUp() override {
        setenv("QB_WEXSERVER_SHUTDOWN_MS", "150", 1);
        setenv("QB_WEXSERVER_EXIT_MS", "150", 1);
        paltest::GuiApp();
        owner_ = std::make_unique<Owner>();
        // The installation and the recordings are the test's own; the data object is loaded
        // once per program, so its library is placed once and never written while loaded.
        const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
        const std::string own = std::string("/") + test->test_suite_name() + "." + test->name();
        const std::string root = qbtest::MakeTempSubdir("install" + own);
        server_ = wexe2e::StageServer(root, QBWEXSERVER_PATH);
        std::string error;
        ASSERT_TRUE(wexe2e::RegisterComObjects(server_, &error)) << error;

        // The data object beside its own subjects file.
        const std::string folder = qbtest::MakeTempSubdir("dataobject");
        fs::create_directories(folder + "/System");
        const std::string library = folder + "/" + fs::path(JXDATAOBJECT_PATH).filename().string();
        fs::copy_file(JXDATAOBJECT_PATH, library, fs::copy_options::skip_existing);
        std::ofstream(folder + "/System/jxdataobject.ini")
            << "[Server]\nProject=" << wexe2e::kProject
            << "\n[Subjects]\n1=jxiis.port.theme.list\n2=jxiis.port.theme.codes\n3=jxiis.port.strategy."
               "groups\n"
               "4=jxiis.port.strategy.list\n5=jxiis.port.strategy.codes\n[Parts]\nRows=2\n";
        void* handle = dlopen(library.c_str(), RTLD_NOW);
        ASSERT_NE(handle, nullptr) << dlerror();
        auto reg = reinterpret_cast<pal::HRESULT (*)()>(dlsym(handle, "DllRegisterServer"));
        ASSERT_NE(reg, nullptr);
        ASSERT_EQ(reg(), pal::S_OK);

        record_ = qbtest::MakeTempSubdir("record" + own);
        host_ = std::make_unique<wexe2e::HostSim>(
            HOSTSIM_PATH, HOSTSIM_FIXTURES, root + "/trade/System Data/HostKey.pem",
            std::vector<std::string>{"--key-bits", "1024", "--tick-ms", "5", "--idle-ms", "0", "--record-dir",
                                     record_});
        ASSERT_GT(host_->Port(), 0);
        ASSERT_TRUE(wexe2e::SetHostAddress(wexe2e::kProject, host_->Port()));

        tree_ = zelGetIPortTree();
        ASSERT_NE(tree_, nullptr);
        ASSERT_TRUE(tree_->GetWnd()->Create(0x50800002, pal::RECT{0, 0, 300, 400}, owner_.get(), 1028));
    }
    void TearDown() override {
        if (tree_ != nullptr) {
            tree_->GetWnd()->DestroyWindow();
            delete tree_;
        }
        for (const pal::DWORD pid : pal::Process::FindHolders(server_)) {
            pal::Process::Kill(pid);
            pal::Process::Wait(pid, 5000);
        }
        host_.reset();
        owner_.reset();
    }

    // The request data hostsim recorded for the n-th request of a subject (from 1).
    std::string Recorded(const std::string& subject, int n) {
        return ReadFile(record_ + "/" + subject + "." + std::to_string(n));
    }
    // Index byte and next key of a recorded strategy request.
    std::string IndexAndKey(const std::string& subject, int n) {
        const std::string data = Recorded(subject, n);
        if (data.size() < 22) return "";
        std::string key = data.substr(2, 20);
        key.erase(key.find_last_not_of(' ') + 1);
        return data.substr(1, 1) + "/" + key;
    }
    std::vector<std::string> Children(const char* key) {
        std::vector<std::string> out;
        pal::CTreeCtrl* t = tree_->GetWnd();
        pal::HTREEITEM item = tree_->FindItemByKey(key, nullptr);
        for (pal::HTREEITEM c = item ? t->GetChildItem(item) : nullptr; c != nullptr;
             c = t->GetNextSiblingItem(c))
            out.push_back(t->GetItemText(c));
        return out;
    }
    // The items under `item` (the whole tree for null) of `tree` (null: the test's tree).
    std::string Dump(pal::HTREEITEM item = nullptr, int level = 0, zelcontrol::IPortTree* tree = nullptr) {
        pal::CTreeCtrl* t = (tree != nullptr ? tree : tree_)->GetWnd();
        std::string out;
        for (pal::HTREEITEM c = item ? t->GetChildItem(item) : t->GetRootItem(); c;
             c = t->GetNextSiblingItem(c))
            out += std::string(static_cast<std::size_t>(level) * 2, ' ') + t->GetItemText(c) + "\n" +
                   Dump(c, level + 1, tree);
        return out;
    }
    // Waits for the whole chain of requests after a rebuild with themes and strategies.
    bool BuiltBoth() {
        return paltest::PumpUntil([&] { return tree_->FindItemByKey("X1", nullptr) != nullptr; }, kLong);
    }
    // Waits until no request of the tree's is outstanding.
    bool Idle(zelcontrol::IPortTree* tree = nullptr) {
        auto* busy = static_cast<CPortTree*>(tree != nullptr ? tree : tree_);
        return paltest::PumpUntil([&] { return !busy->IsBusy(); }, kLong);
    }
    // The strategy branch, one line per item, indented by level.
    std::string StrategyBranch(zelcontrol::IPortTree* tree = nullptr) {
        pal::CTreeCtrl* t = (tree != nullptr ? tree : tree_)->GetWnd();
        for (pal::HTREEITEM r = t->GetRootItem(); r != nullptr; r = t->GetNextSiblingItem(r))
            if (t->GetItemText(r) == "Strategy") return Dump(r, 0, tree);
        return "(no strategy branch)";
    }
    int Requests(const char* subject) { return host_->Count({"RQ", subject}); }
    // Asks a group's codes and waits for the notice; the codes of "bind_result".
    std::vector<std::string> CodesOf(const char* key) {
        zelcontrol::PortTextList codes, names, values;
        int pending = 0;
        owner_->notices.clear();
        tree_->GetGroupCodes(key, &codes, &names, &values, &pending);
        EXPECT_EQ(pending, 1);
        if (!paltest::PumpUntil([&] { return !owner_->notices.empty(); }, kLong)) return {"(no notice)"};
        EXPECT_EQ(owner_->notices.front(), std::make_pair(pal::WPARAM{1}, pal::LPARAM{0}));
        EXPECT_STREQ(tree_->GetSelectedKey(), "bind_result");
        tree_->GetGroupCodes("bind_result", &codes, &names, &values, &pending);
        return codes;
    }

    std::unique_ptr<Owner> owner_;
    zelcontrol::IPortTree* tree_ = nullptr;
    std::string server_, record_;
    std::unique_ptr<wexe2e::HostSim> host_;
};

// The strategy branch the fixtures give, every group and strategy once and in its folder.
constexpr const char* kStrategyBranch =
    "My Strategy\n"
    "  Favorites Strategy\n"
    "    Fav one\n"
    "  Strategy Group\n"
    "    Alpha group\n"
    "      Nine\n"
    "    Beta group\n"
    "    Gamma group\n"
    "  Received Strategy\n"
    "    First\n"
    "    Third\n"
    "    Second\n"
    "Kib Strategy\n"
    "  House one\n"
    "    House strategy\n";

TEST_F(PortTreeRoad, RebuildAsksThemesThenStrategiesInOrderWithAllPages) {
    tree_->SetGroupMask(PORTTREE_THEME | PORTTREE_STRATEGY);
    ASSERT_TRUE(BuiltBoth()) << host_->Out();
    // The theme list, then the strategy groups 0 (two pages) and 1, then the strategies 0 (two
    // pages), 1 and 2: the subjects in the order hostsim saw them.
    ASSERT_TRUE(host_->WaitForCount({"RP", "jxiis.port.strategy.list"}, 4));
    std::vector<std::string> subjects;
    const std::string& out = host_->Out();
    for (std::size_t at = out.find("RQ "); at != std::string::npos; at = out.find("RQ ", at + 1)) {
        const std::size_t s = out.find("subject=", at);
        const std::size_t end = out.find_first_of(" \n", s);
        if (s != std::string::npos && (at == 0 || out[at - 1] == '\n'))
            subjects.push_back(out.substr(s + 8, end - s - 8));
    }
    EXPECT_EQ(subjects, (std::vector<std::string>{"jxiis.port.theme.list", "jxiis.port.strategy.groups",
                                                  "jxiis.port.strategy.groups", "jxiis.port.strategy.groups",
                                                  "jxiis.port.strategy.list", "jxiis.port.strategy.list",
                                                  "jxiis.port.strategy.list", "jxiis.port.strategy.list"}));
    EXPECT_EQ(IndexAndKey("jxiis.port.strategy.groups", 1), "0/0");
    EXPECT_EQ(IndexAndKey("jxiis.port.strategy.groups", 2), "0/7");
    EXPECT_EQ(IndexAndKey("jxiis.port.strategy.groups", 3), "1/0");
    EXPECT_EQ(IndexAndKey("jxiis.port.strategy.list", 1), "0/0");
    EXPECT_EQ(IndexAndKey("jxiis.port.strategy.list", 2), "0/5");
    EXPECT_EQ(IndexAndKey("jxiis.port.strategy.list", 3), "1/0");
    EXPECT_EQ(IndexAndKey("jxiis.port.strategy.list", 4), "2/0");
    EXPECT_NE(Recorded("jxiis.port.strategy.list", 1).find("BIND_TYPE=4;INDEX=0;SRV_CODE=0004;USER_ID="),
              std::string::npos);

    // Both branches: the theme whose code would add keys is left out; groups sorted by name;
    // received strategies in arrival order; favourites whatever their group.
    pal::CTreeCtrl* t = tree_->GetWnd();
    pal::HTREEITEM themes = t->GetRootItem();
    ASSERT_NE(themes, nullptr);
    std::vector<std::string> themeNames;
    for (pal::HTREEITEM c = t->GetChildItem(themes); c != nullptr; c = t->GetNextSiblingItem(c))
        themeNames.push_back(t->GetItemText(c));
    EXPECT_EQ(themeNames, (std::vector<std::string>{"Semiconductors", "Batteries", "Closed theme"}));
    EXPECT_EQ(tree_->GetGroupKind("BIND_TYPE=2;THEME_CODE=T01"), PORTTREE_THEME);
    EXPECT_EQ(tree_->GetItemTextByKey("BIND_TYPE=2;THEME_CODE=T02"), std::string("Batteries"));
    EXPECT_EQ(Children("master_pr"), (std::vector<std::string>{"First", "Third", "Second"}));
    EXPECT_EQ(Children("master_fv"), (std::vector<std::string>{"Fav one"}));
    std::vector<std::string> groups;
    pal::HTREEITEM groupFolder = tree_->FindItemByKey("master_gr", nullptr);
    for (pal::HTREEITEM c = t->GetChildItem(groupFolder); c != nullptr; c = t->GetNextSiblingItem(c))
        groups.push_back(t->GetItemText(c));
    EXPECT_EQ(groups, (std::vector<std::string>{"Alpha group", "Beta group", "Gamma group"}));
    EXPECT_EQ(tree_->GetItemTextByKey("S9"), std::string("Nine")) << Dump();
    EXPECT_EQ(tree_->GetItemTextByKey("X1"), std::string("House strategy"));

    // A rebuild with the theme list held sends no theme request and fills the branch at once.
    const int before = host_->Count({"RQ", "jxiis.port.theme.list"});
    tree_->SetGroupMask(PORTTREE_THEME);
    EXPECT_EQ(tree_->GetItemTextByKey("BIND_TYPE=2;THEME_CODE=T01"), std::string("Semiconductors"));
    owner_->Drain();
    EXPECT_EQ(host_->Count({"RQ", "jxiis.port.theme.list"}), before);

    // With strategies too, the held theme list lets the strategy requests go out at once.
    tree_->SetGroupMask(PORTTREE_THEME | PORTTREE_STRATEGY);
    EXPECT_TRUE(BuiltBoth()) << Dump();
    EXPECT_EQ(Children("master_fv"), (std::vector<std::string>{"Fav one"}));
    EXPECT_EQ(host_->Count({"RQ", "jxiis.port.theme.list"}), before);
}

// Two rebuilds in a row, as the symbol search in its mode 2 makes them (the stock pane's mask and
// group, then the watch codes off): the second rebuild's first request is the one running, whose
// answers fill the new tree. One round of requests, every strategy once, groups in their folders,
// and the pane's group selected once the branch is complete.
TEST_F(PortTreeRoad, TwoRebuildsInARowEndWithOneWholeStrategyBranch) {
    tree_->SetGroupMask(0x40B);
    tree_->SelectGroup("stock_all");
    tree_->SetWatchCodesOff(2);
    ASSERT_TRUE(paltest::PumpUntil([&] { return tree_->FindItemByKey("X1", nullptr) != nullptr; }, kLong))
        << host_->Out();
    ASSERT_TRUE(Idle());
    owner_->Drain();
    EXPECT_EQ(StrategyBranch(), kStrategyBranch);
    EXPECT_EQ(Requests("jxiis.port.strategy.groups"), 3);
    EXPECT_EQ(Requests("jxiis.port.strategy.list"), 4);
    EXPECT_EQ(IndexAndKey("jxiis.port.strategy.groups", 3), "1/0");
    pal::CTreeCtrl* t = tree_->GetWnd();
    ASSERT_NE(t->GetSelectedItem(), nullptr);
    EXPECT_EQ(t->GetSelectedItem(), tree_->FindItemByKey("stock_all", nullptr));
    EXPECT_STREQ(tree_->GetSelectedKey(), "stock_all");
}

// A rebuild while the requests of the previous one are half way: what they brought went with the
// old items, so the requests start again from the first for the new tree, and what was still on
// its way is dropped, not added twice.
TEST_F(PortTreeRoad, ARebuildHalfWayThroughTheRequestsStartsThemAgainOnce) {
    for (const int mask : {PORTTREE_STRATEGY, PORTTREE_THEME | PORTTREE_STRATEGY}) {
        SCOPED_TRACE(mask);
        tree_->SetGroupMask(PORTTREE_THEME | PORTTREE_STRATEGY);
        ASSERT_TRUE(paltest::PumpUntil([&] { return !Children("master_gr").empty(); }, kLong))
            << host_->Out();
        tree_->SetGroupMask(mask);
        ASSERT_TRUE(paltest::PumpUntil([&] { return tree_->FindItemByKey("X1", nullptr) != nullptr; }, kLong))
            << Dump();
        ASSERT_TRUE(Idle());
        owner_->Drain();
        EXPECT_EQ(StrategyBranch(), kStrategyBranch);
        // The last requests of the strategy groups are one whole round, from the first page.
        const int groups = Requests("jxiis.port.strategy.groups");
        ASSERT_GE(groups, 3);
        EXPECT_EQ(IndexAndKey("jxiis.port.strategy.groups", groups - 2), "0/0");
        EXPECT_EQ(IndexAndKey("jxiis.port.strategy.groups", groups - 1), "0/7");
        EXPECT_EQ(IndexAndKey("jxiis.port.strategy.groups", groups), "1/0");
        EXPECT_EQ(tree_->GetItemTextByKey("BIND_TYPE=2;THEME_CODE=T02"),
                  std::string(mask & PORTTREE_THEME ? "Batteries" : ""));
        // The tree answers selections again.
        owner_->notices.clear();
        ASSERT_TRUE(tree_->SelectGroupByKey("S9"));
        owner_->Drain();
        EXPECT_EQ(owner_->notices, (std::vector<std::pair<pal::WPARAM, pal::LPARAM>>{{0, 0}}));
    }
}

// A rebuild while a theme's codes are on their way: the owner hears of the running request's
// answer, and then the strategy requests go out for the new items, once.
TEST_F(PortTreeRoad, ARebuildWhileCodesAreOnTheirWayAsksForTheStrategiesAfterTheirNotice) {
    tree_->SetGroupMask(PORTTREE_THEME | PORTTREE_STRATEGY);
    ASSERT_TRUE(BuiltBoth()) << host_->Out();
    ASSERT_TRUE(Idle());
    owner_->Drain();
    owner_->notices.clear();
    const int groups = Requests("jxiis.port.strategy.groups");
    zelcontrol::PortTextList codes, names, values;
    int pending = 0;
    tree_->GetGroupCodes("BIND_TYPE=2;THEME_CODE=T01", &codes, &names, &values, &pending);
    EXPECT_EQ(pending, 1);
    tree_->SetGroupMask(PORTTREE_THEME | PORTTREE_STRATEGY);
    ASSERT_TRUE(paltest::PumpUntil([&] { return !owner_->notices.empty(); }, kLong)) << host_->Out();
    EXPECT_EQ(owner_->notices.front(), std::make_pair(pal::WPARAM{1}, pal::LPARAM{0}));
    ASSERT_TRUE(BuiltBoth()) << Dump();
    ASSERT_TRUE(Idle());
    owner_->Drain();
    EXPECT_EQ(StrategyBranch(), kStrategyBranch);
    EXPECT_EQ(Requests("jxiis.port.strategy.groups"), groups + 3);
    EXPECT_EQ(owner_->notices.size(), 1u);
}

// The symbol search in its mode 2 builds its view, which selects its stock pane (the tree's mask
// and group), and then turns the view tree's watch codes off: the tree ends with the stock pane's
// group selected and one whole strategy branch.
TEST_F(PortTreeRoad, TheSymbolSearchsViewInItsSecondModeEndsWithTheStockPanesTree) {
    CCexSEICodeSelectView view;
    view.m_codeTypes = CCES_STOCK;
    ASSERT_TRUE(view.Create(nullptr, "", 0x52800000, pal::RECT{0, 0, 623, 401}, owner_.get(), 0x4000));
    zelcontrol::IPortTree* tree = view.m_pPortTree;
    ASSERT_NE(tree, nullptr);
    view.m_nMode = 2;
    tree->SetWatchCodesOff(2);
    ASSERT_TRUE(paltest::PumpUntil([&] { return tree->FindItemByKey("X1", nullptr) != nullptr; }, kLong))
        << host_->Out();
    ASSERT_TRUE(Idle(tree));
    owner_->Drain();
    EXPECT_EQ(StrategyBranch(tree), kStrategyBranch);
    EXPECT_EQ(Requests("jxiis.port.strategy.groups"), 3);
    ASSERT_NE(tree->GetWnd()->GetSelectedItem(), nullptr);
    EXPECT_EQ(tree->GetWnd()->GetSelectedItem(), tree->FindItemByKey("stock_all", nullptr));
    view.DestroyWindow();
}

TEST_F(PortTreeRoad, ThemeAndStrategyCodesArriveAsBindResult) {
    tree_->SetGroupMask(PORTTREE_THEME | PORTTREE_STRATEGY);
    ASSERT_TRUE(BuiltBoth()) << host_->Out();

    // The theme's key goes out unchanged; five rows in three parts.
    EXPECT_EQ(CodesOf("BIND_TYPE=2;THEME_CODE=T01"),
              (std::vector<std::string>{"A000001", "A000002", "A000003", "A000004", "A000005"}));
    const std::string data = Recorded("jxiis.port.theme.codes", 1);
    EXPECT_EQ(data.substr(42), "BIND_TYPE=2;THEME_CODE=T01");

    // A strategy's codes: the first page only, then with every page.
    EXPECT_EQ(CodesOf("S1"), (std::vector<std::string>{"A000020"}));
    tree_->SetFetchAllPages(1);
    EXPECT_EQ(CodesOf("S1"), (std::vector<std::string>{"A000020", "A000021"}));
    EXPECT_NE(Recorded("jxiis.port.strategy.codes", 1)
                  .find("STG_ID=S1;SRV_CODE=0004;NEXT_KEY=;CNT1=200;CNT2=0;TIME= ;"
                        "NEXT_DSCD=;USER_ID="),
              std::string::npos);

    // A folder starts nothing.
    zelcontrol::PortTextList codes, names, values;
    int pending = 7;
    EXPECT_EQ(tree_->GetGroupCodes("master_gr", &codes, &names, &values, &pending), 0);
    EXPECT_EQ(pending, 0);

    // A theme asked while another one's codes are on their way is not sent: the caller waits
    // (pending 1) and the notice that comes is the running one's, with its codes.
    owner_->notices.clear();
    const int themeCodesBefore = Requests("jxiis.port.theme.codes");
    tree_->GetGroupCodes("BIND_TYPE=2;THEME_CODE=T01", &codes, &names, &values, &pending);
    tree_->GetGroupCodes("BIND_TYPE=2;THEME_CODE=T02", &codes, &names, &values, &pending);
    EXPECT_EQ(pending, 1);
    ASSERT_TRUE(paltest::PumpUntil([&] { return !owner_->notices.empty(); }, kLong));
    ASSERT_TRUE(Idle());
    owner_->Drain();
    EXPECT_EQ(owner_->notices.size(), 1u);
    EXPECT_EQ(Requests("jxiis.port.theme.codes"), themeCodesBefore + 1);
    tree_->GetGroupCodes("bind_result", &codes, &names, &values, &pending);
    EXPECT_EQ(codes, (std::vector<std::string>{"A000001", "A000002", "A000003", "A000004", "A000005"}));

    // A host error posts no notice: the next theme's answer is the only one announced.
    owner_->notices.clear();
    tree_->GetGroupCodes("BIND_TYPE=2;THEME_CODE=T09", &codes, &names, &values, &pending);
    EXPECT_EQ(pending, 1);
    ASSERT_TRUE(host_->WaitForCount({"RP", "jxiis.port.theme.codes"}, themeCodesBefore + 2));
    ASSERT_TRUE(Idle());
    EXPECT_EQ(CodesOf("BIND_TYPE=2;THEME_CODE=T02"), (std::vector<std::string>{"A000010", "A000011"}));
    owner_->Drain();
    EXPECT_EQ(owner_->notices.size(), 1u);
}

// A strategy's codes asked while a theme's codes are on their way are not sent (the caller waits
// for the notice of the running request); once that request has been answered the tree answers
// selections again: the refused request leaves it building nothing.
TEST_F(PortTreeRoad, AStrategyAskedWhileAThemesCodesRunLeavesTheTreeAnsweringSelections) {
    tree_->SetGroupMask(PORTTREE_THEME | PORTTREE_STRATEGY);
    ASSERT_TRUE(BuiltBoth()) << host_->Out();
    ASSERT_TRUE(Idle());
    owner_->Drain();
    owner_->notices.clear();
    zelcontrol::PortTextList codes, names, values;
    int pending = 0;
    tree_->GetGroupCodes("BIND_TYPE=2;THEME_CODE=T01", &codes, &names, &values, &pending);
    ASSERT_EQ(pending, 1);
    pending = 0;
    tree_->GetGroupCodes("S1", &codes, &names, &values, &pending);
    EXPECT_EQ(pending, 1);
    ASSERT_TRUE(paltest::PumpUntil([&] { return !owner_->notices.empty(); }, kLong)) << host_->Out();
    ASSERT_TRUE(Idle());
    owner_->Drain();
    EXPECT_EQ(owner_->notices, (std::vector<std::pair<pal::WPARAM, pal::LPARAM>>{{1, 0}}));
    EXPECT_FALSE(static_cast<CPortTree*>(tree_)->IsBuilding());
    owner_->notices.clear();
    ASSERT_TRUE(tree_->SelectGroupByKey("S9"));
    owner_->Drain();
    EXPECT_EQ(owner_->notices, (std::vector<std::pair<pal::WPARAM, pal::LPARAM>>{{0, 0}}));
}

}  // namespace
