#!/usr/bin/env python3
"""Finds the ids of zeldrawing's icon store that the program's sources ask for.

An id is asked for where it reaches one of the icon-loading calls:
    GetImageResource(..., MakeIntResource(id), ...)   and every other MakeIntResource(id)
    LoadIcon(GetResourceInstance(), id), LoadImage(GetResourceInstance(), id, ...)
    Resources::LoadIcon("zeldrawing", id)
    button->SetIcon(id), button->SetIcons(id, id)      (skinned buttons: in colour theme 1 with
                                                        colour set 0 the button loads id + 1000,
                                                        so both looks of an id below 1000 count)
The id may be written at the call or reach it through a named constant or array, a local
variable, a field of a table of structs or pairs, a range-for over such a table, a ternary, a sum
(an offset of 1000 for the dark look), a mask, or a parameter of the function or lambda that makes
the call (then every call of that function, in the same file or, for a named function, anywhere in
the tree, gives its argument). Ids that come from scripts or files at run time cannot be found
here; the store holds an image for every id of the table, so they find one too.

    python3 zeldrawing/tools/icon_uses.py            lists the ids with where they are asked for
    python3 zeldrawing/tools/icon_uses.py --check    fails on an asked id the table lacks, and on
                                                     a table whose ids differ from the store's
"""

import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
TABLE = os.path.join(HERE, "icons.table")
STORE = os.path.normpath(os.path.join(HERE, "..", "res", "icon"))

# Folders that hold no caller of the store: the build, the platform layer (the loaders
# themselves), the public headers, the PC server (its tray icons are its own module's) and tests.
SKIP_DIRS = {"build", ".git", "platform", "include", "wex", "tests", "testsupport", "bench", "tools"}
SOURCE_EXT = (".cpp", ".h")

SINKS = [
    # (pattern ending at the opening parenthesis, which argument holds the id, button call)
    (re.compile(r"\bMakeIntResource\s*\("), 0, False),
    (re.compile(r"\bLoadIcon\s*\(\s*GetResourceInstance\s*\(\s*\)\s*,"), 0, False),
    (re.compile(r"\bLoadImage\s*\(\s*GetResourceInstance\s*\(\s*\)\s*,"), 0, False),
    (re.compile(r"\bResources::LoadIcon\s*\(\s*\"zeldrawing\"\s*,"), 0, False),
    (re.compile(r"\bSetIcons?\s*\("), None, True),
]

KEYWORDS = {"static_cast", "reinterpret_cast", "const", "int", "UINT", "WORD", "unsigned", "pal",
            "zeldrawing", "return", "nullptr", "true", "false", "auto", "sizeof"}

MAX_DEPTH = 6


def strip_comments(text):
    """Blanks comments and string contents, keeping offsets and line numbers."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            out.append(" " * (j - i))
            i = j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append("".join(ch if ch == "\n" else " " for ch in text[i:j]))
            i = j
        elif c == '"' or (c == "'" and not (i > 0 and text[i - 1].isalnum())):
            j = i + 1
            while j < n and text[j] != c:
                j += 2 if text[j] == "\\" else 1
            body = text[i + 1:j]
            # The module name of Resources::LoadIcon is kept; other strings are blanked.
            keep = body if body == "zeldrawing" else " " * len(body)
            out.append(c + keep + (c if j < n else ""))
            i = j + 1
        else:
            out.append(c)
            i += 1
    return "".join(out)


def balanced(text, start, open_ch="(", close_ch=")"):
    """The text between text[start] (an opening bracket) and its partner, and the partner's index."""
    depth = 0
    for i in range(start, len(text)):
        ch = text[i]
        if ch in "([{":
            depth += 1
        elif ch in ")]}":
            depth -= 1
            if depth == 0:
                return text[start + 1:i], i
    return text[start + 1:], len(text)


def split_top(text, sep=","):
    """Splits at separators outside brackets (and outside template angle brackets of casts)."""
    parts, depth, cur = [], 0, []
    for ch in text:
        if ch in "([{":
            depth += 1
        elif ch in ")]}":
            depth -= 1
        if ch == sep and depth == 0:
            parts.append("".join(cur))
            cur = []
        else:
            cur.append(ch)
    parts.append("".join(cur))
    return [p.strip() for p in parts]


