#!/usr/bin/env python3
"""Checks the layering of the build: a source file may include only headers of its own target and
of the targets its target may use, no two targets depend on each other in a circle, and the
headers of one target include one another in no circle.

A target may use the targets it links directly (PUBLIC or PRIVATE) and, through each of them, the
targets that reach it by PUBLIC or INTERFACE links, as CMake passes on include directories; never a
target that another one links PRIVATE only. An object library whose objects a library takes in may
also use that library and what it links. A library and its object library `<name>_objects` count
as one target.

Reads the configured build directory: CMake's graphviz output for the links and their kinds (the
script re-runs CMake for it, asking for the file API's code model on the way), and the code
model for each target's real sources (the unity batch files CMake generates are read only to learn
which compile group a source is built in). Follows the "..." and <...> includes of every source
file: a quoted name is looked up beside the including file first, then both forms in the compile
group's include directories; headers outside the source tree, and files the build generates, are
not checked. Which target owns a header:
  listed in a target's sources   that target;
  include/<name>/...              the library <name> (include/qb/ belongs to everyone);
  anything else                   the targets defined in the deepest folder that holds the header.
Prints one line per finding and exits 1 when the layering is broken.

    scripts/check_layers.py [BUILD_DIR]
"""
import glob
import json
import os
import re
import subprocess
import sys
from collections import defaultdict

# Headers every target may include: the export macro.
SHARED_INCLUDE_DIRS = {"qb"}
# Targets that use another target's headers on purpose without linking it, and why.
USES_WITHOUT_LINKING = {
    # The test support of the client is linked beside either WexClient or its object library,
    # whichever the test chooses; it uses only the client's headers.
    "wexclient_testsupport": {"WexClient"},
    # The header-version library is loaded at run time from the program's folder; only its
    # declarations are compiled in.
    "wexserver_hostlink": {"hdrquery"},
    "hdrquery_test": {"hdrquery"},
    # The tab-screen library is loaded at run time by the screen manager, which finds its export
    # by name; the frame reads the code record a tab screen sends it. Only declarations.
    "wbscreenmgr": {"zelTab"},
    "wbscreenmgr_tests": {"zelTab"},
    "pwctl": {"zelTab"},
    # The sample order screen finds the order confirmation by name in the loaded dialog library,
    # which sends the order itself; only the order record and the dialog's declarations.
    "screen_scr0395": {"zelcommondlg", "zelCoreCom"},
}
INCLUDE_RE = re.compile(r'^[ \t]*#[ \t]*include[ \t]*(?:"([^"\n]+)"|<([^>\n]+)>)', re.M)
INTERFACE_LIBRARY_RE = re.compile(r"add_library\(\s*([\w.+-]+)\s+INTERFACE\b(?![^)]*\bIMPORTED\b)")
NODE_RE = re.compile(r'^\s*"(node\d+)" \[ label = "([^"]*)"', re.M)
EDGE_RE = re.compile(r'^\s*"(node\d+)" -> "(node\d+)"[ \t]*(?:\[ style = (\w+) \])?', re.M)
# Edge styles of CMake's graphviz output: none for PUBLIC, dotted for PRIVATE, dashed for INTERFACE.
EDGE_KINDS = {None: "public", "dotted": "private", "dashed": "interface"}
LIBRARY_TYPES = ("SHARED_LIBRARY", "STATIC_LIBRARY", "MODULE_LIBRARY")


def base_name(name):
    return name[: -len("_objects")] if name.endswith("_objects") else name


def under(path, folder):
    return path == folder or path.startswith(folder + os.sep)


def refresh(build):
    """Re-runs CMake on the build directory for the graphviz output and the code model; returns
    the path of the graph."""
    query = os.path.join(build, ".cmake", "api", "v1", "query")
    os.makedirs(query, exist_ok=True)
    open(os.path.join(query, "codemodel-v2"), "a").close()
    out = os.path.join(build, "layers", "deps.dot")
    os.makedirs(os.path.dirname(out), exist_ok=True)
    run = subprocess.run(["cmake", "--graphviz=" + out, build], stdout=subprocess.DEVNULL,
                         stderr=subprocess.PIPE, text=True)
    if run.returncode != 0:
        sys.stderr.write(run.stderr)
        raise SystemExit("check_layers: cmake failed on %s" % build)
    return out


def load_codemodel(build):
    reply = os.path.join(build, ".cmake", "api", "v1", "reply")
    index = json.load(open(sorted(glob.glob(os.path.join(reply, "index-*.json")))[-1]))
    codemodel = next(r for r in index["reply"].values() if r.get("kind") == "codemodel")
    model = json.load(open(os.path.join(reply, codemodel["jsonFile"])))
    config = model["configurations"][0]
    targets = [json.load(open(os.path.join(reply, t["jsonFile"]))) for t in config["targets"]]
    return model, config, targets


