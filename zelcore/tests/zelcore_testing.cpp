/*
 * Records what a screen does to its surroundings, and runs a test body again inside a private
 * installation. The windows, the site and the facility store the messages and calls they get,
 * while the capture objects replace process-wide hooks and put the former ones back. For the
 * second run, InstallRoot copies the program and its build libraries to a new folder and spawns
 * the copy, filtered to the current test, with settings passed as environment variables. The
 * parent accepts exit status 0 only together with a marker file from the child. A held child also
 * shares two pipes with its parent.
 */
#include "zelcore_testing.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include <gtest/gtest.h>

#include "pal/debug.h"
#include "pal/shared_memory.h"
#include "qbtest.h"

extern char** environ;

namespace fs = std::filesystem;

namespace zctest {

namespace {

// DrainPosted waits for this number and then erases it from the record, so tests must not use it
// for a message of their own.
constexpr pal::UINT kDrainMarker = pal::WM_APP + 0x3FF;
// Parent and child agree on these descriptor numbers: Spawn places the pipe ends there and
// ChildReadyAndWait uses them without being told.
constexpr int kChildReadyFd = 3;
constexpr int kChildHoldFd = 4;

}  // namespace

// ---- windows and the site ----------------------------------------------------------------

TestWindow::TestWindow(TestWindow* parent, pal::RECT rect) {
    const pal::DWORD style = parent != nullptr ? pal::WS_CHILD | pal::WS_VISIBLE : pal::WS_POPUP;
    CreateEx(0, "ZelcoreTestWindow", "", style, rect, parent, 0);
}

TestWindow::~TestWindow() {
    DestroyWindow();
}

pal::LRESULT TestWindow::WindowProc(pal::UINT msg, pal::WPARAM wParam, pal::LPARAM lParam) {
    messages_.push_back({msg, wParam, lParam});
    return CWnd::WindowProc(msg, wParam, lParam);
}

std::vector<Message> TestWindow::MessagesOf(pal::UINT msg) const {
    std::vector<Message> out;
    for (const Message& m : messages_)
        if (m.msg == msg) out.push_back(m);
    return out;
}

void TestWindow::DrainPosted() {
    const auto marked = [&] { return !MessagesOf(kDrainMarker).empty(); };
    ASSERT_TRUE(pal::PostMessage(hwnd(), kDrainMarker, 0, 0));
    // The number of rounds is limited, so a marker that never arrives fails the assertion below
    // instead of hanging the test.
    for (int round = 0; round < 10000 && !marked(); ++round)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_TRUE(marked());
    // The marker is taken out so that the next drain waits for its own and does not stop at this
    // one.
    std::erase_if(messages_, [](const Message& m) { return m.msg == kDrainMarker; });
}

pal::HRESULT TestSite::QueryInterface(int id, void** out) {
    if (id == zelcore::IID_IZelUnknown) {
        *out = static_cast<zelcore::IZelUnknown*>(this);
    } else if (id == zelcore::IID_IZelEventFrameMediator && offer_mediator_) {
        *out = static_cast<zelcore::IZelEventFrameMediator*>(this);
    } else {
        return pal::E_FAIL;
    }
    return 0;
}

void TestSite::ChangeParent(PFMODE mode) {
    calls_.push_back("ChangeParent:" + std::to_string(mode));
    if (next_ == nullptr) return;
    // An explicit screen_wnd_ wins over the window of the screen given to Notify13. With neither,
    // the handle is 0.
    const pal::HWND wnd = screen_wnd_ != 0 ? screen_wnd_ : (notified_ != nullptr ? notified_->GetHwnd() : 0);
    if (pal::CWnd* window = pal::CWnd::FromHandle(wnd)) window->SetParent(next_);
    host_ = next_;
}

int TestSite::ChangeParent2(HCRECTX /*ctx*/) {
    calls_.push_back("ChangeParent2");
    return change_parent2_answer_;
}

void TestSite::Notify13(zelcore::IZelScreen* screen) {
    calls_.push_back("Notify13");
    notified_ = screen;
}

zelcore::IZelScreen* TestFacility::InvokeScreen(HCRECTX ctx) {
    // The values are copied now because LT_InvokeScreen removes the context after this call; later
    // only the handle in ctx is left.
    Invocation i;
    i.ctx = ctx;
    i.sub_code = tbcx_GetSubTrCode(ctx);
    i.user_data = tbcx_GetUserData(ctx);
    i.gcode_apply = tbcx_GetGCodeApply(ctx);
    i.create_org = tbcx_GetCreateOrg(ctx);
    i.caller_frame_type = tbcx_GetCallerFrameType(ctx);
    i.has_init_pos = tbcx_GetInitPos(ctx, nullptr);
    i.version_check = tbcx_GetVersionCheck(ctx);
    i.hold_pin = tbcx_GetHoldPin(ctx);
    i.group_id = tbcx_GetGroupId(ctx);
    i.topmost = tbcx_GetTopmost(ctx);
    i.translucency = tbcx_GetTranslucency(ctx);
    i.show_cmd = tbcx_GetShowCmd(ctx);
    i.sender = tbcx_GetSenderWnd(ctx);
    i.instance = tbcx_GetInstance(ctx);
    invocations_.push_back(i);
    return invoke_answer_;
}

// ---- captured output ---------------------------------------------------------------------

namespace {
// There is room for one former sink, so two DebugCapture objects must not be alive at the same
// time.
pal::DebugSink g_previous_sink;
}

DebugCapture::DebugCapture() {
    // The sink holds this object's address, so the destructor has to replace it before lines_ is
    // gone.
    g_previous_sink = pal::SetDebugOutputSink([this](std::string_view line) { lines_.emplace_back(line); });
}

DebugCapture::~DebugCapture() {
    pal::SetDebugOutputSink(g_previous_sink);
}

bool DebugCapture::Contains(const std::string& part) const {
    for (const std::string& line : lines_)
        if (line.find(part) != std::string::npos) return true;
    return false;
}

MessageBoxCatcher::MessageBoxCatcher() {
    previous_ = pal::SetMessageBoxHook(
        [this](pal::HWND, std::string_view text, std::string_view caption, pal::UINT type) {
            texts.emplace_back(text);
            captions.emplace_back(caption);
            types.push_back(type);
            return pal::IDOK;
        });
}

MessageBoxCatcher::~MessageBoxCatcher() {
    pal::SetMessageBoxHook(std::move(previous_));
}

void EnableFrameworkLog() {
    // Static, so the block stays open and the switches stay on until the process ends; a later
    // call only sets them again.
    static pal::SharedMemory block;
    if (!block.IsOpen()) {
        ASSERT_TRUE(block.Open("ZELLOG_SHAREMEM_6AC94225_E1D7_4B5C_BFEF_2FAC474A8FDA", 52));
    }
    auto* switches = static_cast<std::int32_t*>(block.data());
    for (int i = 0; i < 4; ++i)
        switches[i] = 1;  // master, error, warning, trace
}

// ---- installation roots ------------------------------------------------------------------

bool InChild() {
    return std::getenv("ZELCORE_CHILD") != nullptr;
}

std::string ChildSetting(const std::string& name) {
    // A setting handed over as an empty text cannot be told from one that was not given.
    const char* value = std::getenv(("ZELCORE_SET_" + name).c_str());
    return value != nullptr ? value : "";
}

namespace {

// A folder of the test's own for each installation root: a root made earlier in this process
// (the program file, its libraries, its user files) never reaches a later one.
std::string FreshRootName(const std::string& name) {
    static int made = 0;
    // The name "root" becomes "root-1" on the first call and "root-2" on the second; the counter
    // is shared by all names.
    return name + "-" + std::to_string(++made);
}

}  // namespace

InstallRoot::InstallRoot(const std::string& name) : root_(qbtest::MakeInstallRoot(FreshRootName(name))) {
    // The program is copied, not linked, so that /proc/self/exe in the child leads to the trade
    // folder, on which ChildTrade relies.
    const fs::path exe = fs::read_symlink("/proc/self/exe");
    fs::copy_file(exe, fs::path(Trade()) / exe.filename(), fs::copy_options::overwrite_existing);
    // Every library of the build that this program has loaded.
    const std::string dist = std::string(ZELCORE_DIST_TRADE) + "/";
    std::ifstream maps("/proc/self/maps");
    std::set<std::string> copied;
    for (std::string line; std::getline(maps, line);) {
        // In a maps line the path begins at the first slash; anonymous mappings have none and are
        // skipped.
        const std::size_t slash = line.find('/');
        if (slash == std::string::npos) continue;
        const std::string path = line.substr(slash);
        // A library appears once for each mapped segment, so the set keeps it from being copied
        // again. Paths outside the build folder, such as system libraries, are left where they
        // are.
        if (path.rfind(dist, 0) != 0 || !copied.insert(path).second) continue;
        fs::copy_file(path, fs::path(Trade()) / fs::path(path).filename(),
                      fs::copy_options::overwrite_existing);
    }
}

void InstallRoot::WriteSystemData(const std::string& file, const std::string& bytes) const {
    qbtest::WriteFile(SystemData() + "/" + file, bytes);
}

void InstallRoot::PlaceModule(const std::string& built, const std::string& relative) const {
    const fs::path target = fs::path(Trade()) / relative;
    fs::create_directories(target.parent_path());
    fs::copy_file(built, target, fs::copy_options::overwrite_existing);
}

void InstallRoot::Set(const std::string& name, const std::string& value) {
    std::erase_if(settings_, [&](const auto& s) { return s.first == name; });
    settings_.emplace_back(name, value);
}

int InstallRoot::Spawn(int ready_fd, int hold_fd) const {
    // The filter is built from the running test, so Spawn must be called from within a test.
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    const std::string exe = Trade() + "/" + fs::read_symlink("/proc/self/exe").filename().string();
    const std::string filter = std::string("--gtest_filter=") + info->test_suite_name() + "." + info->name();

    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        // Entries of this process are dropped so that the child sees only the settings of this
        // root and loads libraries from its trade folder.
        if (entry.rfind("LD_LIBRARY_PATH=", 0) == 0 || entry.rfind("ZELCORE_", 0) == 0) continue;
        env.push_back(entry);
    }
    env.push_back("ZELCORE_CHILD=1");
    env.push_back("QB_KEEP_TEST_DIR=1");  // the folder belongs to this process
    env.push_back("LD_LIBRARY_PATH=" + Trade());
    for (const auto& [name, value] : settings_)
        env.push_back("ZELCORE_SET_" + name + "=" + value);