def literal(text):
    text = text.strip().rstrip("uUlL")
    if re.fullmatch(r"0[xX][0-9a-fA-F]+", text):
        return int(text, 16)
    if re.fullmatch(r"\d+", text):
        return int(text)
    return None


class Source:
    def __init__(self, path, text):
        self.path = path
        self.raw = text
        self.text = strip_comments(text)

    def line_of(self, offset):
        return self.raw.count("\n", 0, offset) + 1


class Scanner:
    def __init__(self, root):
        self.root = root
        self.sources = []
        for dirpath, dirnames, filenames in os.walk(root):
            dirnames[:] = sorted(d for d in dirnames if d not in SKIP_DIRS and not d.startswith("."))
            for name in sorted(filenames):
                if name.endswith(SOURCE_EXT):
                    path = os.path.join(dirpath, name)
                    with open(path, encoding="utf-8", errors="replace") as f:
                        self.sources.append(Source(os.path.relpath(path, root), f.read()))

    # --- evaluation of an id expression to the set of values it can take ------------------

    def values(self, expr, src, at, depth=0):
        expr = expr.strip()
        if not expr or depth > MAX_DEPTH:
            return set()
        # Casts and outer parentheses.
        m = re.fullmatch(r"(?:static_cast|reinterpret_cast)\s*<[^>]*>\s*(\(.*\))", expr, re.S)
        if m:
            return self.values(m.group(1), src, at, depth)
        if expr.startswith("(") and balanced(expr, 0)[1] == len(expr) - 1:
            return self.values(expr[1:-1], src, at, depth)
        # A ternary: the two branches.
        q = self.top_index(expr, "?")
        if q >= 0:
            rest = expr[q + 1:]
            c = self.top_index(rest, ":")
            if c >= 0:
                return self.values(rest[:c], src, at, depth + 1) | self.values(rest[c + 1:], src, at, depth + 1)
        # A mask keeps its left side; a sum adds.
        parts = self.split_op(expr, "&")
        if len(parts) == 2 and literal(parts[1]) is not None:
            return self.values(parts[0], src, at, depth + 1)
        parts = self.split_op(expr, "+")
        if len(parts) == 2:
            left = self.values(parts[0], src, at, depth + 1)
            right = self.values(parts[1], src, at, depth + 1) or {0}
            return {a + b for a in left for b in right}
        value = literal(expr)
        if value is not None:
            return {value}
        # An element of an array or a field of a table row.
        m = re.fullmatch(r"([A-Za-z_][\w:]*)\s*(\[[^\]]*\])?\s*(?:\.|->)\s*(\w+)", expr)
        if m:
            return self.field_values(m.group(1).split("::")[-1], m.group(3), src, at, depth + 1)
        m = re.fullmatch(r"([A-Za-z_][\w:]*)\s*\[[^\]]*\]", expr)
        if m:
            return self.name_values(m.group(1).split("::")[-1], src, at, depth + 1)
        m = re.fullmatch(r"[A-Za-z_][\w:]*", expr)
        if m:
            return self.name_values(expr.split("::")[-1], src, at, depth + 1)
        return set()

    @staticmethod
    def top_index(text, ch):
        depth = 0
        for i, c in enumerate(text):
            if c in "([{":
                depth += 1
            elif c in ")]}":
                depth -= 1
            elif c == ch and depth == 0:
                return i
        return -1

    @staticmethod
    def split_op(text, op):
        """Splits a binary expression at its last top-level `op` (not `op` doubled or `op=`)."""
        depth = 0
        for i in range(len(text) - 1, -1, -1):
            c = text[i]
            if c in ")]}":
                depth += 1
            elif c in "([{":
                depth -= 1
            elif c == op and depth == 0:
                before = text[i - 1] if i > 0 else ""
                after = text[i + 1] if i + 1 < len(text) else ""
                if before == op or after in (op, "="):
                    return [text]
                return [text[:i].strip(), text[i + 1:].strip()]
        return [text]

    def initialisers(self, name, src):
        """The right-hand sides of every `name = ...` and `name[...] = ...` in the file, and of
        `name{...}`; a brace list stays whole."""
        out = []
        text = src.text
        for m in re.finditer(r"\b%s\s*(\[[^\]]*\])?\s*(=(?!=)|(?=\{))" % re.escape(name), text):
            if text[m.start() - 1:m.start()] in (".", ">") and not text[m.start() - 2:m.start()] == "->":
                pass
            j = m.end()
            while j < len(text) and text[j].isspace():
                j += 1
            if j < len(text) and text[j] == "{":
                body, _ = balanced(text, j, "{", "}")
                out.append(("{" + body + "}", m.start()))
                continue
            end = j
            depth = 0
            while end < len(text):
                ch = text[end]
                if ch in "([{":
                    depth += 1
                elif ch in ")]}":
                    if depth == 0:
                        break
                    depth -= 1
                elif ch in ";," and depth == 0:
                    break
                end += 1
            out.append((text[j:end], m.start()))
        return out

    def brace_values(self, body, src, at, depth):
        inner = body.strip()[1:-1]
        values = set()
        for item in split_top(inner):
            if item.startswith("{"):
                values |= self.brace_values(item, src, at, depth)
            else:
                values |= self.values(item, src, at, depth)
        return values

    def name_values(self, name, src, at, depth):
        if name in KEYWORDS:
            return set()
        # A parameter of the function or lambda around the use takes the arguments of its calls.
        from_calls = self.parameter_values(name, src, at, depth)
        if from_calls is not None:
            return from_calls
        values = set()
        found = False
        for rhs, _ in self.initialisers(name, src):
            found = True
            if rhs.strip().startswith("{"):
                values |= self.brace_values(rhs, src, at, depth)
            else:
                values |= self.values(rhs, src, at, depth)
        # A range-for variable takes the values of its range.
        for m in re.finditer(r"for\s*\([^;:()]*\b%s\s*:\s*(\w+)\s*\)" % re.escape(name), src.text):
            found = True
            values |= self.name_values(m.group(1), src, at, depth + 1)
        return values

    def rows(self, table, src):
        """The rows of a table (array of braced rows), each split into its fields."""
        rows = []
        for rhs, _ in self.initialisers(table, src):
            rhs = rhs.strip()
            if not rhs.startswith("{"):
                continue
            items = split_top(rhs[1:-1])
            # std::array's extra pair of braces.
            if len(items) == 1 and items[0].startswith("{") and split_top(items[0][1:-1])[0].startswith("{"):
                items = split_top(items[0][1:-1])
            for item in items:
                if item.startswith("{"):
                    rows.append(split_top(item[1:-1]))
        return rows

    def field_index(self, field, src):
        if field == "first":
            return 0
        if field == "second":
            return 1
        for m in re.finditer(r"\bstruct\b[^{;]*\{", src.text):
            body, _ = balanced(src.text, m.end() - 1, "{", "}")
            names = []
            for decl in body.split(";"):
                decl = re.sub(r"\{[^}]*\}|=[^,]*", "", decl)
                for k, part in enumerate(decl.split(",")):
                    word = re.findall(r"(\w+)\s*(?:\[[^\]]*\])?\s*$", part.strip())
                    if word:
                        names.append(word[0])
            if field in names:
                return names.index(field)
        return None

    def field_values(self, table, field, src, at, depth):
        index = self.field_index(field, src)
        if index is None:
            return set()
        tables = {table}
        # `b.icon` where b runs over a table.
        for m in re.finditer(r"for\s*\([^;:()]*\b%s\s*:\s*(\w+)\s*\)" % re.escape(table), src.text):
            tables.add(m.group(1))
        values = set()
        for name in tables:
            for row in self.rows(name, src):
                if index < len(row):
                    values |= self.values(row[index], src, at, depth)
        return values

    def parameter_values(self, name, src, at, depth):
        """The arguments given for parameter `name` of the function or lambda whose body holds
        offset `at`; None when `name` is no parameter of it."""
        text = src.text
        best = None
        pattern = r"(\w+)\s*(=\s*\[[^\]]*\]\s*)?\(([^()]*\b%s\b[^()]*)\)[^;{}]*\{" % re.escape(name)
        for m in re.finditer(pattern, text):
            if m.start() > at:
                break
            _, body_end = balanced(text, m.end() - 1, "{", "}")
            if body_end < at:
                continue
            params = split_top(m.group(3))
            for k, p in enumerate(params):
                if re.search(r"\w[\w:<>*&\s]*\b%s\s*(=.*)?$" % re.escape(name), p):
                    best = (m.group(1), k, m.group(2) is not None)
        if best is None:
            return None
        func, index, is_lambda = best
        values = set()
        sources = [src] if is_lambda else self.sources
        for other in sources:
            for m in re.finditer(r"\b%s\s*\(" % re.escape(func), other.text):
                args, _ = balanced(other.text, m.end() - 1)
                parts = split_top(args)
                # The definition and the declarations name a type before the parameter.
                if index < len(parts) and not re.fullmatch(r"(const\s+)?[\w:<>]+[\s*&]+\w+(\s*=.*)?", parts[index]):
                    values |= self.values(parts[index], other, m.start(), depth + 1)
        return values

    # --- the calls ------------------------------------------------------------------------

    def asked(self):
        """id -> sorted list of "path:line" where it is asked for."""
        found = {}
        for src in self.sources:
            for pattern, arg, button in SINKS:
                for m in pattern.finditer(src.text):
                    open_at = src.text.rfind("(", m.start(), m.end()) if arg is None else m.end() - 1
                    if arg is None:
                        args, _ = balanced(src.text, open_at)
                        parts = split_top(args)
                        # A window's own icon (HICON, big/small flag) is not a store id.
                        if len(parts) == 2 and re.search(r"\b(TRUE|FALSE)\b", parts[1]):
                            continue
                        exprs = parts
                    else:
                        if src.text[open_at] != "(":
                            # The pattern ended after the first argument's comma.
                            rest = src.text[m.end():]
                            first = split_top(rest[:balanced("(" + rest, 0)[1] - 1])
                            exprs = first[:1]
                        else:
                            args, _ = balanced(src.text, open_at)
                            exprs = split_top(args)[:1]
                    for expr in exprs:
                        for value in self.values(expr, src, m.start()):
                            if not 0 < value < 0x10000:
                                continue
                            ids = [value]
                            if button and value < 1000:
                                ids.append(value + 1000)
                            where = "%s:%d" % (src.path.replace(os.sep, "/"), src.line_of(m.start()))
                            for i in ids:
                                found.setdefault(i, set()).add(where)
        return {k: sorted(v) for k, v in sorted(found.items())}


