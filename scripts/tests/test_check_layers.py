#!/usr/bin/env python3
"""check_layers.py against a small project (layers_fixture/): the clean tree passes, and each kind
of broken layering, written into a copy of it, is found with a line naming the file and header.

    python3 scripts/tests/test_check_layers.py
"""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
FIXTURE = os.path.join(HERE, "layers_fixture")
CHECK = os.path.join(os.path.dirname(HERE), "check_layers.py")


def run_check(work, additions=None, unity=False):
    """Copies the fixture into `work`, appends each text of `additions` to its file, configures
    the copy and runs the check on it; returns the exit code and the finding lines."""
    src, build = os.path.join(work, "src"), os.path.join(work, "build")
    shutil.copytree(FIXTURE, src)
    for path, text in (additions or {}).items():
        with open(os.path.join(src, path), "a") as f:
            f.write(text)
    unity_build = "-DCMAKE_UNITY_BUILD=" + ("ON" if unity else "OFF")
    subprocess.run(["cmake", "-S", src, "-B", build, unity_build], check=True,
                   stdout=subprocess.DEVNULL, timeout=300)
    run = subprocess.run([sys.executable, CHECK, build], capture_output=True, text=True,
                         timeout=300)
    findings = [line for line in run.stdout.splitlines() if not line.startswith("check_layers:")]
    return run.returncode, findings


class CheckLayersTest(unittest.TestCase):
    def workdir(self):
        work = tempfile.mkdtemp(prefix="layers_test_")
        self.addCleanup(shutil.rmtree, work, True)
        return work

    def check(self, additions, expected, unity=False):
        work = self.workdir()
        self.assertEqual(run_check(work, additions, unity), (1, [expected]))
        return work

    def test_clean_tree_passes(self):
        self.assertEqual(run_check(self.workdir()), (0, []))

    def test_forbidden_includes_are_found(self):
        cases = [
            # A quoted include found beside the including file, of a target not linked.
            ("top/main.cpp", '#include "../loner/detail.h"\n',
             "top: top/main.cpp includes loner/detail.h of loner, which top does not link"),
            # An angle-bracket include found in a shared include directory.
            ("top/main.cpp", "#include <loner/loner.h>\n",
             "top: top/main.cpp includes include/loner/loner.h of loner, which top does not link"),
            # base is linked by mid, but PRIVATE: top may not use it through mid.
            ("top/main.cpp", "#include <base/base.h>\n",
             "top: top/main.cpp includes include/base/base.h of base, which top reaches only "
             "through a PRIVATE link of another target"),
            # Two targets of one folder, told apart by the headers each lists: a may not use b.
            ("parts/a.cpp", '#include "b.h"\n',
             "part_a: parts/a.cpp includes parts/b.h of part_b, which part_a does not link"),
        ]
        for path, line, expected in cases:
            with self.subTest(line=line.strip(), file=path):
                self.check({path: line}, expected)

    def test_forbidden_include_in_a_unity_build_is_found(self):
        work = self.check({"mid/mid.cpp": "#include <loner/loner.h>\n"},
                          "mid: mid/mid.cpp includes include/loner/loner.h of loner, "
                          "which mid does not link", unity=True)
        # The source really is compiled through a generated batch file.
        batch = os.path.join(work, "build", "mid", "CMakeFiles", "mid.dir", "Unity",
                             "unity_0_cxx.cxx")
        with open(batch) as f:
            self.assertIn(os.path.join(work, "src", "mid", "mid.cpp"), f.read())

    def test_circle_of_links_is_found(self):
        self.check({"base/CMakeLists.txt": "target_link_libraries(base PRIVATE mid)\n"},
                   "targets depend on each other in a circle: base -> mid")


if __name__ == "__main__":
    unittest.main()
