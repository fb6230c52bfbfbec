#pragma once

// A desktop of its own for a test: an X server in memory (Xvfb, on a free display number it
// chooses itself) with a small window manager (openbox), real pointer and key input through the
// XTest extension (xdotool), the window manager's own roads (activation of an iconified window),
// and grabs of the whole screen saved as PNG files. Everything started here ends with the
// object.
//
// A grab reads the server's framebuffer, which Xvfb keeps in a file (-fbdir): the picture a
// monitor would show. A client-side grab such as "xwd -root" is not that picture: when windows
// have colormaps of their own (Qt gives its windows one) it puts the image together colormap by
// colormap, reading each part through the lowest window that has the colormap, and a part
// covered by another window reads black there (a program's dialog over its own frame came out
// as a black rectangle). The server draws no pointer, so that it stays out of the pictures.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QImage>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "qbtest.h"

namespace qbdesktop {

// Where a program of the desktop tools lives, "" when it is not installed.
inline std::string Tool(const char* name) {
    for (const char* dir : {"/usr/bin", "/usr/local/bin", "/bin"}) {
        const std::string path = std::string(dir) + "/" + name;
        if (::access(path.c_str(), X_OK) == 0) return path;
    }
    return {};
}

struct WindowGeometry {
    int x = 0, y = 0, width = 0, height = 0;
};

// The places and sizes of the screens that the main program's log gives after an arrangement of
// its screens ("Quillbarrow arranged <what>:" and one "x,y,WxH" per screen, in the order the
// screens were opened), from the last such line.
inline std::vector<WindowGeometry> Arranged(const std::string& log, const std::string& what) {
    std::vector<WindowGeometry> out;
    const std::string head = "Quillbarrow arranged " + what + ":";
    const auto at = log.rfind(head);
    if (at == std::string::npos) return out;
    std::istringstream line(log.substr(at + head.size(), log.find('\n', at) - at - head.size()));
    std::string item;
    while (line >> item) {
        WindowGeometry g;
        if (std::sscanf(item.c_str(), "%d,%d,%dx%d", &g.x, &g.y, &g.width, &g.height) == 4) out.push_back(g);
    }
    return out;
}

// Waits until `done` holds, asking every 100 ms, at most `limit`; whether it came to hold. For a
// thread that drives the desktop as a user does while the program's loop runs on another.
inline bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    for (const auto until = std::chrono::steady_clock::now() + limit;
         std::chrono::steady_clock::now() < until;
         std::this_thread::sleep_for(std::chrono::milliseconds(100)))
        if (done()) return true;
    return false;
}

class DesktopSession {
public:
    DesktopSession() = default;
    DesktopSession(const DesktopSession&) = delete;
    DesktopSession& operator=(const DesktopSession&) = delete;
    ~DesktopSession() { Stop(); }

    // What is missing to run a desktop, "" when all is there.
    static std::string Missing() {
        std::string missing;
        for (const char* tool : {"Xvfb", "openbox", "xdotool", "xprop", "xwininfo"})
            if (Tool(tool).empty()) missing += std::string(missing.empty() ? "" : ", ") + tool;
        return missing;
    }