    std::vector<char*> envp;
    // Pointers are taken only once env is complete, because a further push_back could move the
    // strings.
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string arg0 = exe;
    std::string arg1 = filter;
    char* argv[] = {arg0.data(), arg1.data(), nullptr};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The duplicates at 3 and 4 stay open across the exec, while the original pipe ends, opened
    // with O_CLOEXEC, are closed by it.
    if (ready_fd >= 0) posix_spawn_file_actions_adddup2(&actions, ready_fd, kChildReadyFd);
    if (hold_fd >= 0) posix_spawn_file_actions_adddup2(&actions, hold_fd, kChildHoldFd);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

namespace {

constexpr const char* kRanMarker = "child-ran";

// The child's exit status; a child that passed without reaching the test body (a filter that
// matched nothing) counts as failed.
int WaitExit(int pid, const std::string& marker) {
    int status = 0;
    if (pid <= 0 || waitpid(pid, &status, 0) != pid) return -1;
    // A child killed by a signal gives 128 plus the signal number, for example 134 for SIGABRT
    // (6), so it cannot pass for success.
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (code == 0 && !fs::exists(marker)) return InstallRoot::kChildRanNoTest;
    return code;
}

}  // namespace

int InstallRoot::RunChild() const {
    const std::string marker = root_ + "/" + kRanMarker;
    // A marker left by an earlier run in the same root would hide a child that ran no test.
    fs::remove(marker);
    return WaitExit(Spawn(-1, -1), marker);
}

void MarkChildRan() {
    // The parent of the trade folder is the root, which is where RunChild and StartHeld look for
    // the marker.
    qbtest::WriteFile((fs::path(ChildTrade()).parent_path() / kRanMarker).string(), "1");
}

void InstallRoot::StartHeld(Held& held) const {
    int ready[2];
    int hold[2];
    ASSERT_EQ(pipe2(ready, O_CLOEXEC), 0);
    // The child must not inherit the parent's end of this pipe: with its own copy of the write end
    // open, its read would never see the end of the pipe.
    ASSERT_EQ(pipe2(hold, O_CLOEXEC), 0);
    held.marker_ = root_ + "/" + kRanMarker;
    fs::remove(held.marker_);
    held.pid_ = Spawn(ready[1], hold[0]);
    // The parent gives up the child's ends. If it kept ready[1], WaitReady would block forever
    // after a child that died early.
    close(ready[1]);
    close(hold[0]);
    held.ready_fd_ = ready[0];
    held.hold_fd_ = hold[1];
    ASSERT_GT(held.pid_, 0);
}

bool InstallRoot::Held::WaitReady() {
    char byte = 0;
    // When the child ends without writing, its end closes and read returns 0, which gives false.
    return read(ready_fd_, &byte, 1) == 1;
}

int InstallRoot::Held::Release() {
    // Closing this end is the signal to go on. It must come before WaitExit, or parent and child
    // would wait for each other.
    if (hold_fd_ >= 0) close(hold_fd_);
    hold_fd_ = -1;
    if (ready_fd_ >= 0) close(ready_fd_);
    ready_fd_ = -1;
    const int status = WaitExit(pid_, marker_);
    pid_ = -1;
    return status;
}

InstallRoot::Held::~Held() {
    // A child that was not released is let go and waited for here. Release sets pid_ to -1, so it
    // is not waited for twice.
    if (pid_ > 0) Release();
}

bool RanInInstallRoot(const std::function<void(InstallRoot&)>& prepare) {
    if (InChild()) {
        // The mark is set before the test body goes on, so it proves that the test was reached,
        // not that it passed.
        MarkChildRan();
        return false;
    }
    InstallRoot root("root");
    prepare(root);
    // A failed child is reported without leaving the function, so the parent still gets true and
    // can skip the body.
    EXPECT_EQ(root.RunChild(), 0) << "the child's assertions failed (its output is above)";
    return true;
}

std::string ChildTrade() {
    return fs::read_symlink("/proc/self/exe").parent_path().string();
}

void ChildReadyAndWait() {
    ASSERT_EQ(write(kChildReadyFd, "r", 1), 1);
    char byte = 0;
    // The parent writes nothing to this pipe; the loop ends when read returns 0, once the parent's
    // end is closed by Release or by the end of the parent.
    while (read(kChildHoldFd, &byte, 1) > 0) {
    }
}

}  // namespace zctest
