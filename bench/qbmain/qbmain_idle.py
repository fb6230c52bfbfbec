#!/usr/bin/env python3
"""The main program's processor share while the user does nothing and only the tickers move.

    bench/qbmain/qbmain_idle.py [--build-dir DIR] [--minutes M] [--keep-screens]

It stages the demo (qbmain_demo of the build directory) on an X server of its own with a window
manager, as scripts/monkey.py does, waits until the demo has walked its road and left the program
to the user, closes the screens the road opened (View > Close All Screen; --keep-screens leaves
them) and opens the start page again (--no-start-page leaves it closed), and then leaves the program alone while the host's trades and index values move its
tickers. Each minute it prints QBMain's share of one processor (user and system time over the
minute), the threads that took it (grouped by name: the software GL renderer's "llvmpipe-N"
threads together), and the ticker rows the program took in that minute (its log's "Quillbarrow
ticker" lines), with the processor time per row. At the end: the share over the first and the
second half of the run.

It measures; it does not judge: the figures depend on the machine and its load.
"""

import argparse
import collections
import os
import re
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # nothing left in the tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))),
                                "scripts"))
import monkey  # noqa: E402  (the demo on a desktop of its own)

TICKS = os.sysconf("SC_CLK_TCK")


def thread_times(pid):
    """{thread name: processor seconds so far} of a process, threads of one name together."""
    times = collections.Counter()
    try:
        tasks = os.listdir("/proc/%d/task" % pid)
    except OSError:
        return None
    for tid in tasks:
        try:
            with open("/proc/%d/task/%s/stat" % (pid, tid)) as f:
                stat = f.read()
        except OSError:
            continue
        name = stat[stat.index("(") + 1:stat.rindex(")")]
        fields = stat[stat.rindex(")") + 2:].split()
        # The software renderer's and the page engine's numbered threads go together.
        times[re.sub(r"[-:_]?\d+$", "", name) or name] += (int(fields[11]) + int(fields[12])) / TICKS
    return times


def ticker_rows(log):
    return log.count("Quillbarrow ticker stcr ") + log.count("Quillbarrow ticker ixcr ")


def main():
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build-dir", default=os.path.join(root, "build"))
    parser.add_argument("--minutes", type=float, default=10)
    parser.add_argument("--keep-screens", action="store_true", help="leave the demo's screens open")
    parser.add_argument("--no-start-page", action="store_true", help="close the start page too")
    parser.add_argument("--out", help="the folder of the logs (default: a new one in /tmp)")
    args = parser.parse_args()
    out = os.path.abspath(args.out) if args.out else tempfile.mkdtemp(prefix="qbidle-")
    os.makedirs(out, exist_ok=True)
    desk = monkey.Desktop(out)
    session = monkey.Session(os.path.abspath(args.build_dir), out, desk)
    try:
        if not desk.start() or not session.start():
            print("qbmain_idle: the desktop or the demo did not start", file=sys.stderr)
            return 2
        deadline = time.monotonic() + 900
        while not session.demo_says("the program stays open for you"):
            if session.demo.poll() is not None or time.monotonic() > deadline:
                print("qbmain_idle: the demo did not leave the program to the user (%s)" % session.demo_out,
                      file=sys.stderr)
                return 2
            time.sleep(1)
        pid = min(session.processes().get("QBMain", [0])) or None
        frame = None
        for w in desk.windows("--class", "^QBMain$"):
            if desk.name(w) == "Quillbarrow":
                frame = w
        if pid is None or frame is None:
            print("qbmain_idle: no main program", file=sys.stderr)
            return 2
        if not args.keep_screens:
            # View > Close All Screen, the last item of the frame's second menu.
            desk.xdo("windowactivate", "--sync", frame)
            desk.xdo("key", "--delay", "200", "F10", "End", "Right", "End", "Return")
            time.sleep(3)
            if not args.no_start_page:
                # The start page again (the page engine stays loaded), by its number in the
                # screen-number box at the left of the strip under the frame's caption.
                g = desk.geometry(frame)
                if g:
                    desk.xdo("mousemove", "--sync", g[0] + 4 + 100, g[1] + 30 + 14, "click", "1")
                    desk.xdo("key", "--delay", "100", "End", "BackSpace", "BackSpace", "BackSpace", "BackSpace")
                    desk.xdo("type", "--delay", "100", "1000")
                    desk.xdo("key", "Return")
                    time.sleep(5)
        log = session.program_log()
        at = log.rfind("; open ")
        save = os.path.join(out, "idle.png")
        monkey.save_png(desk.grab(), save)
        print("qbmain_idle: the screen as the run begins: %s" % save)
        print("qbmain_idle: QBMain %d; screens open: %s; %.1f min idle" %
              (pid, log[at + 7:log.find("\n", at)] if at >= 0 else "?", args.minutes), flush=True)
        time.sleep(20)  # settles
        minutes = []
        before, rows_before, t_before = thread_times(pid), ticker_rows(session.program_log()), time.monotonic()
        for minute in range(1, max(1, int(args.minutes)) + 1):
            time.sleep(60 - (time.monotonic() - t_before) % 60)
            after, rows_after, t_after = thread_times(pid), ticker_rows(session.program_log()), time.monotonic()
            if after is None:
                print("qbmain_idle: QBMain has ended", file=sys.stderr)
                return 1
            wall = t_after - t_before
            used = {name: after[name] - before.get(name, 0.0) for name in after}
            total = sum(used.values())
            rows = rows_after - rows_before
            top = sorted(used.items(), key=lambda kv: -kv[1])[:4]
            minutes.append(100.0 * total / wall)
            print("minute %3d: QBMain %5.1f %% of a processor; ticker rows %5d (%.2f ms each); %s" %
                  (minute, 100.0 * total / wall, rows, 1000.0 * total / rows if rows else 0.0,
                   ", ".join("%s %.1f %%" % (n, 100.0 * v / wall) for n, v in top)), flush=True)
            before, rows_before, t_before = after, rows_after, t_after
        half = max(1, len(minutes) // 2)
        print("qbmain_idle: mean %.1f %%; first half %.1f %%, second half %.1f %%" %
              (sum(minutes) / len(minutes), sum(minutes[:half]) / half,
               sum(minutes[half:]) / max(1, len(minutes) - half)))
        return 0
    finally:
        session.stop()
        desk.stop()


if __name__ == "__main__":
    sys.exit(main())
