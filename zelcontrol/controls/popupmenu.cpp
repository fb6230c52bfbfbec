// The process-wide context menu: its records, the menus of a show and the commands it carries
// out itself. The trading part provides the linked screens (trading/linkscreen.cpp).

#include "popupmenu.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "pal/com/class_registry.h"
#include "rolbase/rolbase.h"
#include "zelLang/zelLang.h"
#include "zelManage/usertrace.h"
#include "zelcore/zelcore.h"
#include "zeldrawing/color.h"
#include "zodori.h"

namespace zelcontrol {

namespace {

// Kinds of records.
constexpr int kKindLinkScreen = 20;
// RunCommand does nothing for this kind and does not forward it: the caller learns of the choice
// from the id TrackPopup returns.
constexpr int kKindCommand = 10001;
constexpr int kKindSeparator = 10002;
// The id of such a record is what its entries name as their parent. Since parent 0 means the top
// level, a popup needs an id other than 0.
constexpr int kKindPopup = 10005;

// The function-local static is made on first use, so a setter called while another part is still
// starting up finds it ready. The two accessors below work the same way.
CPopupMenuEx::StockMemoOpener& DefaultStockMemoOpener() {
    static CPopupMenuEx::StockMemoOpener opener;
    return opener;
}

std::function<bool()>& OfficeRegistrar() {
    static std::function<bool()> registrar;
    return registrar;
}

LinkScreenProvider& DefaultLinkScreens() {
    static LinkScreenProvider provider;
    return provider;
}

bool OneOfGrades(char c, const std::string& access) {
    // Reads indexes 1 to 3, so the caller must have checked the length, as IsEntryVisible does.
    return c == access[1] || c == access[2] || c == access[3];
}

const char* StandardText(int id) {
    // Several ids share one text: the ids differ so that an entry for the owner and one for a
    // target window can be told apart. An unknown id gives an empty text.
    switch (id) {
        case kCmdCopy:
            return "Copy";
        case kCmdPaste:
            return "Paste";
        case kCmdUndoList:
            return "Undo the list";
        case kCmdExportExcel:
        case kCmdTargetExportExcel:
            return "Export to Excel";
        case kCmdExportText:
            return "Export as text";
        case kCmdExportHtml:
            return "Export to HTML";
        case kCmdSaveExcel:
        case kCmdTargetSaveExcel:
            return "Save as Excel";
        case kCmdSaveText:
        case kCmdTargetSaveText:
            return "Save as text";
        case kCmdSaveHtml:
            return "Save as HTML";
        case kCmdPrint:
            return "Print";
        case kCmdAddWatch:
        case kCmdTargetWatch:
            return "Add to Watchlist";
        case kCmdMiniQuote:
            return "Run mini-quote";
        case kCmdToolbarGroup:
            return "Register the current screen toolbar group";
        case kCmdSaveScreenshot:
        case kCmdTargetSaveScreenshot:
            return "Save screenshot as";
        case kCmdStockMemo:
            return "Stock memo";
        case kCmdPrintScreenshot:
            return "Print this screenshot";
        default:
            return "";
    }
}

void CopyField(char* field, std::size_t size, const char* text) {
    // Clearing the field first and copying at most size - 1 bytes leaves a closing zero in every
    // case; longer text is cut, and null gives an empty field.
    std::memset(field, 0, size);
    if (text != nullptr) std::strncpy(field, text, size - 1);
}

}  // namespace

// The timer's callback holds a bare pointer to this object, which is why the destructor stops the
// timer.
CPopupMenuEx::CPopupMenuEx() : m_printTimer([this] { OnPrintTimer(); }) {}

CPopupMenuEx::~CPopupMenuEx() {
    *m_alive = false;
    // An open menu belongs to the screen's window, not to the control this object serves: it is
    // dismissed with the object.
    if (m_nTracking > 0) pal::EndMenu();
    // A print still waiting is dropped here.
    m_printTimer.Stop();
    for (auto& menu : m_menus)
        menu->Destroy();
    m_menus.clear();
    // ResetTarget clears only when one-shot is set, so the flag is forced on to release the
    // records whatever the last show asked for.
    m_bOneShot = 1;
    ResetTarget();
}

PopupItemRecord* CPopupMenuEx::AddRecord(int kind, int id, int parent, const char* text, const char* text2,
                                         int checked, pal::HWND target) {
    // m_list owns the records and fixes the order of the menu, while m_items holds plain pointers
    // into them for lookup by id. Whatever removes a record must take it out of both.
    auto record = std::make_unique<PopupItemRecord>();
    // Clearing the bytes also sets shown to 0, which marks the record as not yet placed in a menu.
    // The record type must stay plain data for this to be allowed.
    std::memset(static_cast<void*>(record.get()), 0, sizeof(PopupItemRecord));
    record->kind = kind;
    record->id = id;
    record->parent = parent;
    CopyField(record->text, sizeof(record->text), text);
    CopyField(record->text2, sizeof(record->text2), text2);
    record->checked = checked;
    // Only the kinds that act on a window (20 to 23) keep the target; for others it is stored as
    // 0.
    record->target = kind >= 20 && kind <= 23 ? target : 0;
    PopupItemRecord* raw = record.get();
    m_list.push_back(std::move(record));
    // Separators have id 0 and are not indexed. When an id is added twice both records stay in the
    // list, but lookups, checks and commands reach the later one.
    if (id != 0) m_items[id] = raw;
    return raw;
}

void CPopupMenuEx::AddStandard(int kind, int id, int parent, const char* text2) {
    AddRecord(kind, id, parent, EXLC(StandardText(id)), text2, 0, 0);
}

int CPopupMenuEx::ResetTarget() {
    if (!m_bOneShot) return 1;
    // The index goes first because its pointers lead into the records the list frees.
    m_items.clear();
    m_list.clear();
    return 1;
}

// The end of a command its owner handled (the linked-screen commands screens and grids route
// here): the records go when one-shot is set; nothing is carried out, that is TrackPopup's.
int CPopupMenuEx::OnMenuCommand(int /*id*/) {
    ResetTarget();
    return 1;
}

int CPopupMenuEx::EndCommand(int /*id*/) {
    // Clears like OnMenuCommand but returns 0 instead of 1.
    ResetTarget();
    return 0;
}

int CPopupMenuEx::AddClipboardItems(int group, int parent) {
    // The group number becomes the record's kind. Kinds 2, 3 and 4 are the ones RunCommand hands
    // back for forwarding, so the owner window does the copying and pasting itself.
    switch (group) {
        case 2:
            AddStandard(2, kCmdCopy, parent, "");
            AddStandard(2, kCmdPaste, parent, "");
            break;
        case 3:
            AddStandard(3, kCmdCopy, parent, "");
            break;
        case 4:
            // The list is tested as a whole, not for this parent: the separator is left out only
            // when no record has been added yet.
            if (!m_list.empty()) AddSeparator(parent);
            AddStandard(4, kCmdCopy, parent, "");
            AddStandard(4, kCmdUndoList, parent, "");
            break;
        default:
            break;
    }
    return 1;
}

int CPopupMenuEx::AddCommandItem(int id, const char* text, int parent, int checked) {
    AddRecord(kKindCommand, id, parent, text, "", checked, 0);
    return 1;
}

int CPopupMenuEx::AddPopupItem(int id, const char* text, int parent) {
    // AddPopupItem(500, "More", 0) followed by AddCommandItem(501, "One", 500, 0) gives a submenu
    // "More" holding "One".
    AddRecord(kKindPopup, id, parent, text, "", 0, 0);
    return 1;
}

int CPopupMenuEx::AddSeparator(int parent) {
    AddRecord(kKindSeparator, 0, parent, "", "", 0, 0);
    return 1;
}

int CPopupMenuEx::AddStandardItems(int group, int parent, const char* text2) {
    // For these groups text2 is stored with the entry, and RunCommand later passes it on for kinds
    // 8 and 15. The other groups store an empty string.
    const bool keeps_text2 = group == 6 || group == 7 || group == 8 || group == 9 || group == 15;
    const char* t2 = keeps_text2 ? text2 : "";
    switch (group) {
        case 6:
            AddStandard(6, kCmdToolbarGroup, parent, t2);
            break;
        case 7:
            AddStandard(7, kCmdSaveScreenshot, parent, t2);
            break;
        case 8:
            AddStandard(8, kCmdAddWatch, parent, t2);
            break;
        case 9:
            AddStandard(9, kCmdMiniQuote, parent, t2);
            break;
        case 10:
        case 11: {
            // A 0 in the list stands for a separator. Groups 10 and 11 differ only in their
            // entries: both are recorded as kind 10, which RunCommand does not forward, so the
            // choice reaches the caller as TrackPopup's result.
            const std::vector<int> ids =
                group == 10 ? std::vector<int>{kCmdExportExcel, 0, kCmdSaveExcel, kCmdSaveText, 0, kCmdPrint}
                            : std::vector<int>{kCmdExportExcel, kCmdExportText, kCmdExportHtml, 0,
                                               kCmdSaveExcel,   kCmdSaveText,   kCmdSaveHtml,   0,
                                               kCmdPrint};
            for (int id : ids) {
                if (id == 0)
                    AddRecord(kKindSeparator, 0, parent, "", "", 0, 0);
                else
                    AddStandard(10, id, parent, "");
            }
            break;
        }
        case 12:
            AddStandard(12, kCmdCopy, parent, "");
            break;
        case 13:
            AddStandard(13, kCmdUndoList, parent, "");
            break;
        case 15:
            AddStandard(15, kCmdStockMemo, parent, t2);
            break;
        default:
            break;
    }
    return 1;
}

int CPopupMenuEx::AddTargetItems(int group, int parent, const char* text2, pal::HWND target) {
    auto add = [&](int kind, int id) {
        AddRecord(kind, id, parent, EXLC(StandardText(id)), text2, 0, target);
    };
    switch (group) {
        case 21:
            add(21, kCmdTargetWatch);
            // The separator closes the group, so the next group added stands apart from it.
            AddSeparator(parent);
            break;
        case 22:
            add(22, kCmdPrintScreenshot);
            add(22, kCmdTargetSaveScreenshot);
            AddSeparator(parent);
            break;
        case 23: {
            // The registrar runs before the lookup, so that a class it registers is already found
            // by CLSIDFromProgID. Its result is not used; the lookup alone decides whether the
            // Excel export is offered.
            if (const auto& registrar = OfficeRegistrar()) registrar();
            pal::CLSID clsid{};
            if (pal::SUCCEEDED(pal::CLSIDFromProgID("Excel.Application", &clsid)))
                add(23, kCmdTargetExportExcel);
            add(23, kCmdTargetSaveExcel);
            add(23, kCmdTargetSaveText);
            break;
        }
        default:
            break;
    }
    return 1;
}

int CPopupMenuEx::SetItemCheck(int id, int checked) {
    const auto it = m_items.find(id);
    if (it == m_items.end()) return 0;
    // Only the record changes. TrackPopup draws the mark when it next builds its menu; BuildMenu
    // leaves marks out.
    it->second->checked = checked;
    return 1;
}

int CPopupMenuEx::RemoveItem(int id) {
    if (m_items.find(id) == m_items.end()) return 0;
    // Removes the entry and the records directly under it, separators included. Id 0 is never
    // indexed, so the test above keeps a call with 0 from taking the whole top level.
    auto doomed = [id](const PopupItemRecord* r) { return r->id == id || r->parent == id; };
    // The index is cleaned while the records still exist, because the test reads them through its
    // pointers.
    for (auto it = m_items.begin(); it != m_items.end();) {
        if (doomed(it->second))
            it = m_items.erase(it);
        else
            ++it;
    }
    m_list.erase(std::remove_if(m_list.begin(), m_list.end(),
                                [&](const std::unique_ptr<PopupItemRecord>& r) { return doomed(r.get()); }),
                 m_list.end());
    return 1;
}

int CPopupMenuEx::SetTargetInfo(pal::HWND target, int screen, std::string code, int code_link,
                                int screenshot_items, int export_items) {
    // Must be set before the linked screens are built, as BuildLinkScreenItems reads it to choose
    // the text stored with each entry.
    m_bCodeLink = code_link;
    BuildLinkScreenItems(target, screen, code);
    // The order of these calls is the order in the menu. Without a code there is nothing to add to
    // a watchlist, so that entry is left out.
    if (!code.empty()) AddTargetItems(21, 0, code.c_str(), target);
    if (screenshot_items) AddTargetItems(22, 0, code.c_str(), target);
    if (export_items) AddTargetItems(23, 0, code.c_str(), target);
    return 1;
}

// --- the menus of a show ---

std::unique_ptr<CMenuEx> CPopupMenuEx::NewMenu() {
    auto menu = std::make_unique<CMenuEx>();
    menu->SetMenuStyle(1);
    menu->SetTextColor(zelGetColor2(2, 0));
    menu->SetBackColor(zelGetColor2(1, 0));
    menu->SetGutterColor(zelGetColor2(1, 0));
    menu->SetSelectColor(zelGetColor2(12, 0));
    menu->SetSelectBorderColor(zelGetColor2(12, 0));
    menu->CreatePopupMenu();
    return menu;
}

void CPopupMenuEx::FillMenu(CMenuEx* menu, int parent, bool checks) {
    for (const auto& owned : m_list) {
        PopupItemRecord* r = owned.get();
        // The list is walked again for each submenu; the shown flag keeps a record from being
        // placed twice. With popup 500 followed by entry 501 under it, the inner walk places 501
        // and the outer one then skips it.
        if (r->shown) continue;
        // At the top level a popup is taken even if it names another parent. A nested popup
        // therefore lands inside its parent only when the parent's record comes first in the list.
        // The flag is set before the inner walk, which keeps a popup that names itself as parent
        // from recursing without end.
        if (r->kind == kKindPopup && (parent == 0 || r->parent == parent)) {
            // A submenu entry at the top level gathers its own records, wherever it stands.
            r->shown = 1;
            auto sub = NewMenu();
            CMenuEx* raw = sub.get();
            // m_menus owns the submenu while the parent menu only refers to it. Adding at the
            // front puts submenus ahead of their parents, so a walk from the front destroys the
            // inner ones first.
            m_menus.push_front(std::move(sub));
            FillMenu(raw, r->id, checks);
            if (parent != 0) menu->AppendItem("@", 0, 1);
            menu->AppendSubMenu(r->text, raw);
            continue;
        }
        if (r->parent != parent) continue;
        if (r->kind == kKindSeparator) {
            // A separator that would open an empty submenu is dropped, yet still marked as shown.
            // The top menu already holds the "@" entry, so its count is at least 1.
            if (menu->GetMenuItemCount() > 0) menu->AppendSeparator(1);
        } else {
            menu->AppendItem(r->text, 0, static_cast<pal::UINT_PTR>(r->id));
            if (checks && r->checked) menu->CheckMenuItem(static_cast<pal::UINT>(r->id), pal::MF_CHECKED);
        }
        r->shown = 1;
    }
}

CMenuEx* CPopupMenuEx::MakeMenu(bool checks) {
    auto top = NewMenu();
    top->AppendItem("@", 0, 1);  // drawn with no height: keeps a leading separator visible
    CMenuEx* raw = top.get();
    m_menus.push_front(std::move(top));
    FillMenu(raw, 0, checks);
    return raw;
}

CMenuEx* CPopupMenuEx::BuildMenu() {
    // The menu stays owned by this object, and the next TrackPopup destroys it along with its own.
    // The records placed here stay marked as shown, so a later build skips them until a TrackPopup
    // that keeps its records clears the flags.
    return MakeMenu(false);
}

int CPopupMenuEx::AppendPendingItems(pal::CMenu* menu) {
    if (menu == nullptr) return 1;
    for (const auto& owned : m_list) {
        PopupItemRecord* r = owned.get();
        // Adds to a menu the caller owns, and only from the top-level records not yet placed.
        // Separators and kind 4 produce entries; the other kinds are merely marked as shown.
        if (r->parent != 0 || r->shown) continue;
        if (r->kind == kKindSeparator) {
            if (menu->GetMenuItemCount() > 0) menu->AppendMenu(pal::MF_SEPARATOR, 0, nullptr);
        } else if (r->kind == 4) {
            menu->AppendMenu(pal::MF_STRING, static_cast<pal::UINT_PTR>(r->id), r->text);
        }
        r->shown = 1;
    }
    return 1;
}

int CPopupMenuEx::TrackPopup(int x, int y, pal::CWnd* owner, int /*unused*/, int one_shot) {
    // An owner whose window is gone ends the call before anything is built, and the records stay.
    // A null owner is allowed: the command then runs without a window and nothing is forwarded.
    if (owner != nullptr && !pal::IsWindow(owner->m_hWnd)) return 0;
    m_bOneShot = one_shot;
    CMenuEx* menu = MakeMenu(true);
    const pal::HWND window = owner != nullptr ? owner->m_hWnd : 0;
    // While the menu runs, this object may end (its owner's screen freeing it): the menus being
    // shown are held here until the menu returns, and nothing of the object is touched after it
    // ended.
    const std::shared_ptr<bool> alive = m_alive;
    std::deque<std::unique_ptr<CMenuEx>> shown;
    // Empties m_menus, so the destructor, if it runs during the show, finds none of these menus to
    // destroy.
    shown.swap(m_menus);
    vdd_SetESCKeyEnable(0);
    // Tells the destructor that a menu is open and has to be dismissed.
    ++m_nTracking;
    const int id =
        static_cast<int>(menu->TrackPopupMenu(pal::TPM_NONOTIFY | pal::TPM_RETURNCMD, x, y, owner, nullptr));
    // Done before the check on the object, so the key is enabled again even when the object ended
    // during the show.
    vdd_SetESCKeyEnable(1);
    for (auto& m : shown)
        m->Destroy();
    shown.clear();
    if (!*alive) return 0;
    --m_nTracking;
    const bool forward = RunCommand(id, window);
    if (!*alive) return id;  // a command carried out here (a screen opened) may end the menu's owner
    if (forward && window != 0 && pal::IsWindow(window)) {
        // With records that are kept, the command is sent and handled while they still exist. In a
        // one-shot show it is posted, so the owner handles it after this call has returned and the
        // records are gone.
        if (!one_shot) {
            pal::SendMessage(window, pal::WM_COMMAND, static_cast<pal::WPARAM>(id), 0);
            if (!*alive) return id;  // the owner's handler freed this menu
            OnMenuCommand(id);
        } else {
            pal::PostMessage(window, pal::WM_COMMAND, static_cast<pal::WPARAM>(id), 0);
        }
    }
    // A dismissed menu comes here too, so one-shot records do not survive into the next show.
    // Records that are kept get their shown flags cleared, or the next menu would come out empty.
    if (m_bOneShot) {
        ResetTarget();
    } else {
        for (auto& r : m_list)
            r->shown = 0;
    }
    return id;
}

// Carries out the command if it belongs to this class and returns true only when the owner window
// should receive it instead.
bool CPopupMenuEx::RunCommand(int id, pal::HWND window) {
    const auto it = m_items.find(id);
    if (id == 0 || it == m_items.end()) return false;
    // A copy, because a command below may open a screen that ends this object or clears its
    // records, and the fields are still read then.
    const PopupItemRecord record = *it->second;
    zelmng_ContorlTrace(window, 271, record.kind, record.text, 0);
    zelcore::IZelFacility* facility = GetZelFacility();
    switch (record.kind) {
        case 2:
        case 3:
        case 4:
        case 23:
            return true;
        case 8:
        case 21:
            // For kind 21 text2 is the code given to SetTargetInfo.
            if (facility != nullptr) facility->InvokePortfolioGroupDlg(record.text2);
            return false;
        case 15:
            // An opener set on this object goes before the process-wide one; with neither, the
            // choice does nothing.
            if (m_openStockMemo) {
                m_openStockMemo(1, record.text2, window, -1, -1, -1, -1);
            } else if (const StockMemoOpener& opener = DefaultStockMemoOpener()) {
                opener(1, record.text2, window, -1, -1, -1, -1);
            }
            return false;
        case kKindLinkScreen:
            OpenLinkScreen(record, window);
            return false;
        case 22: {
            pal::HWND screen = 0;
            HTBI info = 0;
            rolbase::GetScreenFromChild(record.target, &info, &screen);  // leaves 0 when none
            if (record.id == kCmdTargetSaveScreenshot) {
                if (facility != nullptr) facility->CaptureScreen(screen);
            } else if (record.id == kCmdPrintScreenshot) {
                StartDelayedPrint(screen);
            }
            return false;
        }
        default:
            return false;
    }
}

// --- the delayed print ---

void CPopupMenuEx::StartDelayedPrint(pal::HWND screen) {
    m_hPrintWnd = screen;  // a later choice replaces the window of an earlier one
    // A running timer is not restarted. Two choices before it fires lead to one print, of the
    // later window, at the time the first choice set.
    if (m_printTimer.IsActive()) return;
    m_printTimer.Start(1000, true);
}

void CPopupMenuEx::OnPrintTimer() {
    PrintPendingScreen();
}

void CPopupMenuEx::PrintPendingScreen() {
    if (zelcore::IZelFacility* facility = GetZelFacility()) facility->PrintOut(m_hPrintWnd);
}

void SetDefaultStockMemoOpener(CPopupMenuEx::StockMemoOpener opener) {
    DefaultStockMemoOpener() = std::move(opener);
}

bool HasDefaultStockMemoOpener() {
    return static_cast<bool>(DefaultStockMemoOpener());
}

// --- the linked screens ---

std::string CPopupMenuEx::ScreenNumberText(int screen) {
    // Gives 130 as "0130" and 12345 as "12345". The width is a minimum, so 10000 with width 4
    // still prints all five digits.
    const int width = screen <= 10000 ? 4 : screen < 100000 ? 5 : 6;
    char text[32];
    std::snprintf(text, sizeof(text), "%0*d", width, screen);
    return text;
}

bool CPopupMenuEx::IsEntryVisible(const ScreenMenuEntry& entry, int level, char grade, char server) {
    const std::string& a = entry.access;
    // The access text is one letter for the class of entry followed by three grade characters. Any
    // other length hides the entry, even for grade '@'.
    if (a.size() != 4) return false;
    if (a[0] == '0' || grade == '@') return true;
    // On server 'T' entries of these three screen classes count as graded whatever their grade
    // characters say.
    const bool dev =
        server == 'T' && (entry.screen_class == 1 || entry.screen_class == 82 || entry.screen_class == 99);
    const bool graded = a[1] == '0' || OneOfGrades(grade, a) || dev;
    // With access "C123", level 1 shows the entry to grade '2' but not to '4', while levels 2 and
    // 3 show it to both. With "E123", level 3 still asks for a matching grade. Levels 5 and 6
    // ignore the caller's grade and look for the fixed letters 'I' and 'B' among the three.
    switch (level) {
        case 1:
            return a[0] == 'C' && graded;
        case 2:
            return a[0] == 'C';
        case 3:
            return a[0] == 'C' || (a[0] == 'E' && graded);
        case 4:
            return true;
        case 5:
            return a[0] == 'A' && OneOfGrades('I', a);
        case 6:
            return a[0] == 'A' && OneOfGrades('B', a);
        default:
            return false;
    }
}

void CPopupMenuEx::BuildLinkScreenItems(pal::HWND target, int screen, const std::string& code) {
    const LinkScreenProvider& links = DefaultLinkScreens();
    if (!links.items) return;
    for (const LinkScreenItem& item : links.items(screen, !code.empty())) {
        if (item.separator) {
            AddSeparator(0);
        } else {
            // The screen number is carried in the id, and OpenLinkScreen subtracts the same base
            // to get it back. When code linking is off, "Trade_4000" takes the place of the code
            // and tells OpenLinkScreen to leave the opening to the caller.
            AddRecord(kKindLinkScreen, kCmdLinkScreenBase + item.screen, 0, item.title.c_str(),
                      m_bCodeLink ? code.c_str() : "Trade_4000", 0, target);
        }
    }
}

void CPopupMenuEx::OpenLinkScreen(const PopupItemRecord& record, pal::HWND window) {
    if (std::string(record.text2) == "Trade_4000") return;  // the caller opens it
    const LinkScreenProvider& links = DefaultLinkScreens();
    if (links.open) links.open(record.id - kCmdLinkScreenBase, record.text2, window);
}

pal::BOOL CPopupMenuEx::IsMultiCodeScreen(int screen) {
    const LinkScreenProvider& links = DefaultLinkScreens();
    if (links.multi_code_screens) {
        // Each call adds the provider's present numbers to those already collected. Nothing is
        // taken out, so a number once listed still counts after the provider drops it.
        for (long multi : links.multi_code_screens())
            m_multiCode.insert(multi);
    }
    return m_multiCode.count(screen) != 0 ? pal::TRUE : pal::FALSE;
}

void CPopupMenuEx::GetLinkScreens(int screen, std::vector<int>& user, std::vector<int>& system) {
    const LinkScreenProvider& links = DefaultLinkScreens();
    // Without a provider both lists are left as the caller passed them.
    if (links.lists) links.lists(screen, user, system);
}

void SetOfficeRegistrar(std::function<bool()> registrar) {
    // Replaces the earlier registrar, which runs each time the export items of group 23 are added.
    OfficeRegistrar() = std::move(registrar);
}

void SetDefaultLinkScreenProvider(LinkScreenProvider provider) {
    DefaultLinkScreens() = std::move(provider);
}

bool HasDefaultLinkScreenProvider() {
    const LinkScreenProvider& links = DefaultLinkScreens();
    // True only when all four functions are set. The menu itself tests just the one it is about to
    // call, so a partly filled provider works for the parts it has.
    return links.items && links.open && links.lists && links.multi_code_screens;
}

}  // namespace zelcontrol

QB_EXPORT_C zelcontrol::IGlobalPopupMenu* zelGetGlobalPopupMenu() {
    // Made on the first call, ended when the library unloads; callers never release it.
    static zelcontrol::CPopupMenuEx menu;
    // Every caller shares this one object: records left by one user show up for the next unless a
    // one-shot show has cleared them.
    return &menu;
}