    // Starts the server (96 dots an inch, so that one pixel is one pixel) and the window manager.
    bool Start(const std::string& log_dir) {
        int fds[2];
        if (::pipe(fds) != 0) return false;
        const std::string fd = std::to_string(fds[1]);
        const std::string screen_dir = log_dir + "/screen";
        std::filesystem::create_directories(screen_dir);
        screen_file_ = screen_dir + "/Xvfb_screen0";
        server_ = Launch({Tool("Xvfb"), "-displayfd", fd, "-screen", "0", "1600x1000x24", "-dpi", "96",
                          "-fbdir", screen_dir, "-nocursor", "-nolisten", "tcp", "-noreset"},
                         log_dir + "/xvfb.log", fds[1]);
        ::close(fds[1]);
        std::string number;
        for (int waited = 0; waited < 30000 && number.find('\n') == std::string::npos; waited += 100) {
            pollfd p{fds[0], POLLIN, 0};
            if (::poll(&p, 1, 100) > 0) {
                char buffer[16];
                const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
                if (n <= 0) break;
                number.append(buffer, static_cast<std::size_t>(n));
            }
        }
        ::close(fds[0]);
        if (number.find('\n') == std::string::npos) return false;
        display_ = ":" + number.substr(0, number.find('\n'));
        wm_ = Launch({Tool("openbox"), "--sm-disable"}, log_dir + "/openbox.log", -1);
        KeepGlDriverLoaded();
        // The window manager owns the screen's manager selection, then sets up its desktops.
        int desktops = 0;
        for (int waited = 0; waited < 30000 && desktops == 0; waited += 100) {
            if (Run(Tool("xprop") + " -root _NET_SUPPORTING_WM_CHECK").find("window id") != std::string::npos)
                desktops = DesktopCount();
            if (desktops == 0) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        // Both come before its start is over, and a window mapped in between can be left unmapped
        // and unmanaged on a loaded machine. A change of the number of desktops is answered by its
        // event loop alone: once the number follows a request (one more and back), the loop runs.
        // (A desktop switch would do as well, but it shows the desktop's name in a box over the
        // middle of the screen for most of a second, where the first windows' buttons are.)
        // The first key of the session comes from the server's test keyboard, whose key map the
        // core keyboard then takes: every client is told the map changed, and the window manager
        // lets go of its keys (Alt+F4 among them) until it has taken them again, so that a close key
        // pressed meanwhile reached the window instead. A key that does nothing goes first, and the
        // window manager's answer to the desktops comes after it has read that news.
        if (desktops == 0) return false;
        Xdotool("key shift");
        return SetDesktopCount(desktops + 1) && SetDesktopCount(desktops);
    }

    const std::string& Display() const { return display_; }

    // The number of desktops the window manager keeps, 0 when it says none.
    int DesktopCount() const {
        const std::string said = Run(Tool("xprop") + " -root _NET_NUMBER_OF_DESKTOPS");
        const auto eq = said.find("= ");
        return eq == std::string::npos ? 0 : std::atoi(said.c_str() + eq + 2);
    }
    // Asks the window manager for another number of desktops and waits until it keeps that many.
    bool SetDesktopCount(int count) const {
        for (int waited = 0; waited < 30000; waited += 100) {
            Xdotool("set_num_desktops " + std::to_string(count));
            if (DesktopCount() == count) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }

    // Runs a command line on this display and returns what it printed.
    std::string Run(const std::string& command) const {
        const std::string line = "DISPLAY=" + display_ + " " + command + " 2>/dev/null";
        std::string out;
        if (FILE* pipe = ::popen(line.c_str(), "r")) {
            char buffer[4096];
            std::size_t n;
            while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
                out.append(buffer, n);
            ::pclose(pipe);
        }
        return out;
    }
    std::string Xdotool(const std::string& arguments) const { return Run(Tool("xdotool") + " " + arguments); }

    // The first visible window whose name matches the pattern (of process `pid` when not 0: many
    // windows of a program, and of two programs, share a title), waiting up to `limit`.
    std::optional<unsigned long> WaitWindow(const std::string& name_pattern,
                                            std::chrono::milliseconds limit = std::chrono::seconds(60),
                                            long pid = 0) const {
        const auto until = std::chrono::steady_clock::now() + limit;
        do {
            const std::vector<unsigned long> found = Windows(name_pattern, pid);
            if (!found.empty()) return found.front();
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        } while (std::chrono::steady_clock::now() < until);
        return std::nullopt;
    }
    // The visible windows whose name matches (of process `pid` when not 0).
    std::vector<unsigned long> Windows(const std::string& name_pattern, long pid = 0) const {
        std::istringstream ids(Xdotool("search --onlyvisible" +
                                       (pid != 0 ? " --all --pid " + std::to_string(pid) : std::string()) +
                                       " --name '" + name_pattern + "'"));
        return {std::istream_iterator<unsigned long>(ids), std::istream_iterator<unsigned long>()};
    }
    WindowGeometry Geometry(unsigned long window) const {
        WindowGeometry g;
        std::istringstream out(Xdotool("getwindowgeometry --shell " + std::to_string(window)));
        std::string line;
        while (std::getline(out, line)) {
            const auto eq = line.find('=');
            if (eq == std::string::npos) continue;
            const int value = std::atoi(line.c_str() + eq + 1);
            const std::string key = line.substr(0, eq);
            if (key == "X") g.x = value;
            if (key == "Y") g.y = value;
            if (key == "WIDTH") g.width = value;
            if (key == "HEIGHT") g.height = value;
        }
        return g;
    }
    // The visible windows of an X class (WM_CLASS), which names a program's windows whatever
    // their titles.
    std::vector<unsigned long> WindowsOfClass(const std::string& class_pattern) const {
        std::istringstream ids(Xdotool("search --onlyvisible --class '" + class_pattern + "'"));
        return {std::istream_iterator<unsigned long>(ids), std::istream_iterator<unsigned long>()};
    }
    // The shown windows of an X class that the window manager does not manage (menus and other
    // pop-ups stay children of the root), larger than a pixel, oldest first.
    std::vector<unsigned long> Popups(const std::string& wm_class) const {
        const std::vector<unsigned long> shown = WindowsOfClass("^" + wm_class + "$");
        std::vector<unsigned long> found;
        std::istringstream lines(Run(Tool("xwininfo") + " -root -children"));
        for (std::string line; std::getline(lines, line);) {
            if (line.find("(\"" + wm_class + "\" \"" + wm_class + "\")") == std::string::npos) continue;
            const auto size = line.find(")  ");
            if (size == std::string::npos || line.compare(size + 3, 4, "1x1+") == 0) continue;
            std::istringstream fields(line);
            std::string id;
            fields >> id;
            const unsigned long window = std::stoul(id, nullptr, 16);
            if (std::find(shown.begin(), shown.end(), window) != shown.end()) found.push_back(window);
        }
        std::sort(found.begin(), found.end());
        return found;
    }
    // The window the window manager holds active (the one its keys, Alt+F4 among them, act on), 0
    // when none.
    unsigned long ActiveWindow() const {
        return std::strtoul(Xdotool("getactivewindow").c_str(), nullptr, 10);
    }
    // The window manager's word on the window: iconified or not.
    bool Iconic(unsigned long window) const {
        return Run(Tool("xprop") + " -id " + std::to_string(window) + " WM_STATE").find("Iconic") !=
               std::string::npos;
    }

    // The pictures of its icon a window gives the window manager and a task bar (_NET_WM_ICON:
    // the width, the height and the ARGB pixels of each size in turn), none when it gives none.
    std::vector<QImage> WindowIcons(unsigned long window) const {
        const std::string said = Run(Tool("xprop") + " -id " + std::to_string(window) +
                                     " -notype -f _NET_WM_ICON 32c _NET_WM_ICON");
        std::vector<QImage> icons;
        const auto eq = said.find("= ");
        if (eq == std::string::npos) return icons;
        std::vector<std::uint32_t> values;
        std::istringstream numbers(said.substr(eq + 2));
        for (std::string item; std::getline(numbers, item, ',');)
            values.push_back(static_cast<std::uint32_t>(std::strtoul(item.c_str(), nullptr, 10)));
        for (std::size_t at = 0; at + 2 <= values.size();) {
            const std::uint32_t width = values[at], height = values[at + 1];
            if (width == 0 || height == 0 || width > 1024 || height > 1024 ||
                values.size() - at - 2 < std::size_t{width} * height)
                break;
            QImage image(static_cast<int>(width), static_cast<int>(height), QImage::Format_ARGB32);
            at += 2;
            for (std::uint32_t y = 0; y < height; ++y)
                for (std::uint32_t x = 0; x < width; ++x)
                    image.setPixel(static_cast<int>(x), static_cast<int>(y), values[at++]);
            icons.push_back(image);
        }
        return icons;
    }

    // The window manager stopped and let go on again: while it is stopped, nothing waits on it
    // (a window it manages is not mapped, placed or activated).
    void FreezeWindowManager(bool frozen) const {
        if (wm_ > 0) ::kill(wm_, frozen ? SIGSTOP : SIGCONT);
    }

    // Real input (XTest): a click at a point of the screen, typing, keys.
    void Click(int x, int y, int button = 1) const {
        Xdotool("mousemove --sync " + std::to_string(x) + " " + std::to_string(y) + " click " +
                std::to_string(button));
    }
    void DoubleClick(int x, int y) const {
        Xdotool("mousemove --sync " + std::to_string(x) + " " + std::to_string(y) +
                " click --repeat 2 --delay 80 1");
    }
    // A drag with the left button from one point of the screen to another, in a few steps.
    void Drag(int from_x, int from_y, int to_x, int to_y) const {
        Xdotool("mousemove --sync " + std::to_string(from_x) + " " + std::to_string(from_y) + " mousedown 1");
        for (int step = 1; step <= 4; ++step)
            Xdotool("mousemove --sync " + std::to_string(from_x + (to_x - from_x) * step / 4) + " " +
                    std::to_string(from_y + (to_y - from_y) * step / 4));
        Xdotool("mouseup 1");
    }
    void Move(int x, int y) const {
        Xdotool("mousemove --sync " + std::to_string(x) + " " + std::to_string(y));
    }
    void Type(const std::string& text) const { Xdotool("type --delay 40 '" + text + "'"); }
    void Key(const std::string& keys) const { Xdotool("key --delay 80 " + keys); }

    // The whole screen as the server shows it, saved as <dir>/<name>.png.
    QImage Grab(const std::string& dir, const std::string& name) const {
        QImage image = ReadXwd(screen_file_);
        if (!image.isNull()) image.save(QString::fromStdString(dir + "/" + name + ".png"), "PNG");
        return image;
    }

    void Stop() {
        for (pid_t* pid : {&wm_, &server_}) {
            if (*pid <= 0) continue;
            ::kill(*pid, SIGTERM);
            int status = 0;
            for (int waited = 0; waited < 5000 && ::waitpid(*pid, &status, WNOHANG) == 0; waited += 50)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            if (::waitpid(*pid, &status, WNOHANG) == 0) {
                ::kill(*pid, SIGKILL);
                ::waitpid(*pid, &status, 0);
            }
            *pid = 0;
        }
    }

private:
    // Under LeakSanitizer the programs started from here on (and this process's own windows)
    // keep Mesa's software GL driver loaded to their end, through the stand-in of
    // testsupport/keep_gl_driver.c: unloaded at the end, the driver's own strings are reported
    // as leaks that name no module. The server and the window manager are started before.
    static void KeepGlDriverLoaded() {
#if defined(__SANITIZE_ADDRESS__)
        const std::string folder = qbtest::HelperPath("gl-driver");
        if (std::filesystem::exists(folder + "/swrast_dri.so"))
            ::setenv("LIBGL_DRIVERS_PATH", folder.c_str(), 1);
#endif
    }

    pid_t Launch(const std::vector<std::string>& argv, const std::string& log, int keep_fd) const {
        const pid_t pid = ::fork();
        if (pid != 0) return pid;
        const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (out >= 0) {
            ::dup2(out, 1);
            ::dup2(out, 2);
        }
        for (int fd = 3; fd < 1024; ++fd)
            if (fd != keep_fd) ::close(fd);
        if (!display_.empty()) ::setenv("DISPLAY", display_.c_str(), 1);
        std::vector<char*> args;
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        ::execv(args[0], args.data());
        ::_exit(127);
    }

    // An XWD image of a 24-bit TrueColor screen (the form of Xvfb's framebuffer file).
    static QImage ReadXwd(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        const std::string d((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (d.size() < 100) return {};
        const auto field = [&](int i) {
            const auto* p = reinterpret_cast<const unsigned char*>(d.data()) + 4 * i;
            return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
                   p[3];
        };
        const std::uint32_t header = field(0), width = field(4), height = field(5), bpp = field(11) / 8,
                            bpl = field(12), colours = field(19), msb = field(7);
        const std::size_t start = header + std::size_t{colours} * 12;
        if (bpp < 3 || d.size() < start + std::size_t{bpl} * height) return {};
        QImage image(static_cast<int>(width), static_cast<int>(height), QImage::Format_RGB32);
        for (std::uint32_t y = 0; y < height; ++y) {
            const auto* row = reinterpret_cast<const unsigned char*>(d.data()) + start + std::size_t{bpl} * y;
            auto* out = reinterpret_cast<QRgb*>(image.scanLine(static_cast<int>(y)));
            for (std::uint32_t x = 0; x < width; ++x) {
                const unsigned char* p = row + std::size_t{bpp} * x;
                out[x] = msb ? qRgb(p[bpp - 3], p[bpp - 2], p[bpp - 1]) : qRgb(p[2], p[1], p[0]);
            }
        }
        return image;
    }

    std::string display_;
    std::string screen_file_;  // the server's framebuffer
    pid_t server_ = 0, wm_ = 0;
};

// While it lives, the programs a test starts show their windows on the desktop (its display, the
// xcb platform); after, they are offscreen again.
class ProgramsOnDesktop {
public:
    explicit ProgramsOnDesktop(const DesktopSession& desk) {
        setenv("DISPLAY", desk.Display().c_str(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
    }
    ~ProgramsOnDesktop() {
        unsetenv("DISPLAY");
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    ProgramsOnDesktop(const ProgramsOnDesktop&) = delete;
    ProgramsOnDesktop& operator=(const ProgramsOnDesktop&) = delete;
};

}  // namespace qbdesktop
