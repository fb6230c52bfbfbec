#!/usr/bin/env bash
# Clang's thread-safety analysis over the platform layer's core, message and COM parts
# (platform/core, platform/msg, platform/com) and wex/: every source of their targets is
# compiled with clang++ -fsyntax-only -Wthread-safety -Werror, with the commands of a configured
# (and built: generated headers are read) build directory. Exits non-zero when any source breaks
# a lock rule written in pal/thread_annotations.h.
#
#   scripts/thread_safety.sh [build dir]   (default: $BUILD_DIR, else build)
#   THREAD_SAFETY_JOBS   parallel compiles (default: the number of processors)
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh clang

BUILD=${1:-${BUILD_DIR:-build}}
if [[ ! -f $BUILD/compile_commands.json ]]; then
    echo "thread_safety.sh: no $BUILD/compile_commands.json (configure the build first)" >&2
    exit 1
fi

exec python3 - "$BUILD" "${THREAD_SAFETY_JOBS:-$(nproc)}" <<'EOF'
import concurrent.futures, json, os, shlex, shutil, subprocess, sys

build, jobs = sys.argv[1], int(sys.argv[2])
folders = ("wex/", "platform/core/", "platform/msg/", "platform/com/")
clang = shutil.which("clang++") or shutil.which("clang++-14")
if clang is None:
    sys.exit("thread_safety.sh: clang++ not found")

def command_of(entry):
    args = entry["arguments"] if "arguments" in entry else shlex.split(entry["command"])
    out = None
    kept = []
    it = iter(args[1:])
    for a in it:
        if a == "-o":
            out = next(it)
            continue
        if a == "-c" or a.startswith("-W") or a == entry["file"]:
            continue
        kept.append(a)
    # The compiler launcher (ccache), if the command starts with one.
    while kept and not kept[0].startswith("-"):
        kept.pop(0)
    return out, [clang, *kept, "-fsyntax-only", "-Wthread-safety", "-Werror", entry["file"]]

jobs_list = []
for entry in json.load(open(os.path.join(build, "compile_commands.json"))):
    out, cmd = command_of(entry)
    # The build tree mirrors the source tree: the object's path names the target's folder, for
    # unity batches too. Qt's generated sources are not ours to check.
    if out is None or not out.startswith(folders) or "_autogen/" in out:
        continue
    jobs_list.append((entry["directory"], cmd, entry["file"]))
if not jobs_list:
    sys.exit(f"thread_safety.sh: no sources of {' '.join(folders)} in {build}/compile_commands.json")

def run(job):
    directory, cmd, source = job
    r = subprocess.run(cmd, cwd=directory, capture_output=True, text=True)
    return source, r.returncode, r.stdout + r.stderr

failed = 0
with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
    for source, code, text in pool.map(run, jobs_list):
        if code != 0:
            failed += 1
            print(f"==== {source}\n{text}", end="" if text.endswith("\n") else "\n")
print(f"thread_safety.sh: {len(jobs_list)} sources, {failed} with lock rules broken")
sys.exit(1 if failed else 0)
EOF
