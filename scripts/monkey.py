#!/usr/bin/env python3
"""Random but plausible real input on the running demo, watched the way a tester watches it.

    scripts/monkey.py [--build-dir DIR] [--seconds S] [--seed N] [--out DIR]
    scripts/monkey.py --replay LOG [--build-dir DIR] [--out DIR]

It stages the demo (qbmain_demo of the build directory: the local host, the download server, the
launcher and the main program) on an X server of its own (Xvfb) with a window manager (openbox),
waits until the demo has walked its road and left the program to the user, and then drives it for
the given time with real pointer and key input (XTest, through xdotool): clicks, right clicks,
double clicks, drags of the frame's caption and edge and of the screens' captions and edges, wheel
turns, letters and digits, Return, Escape, Tab, the arrows, the function keys, and a screen from
the screen menu every 20 s. The seed (printed; a new one when none is given) makes the run again.

Guard rails, so that a run stays in the program: the frame's own close box and the other buttons
of its caption are never pressed; the close question is answered with CANCEL and the program's
other questions (the sign-off's among them) with Cancel, through the window manager's close;
the PIN and the password are typed right half the time (PIN 123456, user demo, password demo1234);
the screen lock is undone through its way back and its prompt with the password; stray windows
(a page's source view, a file dialog) are closed; when a dozen screens are open, the active one
is closed first.

What it watches, as a tester would:
  - every sanitizer report of every program of the session (ASAN_OPTIONS etc. below point them at
    OUT/sanitizer): the report is kept in OUT/reports with the last actions before it;
  - a process of the session that ends (the demo, the host, the PC server, the main program);
  - a crash report of the main program (its System/log folder is copied to OUT/crash before the
    demo removes its world);
  - a frame that stops painting: neither the ticker area nor the rest of the frame changes on the
    screen for 30 s while the frame is shown and not locked (the input changes the screen too);
  - the main program's resident memory, once a minute and in the summary at the end.
The exit status is 0 when nothing of that was seen, 1 on a report, a crash, an ended process or a
hang, 2 when the demo could not be staged.

Every action is written to OUT/monkey.log with its time from the start of the input; --replay LOG
plays the actions of such a log again at their times (the guard rails act as they come).

Reports from the toolkit's web engine are kept out only as the tests keep them out: the web
engine's own process is not built by us and is not instrumented; its Chromium runs with
"--disable-gpu --no-sandbox" (testsupport/webengine_setup.h); the suppressions are the tests'
own (scripts/asan.supp, scripts/lsan.supp); the one check that the tests of programs running the
web engine leave out, new_delete_type_mismatch (its Chromium frees some objects with another
type's size: QB_WEBENGINE_ASAN_OPTIONS in cmake/QbHelpers.cmake), is left out here too; Mesa's
software GL driver stays loaded to the program's end through build/tests/gl-driver
(testsupport/keep_gl_driver.c). Nothing else is left out. MONKEY_ASAN_OPTIONS adds options (for
a closer look: fast_unwind_on_malloc=0 gives whole stacks through libraries built without frame
pointers, at a much slower pace).

Python's standard library only, with Xvfb, openbox, xdotool and xwininfo (scripts/setup.sh).
"""

import argparse
import collections
import glob
import os
import random
import re
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
PIN = "123456"
PASSWORD = "demo1234"
SCREEN_W, SCREEN_H = 1600, 1000
MENU_EVERY = 20.0  # seconds between screens from the menu
HANG_AFTER = 30.0  # seconds without a change on the screen
MAX_SCREENS = 12
END_WAIT = 180  # seconds for the programs to end after the user's close
# The frame draws its own caption, with its buttons (minimise, maximise, close) at the right.
FRAME_CAPTION, FRAME_BUTTONS = 30, 120
# The watched programs of the session, by the name of their executable.
WATCHED = ("qbmain_demo", "hostsim", "QBWexServer", "QBMain")
# The close question: 315 x 340, CANCEL in its band (QBMain/src/dialogs.cpp).
CLOSE_QUESTION = (315, 340)
CLOSE_CANCEL = (157, 277)
CLOSE_LOGOUT = (157, 312)


def now():
    return time.monotonic()