# --- the table ---------------------------------------------------------------------------


def read_table(path=TABLE):
    """id -> (image, meaning). A line is `ids image meaning`: ids one id or several joined by
    commas (the light id and the id of its dark look, which is 1000 higher), image a theme icon's
    name, or `theme:name` for a named theme, or `draw:name` for a picture the tool draws; `#`
    starts a comment line."""
    table = {}
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            parts = line.split(None, 2)
            ids = parts[0].split(",")
            if len(parts) < 3 or not all(i.isdigit() for i in ids):
                raise ValueError("%s:%d: expected `ids image meaning`" % (path, number))
            for icon_id in map(int, ids):
                if icon_id in table:
                    raise ValueError("%s:%d: id %d twice" % (path, number, icon_id))
                table[icon_id] = (parts[1], parts[2])
    return table


def store_ids(folder=STORE):
    return {int(n[:-4]) for n in os.listdir(folder) if n.endswith(".ico") and n[:-4].isdigit()}


def check(root=ROOT, table_path=TABLE, store=STORE):
    """The problems found, one line each (empty when the table and the store serve every id)."""
    table = read_table(table_path)
    problems = []
    for icon_id, places in Scanner(root).asked().items():
        if icon_id not in table:
            problems.append("icon %d is asked for (%s) but has no entry in %s" %
                            (icon_id, ", ".join(places), os.path.relpath(table_path, root)))
    held = store_ids(store)
    for icon_id in sorted(set(table) - held):
        problems.append("icon %d of the table is not in the store: run make_resources.py" % icon_id)
    for icon_id in sorted(held - set(table)):
        problems.append("icon %d of the store has no entry in the table" % icon_id)
    return problems


def main(argv):
    if "--check" in argv:
        problems = check()
        for p in problems:
            print(p)
        if problems:
            return 1
        print("every icon id the code asks for has an image in the table and the store")
        return 0
    for icon_id, places in Scanner(ROOT).asked().items():
        print("%5d  %s" % (icon_id, ", ".join(places)))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
