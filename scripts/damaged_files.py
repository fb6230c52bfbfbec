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
             program comes up, logs both, and leaves no crash report.

Usage: damaged_files.py [--install ROOT] [--keep]
ROOT is the installed tree (the folder holding "trade"; default: build/dist beside this script's
folder). Prints one line per check and ends with 0 when every check held.
"""

import argparse
import glob
import os
import random
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

LIMIT = 75  # seconds any one wait may take on a loaded machine


class World:
    """A staged world with its own environment and the programs it started."""

    def __init__(self, install, name, keep):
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
        })
        self.env.pop("DISPLAY", None)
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
        probe = subprocess.run(["unshare", "-m", "true"], stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
        if probe.returncode != 0:
            return False
        password = self.password_file()
        script = ('set -e; saved=$(mktemp -d); cp -a "$REG"/. "$saved"/; '
                  'mount -t tmpfs -o size=512k tmpfs "$REG"; cp -a "$saved"/. "$REG"/; '
                  'dd if=/dev/zero of="$REG/.filler" bs=4k 2>/dev/null || true; '
                  'exec "$TRADE/QBStarter" /id:demo "/pwdfile:$PWDFILE" /autostart')
        env = dict(self.env, REG=self.registry, TRADE=self.trade, PWDFILE=password)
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


def random_bytes(path, size, seed):
    rng = random.Random(seed)
    with open(path, "wb") as f:
        f.write(bytes(rng.randrange(256) for _ in range(size)))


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
                     wait(lambda: world.saw("The user settings file " + ini + " could not be read"), 20))
        time.sleep(2)
        checks.check(world, "the main program still runs", bool(world.programs("QBMain")))
        checks.check(world, "no crash report", not world.crash_reports())
        checks.check(world, "the settings file is kept", os.path.isdir(ini))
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

    threads = [threading.Thread(target=run, args=(t,)) for t in (sign_on_trials, master_trials)]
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