def link_graph(dot, targets):
    """Direct links per target: {target: {linked target: kind}}, the kind one of "public",
    "private", "interface", or "build" for an edge that is no link: an object library whose
    objects a target names among its sources, or an order made by add_dependencies. The graph
    draws those like PUBLIC links; the code model's record of the dependency tells them apart."""
    text = open(dot).read()
    label = dict(NODE_RE.findall(text))
    not_linked = set()
    for t in targets:
        graph = t.get("backtraceGraph", {})
        for d in t.get("dependencies", []):
            node = graph["nodes"][d["backtrace"]] if "backtrace" in d else None
            command = graph["commands"][node["command"]] if node and "command" in node else None
            if command in (None, "add_dependencies", "add_library", "add_executable",
                           "target_sources"):
                not_linked.add((t["name"], d["id"].rsplit("::@", 1)[0]))
    links = defaultdict(dict)
    for a, b, style in EDGE_RE.findall(text):
        kind = EDGE_KINDS.get(style or None, "public")
        if kind == "public" and (label[a], label[b]) in not_linked:
            kind = "build"
        links[label[a]][label[b]] = kind
    return links


def interface_libraries(root, config):
    """Header-only (INTERFACE) libraries of the project's folders and the folders that define
    them (the code model leaves them out)."""
    found = {}
    for d in config["directories"]:
        folder = os.path.normpath(os.path.join(root, d["source"]))
        try:
            text = open(os.path.join(folder, "CMakeLists.txt")).read()
        except OSError:
            continue
        for name in INTERFACE_LIBRARY_RE.findall(text):
            found[name] = folder
    return found


def find_cycles(graph):
    """Strongly connected components of more than one node, each sorted."""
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
    for v in sorted(graph):
        if v not in index:
            visit(v)
    return out


