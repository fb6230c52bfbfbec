#!/usr/bin/env python3
"""Checks the layering of the build: a source file may include only headers of its own target
and of the targets its target links (directly or through them), no two targets depend on each
other in a circle, and the headers of one target include one another in no circle.

Reads the CMake file API's code model of a configured build directory (the script asks for it
and re-runs CMake when it is missing) and follows the quoted #include lines of every source file
of every compiled target. Which target owns a header:
  include/<name>/...        the library <name> (include/qb/ belongs to everyone);
  anything else             the targets defined in the deepest folder that holds the header.
Exits 1 and prints each finding when the layering is broken.

    scripts/check_layers.py [BUILD_DIR]
"""
import glob
import json
import os
import re
import subprocess
import sys
from collections import defaultdict

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build"))
REPLY = os.path.join(BUILD, ".cmake", "api", "v1", "reply")
# Headers every target may include: the export macro.
SHARED_INCLUDE_DIRS = {"qb"}
# Targets that use another target's headers on purpose without linking it, and why.
USES_WITHOUT_LINKING = {
    # The test support of the client is linked beside either WexClient or its object library,
    # whichever the test chooses; it uses only the client's headers.
    "wexclient_testsupport": {"WexClient", "wexclient_ftp"},
}
INCLUDE_RE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)


def load_codemodel():
    if not glob.glob(os.path.join(REPLY, "index-*.json")):
        query = os.path.join(BUILD, ".cmake", "api", "v1", "query")
        os.makedirs(query, exist_ok=True)
        open(os.path.join(query, "codemodel-v2"), "a").close()
        subprocess.run(["cmake", BUILD], check=True, stdout=subprocess.DEVNULL)
    index = json.load(open(sorted(glob.glob(os.path.join(REPLY, "index-*.json")))[-1]))
    codemodel = next(r for r in index["reply"].values() if r.get("kind") == "codemodel")
    model = json.load(open(os.path.join(REPLY, codemodel["jsonFile"])))
    return [json.load(open(os.path.join(REPLY, t["jsonFile"]))) for t in model["configurations"][0]["targets"]]