class Desktop:
    """An X server in memory with openbox; grabs read the server's framebuffer file."""

    def __init__(self, out):
        self.out = out
        self.fbdir = os.path.join(out, "screen")
        os.makedirs(self.fbdir, exist_ok=True)
        self.procs = []
        self.display = None

    def start(self):
        r, w = os.pipe()
        xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(w), "-screen", "0", "%dx%dx24" % (SCREEN_W, SCREEN_H), "-dpi", "96",
             "-fbdir", self.fbdir, "-nocursor", "-nolisten", "tcp", "-noreset"],
            pass_fds=(w,), stdout=open(os.path.join(self.out, "xvfb.log"), "w"), stderr=subprocess.STDOUT,
            start_new_session=True)
        os.close(w)
        self.procs.append(xvfb)
        number = b""
        deadline = now() + 30
        while b"\n" not in number and now() < deadline:
            chunk = os.read(r, 16)
            if not chunk:
                break
            number += chunk
        os.close(r)
        if b"\n" not in number:
            return False
        self.display = ":" + number.decode().strip()
        wm = subprocess.Popen(["openbox", "--sm-disable"], env=self.env(),
                              stdout=open(os.path.join(self.out, "openbox.log"), "w"),
                              stderr=subprocess.STDOUT, start_new_session=True)
        self.procs.append(wm)
        deadline = now() + 30
        while now() < deadline:
            if "window id" in self.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"]):
                # The session's first key switches the core keyboard to the test keyboard's
                # map, and the window manager lets go of its keys until it has taken them
                # again: a key that does nothing goes first, not the first key of a walk.
                self.xdo("key", "shift")
                return True
            time.sleep(0.2)
        return False

    def env(self, base=None):
        env = dict(base if base is not None else os.environ)
        env["DISPLAY"] = self.display
        return env

    def run(self, argv, timeout=20):
        try:
            return subprocess.run(argv, env=self.env(), stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                  timeout=timeout, text=True).stdout
        except subprocess.TimeoutExpired:
            return ""

    def xdo(self, *args):
        return self.run(["xdotool"] + [str(a) for a in args])

    def windows(self, *query):
        return [int(w) for w in self.xdo("search", "--onlyvisible", *query).split()]

    def geometry(self, window):
        g = {}
        for line in self.xdo("getwindowgeometry", "--shell", window).splitlines():
            key, _, value = line.partition("=")
            if value.lstrip("-").isdigit():
                g[key] = int(value)
        if not {"X", "Y", "WIDTH", "HEIGHT"} <= g.keys():
            return None
        return g["X"], g["Y"], g["WIDTH"], g["HEIGHT"]

    def name(self, window):
        return self.xdo("getwindowname", window).rstrip("\n")

    def iconic(self, window):
        return "Iconic" in self.run(["xprop", "-id", str(window), "WM_STATE"])

    def popups(self, wm_class="QBMain"):
        """The shown pop-ups (menus) of a class: unmanaged children of the root."""
        shown = set(self.windows("--class", "^%s$" % wm_class))
        found = []
        for line in self.run(["xwininfo", "-root", "-children"]).splitlines():
            if '("%s" "%s")' % (wm_class, wm_class) not in line or ")  1x1+" in line:
                continue
            w = int(line.split()[0], 16)
            if w in shown:
                found.append(w)
        return found

    def grab(self):
        """The screen as (width, height, bytes per line, pixel bytes), or None."""
        try:
            with open(os.path.join(self.fbdir, "Xvfb_screen0"), "rb") as f:
                data = f.read()
        except OSError:
            return None
        if len(data) < 100:
            return None
        field = [int.from_bytes(data[4 * i:4 * i + 4], "big") for i in range(25)]
        header, width, height, bpl, colours = field[0], field[4], field[5], field[12], field[19]
        start = header + colours * 12
        return width, height, bpl, data[start:start + bpl * height]

    def stop(self):
        for p in reversed(self.procs):
            if p.poll() is None:
                p.terminate()
                try:
                    p.wait(5)
                except subprocess.TimeoutExpired:
                    p.kill()
                    p.wait()


