#!/usr/bin/env python3
"""Tests of icon_uses.py on small sources of their own: each way an id reaches an icon-loading
call is found, ids that are not icon ids are not, and the check reports what it must."""

import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import icon_uses  # noqa: E402

SOURCES = {
    "lib/direct.cpp": """
void Paint() {
    void* a = GetImageResource(nullptr, zeldrawing::MakeIntResource(26), 1, 0, 0);
    void* b = GetImageResource(nullptr, zeldrawing::MakeIntResource(static_cast<UINT>(id & 0xFFFF)), 1, 0, 0);
    pal::HICON c = pal::LoadIcon(GetResourceInstance(), 27);
    auto* d = pal::LoadImage(GetResourceInstance(), 1408, pal::IMAGE_ICON, 16, 16, 0);
    // button->SetIcon(99) in a comment is no call
    SetIcon(static_cast<pal::HICON>(a), pal::FALSE);
}
""",
    "lib/named.cpp": """
constexpr int kIconKept = 382, kIconNotKept = 383;
constexpr pal::UINT kIconIds[4] = {229, 230, 231, 27};
void Menu() {
    for (int i = 0; i < 4; ++i) icons_[i] = pal::LoadIcon(GetResourceInstance(), kIconIds[i]);
    m_check->SetIcon(remembered ? kIconKept : kIconNotKept);
    const int offset = mcfg_GetColorTheme() == 1 ? 1000 : 0;
    prev = GetImageResource(nullptr, zeldrawing::MakeIntResource(129 + offset), 1, 16, 16);
    int icon = 0;
    if (style == 1) {
        icon = 412;
    } else if (style == 2) {
        icon = 43;
    }
    m_button->SetIcon(icon);
}
""",
    "lib/tables.cpp": """
void Build() {
    const struct {
        const char* text;
        int id, icon;
    } buttons[3] = {{"Refresh", kRefreshId, 85}, {"Field", kFieldId, 301}, {"", kExportId, 133}};
    for (int i = 0; i < 3; ++i) buttons_[i]->SetIcon(buttons[i].icon);
    struct Spec {
        pal::UINT id;
        const char* caption;
        int icon;
        pal::RECT rect;
    };
    const Spec specs[] = {{kClose, nullptr, 1011, {r - 18, 7, r - 2, 23}}, {kAll, "All", 0, {4, 34, 46, 56}}};
    for (const Spec& s : specs) b->SetIcon(s.icon);
    constexpr std::array<std::pair<int, int>, 2> kPairs = {{{pal::IDOK, 0}, {kAddAll, 127}}};
    for (std::size_t i = 0; i < kPairs.size(); ++i) button->SetIcon(kPairs[i].second);
    button->SetIcon(kMoveIcons[i - 3]);
}
constexpr int kMoveIcons[] = {161, 162};
""",
    "lib/params.cpp": """
void Grid() {
    auto drawIcon = [&](int id, int x, int y) {
        void* icon = GetImageResource(GetResourceInstance(), zeldrawing::MakeIntResource(static_cast<pal::UINT>(id)), 1, 0, 0);
    };
    int id = 7;
    drawIcon(dark ? 1301 : 301, 4, 5);
    drawIcon(1411, 0, 0);
}
IButtonEx* MakeOrderButton(pal::CWnd* parent, pal::UINT id, const char* caption, int icon) {
    button->SetIcon(icon);
    return button;
}
""",
    "screens/orders.cpp": """
void Create() {
    m_pBatch = MakeOrderButton(this, kBatchId, EXLC("Cancel (0)"), 47);
    m_pMore = MakeOrderButton(this, kMoreId, EXLC("More"), 0);
}
""",
    # The PC server's tray icons are its own module's, and tests ask for what they like.
    "wex/tray.cpp": "void Tray() { SetIcon(215); }\n",
    "lib/tests/some_test.cpp": "void T() { button.SetIcon(77); }\n",
}