def check(build):
    dot = refresh(build)
    model, config, targets = load_codemodel(build)
    root = os.path.normpath(model["paths"]["source"])
    build = os.path.normpath(model["paths"]["build"])
    links = link_graph(dot, targets)
    by_id = {t["id"]: t for t in targets}
    names = {base_name(t["name"]) for t in targets}
    by_lower = {n.lower(): n for n in names}

    def real(path):
        """The absolute path of a source of the tree, or None for a generated or outside file."""
        path = os.path.normpath(os.path.join(root, path))
        if not under(path, root) or under(path, build):
            return None
        return path

    # What a target passes on to the targets that link it: its PUBLIC and INTERFACE links, and
    # theirs in turn.
    usage_cache = {}

    def usage(name):
        if name not in usage_cache:
            seen, todo = set(), [name]
            while todo:
                for d, kind in links.get(todo.pop(), {}).items():
                    if kind in ("public", "interface") and d not in seen:
                        seen.add(d)
                        todo.append(d)
            usage_cache[name] = seen
        return usage_cache[name]

    def linked(name, skip=()):
        """The targets a target's own sources may use through its links."""
        found = set()
        for d, kind in links.get(name, {}).items():
            if kind in ("public", "private") and d not in skip:
                found |= {d} | usage(d)
        return found

    def reachable(name):
        """Every target a target reaches through links of any kind."""
        seen, todo = set(), [name]
        while todo:
            for d, kind in links.get(todo.pop(), {}).items():
                if kind != "build" and d not in seen:
                    seen.add(d)
                    todo.append(d)
        return seen

    # An object library whose objects a library takes in (by linking it or naming its objects
    # among its sources) is part of that library.
    types = {t["name"]: t["type"] for t in targets}
    part_of, parts = defaultdict(set), defaultdict(set)
    for t in targets:
        if t["type"] not in LIBRARY_TYPES:
            continue
        for d, kind in links.get(t["name"], {}).items():
            if (kind != "interface" and types.get(d) == "OBJECT_LIBRARY"
                    and base_name(d) != base_name(t["name"])):
                part_of[d].add(t["name"])
                parts[t["name"]].add(d)

    # Owners of headers: the targets that list a file among their sources, the targets each
    # folder defines, and the folder of each library.
    source_owners = defaultdict(set)
    folder_targets = defaultdict(set)
    target_folder = {}
    for t in targets:
        me = base_name(t["name"])
        folder = os.path.normpath(os.path.join(root, t["paths"]["source"]))
        if t["type"] != "UTILITY":
            folder_targets[folder].add(me)
        target_folder.setdefault(me, folder)
        for s in t.get("sources", []):
            path = real(s["path"])
            if path is not None and not s.get("isGenerated"):
                source_owners[path].add(me)
    for name, folder in interface_libraries(root, config).items():
        if name != "qb_include":
            folder_targets[folder].add(name)
            target_folder.setdefault(name, folder)

    include_root = os.path.join(root, "include")

    def owners(header):
        if header in source_owners:
            return source_owners[header]
        if under(header, include_root):
            top = os.path.relpath(header, include_root).split(os.sep)[0]
            if top in SHARED_INCLUDE_DIRS or top.lower() not in by_lower:
                return None  # everyone's, or a header-only interface of its own
            lib = by_lower[top.lower()]
            # Any target of the library's folder may stand behind its interface.
            return folder_targets.get(target_folder.get(lib), set()) | {lib}
        folder = os.path.dirname(header)
        while under(folder, root) and folder != root:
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
            for quoted, angled in INCLUDE_RE.findall(text):
                bases = ((os.path.dirname(path),) + include_dirs) if quoted else include_dirs
                for base in bases:
                    candidate = os.path.normpath(os.path.join(base, quoted or angled))
                    if os.path.isfile(candidate):
                        if under(candidate, root) and not under(candidate, build):
                            found.append(candidate)
                        break
            include_cache[key] = found
        return include_cache[key]

    def compile_groups(t):
        """Each real source of a target with the include directories it is compiled with: its own
        compile group, the group of the unity batch that takes it in, or else the target's first
        group of the source's language."""
        groups = t.get("compileGroups", [])
        dirs = [tuple([i["path"] for i in g.get("includes", []) if not i.get("isSystem")]
                      + [i["path"] for i in g.get("includes", []) if i.get("isSystem")])
                for g in groups]
        batch_group = {}
        for gi, g in enumerate(groups):
            for si in g["sourceIndexes"]:
                path = os.path.normpath(os.path.join(root, t["sources"][si]["path"]))
                if real(path) is None and os.path.isfile(path):
                    for quoted, angled in INCLUDE_RE.findall(open(path, errors="replace").read()):
                        batch_group[os.path.normpath(quoted or angled)] = gi
        for s in t.get("sources", []):
            path = real(s["path"])
            if path is None or s.get("isGenerated"):
                continue
            gi = s.get("compileGroupIndex", batch_group.get(path))
            if gi is None:
                language = "C" if path.endswith(".c") else "CXX"
                gi = next((i for i, g in enumerate(groups) if g.get("language") == language),
                          0 if groups else None)
            yield path, dirs[gi] if gi is not None else ()

    findings = set()
    header_edges = defaultdict(set)  # per target: (header, header), for circles inside a target
    for t in targets:
        name = t["name"]
        me = base_name(name)
        allowed_raw = {name} | linked(name)
        for whole in part_of.get(name, ()):
            allowed_raw |= {whole} | linked(whole, skip=parts[whole])
        allowed = {base_name(n) for n in allowed_raw} | USES_WITHOUT_LINKING.get(me, set())
        anywhere = None
        for src, include_dirs in compile_groups(t):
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
                    if owner is None or owner & allowed:
                        continue
                    if anywhere is None:
                        anywhere = {base_name(n) for n in reachable(name)}
                    why = ("reaches only through a PRIVATE link of another target"
                           if owner & anywhere else "does not link")
                    findings.add("%s: %s includes %s of %s, which %s %s"
                                 % (me, os.path.relpath(cur, root), os.path.relpath(h, root),
                                    "/".join(sorted(owner)), me, why))

    # Circles between targets: links and build dependencies, a library and its objects as one.
    deps = defaultdict(set)
    for a, ds in links.items():
        for b in ds:
            deps[base_name(a)].add(base_name(b))
    for t in targets:
        for d in t.get("dependencies", []):
            deps[base_name(t["name"])].add(base_name(by_id[d["id"]]["name"]))
    for k in deps:
        deps[k].discard(k)
    for cycle in find_cycles(deps):
        findings.add("targets depend on each other in a circle: " + " -> ".join(cycle))
    for me, edges in header_edges.items():
        graph = defaultdict(set)
        for a, b in edges:
            graph[a].add(b)
        for cycle in find_cycles(graph):
            findings.add("%s: headers include each other in a circle: %s"
                         % (me, " -> ".join(os.path.relpath(c, root) for c in cycle)))
    return findings, len(names)


def main(argv):
    default = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "build")
    findings, count = check(os.path.abspath(argv[1] if len(argv) > 1 else default))
    for f in sorted(findings):
        print(f)
    if findings:
        print("check_layers: %d finding(s)" % len(findings), file=sys.stderr)
        return 1
    print("check_layers: %d targets, layering holds" % count)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
