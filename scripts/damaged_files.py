#!/usr/bin/env python3
"""Damaged files of an installation, tried again against an installed tree.

Each world is the demo's world staged from the installed tree (qbmain_demo --stage-world), with
its own registry, session, runtime folder and home, a local host (hostsim) on loopback and the
launcher signing the demo user on by itself (offscreen). In each, files are damaged as a user's
machine meets them, and what the programs then tell is checked:

  host key   System Data/HostKey.pem of random bytes: the sign-on says the installation's key
             could not be read (not that the server does not answer);
  registry   the user's registry folder on a full disk (a small file system filled up, in a mount
             namespace of the launcher's own; skipped where none can be made): the launcher says
             the registry could not be written and starts no main program;
  masters    System Data/smast.dat of random bytes and User/Quillbarrow.ini unreadable (a folder
             in its place: the trials may run as root, who reads a file of mode 000): the main
             program comes up, logs both, and leaves no crash report;
  memos      User/PimMemo3.mno unreadable (a link to /proc/self/mem, which no one reads, root
             included), emptied, or of random bytes, with two memos in yesterday's backup beside
             it: on a desktop of its own (Xvfb, openbox, xdotool, as scripts/monkey.py drives it)
             the user opens a screen with a stock-code editor (3001) by its number and closes it;
             an unreadable store is told in a box and not written over, and a backup (or the
             start's copy) still holds both memos;
  memo damage  User/PimMemo3.mno cut short inside its second memo, or of random bytes that hold
             a "/", with yesterday's backup of both memos beside it: on a desktop the user opens
             3001 and closes it; the user is told, the damaged store is kept aside, no backup is a
             copy of it and yesterday's stays whole;
  watch list User/port/USERPORT0.dat unreadable (a folder in its place): on a desktop the user is
             told which file, it is logged and kept;
  memo typed the user folder on a full disk, then read-only (mount namespaces; skipped where none
             can be made): on a desktop the start tells that settings could not be saved, a memo
             typed in the memo pad's stock memo is told as not saved, and once the folder can be
             written the next save (3001 opened and closed) takes it to the store;
  copies     the copies of every start (User/_PORT, User/_CPORT/<day>) on a full disk (the user
             folder a small file system filled up, in a mount namespace; skipped where none can be
             made): the earlier copies stay whole;
  menu       System Data/screentitle.dat of 200,000 nested groups: on a desktop, F10 opens the
             frame's menu and the main program stays, with no crash report;
  tabs       System/tabscreens.ini of random bytes: on a desktop the user types a tab screen's
             number (7010) into the frame's screen box, twice; the main program names the list in its
             log and tells the user in a box, once;
  update     an update whose file arrives damaged (its archive cut in half; an archive of other
             bytes than its check value names) from a download server on loopback: the launcher
             says that the update failed and the installation is unchanged, places nothing and
             does not restart as after an update;
  host       the local host killed in the middle of a session: the main program's frame says at
             once that the prices it shows are not live, and the program stays.

Without a desktop (Xvfb, openbox, xdotool, xprop) the desktop trials are skipped with a note.

Usage: damaged_files.py [--install ROOT] [--keep]
ROOT is the installed tree (the folder holding "trade"; default: build/dist beside this script's
folder). Prints one line per check and ends with 0 when every check held.
"""

import argparse
import bz2
import contextlib
import functools
import glob
import http.server
import os
import random
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

sys.dont_write_bytecode = True  # nothing of the run is left in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import monkey  # noqa: E402  (its desktop: Xvfb, openbox, xdotool, the active screen's caption)

LIMIT = 75  # seconds any one wait may take on a loaded machine


