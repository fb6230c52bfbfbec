#!/usr/bin/env python3
"""Checks that the libraries log through one route: the tagged ZLOG macros of
include/zelutil/zellog.h. Outside the platform layer (which lies below zelutil and keeps its own
debugger output), a source may not call the framework log's plain entry points, bring back the
old per-library log macros, or print to stderr itself. Tests, test support, tools, benchmarks and
demos are not libraries and are not checked.

Exits 1 and prints each finding.

    scripts/check_log_route.py [ROOT]
"""
import os
import re
import sys

ROOT = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.dirname(__file__)))

FORBIDDEN = [
    (re.compile(r"\bzellog_(?:wex)?write0?\s*\("), "a plain framework-log call; use ZLOG with a tag"),
    (re.compile(r"\bZELCORE_LOG\b"), "the old zelcore log macro; use ZLOG with a tag"),
    (re.compile(r"\bUPDATE_LOG_ERROR\b"), "the old update-log macro; use ZLOG_ERR(ZELLOG_TAG_DNLOG, ...)"),
    (re.compile(r"\bstd::cerr\b"), "a print to stderr; use ZLOG with a tag"),
    (re.compile(r"\bfprintf\s*\(\s*stderr\b"), "a print to stderr; use ZLOG with a tag"),
    (re.compile(r"\bq(?:Debug|Info|Warning|Critical)\s*\("), "a Qt print to stderr; use ZLOG with a tag"),
]

# Folders that hold no library code, or lie below zelutil.
SKIPPED_TOP = {"platform", "tools", "bench", "testsupport", "build", "build-unity", "cmake", "scripts"}
SKIPPED_PARTS = {"tests", "testsupport", "demo", "fuzz", "e2e"}

# Files allowed a pattern, and why.
ALLOWED = {
    # The log itself and its declarations.
    ("zelutil/src/zellog.cpp", 0),
    ("include/zelutil/zellog.h", 0),
    # WexLog and TRACED forward a caller's text at a level the caller's export fixes, the debug
    # level among them, under the fixed source "WexExport": only the plain call writes that line.
    ("wex/wexmain32/src/wexmain32.cpp", 0),
    # The PC server program tells whoever started it by hand why it cannot run.
    ("wex/wexserver/src/main.cpp", 4),
}

EXTENSIONS = (".cpp", ".h", ".hpp", ".cc")


def skipped(rel):
    parts = rel.split(os.sep)
    return parts[0] in SKIPPED_TOP or parts[0].startswith("build") or any(p in SKIPPED_PARTS for p in parts[:-1])


def code_of(line):
    """The line without a // comment (good enough for the patterns above)."""
    at = line.find("//")
    return line if at < 0 else line[:at]


def main():
    findings = []
    for folder, dirs, files in os.walk(ROOT):
        dirs[:] = sorted(d for d in dirs if not d.startswith("."))
        for name in sorted(files):
            if not name.endswith(EXTENSIONS):
                continue
            path = os.path.join(folder, name)
            rel = os.path.relpath(path, ROOT)
            if skipped(rel):
                continue
            with open(path, encoding="utf-8", errors="replace") as f:
                lines = f.readlines()
            for number, line in enumerate(lines, 1):
                code = code_of(line)
                for index, (pattern, why) in enumerate(FORBIDDEN):
                    if pattern.search(code) and (rel, index) not in ALLOWED:
                        findings.append("%s:%d: %s" % (rel, number, why))
    for f in findings:
        print(f)
    return 1 if findings else 0


if __name__ == "__main__":
    sys.exit(main())