class IconUses(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.TemporaryDirectory()
        for path, text in SOURCES.items():
            full = os.path.join(cls.dir.name, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "w") as f:
                f.write(text)
        cls.asked = icon_uses.Scanner(cls.dir.name).asked()

    @classmethod
    def tearDownClass(cls):
        cls.dir.cleanup()

    def test_ids_found_by_the_way_they_reach_the_call(self):
        cases = [
            ("literal in MakeIntResource", [26], "lib/direct.cpp:3"),
            ("LoadIcon of the store", [27], "lib/direct.cpp:5"),
            ("LoadImage of the store", [1408], "lib/direct.cpp:6"),
            ("array of ids", [229, 230, 231], "lib/named.cpp:5"),
            ("ternary of named constants", [382, 383], "lib/named.cpp:6"),
            ("sum with a dark-look offset", [129, 1129], "lib/named.cpp:8"),
            ("local assigned in branches", [412, 43], "lib/named.cpp:15"),
            ("field of an anonymous struct table", [85, 301, 133], "lib/tables.cpp:7"),
            ("field through a range-for", [1011], "lib/tables.cpp:15"),
            ("second of a std::array of pairs", [127], "lib/tables.cpp:17"),
            ("array declared after its use", [161, 162], "lib/tables.cpp:18"),
            ("lambda parameter", [1301, 301, 1411], "lib/params.cpp:4"),
            ("function parameter, calls in another file", [47], "lib/params.cpp:11"),
        ]
        for name, ids, where in cases:
            with self.subTest(name):
                for icon_id in ids:
                    self.assertIn(where, self.asked.get(icon_id, []), "icon %d" % icon_id)

    def test_buttons_ask_for_both_looks(self):
        # A skinned button loads id + 1000 in colour theme 1; an id above 1000 is taken as it is.
        self.assertIn(1085, self.asked)
        self.assertIn(1382, self.asked)
        self.assertNotIn(2011, self.asked)
        # Direct loads ask for the one id only.
        self.assertNotIn(1026, self.asked)
        self.assertNotIn(1027, self.asked)

    def test_what_is_no_store_id_is_left_out(self):
        found = set(self.asked)
        # 0 (no icon), the mask, the index offset, the window icon's flag, the lambda's other
        # arguments and the local of the same name as the parameter, comments, the PC server's
        # tray and the tests.
        for value in (0, 0xFFFF, 4, 5, 7, 99, 215, 77, 1000):
            self.assertNotIn(value, found)


class Check(unittest.TestCase):
    def test_reports_a_missing_entry_and_a_store_that_differs(self):
        with tempfile.TemporaryDirectory() as root:
            os.makedirs(os.path.join(root, "src"))
            with open(os.path.join(root, "src", "a.cpp"), "w") as f:
                f.write("void A() { button->SetIcon(85); GetImageResource(0, MakeIntResource(26), 1, 0, 0); }\n")
            table = os.path.join(root, "icons.table")
            with open(table, "w") as f:
                f.write("# comment\n85,1085  view-refresh  refresh\n7  edit-copy  free\n")
            store = os.path.join(root, "icon")
            os.makedirs(store)
            for icon_id in (85, 1085, 26):
                open(os.path.join(store, "%d.ico" % icon_id), "wb").close()
            problems = icon_uses.check(root, table, store)
            self.assertEqual(len(problems), 3, problems)
            self.assertIn("icon 26 is asked for (src/a.cpp:1)", problems[0])
            self.assertIn("icon 7 of the table is not in the store", problems[1])
            self.assertIn("icon 26 of the store has no entry in the table", problems[2])

    def test_table_lines_are_checked(self):
        with tempfile.TemporaryDirectory() as root:
            table = os.path.join(root, "icons.table")
            for text in ("85 view-refresh\n", "x,1085 view-refresh refresh\n", "85 a b\n85,1085 c d\n"):
                with open(table, "w") as f:
                    f.write(text)
                with self.subTest(text), self.assertRaises(ValueError):
                    icon_uses.read_table(table)


if __name__ == "__main__":
    unittest.main()