class World:
    """A staged world with its own environment and the programs it started."""

    def __init__(self, install, name, keep, desk=None):
        self.root = tempfile.mkdtemp(prefix="qb-damaged-%s-" % name)
        self.name = name
        self.install = install
        self.keep = keep
        self.trade = os.path.join(self.root, "world", "trade")
        self.registry = os.path.join(self.root, "registry")
        runtime = os.path.join(self.root, "run")
        for folder in (self.registry, runtime, os.path.join(self.root, "home")):
            os.makedirs(folder, mode=0o700)
        self.debug = os.path.join(self.root, "debug.txt")
        self.env = dict(os.environ)
        self.env.update({
            "HOME": os.path.join(self.root, "home"),
            "XDG_CONFIG_HOME": os.path.join(self.root, "home", ".config"),
            "XDG_DATA_HOME": os.path.join(self.root, "home", "share"),
            "XDG_RUNTIME_DIR": runtime,
            "QB_REGISTRY_DIR": self.registry,
            "QB_SESSION": "damaged-%s-%d" % (name, os.getpid()),
            "QT_QPA_PLATFORM": "offscreen",
            "QB_DEBUG_OUTPUT": self.debug,
            # The start page's web engine refuses its sandbox to root, as the tests run it.
            "QTWEBENGINE_DISABLE_SANDBOX": "1",
            "QTWEBENGINE_CHROMIUM_FLAGS": "--disable-gpu --no-sandbox",
        })
        self.env.pop("DISPLAY", None)
        if desk is not None:
            self.env = desk.env(dict(self.env, QT_QPA_PLATFORM="xcb"))
        self.desk = desk
        self.frame = None
        self.processes = []
        self.host = None
        demo = os.path.join(install, "trade", "qbmain_demo")
        subprocess.run([demo, "--stage-world", os.path.join(self.root, "world")], env=self.env,
                       check=True, timeout=LIMIT)
        # The log folder of an installation (the launcher does not make it).
        os.makedirs(os.path.join(self.trade, "System", "log"), exist_ok=True)

    def start_host(self):
        """The local host, with the installation's pinned key written from its own."""
        fixtures = os.path.join(self.root, "world", "fixtures")
        key = os.path.join(self.trade, "System Data", "HostKey.pem")
        self.host = subprocess.Popen(
            [os.path.join(self.install, "trade", "hostsim"), "--fixtures", fixtures, "--export-pubkey", key,
             "--idle-ms", "0", "--quiet-requests"],
            env=self.env, stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
            text=True)
        port = []

        def read():
            for line in self.host.stdout:
                if line.startswith("LISTEN port=") and not port:
                    port.append(int(line.split("=", 1)[1].split()[0]))

        threading.Thread(target=read, daemon=True).start()
        if not wait(lambda: port, LIMIT):
            raise RuntimeError("the local host did not start")
        self.write_server_files(port[0])

    def write_server_files(self, port):
        data = os.path.join(self.trade, "System Data")
        with open(os.path.join(data, "server_list.ini"), "w") as f:
            f.write("[LOCAL]\nC_DOMAIN=localhost\nC_PORT=%d\nC_IP1=127.0.0.1\n" % port)
        with open(os.path.join(data, "server_config.ini"), "w") as f:
            f.write("[SERVER]\nUSER=CUSTOMER\nSERVER=LOCAL\nLOCATION=LOCAL\nUSE_DNS=N\nDOWNLOAD=N\n")

    def password_file(self):
        """The launcher takes a password file only from its runtime folder, private to the user."""
        folder = os.path.join(self.env["XDG_RUNTIME_DIR"], "quillbarrow")
        os.makedirs(folder, mode=0o700, exist_ok=True)
        password = os.path.join(folder, "trial.pwd")
        with open(password, "w") as f:
            f.write("demo1234")
        os.chmod(password, 0o600)
        return password

    def start_launcher(self):
        password = self.password_file()
        self.processes.append(subprocess.Popen(
            [os.path.join(self.trade, "QBStarter"), "/id:demo", "/pwdfile:" + password, "/autostart"],
            cwd=self.trade, env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))

    def start_launcher_on_full_registry(self):
        """The launcher in a mount namespace of its own where the registry folder is a small
        file system filled up; false when no such namespace can be made here."""
        return self.start_launcher_on_full(self.registry)

    def start_launcher_on_full(self, folder):
        """The launcher in a mount namespace of its own where `folder`, with what it held, is a
        small file system filled up; false when no such namespace can be made here. What the
        programs leave there is read through /proc/PID/root of a program of the namespace."""
        probe = subprocess.run(["unshare", "-m", "true"], stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
        if probe.returncode != 0:
            return False
        password = self.password_file()
        script = ('set -e; saved=$(mktemp -d); cp -a "$FULL"/. "$saved"/; '
                  'mount -t tmpfs -o size=512k tmpfs "$FULL"; cp -a "$saved"/. "$FULL"/; '
                  'dd if=/dev/zero of="$FULL/.filler" bs=4k 2>/dev/null || true; '
                  'exec "$TRADE/QBStarter" /id:demo "/pwdfile:$PWDFILE" /autostart')
        env = dict(self.env, FULL=folder, TRADE=self.trade, PWDFILE=password)
        self.processes.append(subprocess.Popen(
            ["unshare", "-m", "--propagation", "private", "sh", "-c", script], cwd=self.trade, env=env,
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        return True

    def start_launcher_on_read_only(self, folder):
        """The launcher in a mount namespace of its own where `folder` is mounted read-only (root
        writes nothing there either); false when no such namespace can be made here."""
        probe = subprocess.run(["unshare", "-m", "true"], stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
        if probe.returncode != 0:
            return False
        password = self.password_file()
        script = ('set -e; mount --bind "$FOLDER" "$FOLDER"; mount -o remount,bind,ro "$FOLDER"; '
                  'exec "$TRADE/QBStarter" /id:demo "/pwdfile:$PWDFILE" /autostart')
        env = dict(self.env, FOLDER=folder, TRADE=self.trade, PWDFILE=password)
        self.processes.append(subprocess.Popen(
            ["unshare", "-m", "--propagation", "private", "sh", "-c", script], cwd=self.trade, env=env,
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        return True

    def logs(self):
        """The launcher's log, the main program's debug output and the day's logs."""
        text = ""
        for path in [os.path.join(self.trade, "System", "log", "starter.log"), self.debug] + \
                glob.glob(os.path.join(self.trade, "System", "log", "*.log")):
            try:
                with open(path, "rb") as f:
                    text += f.read().decode("utf-8", "replace")
            except OSError:
                pass
        return text

    def saw(self, text):
        return text in self.logs()

    def crash_reports(self):
        return glob.glob(os.path.join(self.trade, "System", "log", "*crash*.txt"))

    def programs(self, name):
        """The processes of this world's session running `name`."""
        found = []
        for pid in os.listdir("/proc"):
            if not pid.isdigit():
                continue
            try:
                with open("/proc/%s/environ" % pid, "rb") as f:
                    env = f.read().split(b"\0")
                with open("/proc/%s/comm" % pid) as f:
                    comm = f.read().strip()
            except OSError:
                continue
            if comm == name[:15] and ("QB_SESSION=" + self.env["QB_SESSION"]).encode() in env:
                found.append(int(pid))
        return found

    def end(self):
        """Ends every program of the world (by process id) and waits for each."""
        for name in ("QBMain", "QBStarter", "QBWexServer"):
            for pid in self.programs(name):
                try:
                    os.kill(pid, signal.SIGKILL)
                except OSError:
                    pass
        for process in self.processes:
            try:
                process.kill()
            except OSError:
                pass
            process.wait(timeout=LIMIT)
        self.processes = []
        wait(lambda: not any(self.programs(n) for n in ("QBMain", "QBStarter", "QBWexServer")), LIMIT)

    # ---- on a desktop, as the user works the frame ----------------------------------------------
    def debug_output(self):
        try:
            with open(self.debug, "rb") as f:
                return f.read().decode("utf-8", "replace")
        except OSError:
            return ""

    def sign_on_to_frame(self, start=None):
        """The launcher signs on (started by `start`, or as usual); true once the frame is up, its
        start's dialog ended and its window shown."""
        (start or self.start_launcher)()
        if not wait(lambda: self.saw("Quillbarrow MainFrame ready"), LIMIT * 2):
            return False
        if not wait(lambda: self.saw("Quillbarrow InitInstance 2"), LIMIT):
            return False

        def shown():
            for w in self.desk.windows("--class", "^QBMain$"):
                g = self.desk.geometry(w)
                if g and g[2] > 600 and not self.desk.iconic(w):
                    self.frame = w
                    return True
            return False

        if not wait(shown, LIMIT):
            return False
        self.desk.xdo("windowactivate", "--sync", self.frame)
        time.sleep(1.5)
        return True

    def frame_geometry(self):
        return self.desk.geometry(self.frame)

    def open_by_number(self, screen):
        """Types the screen's number into the frame's screen-number box (left in the strip at the
        top of its client) and Return; keys typed before the frame has the focus are lost, and
        the user types again."""
        opened = "Quillbarrow screen %d from a message" % screen
        before = len(self.debug_output())
        seen = lambda: opened in self.debug_output()[before:]  # noqa: E731
        for _ in range(4):
            g = self.frame_geometry()
            if g is None:
                return False
            self.desk.xdo("windowactivate", "--sync", self.frame)
            self.desk.xdo("mousemove", "--sync", g[0] + 4 + 100, g[1] + 31 + 14, "click", 1)
            time.sleep(0.5)
            self.desk.xdo("key", "--delay", 60, "End", *(["BackSpace"] * 6))
            self.desk.xdo("type", "--delay", 60, str(screen))
            self.desk.xdo("key", "Return")
            if wait(seen, 20):
                return True
        return False

    def boxes(self):
        """The shown top-level windows of the main program other than its frame (its boxes and
        dialogs), by their captions."""
        found = {}
        for w in self.desk.windows("--class", "^QBMain$"):
            if w != self.frame and "window state" in self.desk.run(["xprop", "-id", str(w), "WM_STATE"]):
                found[w] = self.desk.name(w)
        return found

    def answer_boxes(self):
        """Return on every box of the main program; their captions."""
        shown = self.boxes()
        for w in shown:
            self.desk.xdo("windowactivate", "--sync", w)
            self.desk.xdo("key", "Return")
        wait(lambda: not set(shown) & set(self.boxes()), 20)
        return list(shown.values())

    def close_active_screen(self):
        """A click on the close box of the active screen's caption; true once it is gone."""
        caption = monkey.active_caption(self.desk.grab(), self.frame_geometry())
        if caption is None:
            return False
        left, right, top, bottom = caption
        self.desk.xdo("mousemove", "--sync", right - 13, (top + bottom) // 2, "click", 1)
        return wait(lambda: monkey.active_caption(self.desk.grab(), self.frame_geometry()) != caption, 20)

    def close(self):
        self.end()
        if self.host is not None:
            self.host.kill()
            self.host.wait(timeout=LIMIT)
        if not self.keep:
            shutil.rmtree(self.root, ignore_errors=True)


def wait(done, limit):
    deadline = time.monotonic() + limit
    while time.monotonic() < deadline:
        if done():
            return True
        time.sleep(0.2)
    return bool(done())


def random_bytes(path, size, seed, avoid=b""):
    rng = random.Random(seed)
    data = bytes(rng.randrange(256) for _ in range(size))
    for byte in avoid:
        data = data.replace(bytes([byte]), b".")
    with open(path, "wb") as f:
        f.write(data)


class Checks:
    def __init__(self):
        self.failed = []
        self.lock = threading.Lock()

    def check(self, world, what, ok):
        with self.lock:
            print("%s %s: %s" % ("ok  " if ok else "FAIL", world.name, what), flush=True)
            if not ok:
                self.failed.append("%s: %s" % (world.name, what))
                print("---- logs of %s ----\n%s\n----" % (world.name, world.logs()[-4000:]), flush=True)


@contextlib.contextmanager
def a_desktop(keep):
    """A desktop of the trial's own (Xvfb and openbox), stopped when the trial ends; its folder
    stays with --keep."""
    out = tempfile.mkdtemp(prefix="qb-damaged-desk-")
    desk = monkey.Desktop(out)
    try:
        if not desk.start():
            raise RuntimeError("no desktop (Xvfb and openbox) could be started")
        yield desk
    finally:
        desk.stop()
        if not keep:
            shutil.rmtree(out, ignore_errors=True)


def sign_on_trials(install, checks, keep):
    """The host key, then the registry, in one world."""
    world = World(install, "sign-on", keep)
    try:
        world.start_host()
        key = os.path.join(world.trade, "System Data", "HostKey.pem")
        shutil.copyfile(key, key + ".good")
        random_bytes(key, 600, 1)
        world.start_launcher()
        checks.check(world, "a damaged host key is told as this installation's key",
                     wait(lambda: world.saw("Sign-on refused : The host key of this installation"), LIMIT))
        checks.check(world, "no word of a server that does not answer",
                     not world.saw("the server could not be reached"))
        world.end()

        # The registry as the first run left it, on a disk that is full: what is unchanged is
        # not written again, and the session key, which changes, cannot be written.
        os.replace(key + ".good", key)
        if not world.start_launcher_on_full_registry():
            print("skip sign-on: a full registry folder needs a mount namespace (unshare -m), "
                  "which this machine does not allow", flush=True)
            return
        told = wait(lambda: world.saw("the registry (") and world.saw(") could not be written"), LIMIT)
        checks.check(world, "a registry that cannot be written is told", told)
        checks.check(world, "no main program was started", not world.programs("QBMain"))
        checks.check(world, "no word of a process that ended",
                     not world.saw("The executed process is terminated"))
    finally:
        world.close()


def master_trials(install, checks, keep):
    """A code master of random bytes and an unreadable settings file, in one start."""
    world = World(install, "masters", keep)
    try:
        world.start_host()
        smast = os.path.join(world.trade, "System Data", "smast.dat")
        random_bytes(smast, 4096, 2)
        ini = os.path.join(world.trade, "User", "Quillbarrow.ini")
        if os.path.isfile(ini):
            os.remove(ini)
        os.makedirs(ini)
        world.start_launcher()
        # (The code-table box then waits for the user, over the start.)
        up = wait(lambda: world.saw("Quillbarrow MainFrame ready"), LIMIT)
        checks.check(world, "the main program comes up", up)
        checks.check(world, "the damaged code master is logged",
                     wait(lambda: world.saw("Code table data file ") and world.saw("smast.dat is damaged"), 20))
        checks.check(world, "the unreadable settings file is logged",
                     wait(lambda: world.saw("The user file " + ini + " could not be read"), 20))
        time.sleep(2)
        checks.check(world, "the main program still runs", bool(world.programs("QBMain")))
        checks.check(world, "no crash report", not world.crash_reports())
        checks.check(world, "the settings file is kept", os.path.isdir(ini))
    finally:
        world.close()


def memo_trials(install, checks, keep):
    """The memo store unreadable, emptied and of random bytes, each with two memos in yesterday's
    backup beside it: a screen with a stock-code editor opened from its number and closed."""
    with a_desktop(keep) as desk:
        separator = "=" * 61
        memos = ("first memo", "second memo")
        good = "20240102@A000001/%s\r\n%s\r\n20240103@A000002/%s\r\n%s\r\n" % (
            memos[0], separator, memos[1], separator)
        yesterday = time.strftime("%Y%m%d", time.localtime(time.time() - 86400))
        for name, damage, unreadable in (
                # A link to memory that opens but cannot be read, by root as well.
                ("unreadable", lambda store: os.symlink("/proc/self/mem", store), True),
                ("empty", lambda store: open(store, "wb").close(), False),
                # Random bytes without a "/", so that no line of them reads as a memo.
                ("random", lambda store: random_bytes(store, 4096, 3, avoid=b"/"), False)):
            world = World(install, "memo-" + name, keep, desk)
            try:
                user = os.path.join(world.trade, "User")
                os.makedirs(user, exist_ok=True)
                store = os.path.join(user, "PimMemo3.mno")
                with open(os.path.join(user, yesterday + "_PimMemo3.bak"), "wb") as f:
                    f.write(good.encode())
                damage(store)
                world.start_host()
                up = world.sign_on_to_frame()
                checks.check(world, "the frame comes up", up)
                if not up:
                    continue
                # A box may come at the start already (then the editor's store is read there).
                early = world.answer_boxes()
                checks.check(world, "a screen with a stock-code editor opens", world.open_by_number(3001))
                # The box that tells of a store that cannot be read comes once the editor is made.
                wait(lambda: world.boxes(), 20 if unreadable and not early else 3)
                shown = early + world.answer_boxes()
                if unreadable:
                    checks.check(world, "the user is told in a box (boxes: %s)" % shown, bool(shown))
                checks.check(world, "the screen closes", world.close_active_screen())
                time.sleep(2)
                checks.check(world, "the main program still runs", bool(world.programs("QBMain")))
                if unreadable:
                    checks.check(world, "the unreadable store is not written over", os.path.islink(store))
                kept = []
                for path in glob.glob(os.path.join(user, "*_PimMemo3.bak")) + glob.glob(
                        os.path.join(user, "_PORT", "PimMemo3.mno")):
                    with open(path, "rb") as f:
                        text = f.read().decode("latin-1")
                    if all(m in text for m in memos):
                        kept.append(os.path.basename(path))
                checks.check(world, "a backup still holds both memos", bool(kept))
            finally:
                world.close()


def copies_trial(install, checks, keep):
    """The copies of the watch lists and the memo store made at every start, on a full disk: the
    earlier good copies stay whole."""
    world = World(install, "copies", keep)
    try:
        world.start_host()
        user = os.path.join(world.trade, "User")
        os.makedirs(user, exist_ok=True)
        store = os.path.join(user, "PimMemo3.mno")
        separator = "=" * 61
        with open(store, "w") as f:
            f.write("20240102@A000001/first memo\r\n%s\r\n" % separator)
        world.start_launcher()
        up = wait(lambda: world.saw("Quillbarrow MainFrame ready"), LIMIT * 2)
        checks.check(world, "the first start comes up", up)
        time.sleep(3)
        world.end()

        def copies(root):
            found = {}
            for folder in glob.glob(os.path.join(root, "_PORT")) + glob.glob(os.path.join(root, "_CPORT", "2*")):
                for name in os.listdir(folder):
                    path = os.path.join(folder, name)
                    if os.path.isfile(path):
                        with open(path, "rb") as f:
                            found[os.path.relpath(path, root)] = f.read()
            return found

        earlier = copies(user)
        checks.check(world, "the first start made its copies (%s)" % ", ".join(sorted(earlier)),
                     any(name.endswith("PimMemo3.mno") for name in earlier) and
                     any(name.startswith("_CPORT") for name in earlier))
        # The store grows by more than the space an earlier copy frees when it is cut to nothing,
        # then the user folder is on a full disk at the next start.
        with open(store, "a") as f:
            f.write("20240103@A000002/second memo %s\r\n%s\r\n" % ("x" * 30000, separator))
        # The first start's lines stay in the debug output: the second start's are those after.
        mark = len(world.debug_output())
        if not world.start_launcher_on_full(user):
            print("skip copies: a full user folder needs a mount namespace (unshare -m), "
                  "which this machine does not allow", flush=True)
            return
        seen = {}

        def look():
            # The namespace's view of the user folder, through a program of it.
            for pid in world.programs("QBMain") + world.programs("QBStarter"):
                try:
                    seen.update(copies("/proc/%d/root%s" % (pid, user)))
                    return True
                except OSError:
                    continue
            return False

        started = wait(lambda: "Quillbarrow InitInstance 2" in world.debug_output()[mark:], LIMIT * 2)
        time.sleep(5)
        looked = wait(look, 20)
        checks.check(world, "the start on a full disk was looked at (%s)" % ("up" if started else "not up"), looked)
        for name, data in sorted(earlier.items()):
            now = seen.get(name)
            checks.check(world, "the earlier copy %s is whole" % name, now == data)
    finally:
        world.close()


def system_crc(data):
    """The identity the update tools give a file that is no program: their CRC of its bytes."""
    table = []
    for i in range(256):
        v = i << 24
        for _ in range(8):
            v = ((v << 1) ^ 0x04C11DB7) if v & 0x80000000 else v << 1
        table.append(v & 0xFFFFFFFF)
    value = 0xFFFFFFFF
    for byte in data:
        value = (value >> 8) ^ table[(value ^ byte) & 0xFF]
    return ~value & 0xFFFFFFFF


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


def tab_list_trial(install, checks, keep):
    """The tab-screen list of random bytes: on a desktop the user types a tab screen's number into
    the frame's screen box, twice."""
    with a_desktop(keep) as desk:
        world = World(install, "tab-list", keep, desk)
        try:
            listed = os.path.join(world.trade, "System", "tabscreens.ini")
            random_bytes(listed, 4096, 4)
            world.start_host()
            up = world.sign_on_to_frame()
            checks.check(world, "the frame comes up", up)
            if not up:
                return
            early = world.answer_boxes()
            checks.check(world, "the tab screen's number is taken", world.open_by_number(7010))
            wait(lambda: world.boxes(), 20)
            shown = early + world.answer_boxes()
            checks.check(world, "the user is told in a box (boxes: %s)" % shown,
                         shown.count("Screen Manager") == 1)
            checks.check(world, "the list is named in the log",
                         world.saw("Tab-screen list %s is damaged" % os.path.realpath(listed)))
            # Asked again, the screen tells nothing more: the user was told once.
            checks.check(world, "the number is taken again", world.open_by_number(7010))
            again = wait(lambda: world.boxes(), 5)
            checks.check(world, "no second box (boxes: %s)" % world.answer_boxes(), not again)
            checks.check(world, "the main program still runs", bool(world.programs("QBMain")))
            checks.check(world, "no crash report", not world.crash_reports())
        finally:
            world.close()


def update_trials(install, checks, keep):
    """A release of one new file whose archive arrives damaged, from a download server on
    loopback: cut in half, then whole but of other bytes than its check value names."""
    world = World(install, "update", keep)
    server = None
    try:
        world.start_host()
        base = os.path.join(world.root, "www", "ltdown", "quillbarrow")
        os.makedirs(base)
        server = http.server.ThreadingHTTPServer(
            ("127.0.0.1", 0), functools.partial(QuietHandler, directory=os.path.join(world.root, "www")))
        threading.Thread(target=server.serve_forever, daemon=True).start()
        port = server.server_address[1]
        data = os.path.join(world.trade, "System Data")
        with open(os.path.join(data, "server_list.ini"), "a") as f:
            f.write("C_DN_DOMAIN=localhost\nC_DN_PORT=%d\nC_DN_IP1=127.0.0.1\n" % port)
        with open(os.path.join(data, "server_config.ini"), "w") as f:
            f.write("[SERVER]\nUSER=CUSTOMER\nSERVER=LOCAL\nLOCATION=LOCAL\nUSE_DNS=N\nDOWNLOAD=Y\n"
                    "[TEST]\nDN_PORTS=%d\n" % port)
        release = b"a file of the new release\n"
        identity = "%08X" % system_crc(release)
        with open(os.path.join(base, "master_e.dat"), "w") as f:
            f.write("master_1.dat")
        with open(os.path.join(base, "master_1.dat"), "w") as f:
            f.write("M,F,notes.txt,trade,%s,%d\n" % (identity, len(release)))
        archive = os.path.join(base, "_data", "notes.txt", "notes.txt.%s.bz2" % identity)
        os.makedirs(os.path.dirname(archive))
        whole = bz2.compress(release)
        dnlog = os.path.join(world.root, "world", "Quillbarrow", "down", "dnlog.txt")
        for case, damaged, updater_says in (
                ("cut in half", whole[:len(whole) // 2], "unzip. FAIL(3)"),
                ("of other bytes", bz2.compress(b"other bytes than the check value names\n"),
                 "ERROR: Downloaded file is not verified.")):
            with open(archive, "wb") as f:
                f.write(damaged)
            if os.path.exists(dnlog):
                os.remove(dnlog)
            # The launcher's lines of this start: those of the debug output after the mark.
            mark = len(world.debug_output())
            saw = lambda text: text in world.debug_output()[mark:]  # noqa: E731
            world.start_launcher()
            told = wait(lambda: saw("The update failed: the files received from the update server could "
                                    "not be verified. Nothing was installed; the installation is "
                                    "unchanged."), LIMIT)
            checks.check(world, "an archive %s: the launcher tells that the update failed" % case, told)
            try:
                with open(dnlog, "rb") as f:
                    said = updater_says in f.read().decode("latin-1")
            except OSError:
                said = False
            checks.check(world, "an archive %s: the updater logged \"%s\"" % (case, updater_says), said)
            time.sleep(2)
            checks.check(world, "an archive %s: no restart as after an update" % case,
                         not saw("Update Succeeded") and not saw("Exit the program to update system files") and
                         not world.programs("FetchPendUpdate"))
            checks.check(world, "an archive %s: nothing placed" % case,
                         not os.path.exists(os.path.join(world.trade, "notes.txt")))
            world.end()
    finally:
        if server is not None:
            server.shutdown()
            server.server_close()
        world.close()


def killed_host_trial(install, checks, keep):
    """The host killed under a signed-on main program: its frame tells that the prices it shows
    are not live."""
    world = World(install, "host", keep)
    try:
        world.start_host()
        world.start_launcher()
        up = wait(lambda: world.saw("Quillbarrow MainFrame ready"), LIMIT * 2) and \
            wait(lambda: world.saw("Quillbarrow InitInstance 2"), LIMIT)
        checks.check(world, "the main program comes up", up)
        if not up:
            return
        checks.check(world, "the prices are live while the host is there",
                     not world.saw("Quillbarrow prices not live"))
        world.host.kill()
        world.host.wait(timeout=LIMIT)
        checks.check(world, "the frame says the prices are not live",
                     wait(lambda: world.saw("Quillbarrow prices not live"), LIMIT))
        checks.check(world, "the main program still runs", bool(world.programs("QBMain")))
        checks.check(world, "no crash report", not world.crash_reports())
    finally:
        world.close()


def menu_trial(install, checks, keep):
    """A screen menu file nested 200,000 deep: the frame's menu opens by F10 and the program
    stays."""
    with a_desktop(keep) as desk:
        world = World(install, "menu", keep, desk)
        try:
            with open(os.path.join(world.trade, "System Data", "screentitle.dat"), "w") as f:
                f.write("{|0|Level\n" * 200000)
            world.start_host()
            up = world.sign_on_to_frame()
            checks.check(world, "the frame comes up", up)
            if not up:
                return
            # Pressed again, as a user would, when no menu has come (a loaded machine under a
            # sanitizer).
            opened = False
            for _ in range(3):
                world.desk.xdo("key", "F10")
                opened = wait(lambda: world.desk.popups(), 40)
                if opened:
                    break
            checks.check(world, "the frame's menu opens", opened)
            time.sleep(3)
            world.desk.xdo("key", "Escape", "Escape")
            checks.check(world, "the main program still runs", bool(world.programs("QBMain")))
            checks.check(world, "no crash report", not world.crash_reports())
        finally:
            world.close()


def type_stock_memo(world, text):
    """Trading > Memo pad by its number, the drop-down part of its split button, the menu's one
    entry (Stock memo), the text typed at the end of the memo's text in the memo window that
    opens and its Confirm; true once that window is gone (the memo pad stays open)."""
    if not world.open_by_number(7300):
        return False
    caption = []
    wait(lambda: caption.append(monkey.active_caption(world.desk.grab(), world.frame_geometry())) or caption[-1],
         20)
    if not caption or caption[-1] is None:
        return False
    left, right, top, bottom = caption[-1]
    time.sleep(1)
    before = set(world.desk.windows("--class", "^QBMain$"))
    world.desk.xdo("mousemove", "--sync", left + 4 + 20 + 120 - 6, bottom + 1 + 20 + 12, "click", 1)
    if not wait(lambda: len(world.desk.popups()) == 1, 30):
        return False
    time.sleep(0.5)
    mx, my, mw, mh = world.desk.geometry(world.desk.popups()[0])[:4]
    world.desk.xdo("mousemove", "--sync", mx + mw // 2, my + mh // 2, "click", 1)
    memo = []

    def opened():
        for w in world.desk.windows("--class", "^QBMain$"):
            g = w not in before and world.desk.geometry(w)
            if g and 150 <= g[2] < 600 and 100 <= g[3] < 600:
                memo[:] = [w, g]
                return True
        return False

    if not wait(opened, 60):
        return False
    time.sleep(1)
    w, (x, y, width, height) = memo[0], memo[1][:4]
    world.desk.xdo("mousemove", "--sync", x + width // 2, y + 60, "click", 1)
    time.sleep(0.5)
    world.desk.xdo("key", "ctrl+End")
    world.desk.xdo("type", "--delay", 60, text)
    time.sleep(0.5)
    world.desk.xdo("mousemove", "--sync", x + width - 90, y + height - 17, "click", 1)  # Confirm
    return wait(lambda: w not in world.desk.windows("--class", "^QBMain$"), 30)


def memo_store_damage_trials(install, checks, keep):
    """The memo store cut short inside its second memo, and of random bytes that hold a "/", each
    with yesterday's backup holding both memos beside it; then a watch-list file that cannot be
    read. On a desktop the user opens a screen with a stock-code editor (3001) and closes it: the
    user is told, the damaged store is kept aside, and no memo is left in no file."""
    with a_desktop(keep) as desk:
        separator = "=" * 61
        good = ("20240102@A000001/first memo\r\n%s\r\n"
                "20240103@A000002/second memo, which the cut goes through\r\n%s\r\n" % (separator, separator)).encode()
        yesterday = time.strftime("%Y%m%d", time.localtime(time.time() - 86400))
        for name, damaged in (("memo-cut", good[:len(good) // 2]), ("memo-garbage", b"C?\xe1+/\xec\xbe garbage\n")):
            world = World(install, name, keep, desk)
            try:
                user = os.path.join(world.trade, "User")
                os.makedirs(user, exist_ok=True)
                store = os.path.join(user, "PimMemo3.mno")
                backup = os.path.join(user, yesterday + "_PimMemo3.bak")
                with open(backup, "wb") as f:
                    f.write(good)
                with open(store, "wb") as f:
                    f.write(damaged)
                world.start_host()
                up = world.sign_on_to_frame()
                checks.check(world, "the frame comes up", up)
                if not up:
                    continue
                shown = world.answer_boxes()
                checks.check(world, "a screen with a stock-code editor opens", world.open_by_number(3001))
                wait(lambda: world.boxes(), 20 if not shown else 3)
                shown += world.answer_boxes()
                checks.check(world, "the user is told in a box (boxes: %s)" % shown, bool(shown))
                checks.check(world, "the screen closes", world.close_active_screen())
                time.sleep(2)
                checks.check(world, "the damaged store is logged with its path",
                             world.saw("The user file %s could not be read (" % store))

                def read(path):
                    with open(path, "rb") as f:
                        return f.read()

                checks.check(world, "yesterday's backup is kept whole",
                             os.path.isfile(backup) and read(backup) == good)
                copies = glob.glob(os.path.join(user, "*_PimMemo3.bak"))
                checks.check(world, "no backup is a copy of the damaged store",
                             all(read(path) != damaged for path in copies))
                aside = glob.glob(os.path.join(user, "*_PimMemo3.damaged*"))
                checks.check(world, "the damaged store is kept aside (%s)" % aside,
                             any(read(path) == damaged for path in aside))
                now = read(store) if os.path.isfile(store) else b""
                checks.check(world, "the store holds no memo of the damage (%r)" % now[:80],
                             b"garbage" not in now and b"which the cut" not in now)
                if name == "memo-cut":
                    checks.check(world, "the store keeps the first memo", b"A000001/first memo" in now)
            finally:
                world.close()

        # A watch-list file that cannot be read (a folder in its place: the trials may run as root).
        world = World(install, "watch-list", keep, desk)
        try:
            groups = os.path.join(world.trade, "User", "port", "USERPORT0.dat")
            if os.path.isfile(groups):
                os.remove(groups)
            os.makedirs(groups, exist_ok=True)
            world.start_host()
            up = world.sign_on_to_frame()
            checks.check(world, "the frame comes up", up)
            if up:
                wait(lambda: world.boxes(), 20)
                shown = world.answer_boxes()
                checks.check(world, "the user is told in a box (boxes: %s)" % shown, bool(shown))
                checks.check(world, "the unreadable watch list is logged with its path",
                             world.saw("The user file %s could not be read (" % groups))
                checks.check(world, "the watch-list file is kept", os.path.isdir(groups))
        finally:
            world.close()


def memo_unwritable_trials(install, checks, keep):
    """A memo typed when the user folder is on a full disk, and when it is read-only (each a mount
    namespace of the launcher's own; skipped where none can be made): the user is told that the
    memo was not saved, and once the folder can be written again the memo, kept in memory, reaches
    the store with the next save (a screen with a stock-code editor opened and closed)."""
    with a_desktop(keep) as desk:
        for name in ("full", "read-only"):
            world = World(install, "memo-" + name, keep, desk)
            try:
                user = os.path.join(world.trade, "User")
                os.makedirs(user, exist_ok=True)
                world.start_host()
                start = (lambda: world.start_launcher_on_full(user)) if name == "full" else \
                    (lambda: world.start_launcher_on_read_only(user))
                if not start():
                    print("skip memo-%s: the user folder needs a mount namespace (unshare -m), which this "
                          "machine does not allow" % name, flush=True)
                    continue
                up = world.sign_on_to_frame(start=lambda: None)
                checks.check(world, "the frame comes up", up)
                if not up:
                    continue
                wait(lambda: world.boxes(), 20)
                shown = world.answer_boxes()
                checks.check(world, "the settings that could not be saved are told at the start (boxes: %s)" %
                             shown, bool(shown))
                checks.check(world, "a user file that could not be written is logged with its path",
                             any("The user file %s/" % user in line and " could not be written (" in line
                                 for line in world.logs().splitlines()))
                pid = (world.programs("QBMain") or [0])[0]
                inside = "/proc/%d/root%s" % (pid, user)
                typed = type_stock_memo(world, "typed on a %s folder" % name)
                checks.check(world, "a memo is typed and confirmed", typed)
                told = wait(lambda: world.boxes(), 20)
                shown = world.answer_boxes()
                checks.check(world, "the memo that was not saved is told (boxes: %s)" % shown, told)
                store = os.path.join(user, "PimMemo3.mno")
                checks.check(world, "the memo store is logged with its path",
                             world.saw("The user file %s could not be written (" % store))
                # Room again: the filler goes, or the folder is mounted writable again.
                if name == "full":
                    os.remove(os.path.join(inside, ".filler"))
                else:
                    subprocess.run(["nsenter", "-t", str(pid), "-m", "mount", "-o", "remount,bind,rw", user],
                                   check=False, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                # The user opens a screen with a stock-code editor and closes it: the editor saves the
                # memos as it ends.
                checks.check(world, "a screen with a stock-code editor opens", world.open_by_number(3001))
                time.sleep(2)
                checks.check(world, "the screen closes", world.close_active_screen())
                time.sleep(1)
                world.answer_boxes()

                def saved():
                    try:
                        with open(os.path.join(inside, "PimMemo3.mno"), "rb") as f:
                            text = f.read()
                    except OSError:
                        return False
                    return b"typed on a %s folder" % name.encode() in text

                checks.check(world, "the memo reaches the store", wait(saved, 30))
            finally:
                world.close()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    here = os.path.dirname(os.path.abspath(__file__))
    parser.add_argument("--install", default=os.path.join(here, "..", "build", "dist"))
    parser.add_argument("--keep", action="store_true", help="keep the worlds' folders")
    args = parser.parse_args()
    install = os.path.abspath(args.install)
    for program in ("qbmain_demo", "hostsim", "QBStarter", "QBMain", "QBWexServer"):
        if not os.access(os.path.join(install, "trade", program), os.X_OK):
            print("no %s in %s/trade: not an installed tree" % (program, install))
            return 2
    checks = Checks()
    errors = []

    def run(trial):
        try:
            trial(install, checks, args.keep)
        except Exception as error:  # a world that could not be made is a failure of its own
            errors.append("%s: %s" % (trial.__name__, error))

    trials = [sign_on_trials, master_trials, copies_trial, update_trials, killed_host_trial]
    missing = [tool for tool in ("Xvfb", "openbox", "xdotool", "xwininfo", "xprop") if shutil.which(tool) is None]
    if missing:
        print("skip memos, menu, tabs: no desktop to run on (%s missing; scripts/setup.sh installs them)" %
              ", ".join(missing), flush=True)
    else:
        trials += [memo_trials, menu_trial, tab_list_trial, memo_store_damage_trials, memo_unwritable_trials]
    threads = [threading.Thread(target=run, args=(t,)) for t in trials]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    for error in errors:
        print("FAIL " + error)
    if checks.failed or errors:
        print("%d check(s) failed" % (len(checks.failed) + len(errors)))
        return 1
    print("every check held")
    return 0


if __name__ == "__main__":
    sys.exit(main())