def alive(pid):
    """Whether a process runs (a zombie has ended)."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except (OSError, IndexError):
        return False


def region(shot, x, y, w, h):
    """The bytes of a rectangle of a grab (clipped to the screen)."""
    if shot is None:
        return b""
    width, height, bpl, px = shot
    x0, y0 = max(0, x), max(0, y)
    x1, y1 = min(width, x + w), min(height, y + h)
    if x1 <= x0 or y1 <= y0:
        return b""
    return b"".join(px[row * bpl + 4 * x0:row * bpl + 4 * x1] for row in range(y0, y1, 2))


def save_png(shot, path):
    """A grab saved as a PNG file (RGB, no filter)."""
    if shot is None:
        return False
    width, height, bpl, px = shot
    rows = bytearray()
    for y in range(height):
        row = px[y * bpl:y * bpl + 4 * width]
        rgb = bytearray(3 * width)
        rgb[0::3], rgb[1::3], rgb[2::3] = row[2::4], row[1::4], row[0::4]
        rows += b"\0" + rgb

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    png = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
           chunk(b"IDAT", zlib.compress(bytes(rows), 3)) + chunk(b"IEND", b""))
    with open(path, "wb") as f:
        f.write(png)
    return True


def caption_blue(b, g, r):
    return b > 150 and r < 90 and 100 < g < 175


def active_caption(shot, frame):
    """The active screen's caption inside the frame, found by its colour (the one wide band of
    it), as (left, right, top, bottom), or None."""
    if shot is None or frame is None:
        return None
    width, height, bpl, px = shot
    fx, fy, fw, fh = frame
    x0, x1 = max(0, fx), min(width, fx + fw)
    y0, y1 = max(0, fy + 30), min(height, fy + fh)
    best, best_count = -1, 0
    for y in range(y0, y1):
        row = px[y * bpl:(y + 1) * bpl]
        count = 0
        for x in range(x0, x1, 8):
            if caption_blue(row[4 * x], row[4 * x + 1], row[4 * x + 2]):
                count += 1
        if count > best_count:
            best, best_count = y, count
    if best_count < 150 // 8:
        return None
    row = px[best * bpl:(best + 1) * bpl]
    blue = [x for x in range(x0, x1) if caption_blue(row[4 * x], row[4 * x + 1], row[4 * x + 2])]
    left, right = blue[0], blue[-1]
    top = bottom = best
    x = max(left, right - 75)

    def at(y):
        return caption_blue(px[y * bpl + 4 * x], px[y * bpl + 4 * x + 1], px[y * bpl + 4 * x + 2])

    while top > y0 and at(top - 1):
        top -= 1
    while bottom + 1 < y1 and at(bottom + 1):
        bottom += 1
    return left, right, top, bottom


class Session:
    """The demo and the programs it starts, with the sanitizers' and the programs' own reports."""

    def __init__(self, build, out, desk):
        self.build = build
        self.out = out
        self.desk = desk
        self.tmp = os.path.join(out, "tmp")
        self.san = os.path.join(out, "sanitizer")
        self.crash = os.path.join(out, "crash")
        self.pictures = os.path.join(out, "pictures")
        for d in (self.tmp, self.san, self.crash):
            os.makedirs(d, exist_ok=True)
        self.demo = None
        self.demo_out = os.path.join(out, "demo.log")
        self.log = os.path.join(self.pictures, "qbmain.log")
        self.log_at = 0
        self.screens = []

    def environment(self):
        env = self.desk.env()
        env["TMPDIR"] = self.tmp
        env["QT_QPA_PLATFORM"] = "xcb"
        # The web engine as the tests run it (testsupport/webengine_setup.h).
        env["QTWEBENGINE_DISABLE_SANDBOX"] = "1"
        env.setdefault("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu --no-sandbox")
        # The sanitizers' options of scripts/sanitize.sh, each report to a file of its own here.
        supp = os.path.join(ROOT, "scripts")
        env["ASAN_OPTIONS"] = ":".join([
            "suppressions=%s/asan.supp" % supp, "detect_leaks=1", "abort_on_error=0",
            "strict_string_checks=1", "check_initialization_order=1", "strict_init_order=1",
            "detect_stack_use_after_return=1", "print_summary=1", "log_exe_name=1",
            "log_path=%s/asan" % self.san,
            # The web engine's Chromium frees some objects with a sized delete of another type's
            # size inside the library; the tests of programs that run it leave that one check out
            # too (QB_WEBENGINE_ASAN_OPTIONS in cmake/QbHelpers.cmake).
            "new_delete_type_mismatch=0"])
        if os.environ.get("MONKEY_ASAN_OPTIONS"):
            env["ASAN_OPTIONS"] += ":" + os.environ["MONKEY_ASAN_OPTIONS"]
        env["LSAN_OPTIONS"] = "suppressions=%s/lsan.supp:print_suppressions=0" % supp
        env["UBSAN_OPTIONS"] = "halt_on_error=1:print_stacktrace=1:log_path=%s/ubsan" % self.san
        # Mesa's software GL driver kept loaded to the end, as the desktop tests keep it: unloaded,
        # its strings are reported as leaks that name no module (the target qb_keep_gl_driver).
        gl = os.path.join(self.build, "tests", "gl-driver")
        if os.path.exists(os.path.join(gl, "swrast_dri.so")):
            env["LIBGL_DRIVERS_PATH"] = gl
        else:
            print("monkey: %s/swrast_dri.so is missing (build the target qb_keep_gl_driver): leaks of the "
                  "software GL driver will be reported" % gl, file=sys.stderr)
        return env

    def start(self):
        demo = os.path.join(self.build, "dist", "trade", "qbmain_demo")
        if not os.access(demo, os.X_OK):
            print("monkey: no %s (build the target qbmain_demo)" % demo, file=sys.stderr)
            return False
        self.demo = subprocess.Popen([demo, self.pictures], env=self.environment(),
                                     stdout=open(self.demo_out, "w"), stderr=subprocess.STDOUT,
                                     start_new_session=True)
        return True

    def demo_says(self, text):
        try:
            with open(self.demo_out, errors="replace") as f:
                return text in f.read()
        except OSError:
            return False

    def program_log(self):
        try:
            with open(self.log, errors="replace") as f:
                return f.read()
        except OSError:
            return ""

    def open_screens(self):
        """The screens the program names open in its last "; open " line (the log read on from
        where the last call left it)."""
        try:
            with open(self.log, "rb") as f:
                f.seek(self.log_at)
                data = f.read()
        except OSError:
            return self.screens
        end = data.rfind(b"\n") + 1
        self.log_at += end
        at = data.rfind(b"; open ", 0, end)
        if at >= 0:
            line = data[at + 7:data.find(b"\n", at)].decode(errors="replace")
            self.screens = [v for v in line.split(",") if v.strip()]
        return self.screens

    def worlds(self):
        return glob.glob(os.path.join(self.tmp, "qbmain-demo-*"))

    def processes(self):
        """The watched programs running now, by name: {name: [pid, ...]}."""
        found = collections.defaultdict(list)
        for entry in os.listdir("/proc"):
            if not entry.isdigit():
                continue
            try:
                exe = os.readlink("/proc/%s/exe" % entry)
            except OSError:
                continue
            base = os.path.basename(exe)
            if base in WATCHED and self.ours(entry):
                found[base].append(int(entry))
        return found

    def ours(self, pid):
        """Whether a process is of this session (other sessions may run the same programs): it
        has the temporary folder given to the demo."""
        try:
            with open("/proc/%s/environ" % pid, "rb") as f:
                return ("TMPDIR=%s" % self.tmp).encode() in f.read().split(b"\0")
        except OSError:
            return False

    def rss_mb(self, pid):
        try:
            with open("/proc/%d/status" % pid) as f:
                for line in f:
                    if line.startswith("VmRSS:"):
                        return int(line.split()[1]) // 1024
        except OSError:
            pass
        return None

    def keep_crash_reports(self):
        """Copies new crash reports of the programs (System/log of each world); the names kept."""
        kept = []
        for world in self.worlds():
            for path in glob.glob(os.path.join(world, "trade", "System", "log", "*_crash_*.txt")):
                target = os.path.join(self.crash, os.path.basename(path))
                if not os.path.exists(target):
                    try:
                        shutil.copy(path, target)
                        kept.append(target)
                    except OSError:
                        pass
        return kept

    def stacks(self, name, pid):
        """The stacks of a process's threads in OUT/stacks-NAME-PID.txt (gdb), the file's path."""
        path = os.path.join(self.out, "stacks-%s-%d.txt" % (name, pid))
        if shutil.which("gdb") is None:
            return "none (no gdb)"
        with open(path, "w") as f:
            try:
                subprocess.run(["gdb", "-p", str(pid), "-batch", "-ex", "thread apply all bt"], stdout=f,
                               stderr=subprocess.STDOUT, timeout=300)
            except subprocess.TimeoutExpired:
                f.write("\ngdb did not end in 300 s\n")
        return path

    def sanitizer_reports(self):
        return sorted(glob.glob(os.path.join(self.san, "*")))

    def stop(self):
        if self.demo is None or self.demo.poll() is not None:
            return
        try:
            os.killpg(self.demo.pid, signal.SIGTERM)
        except OSError:
            pass
        try:
            self.demo.wait(60)
        except subprocess.TimeoutExpired:
            os.killpg(self.demo.pid, signal.SIGKILL)
            self.demo.wait()


class Monkey:
    def __init__(self, args, out, desk, session):
        self.args = args
        self.out = out
        self.desk = desk
        self.s = session
        self.rng = random.Random(args.seed)
        self.log_file = open(os.path.join(out, "monkey.log"), "w")
        self.recent = collections.deque(maxlen=40)
        self.t0 = now()
        self.frame = None
        self.failures = []
        self.seen_reports = set()
        self.counts = collections.Counter()
        self.rss = []
        self.last_change = now()
        self.last_regions = None
        self.last_menu = now()
        self.last_rss = 0.0
        self.last_watch = 0.0
        self.info = {}
        self.guarded = {}
        self.frame_name = "Quillbarrow"
        self.pids = {}

    # ---- the log ------------------------------------------------------------------------------
    def note(self, kind, text):
        line = "%10.3f %s %s" % (now() - self.t0, kind, text)
        self.log_file.write(line + "\n")
        self.log_file.flush()
        self.recent.append(line)
        if kind in ("fail", "rss", "info"):
            print("monkey: " + line.strip(), flush=True)

    # ---- input ----------------------------------------------------------------------------------
    def do(self, action, kind="act"):
        """Performs one action (a list of words) and logs it."""
        self.note(kind, " ".join(str(a) for a in action))
        self.counts[kind] += 1
        name, rest = action[0], [str(a) for a in action[1:]]
        xdo = self.desk.xdo
        if name == "click":
            x, y, button = rest
            xdo("mousemove", "--sync", x, y, "click", button)
        elif name == "dclick":
            x, y = rest
            xdo("mousemove", "--sync", x, y, "click", "--repeat", "2", "--delay", "80", "1")
        elif name == "drag":
            x0, y0, x1, y1 = (int(v) for v in rest)
            xdo("mousemove", "--sync", x0, y0, "mousedown", "1")
            for step in range(1, 5):
                xdo("mousemove", "--sync", x0 + (x1 - x0) * step // 4, y0 + (y1 - y0) * step // 4)
            xdo("mouseup", "1")
        elif name == "wheel":
            x, y, button, n = rest
            xdo("mousemove", "--sync", x, y, "click", "--repeat", n, "--delay", "40", button)
        elif name == "type":
            xdo("type", "--delay", "40", rest[0])
        elif name == "key":
            xdo("key", "--delay", "60", *rest)
        elif name == "activate":
            xdo("windowactivate", "--sync", rest[0])
        elif name == "move":
            xdo("windowmove", rest[0], rest[1], rest[2])
        elif name == "size":
            xdo("windowsize", rest[0], rest[1], rest[2])
        elif name == "wmclose":
            # The window manager's close (WM_DELETE_WINDOW): a question so closed answers Cancel.
            xdo("windowactivate", "--sync", rest[0], "key", "alt+F4")
        elif name == "wait":
            time.sleep(float(rest[0]))

    def pause(self, seconds):
        """Waits, watching meanwhile."""
        end = now() + seconds
        while True:
            self.watch()
            left = end - now()
            if left <= 0:
                return
            time.sleep(min(left, 0.25))

    # ---- what the program shows -------------------------------------------------------------------
    def find_frame(self, limit=60):
        deadline = now() + limit
        while now() < deadline:
            for w in self.desk.windows("--class", "^QBMain$"):
                g = self.desk.geometry(w)
                if g and g[2] > 600 and not self.desk.iconic(w):
                    self.frame = w
                    self.frame_name = self.desk.name(w)
                    return True
            time.sleep(0.5)
        return False

    def frame_geometry(self):
        return self.desk.geometry(self.frame) if self.frame else None

    def locked(self):
        return bool(self.desk.windows("--name", " - Screen Lock$"))

    # ---- guard rails --------------------------------------------------------------------------------
    def window(self, w):
        """A window's name and geometry, read once."""
        if w not in self.info:
            self.info[w] = (self.desk.name(w), self.desk.geometry(w))
            self.note("window", "%d %r %s" % (w, self.info[w][0], self.info[w][1]))
        return self.info[w]

    def again(self, what, seconds):
        """True at most once in `seconds` for each `what` (a guard that waits for its answer)."""
        t = now()
        if t - self.guarded.get(what, -1e9) < seconds:
            return False
        self.guarded[what] = t
        return True

    def guard(self):
        """Answers what must not be answered at random; True when it acted."""
        program = set(self.desk.windows("--class", "^QBMain$"))
        named = set(self.desk.windows("--name", "."))
        acted = False
        for w in sorted(program | named):
            if w == self.frame:
                continue
            name, g = self.window(w)
            if g is None:
                continue
            if name.endswith(" - Screen Lock"):
                # The screen lock's way back: a click opens the prompt.
                if self.again(("way back", w), 4):
                    self.do(["click", g[0] + g[2] // 2, g[1] + g[3] // 2, 1], "guard")
                    acted = True
            elif name == "Screen Lock":
                # The prompt (or its message): the password, right half the time.
                if self.again(("prompt", w), 4):
                    if g[2] >= 250 and g[3] >= 120:
                        self.do(["click", g[0] + 150, g[1] + 89, 1], "guard")
                        right = self.rng.random() < 0.5
                        self.do(["type", PASSWORD if right else self.wrong(PASSWORD)], "guard")
                    self.do(["key", "Return"], "guard")
                    acted = True
            elif (g[2], g[3]) == CLOSE_QUESTION and w in program:
                if self.again(("close question", w), 3):
                    self.do(["click", g[0] + CLOSE_CANCEL[0], g[1] + CLOSE_CANCEL[1], 1], "guard")
                    acted = True
            elif w in program and re.search(r"PIN|[Pp]assword|[Cc]onfirm", name):
                if self.again(("pin", w), 1e9):
                    self.do(["activate", w], "guard")
                    secret = PASSWORD if "assword" in name else PIN
                    self.do(["type", secret if self.rng.random() < 0.5 else self.wrong(secret)], "guard")
                    acted = True
            elif w in program and name == self.frame_name and g[2] < 600:
                # A question or a message of the program: closed, it answers Cancel (or its only
                # button), so that a sign-off or a restart is never confirmed at random.
                if self.again(("question", w), 5):
                    self.do(["wmclose", w], "guard")
                    acted = True
            elif w not in program or re.search(r"view-source|^Open|^Save|^Select|^Choose|^Print", name):
                # A stray window: a page's source view, a file dialog, a window of another program.
                if self.again(("stray", w), 5):
                    self.do(["wmclose", w], "guard")
                    acted = True
        if acted:
            return True
        # The frame kept in view, at a usable size and not minimised (unless locked).
        if self.again("frame", 2):
            g = self.frame_geometry()
            if g and not self.locked():
                x, y, w, h = g
                if self.desk.iconic(self.frame):
                    self.do(["activate", self.frame], "guard")
                    return True
                if w < 800 or h < 560:
                    self.do(["size", self.frame, max(w, 1100), max(h, 760)], "guard")
                    return True
                if x < -200 or y < 0 or x > SCREEN_W - 300 or y > SCREEN_H - 200:
                    self.do(["move", self.frame, 40, 30], "guard")
                    return True
        if len(self.s.open_screens()) >= MAX_SCREENS and self.again("screens", 3):
            self.close_active_screen()
            return True
        return False

    def wrong(self, right):
        digits = "0123456789" if right.isdigit() else "abcdefghijklmnopqrstuvwxyz0123456789"
        while True:
            text = "".join(self.rng.choice(digits) for _ in range(len(right)))
            if text != right:
                return text

    def close_active_screen(self):
        caption = active_caption(self.desk.grab(), self.frame_geometry())
        if caption:
            left, right, top, bottom = caption
            self.do(["click", right - 13, (top + bottom) // 2, 1], "guard")
        else:
            self.do(["key", "ctrl+w"], "guard")

    # ---- the watch ------------------------------------------------------------------------------
    def fail(self, text):
        self.failures.append(text)
        self.note("fail", text)

    def watch(self, full=False):
        """The reports of the sanitizers at every call; the programs, their crash reports, their
        memory and the frame's painting every 2 s (or when `full`)."""
        for path in self.s.sanitizer_reports():
            if path in self.seen_reports:
                continue
            self.seen_reports.add(path)
            # The report is written out (its stacks symbolised) before it is read: its size no
            # longer changes for 3 s (at most a minute).
            size, since, deadline = -1, now(), now() + 60
            while now() < deadline and now() - since < 3:
                time.sleep(0.5)
                grown = os.path.getsize(path) if os.path.exists(path) else 0
                if grown != size:
                    size, since = grown, now()
            keep = os.path.join(self.out, "reports", os.path.basename(path) + ".txt")
            os.makedirs(os.path.dirname(keep), exist_ok=True)
            with open(path, errors="replace") as f:
                report = f.read()
            with open(keep, "w") as f:
                f.write("The last actions before the report:\n" + "\n".join(self.recent) + "\n\n" + report)
            first = next((l for l in report.splitlines() if "ERROR:" in l or "runtime error" in l
                          or "SUMMARY" in l), report[:200])
            self.fail("sanitizer report %s: %s" % (keep, first.strip()))
        t = now()
        if not full and t - self.last_watch < 2.0:
            return
        self.last_watch = t
        for kept in self.s.keep_crash_reports():
            self.fail("crash report %s" % kept)
        for name, pid in list(self.pids.items()):
            if not alive(pid):
                self.fail("%s (%d) has ended" % (name, pid))
                del self.pids[name]
        program = self.pids.get("QBMain")
        if program and t - self.last_rss >= 60:
            self.last_rss = t
            mb = self.s.rss_mb(program)
            if mb is not None:
                self.rss.append(mb)
                self.note("rss", "QBMain %d MB after %d min" % (mb, len(self.rss) - 1))
        if self.frame:
            self.watch_paint()

    def watch_paint(self):
        g = self.frame_geometry() if self.frame else None
        if g is None or self.locked() or self.desk.iconic(self.frame):
            self.last_change = now()
            self.last_regions = None
            return
        x, y, w, h = g
        shot = self.desk.grab()
        # The ticker area: the stock and index lists below the screen-number strip; the rest of
        # the frame beside it.
        tickers = region(shot, x + w // 10, y + 30 + 28 + 40, w * 6 // 10, h - 110)
        whole = region(shot, x, y, w, h)
        regions = (hash(tickers), hash(whole))
        if regions != self.last_regions:
            self.last_regions = regions
            self.last_change = now()
        elif now() - self.last_change > HANG_AFTER:
            self.fail("the frame has not painted for %d s (picture %s)" %
                      (HANG_AFTER, self.keep_screen("hang")))
            self.last_change = now()

    def keep_screen(self, name):
        target = os.path.join(self.out, name + "-%d.png" % int(now() - self.t0))
        return target if save_png(self.desk.grab(), target) else "none"

    # ---- random input ---------------------------------------------------------------------------------
    def point(self, g):
        """A point of the frame, but never on the buttons at the right of its own caption (its
        close box among them)."""
        x, y, w, h = g
        while True:
            px = self.rng.randrange(max(1, x + 2), max(2, min(SCREEN_W - 1, x + w - 2)))
            py = self.rng.randrange(max(1, y + 2), max(2, min(SCREEN_H - 1, y + h - 2)))
            if not (py < y + FRAME_CAPTION and px > x + w - FRAME_BUTTONS):
                return px, py

    def random_action(self):
        g = self.frame_geometry()
        if g is None:
            return ["wait", "0.5"]
        rng = self.rng
        kind = rng.choices(
            ["click", "rclick", "dclick", "fdrag", "fedge", "sdrag", "sedge", "wheel", "type", "key"],
            [26, 6, 8, 2, 2, 4, 3, 8, 14, 27])[0]
        x, y = self.point(g)
        if kind == "click":
            return ["click", x, y, 1]
        if kind == "rclick":
            return ["click", x, y, 3]
        if kind == "dclick":
            return ["dclick", x, y]
        if kind == "fdrag":
            # The frame's own caption, away from its buttons.
            cx, cy = g[0] + rng.randrange(20, max(21, g[2] // 2)), g[1] + FRAME_CAPTION // 2
            return ["drag", cx, cy, cx + rng.randrange(-120, 121), cy + rng.randrange(-60, 61)]
        if kind == "fedge":
            # Its border: the right or the bottom edge.
            if rng.random() < 0.5:
                ex, ey = g[0] + g[2] - 2, g[1] + g[3] // 2
                return ["drag", ex, ey, ex + rng.randrange(-200, 101), ey]
            ex, ey = g[0] + g[2] // 2, g[1] + g[3] - 2
            return ["drag", ex, ey, ex, ey + rng.randrange(-150, 81)]
        if kind in ("sdrag", "sedge"):
            caption = active_caption(self.desk.grab(), g)
            if caption is None:
                return ["click", x, y, 1]
            left, right, top, bottom = caption
            if kind == "sdrag":
                cx = rng.randrange(left, max(left + 1, right - 70))
                cy = (top + bottom) // 2
                return ["drag", cx, cy, cx + rng.randrange(-200, 201), cy + rng.randrange(-150, 151)]
            ex, ey = right + 2, bottom + 60
            return ["drag", ex, ey, ex + rng.randrange(-150, 151), ey + rng.randrange(-50, 51)]
        if kind == "wheel":
            return ["wheel", x, y, rng.choice([4, 5]), rng.randrange(1, 6)]
        if kind == "type":
            alphabet = "abcdefghijklmnopqrstuvwxyz0123456789"
            if rng.random() < 0.5:
                alphabet = "0123456789"
            return ["type", "".join(rng.choice(alphabet) for _ in range(rng.randrange(1, 9)))]
        keys = ["Return", "Tab", "shift+Tab", "Left", "Right", "Up", "Down", "Home", "End",
                "Prior", "Next", "BackSpace", "Delete"] + ["F%d" % n for n in range(1, 13)]
        if not self.args.no_escape:
            keys.insert(1, "Escape")
        return ["key"] + [rng.choice(keys) for _ in range(rng.randrange(1, 4))]

    def menu_screen(self):
        """A screen from the screen menu: a right click on the ticker background, the group and
        the screen by the keys."""
        g = self.frame_geometry()
        if g is None:
            return
        rng = self.rng
        group, item = rng.randrange(0, 3), rng.randrange(0, 6)
        self.do(["activate", self.frame], "menu")
        self.do(["click", g[0] + g[2] - 60, g[1] + g[3] - 60, 3], "menu")
        if not self.wait(lambda: len(self.desk.popups()) >= 1, 10):
            self.do(["key", "Escape"], "menu")
            return
        self.do(["key"] + ["Down"] * (group + 1) + ["Right"], "menu")
        if not self.wait(lambda: len(self.desk.popups()) >= 2, 10):
            self.do(["key", "Escape", "Escape"], "menu")
            return
        self.do(["key"] + ["Down"] * item + ["Return"], "menu")
        self.wait(lambda: not self.desk.popups(), 10)

    def wait(self, condition, limit):
        deadline = now() + limit
        while now() < deadline:
            if condition():
                return True
            self.pause(0.2)
        return False

    # ---- the run ------------------------------------------------------------------------------------
    def begin(self):
        """Waits for the demo to leave the program to the user; False when it does not."""
        deadline = now() + 900
        while now() < deadline:
            if self.s.demo_says("the program stays open for you"):
                break
            if self.s.demo.poll() is not None:
                print("monkey: the demo ended before the program was left to the user", file=sys.stderr)
                return False
            self.watch()
            time.sleep(1)
        else:
            print("monkey: the demo did not leave the program to the user in 900 s", file=sys.stderr)
            return False
        if not self.find_frame():
            print("monkey: no frame", file=sys.stderr)
            return False
        running = self.s.processes()
        self.pids = {name: min(pids) for name, pids in running.items()}
        self.pids["qbmain_demo"] = self.s.demo.pid
        missing = set(WATCHED) - set(self.pids)
        if missing:
            self.fail("not running once the demo left the program to the user: %s" % ", ".join(sorted(missing)))
            return False
        self.last_rss = 0.0
        self.t0 = now()
        self.last_menu = now()
        self.note("info", "seed %d; frame %s at %s; watching %s" %
                  (self.args.seed, self.frame, self.frame_geometry(), sorted(self.pids.items())))
        self.do(["activate", self.frame], "guard")
        return True

    def drive(self, seconds):
        end = self.t0 + seconds
        while now() < end and not self.failures:
            if not self.guard():
                if now() - self.last_menu >= MENU_EVERY:
                    self.last_menu = now()
                    self.menu_screen()
                else:
                    self.do(self.random_action())
            self.pause(self.rng.uniform(0.1, 0.6))

    def replay(self, replay):
        lines, frame = replay
        for t, action in lines:
            # The logged run's frame is this run's frame.
            action = [str(self.frame) if word == frame else word for word in action]
            while now() - self.t0 < t and not self.failures:
                if not self.guard():
                    self.pause(min(0.25, max(0.0, t - (now() - self.t0))))
            if self.failures:
                return
            self.do(action, "act")
            self.watch()
        self.pause(10)

    def finish(self):
        """The user closes the program (LOGOUT in the close question); the reports written at
        its end (leaks among them) are watched too."""
        self.pids.pop("QBMain", None)
        self.pids.pop("QBWexServer", None)
        self.pids.pop("hostsim", None)
        self.pids.pop("qbmain_demo", None)
        if not self.failures and "QBMain" in self.s.processes():
            for _ in range(3):
                if self.locked():
                    self.guard()
                    self.pause(2)
            self.do(["key", "Escape", "Escape"], "end")
            self.do(["wmclose", self.frame], "end")
            if self.wait(lambda: any(self.desk.geometry(w) and self.desk.geometry(w)[2:] == CLOSE_QUESTION
                                     for w in self.desk.windows("--class", "^QBMain$")), 30):
                for w in self.desk.windows("--class", "^QBMain$"):
                    g = self.desk.geometry(w)
                    if g and (g[2], g[3]) == CLOSE_QUESTION:
                        self.do(["click", g[0] + CLOSE_LOGOUT[0], g[1] + CLOSE_LOGOUT[1], 1], "end")
        try:
            self.s.demo.wait(END_WAIT)
        except subprocess.TimeoutExpired:
            # A program that does not end after the user's close hangs: its threads' stacks are
            # kept (with gdb, when there is one) before the demo's end stops it.
            running = self.s.processes()
            stacks = []
            for name in ("QBMain", "QBWexServer"):
                for pid in running.get(name, []):
                    stacks.append(self.s.stacks(name, pid))
            self.fail("the demo has not ended %d s after the close; still running: %s; stacks: %s" %
                      (END_WAIT, ", ".join("%s %s" % (n, p) for n, p in sorted(running.items())) or "none",
                       ", ".join(stacks) or "none"))
        self.s.stop()
        # The programs' last reports (leaks are reported as a program ends) come once they have
        # all ended.
        deadline = now() + END_WAIT
        while any(self.s.processes().values()) and now() < deadline:
            time.sleep(1)
        self.watch(full=True)

    def summary(self):
        acts = self.counts["act"] + self.counts["menu"]
        first = self.rss[0] if self.rss else 0
        last = self.rss[-1] if self.rss else 0
        peak = max(self.rss) if self.rss else 0
        lines = ["seed %d" % self.args.seed,
                 "actions %d (random %d, menu %d, guard %d)" % (acts + self.counts["guard"], self.counts["act"],
                                                               self.counts["menu"], self.counts["guard"]),
                 "QBMain resident memory: first %d MB, last %d MB, peak %d MB (%s)" %
                 (first, last, peak, " ".join(str(m) for m in self.rss)),
                 "sanitizer reports %d, failures %d" % (len(self.seen_reports), len(self.failures))]
        lines += ["failure: " + f for f in self.failures]
        lines.append("log: %s" % os.path.join(self.out, "monkey.log"))
        for line in lines:
            print("monkey: " + line)
        with open(os.path.join(self.out, "summary.txt"), "w") as f:
            f.write("\n".join(lines) + "\n")


def read_replay(path):
    """The actions of a log, with its frame's window (which the replay's frame stands for)."""
    lines, frame = [], None
    with open(path) as f:
        for line in f:
            words = line.split()
            if len(words) >= 3 and words[1] in ("act", "menu"):
                lines.append((float(words[0]), words[2:]))
            found = re.search(r" info seed \d+; frame (\d+) ", line)
            if found and frame is None:
                frame = found.group(1)
    return lines, frame


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build-dir", default=os.path.join(ROOT, "build-asan"),
                        help="the build directory whose qbmain_demo runs (default build-asan)")
    parser.add_argument("--seconds", type=float, default=300, help="how long to drive (default 300)")
    parser.add_argument("--seed", type=int, help="the random seed (default: a new one, printed)")
    parser.add_argument("--out", help="the folder of the logs and reports (default: a new one in /tmp)")
    parser.add_argument("--replay", help="plays the actions of a monkey.log again")
    parser.add_argument("--no-escape", action="store_true",
                        help="no Escape among the random keys (to go on past a known fault of Escape)")
    args = parser.parse_args()
    if args.seed is None:
        args.seed = random.SystemRandom().randrange(1, 2 ** 31)
    for tool in ("Xvfb", "openbox", "xdotool", "xwininfo", "xprop"):
        if shutil.which(tool) is None:
            print("monkey: %s is missing (scripts/setup.sh installs it)" % tool, file=sys.stderr)
            return 2
    out = os.path.abspath(args.out) if args.out else tempfile.mkdtemp(prefix="qbmonkey-%d-" % args.seed)
    os.makedirs(out, exist_ok=True)
    replay = read_replay(args.replay) if args.replay else None
    print("monkey: seed %d, %s, output in %s" %
          (args.seed, "replay of %s" % args.replay if replay is not None else "%g s" % args.seconds, out),
          flush=True)
    desk = Desktop(out)
    session = Session(os.path.abspath(args.build_dir), out, desk)
    monkey = None
    status = 2
    try:
        if not desk.start():
            print("monkey: the X server or the window manager did not start", file=sys.stderr)
            return 2
        if not session.start():
            return 2
        monkey = Monkey(args, out, desk, session)
        if not monkey.begin():
            monkey.watch()
            status = 1 if monkey.failures else 2
            return status
        if replay is not None:
            monkey.replay(replay)
        else:
            monkey.drive(args.seconds)
        monkey.finish()
        status = 1 if monkey.failures else 0
    finally:
        session.stop()
        desk.stop()
        if monkey is not None:
            monkey.summary()
        else:
            print("monkey: demo output: %s" % session.demo_out, file=sys.stderr)
    return status


if __name__ == "__main__":
    sys.exit(main())
