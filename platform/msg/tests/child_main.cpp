// Child process of the cross-process message tests.
//   pal_msg_child client <title>  finds the window titled <title>, sends it WM_COPYDATA and posts
//                                 it the registered message "PAL_TEST_CHILD_POSTED"; exit code 0
//                                 when the send returned 4242.
//   pal_msg_child server <title>  owns a window "PalChildServer" titled <title> and runs its
//                                 loop until WM_CLOSE:
//       WM_USER+1 (a, b)           answers a + b
//       WM_COPYDATA                answers dwData * 1000 + byte count
//       WM_USER+2 (hwnd)           sends WM_USER+3 to hwnd and answers its result + 1
//       WM_USER+4 (hwnd or 0)      never returns (a hung window); first notifies hwnd with
//                                  WM_USER+5 (0, its process id)
//       "PAL_TEST_PING" (hwnd, n)  posts "PAL_TEST_PONG" (0, n + 1) to hwnd (again while refused)
//       WM_USER+6 (hwnd or 0)      makes a window whose parent is hwnd (0: the server window) and
//                                  answers its handle
//       WM_USER+7 (n)              (posted) changes its title n times in turn to <title>-aaa…,
//                                  <title>-bbb… (as long) and <title>-ccc (shorter), then to
//                                  <title>-done

#include <QCoreApplication>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "pal/error.h"
#include "pal/message.h"

namespace {

using namespace pal;

class ChildWindow : public MessageTarget {
public:
    LRESULT WindowProc(UINT, WPARAM, LPARAM) override { return 0; }
};

class ServerWindow : public MessageTarget {
public:
    ~ServerWindow() override {
        DestroyHandle();
        children_.clear();
    }

    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override {
        static const UINT ping = RegisterWindowMessage("PAL_TEST_PING");
        static const UINT pong = RegisterWindowMessage("PAL_TEST_PONG");
        if (msg == WM_USER + 1) return static_cast<LRESULT>(wParam) + lParam;
        if (msg == WM_COPYDATA) {
            const auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
            return static_cast<LRESULT>(cds->dwData * 1000 + cds->cbData);
        }
        if (msg == WM_USER + 2) return SendMessage(static_cast<HWND>(wParam), WM_USER + 3, 0, 0) + 1;
        if (msg == WM_USER + 4) {
            if (wParam != 0) SendNotifyMessage(static_cast<HWND>(wParam), WM_USER + 5, 0, ::getpid());
            for (;;)
                ::pause();
        }
        if (msg == ping) {
            // Every pong must arrive: while the parent reads more slowly than the pongs go out
            // (a loaded machine), the backlog towards it runs full and the post is tried again.
            for (int tries = 0; tries < 10000; ++tries) {
                if (PostMessage(static_cast<HWND>(wParam), pong, 0, lParam + 1) ||
                    GetLastError() != ERROR_NOT_ENOUGH_QUOTA)
                    break;
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            return 0;
        }
        if (msg == WM_USER + 6) {
            auto& child = children_.emplace_back(std::make_unique<ChildWindow>());
            if (child->CreateHandle("PalChildChild") == 0) return 0;
            child->SetHandleParent(wParam != 0 ? static_cast<HWND>(wParam) : GetSafeHwnd());
            return child->GetSafeHwnd();
        }
        if (msg == WM_USER + 7) {
            const std::string base = HandleTitle();
            const std::string titles[] = {base + "-" + std::string(120, 'a'),
                                          base + "-" + std::string(120, 'b'), base + "-ccc"};
            for (WPARAM i = 0; i < wParam; ++i)
                SetHandleTitle(titles[i % 3]);
            SetHandleTitle(base + "-done");
            return 0;
        }
        if (msg == WM_CLOSE) PostQuitMessage(0);
        return 0;
    }

private:
    std::vector<std::unique_ptr<ChildWindow>> children_;
};

int RunClient(const char* title) {
    const HWND target = FindWindow(nullptr, title);
    if (target == 0) {
        std::fprintf(stderr, "child: no window titled %s\n", title);
        return 2;
    }
    char text[] = "hello from child";
    COPYDATASTRUCT cds{0x1234, static_cast<DWORD>(std::strlen(text)), text};
    const LRESULT result = SendMessage(target, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds));
    if (result != 4242) {
        std::fprintf(stderr, "child: WM_COPYDATA answered %ld (error %u)\n", static_cast<long>(result),
                     GetLastError());
        return 3;
    }
    if (!PostMessage(target, RegisterWindowMessage("PAL_TEST_CHILD_POSTED"), 5, -7)) {
        std::fprintf(stderr, "child: post failed (error %u)\n", GetLastError());
        return 4;
    }
    return 0;
}

int RunServer(const char* title) {
    ServerWindow window;
    if (window.CreateHandle("PalChildServer", title) == 0) {
        std::fprintf(stderr, "child: no window handle (error %u)\n", GetLastError());
        return 2;
    }
    return RunMessageLoop();
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc == 3 && std::strcmp(argv[1], "client") == 0) return RunClient(argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "server") == 0) return RunServer(argv[2]);
    std::fprintf(stderr, "usage: pal_msg_child client|server <title>\n");
    return 1;
}