def link_graph():
    """Link edges between targets, interface libraries included, from CMake's graphviz output."""
    out = os.path.join(BUILD, "layers", "deps.dot")
    os.makedirs(os.path.dirname(out), exist_ok=True)
    subprocess.run(["cmake", "--graphviz=" + out, BUILD], check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    text = open(out).read()
    label = dict(re.findall(r'"(node\d+)" \[ label = "([^"]+)"', text))
    edges = defaultdict(set)
    for a, b in re.findall(r'"(node\d+)" -> "(node\d+)"', text):
        edges[base_name(label[a])].add(base_name(label[b]))
    return edges


def interface_targets():
    """Header-only (INTERFACE) libraries of the tree and the folders that define them."""
    found = {}
    for folder, _, files in os.walk(ROOT):
        if folder.startswith(BUILD) or "/build" in folder[len(ROOT):] or "/.git" in folder:
            continue
        if "CMakeLists.txt" in files:
            text = open(os.path.join(folder, "CMakeLists.txt")).read()
            for name in re.findall(r"add_library\(\s*(\w+)\s+INTERFACE\s*\)", text):
                found[name] = folder
    return found


def base_name(name):
    return name[: -len("_objects")] if name.endswith("_objects") else name


def main():
    targets = load_codemodel()
    by_id = {t["id"]: t for t in targets}
    names = {base_name(t["name"]) for t in targets}
    by_lower = {n.lower(): n for n in names}

    # Direct dependencies per logical target (a library and its object library are one): the
    # build dependencies of the code model and the link edges, header-only libraries included.
    deps = link_graph()
    for t in targets:
        me = base_name(t["name"])
        for d in t.get("dependencies", []):
            other = base_name(by_id[d["id"]]["name"])
            if other != me:
                deps[me].add(other)
    for k in list(deps):
        deps[k].discard(k)

    # An object library whose objects a library takes in is part of that library: it may use
    # what the library uses.
    part_of = defaultdict(set)
    for t in targets:
        me = base_name(t["name"])
        if t["type"] not in ("SHARED_LIBRARY", "STATIC_LIBRARY", "MODULE_LIBRARY"):
            continue
        for d in t.get("dependencies", []):
            dep = by_id[d["id"]]
            if dep["type"] == "OBJECT_LIBRARY" and base_name(dep["name"]) != me:
                part_of[base_name(dep["name"])].add(me)

    def closure(name):
        seen, todo = set(), [name]
        while todo:
            for d in deps.get(todo.pop(), ()):
                if d not in seen:
                    seen.add(d)
                    todo.append(d)
        return seen

    # Folders that define targets, for the owners of private headers.
    folder_targets = defaultdict(set)
    for t in targets:
        if t["type"] in ("UTILITY",):
            continue
        folder_targets[os.path.join(ROOT, t["paths"]["source"])].add(base_name(t["name"]))

    for name, folder in interface_targets().items():
        if name != "qb_include":
            folder_targets[folder].add(name)
    target_folder = {}
    for t in targets:
        target_folder.setdefault(base_name(t["name"]), os.path.join(ROOT, t["paths"]["source"]))

    include_root = os.path.join(ROOT, "include")

    def owners(header):
        rel = os.path.relpath(header, include_root)
        if not rel.startswith(".."):
            top = rel.split(os.sep)[0]
            if top in SHARED_INCLUDE_DIRS:
                return None
            if top.lower() not in by_lower:
                return None  # a header-only interface of its own (no library behind it)
            lib = by_lower[top.lower()]
            # Any target of the library's folder may stand behind its interface.
            return folder_targets.get(target_folder.get(lib), set()) | {lib}
        folder = os.path.dirname(header)
        while folder.startswith(ROOT) and folder != ROOT:
            if folder in folder_targets:
                return folder_targets[folder]
            folder = os.path.dirname(folder)
        return None

    include_cache = {}

    def direct_includes(path, include_dirs):
        key = (path, include_dirs)
        if key not in include_cache:
            found = []
            try:
                text = open(path, encoding="utf-8", errors="replace").read()
            except OSError:
                text = ""
            for inc in INCLUDE_RE.findall(text):
                for base in (os.path.dirname(path),) + include_dirs:
                    candidate = os.path.normpath(os.path.join(base, inc))
                    if os.path.isfile(candidate):
                        if candidate.startswith(ROOT + os.sep) and not candidate.startswith(BUILD):
                            found.append(candidate)
                        break
            include_cache[key] = found
        return include_cache[key]

    findings = []
    header_edges = defaultdict(set)  # per target: header -> headers, for circles inside a target
    for t in targets:
        groups = t.get("compileGroups")
        if not groups:
            continue
        me = base_name(t["name"])
        allowed = {me} | closure(me) | USES_WITHOUT_LINKING.get(me, set())
        for whole in part_of.get(me, ()):
            allowed |= {whole} | closure(whole)
        for group in groups:
            include_dirs = tuple(i["path"] for i in group.get("includes", []))
            for si in group["sourceIndexes"]:
                src = os.path.join(ROOT, t["sources"][si]["path"])
                if not src.startswith(ROOT) or src.startswith(BUILD):
                    continue
                seen, todo = {src}, [src]
                while todo:
                    cur = todo.pop()
                    for h in direct_includes(cur, include_dirs):
                        owner = owners(h)
                        if owner is not None and me in owner:
                            header_edges[me].add((cur, h))
                        if h in seen:
                            continue
                        seen.add(h)
                        todo.append(h)
                        if owner is not None and not (owner & allowed):
                            findings.append(
                                "%s: %s includes %s of %s, which %s does not link"
                                % (me, os.path.relpath(cur, ROOT), os.path.relpath(h, ROOT),
                                   "/".join(sorted(owner)), me))

    # Circles between targets.
    def find_cycles(graph):
        index, low, stack, on, out = {}, {}, [], set(), []
        counter = [0]

        def visit(v):
            index[v] = low[v] = counter[0]
            counter[0] += 1
            stack.append(v)
            on.add(v)
            for w in graph.get(v, ()):
                if w not in index:
                    visit(w)
                    low[v] = min(low[v], low[w])
                elif w in on:
                    low[v] = min(low[v], index[w])
            if low[v] == index[v]:
                comp = []
                while True:
                    w = stack.pop()
                    on.discard(w)
                    comp.append(w)
                    if w == v:
                        break
                if len(comp) > 1:
                    out.append(sorted(comp))

        sys.setrecursionlimit(100000)
        for v in list(graph):
            if v not in index:
                visit(v)
        return out

    for cycle in find_cycles({k: set(v) for k, v in deps.items()}):
        findings.append("targets depend on each other in a circle: " + " -> ".join(cycle))
    for me, edges in header_edges.items():
        graph = defaultdict(set)
        for a, b in edges:
            graph[a].add(b)
        for cycle in find_cycles(graph):
            findings.append("%s: headers include each other in a circle: %s"
                            % (me, " -> ".join(os.path.relpath(c, ROOT) for c in cycle)))

    for f in sorted(set(findings)):
        print(f)
    if findings:
        print("check_layers: %d finding(s)" % len(set(findings)), file=sys.stderr)
        return 1
    print("check_layers: %d targets, layering holds" % len({base_name(t['name']) for t in targets}))
    return 0


if __name__ == "__main__":
    sys.exit(main())
