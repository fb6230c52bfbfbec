// Process start with and without a browser view. The program runs itself as a child, many
// times in each mode: "plain" makes the application and a window and ends; "view" also makes a
// browser view (its page engine library is loaded and the engine's helper started). The mean
// wall time of each mode and the difference are printed. Runs offscreen.

#include <QApplication>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "pal/wnd.h"
#include "zelcontrol/htmlview.h"

namespace {

int Child(bool with_view) {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    int argc = 1;
    char name[] = "htmlview_start_bench";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    pal::CWnd host;
    host.CreateEx(0, pal::AfxRegisterWndClass(0), "", pal::WS_POPUP | pal::WS_VISIBLE,
                  pal::RECT{0, 0, 300, 200}, nullptr, 0);
    if (with_view) {
        zelcontrol::IHtmlViewEx* view = zelCreateHtmlView();
        auto* wnd = static_cast<CHtmlViewEx*>(view->GetWnd());
        wnd->CreateView(pal::WS_VISIBLE, pal::RECT{0, 0, 300, 200}, &host, 1);
        const bool ok = wnd->Page() != nullptr;
        wnd->DestroyWindow();
        view->GetUnknown()->Release();
        if (!ok) return 2;
    }
    host.DestroyWindow();
    return 0;
}

double RunMs(const char* self, const char* mode) {
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        execl(self, self, mode, static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    const auto end = std::chrono::steady_clock::now();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    return std::chrono::duration<double, std::milli>(end - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);
    if (argc > 1 && std::strcmp(argv[1], "plain") == 0) return Child(false);
    if (argc > 1 && std::strcmp(argv[1], "view") == 0) return Child(true);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    double plain = 0, view = 0;
    for (int i = 0; i < runs; ++i) {
        const double p = RunMs(argv[0], "plain");
        const double v = RunMs(argv[0], "view");
        if (p < 0 || v < 0) {
            std::fprintf(stderr, "a child failed\n");
            return 1;
        }
        plain += p, view += v;
    }
    std::printf("process start without a view: %.1f ms, with a view: %.1f ms, difference %.1f ms (%d runs)\n",
                plain / runs, view / runs, (view - plain) / runs, runs);
    return 0;
}
