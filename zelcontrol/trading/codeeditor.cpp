// The stock-code editor window: creation, layout, painting, the central code setter, the
// notices, the script operations and the settings file.

#include "codeeditor.h"

#include <algorithm>
#include <cstdio>

#include "../controls/skinbutton.h"
#include "../controls/winconst.h"
#include "codehistorydlg.h"
#include "datafile.h"
#include "memomgr_iface.h"
#include "pal/dc.h"
#include "pal/message.h"
#include "vdprte/vdprte.h"
#include "zelLang/zelLang.h"
#include "zelManage/preference.h"
#include "zelManage/usertrace.h"
#include "zelcontrol/autosearch.h"
#include "zelcontrol/codehistorymgr.h"
#include "zelcore/zelcore.h"
#include "zeldata/codetable.h"
#include "zeldata/userdata.h"
#include "zeldrawing/color.h"
#include "zeldrawing/font.h"
#include "zeldrawing/resource.h"
#include "zodori.h"

using pal::BOOL;
using pal::LPARAM;
using pal::LRESULT;
using pal::RECT;
using pal::UINT;
using pal::WPARAM;

namespace {

// Runs a child window that holds a stock-code edit section, a search button and an optional detail
// button. Create stores the style words and table list first, because OnCreate builds the children
// from them, sets the font and restores the last code. Codes set by script, restored from history
// or kept over a rebuild pass through the four-argument SetCode, whose option bits select history,
// saving, focus, notices and broadcast. A change of style rebuilds the children through
// ApplyStyles. WindowProc connects the popup, font and enable messages to the same state.
constexpr UINT kAutoTimerMs = 1000;

// These are the ids that BuildTableList can add. A code found in no table has id -1 and so is not
// broadcast.
bool IsBroadcastTable(int id) {
    return id == 80000130 || id == 80000131 || id == 80000132;
}

// A remove mask of all ones replaces the whole word with add. Otherwise the remove bits are
// cleared together, and just when the word has all of them: with word 0x5 and remove 0x6, bit 0x2
// is missing, so nothing is cleared, and add 0x2 then gives 0x7.
std::uint32_t ModifyWord32(std::uint32_t word, std::uint32_t remove, std::uint32_t add) {
    if (remove == 0xFFFFFFFFu) return add;
    if (remove != 0 && (word & remove) == remove) word &= ~remove;
    if (add != 0 && (word & add) != add) word |= add;
    return word;
}

// Same rule in 64 bits. The replace marker is all 64 bits set, so 0xFFFFFFFF is an ordinary mask
// here: word 0x3 with that mask stays 0x3, because not every bit of the mask is present.
std::uint64_t ModifyWord64(std::uint64_t word, std::uint64_t remove, std::uint64_t add) {
    if (remove == ~std::uint64_t{0}) return add;
    if (remove != 0 && (word & remove) == remove) word &= ~remove;
    if (add != 0 && (word & add) != add) word |= add;
    return word;
}

}  // namespace

// The timer callback holds a bare this pointer; OnDestroy stops the timer before the object can
// go.
CCexContainer::CCexContainer()
    : m_autoTimer([this] { BuildAutoSearchList(true); }), m_crBack(zelGetColor2(1, 0)) {}

CCexContainer::~CCexContainer() {
    // The window is destroyed while the members still exist, because OnDestroy reads the section,
    // the options and the style to write the settings and memo files.
    if (IsWindow()) DestroyWindow();
    m_popup.reset();
    m_autoList.reset();
    zelGetCodeHistoryMgr()->SaveAll();
    m_groupList.clear();
}

BOOL CCexContainer::Create(const RECT& rect, pal::CWnd* parent, UINT id, std::uint64_t style,
                           std::uint32_t sections, std::uint64_t styleEx, std::uint32_t options,
                           std::uint16_t createFlags) {
    // These fields must be set before CreateEx at the end: OnCreate runs inside that call and
    // builds the children from them.
    m_rcCreate = rect;
    m_hParent = parent != nullptr ? parent->m_hWnd : 0;
    m_style = style;
    m_sections = sections;
    m_styleEx = styleEx;
    m_options = options;
    m_nCreateFlags = createFlags;
    zelGetMemoMgr()->LoadMemoFile(m_style);
    BuildTableList();
    return CreateEx(0, nullptr, "", kChildStyle, rect, parent, id);
}

// The push order sets the search order of GetCodeKind: index, then stock, then ELW. A style with
// none of the three bits leaves the list empty, and no code then counts as valid.
void CCexContainer::BuildTableList() {
    m_tables.clear();
    const auto low = static_cast<std::uint32_t>(m_style);
    if (low & CCES_INDEX) m_tables.push_back(80000132);
    if (low & CCES_STOCK) m_tables.push_back(80000130);
    if (low & CCES_ELW) m_tables.push_back(80000131);
}

int CCexContainer::OnCreate(pal::LPCREATESTRUCT cs) {
    if (pal::CWnd::OnCreate(cs) == -1) return -1;
    ModifyStyleEx(0, pal::WS_EX_CONTROLPARENT);
    BuildChildren();
    // Passing the editor's own handle as lParam tells the WM_SETFONT handler that this is the
    // default font and not one given by a caller. The same message also does the first measured
    // layout.
    if (m_nCreateFlags & 0x1)
        SendMessage(pal::WM_SETFONT, reinterpret_cast<WPARAM>(zelGetFont(4)), static_cast<LPARAM>(m_hWnd));
    ApplyTabOrder();
    RestoreLastCode(0x13);
    m_dragImages.Create(pal::Resources::ModuleName(GetResourceInstance()), 1015, 27, 0,
                        pal::RGB(255, 0, 255));
    // The auto-search list is left to the timer callback, so creating the editor does not wait for
    // it to be built.
    m_bAutoListPending = true;
    m_autoTimer.Start(kAutoTimerMs, true);
    return 0;
}

// Called by OnCreate and again by ApplyStyles. It does not take down existing children, so
// DestroyPopups has to run first on a rebuild.
void CCexContainer::BuildChildren() {
    if (m_style & CCES_STOCK) {
        const CodeEditorSettings settings = ReadCodeEditorSettings(m_style);
        m_nAutoTime = static_cast<std::uint16_t>(settings.autoTime);
        m_nAutoBarRefresh = settings.autoBarRefresh;
        m_nFuncMode = static_cast<std::uint16_t>(settings.defButtonMode);
    }
    // An exact comparison, not a bit test: ELW combined with stock keeps the button mode just read
    // from the settings.
    if (static_cast<std::uint32_t>(m_style) == CCES_ELW) m_nFuncMode = 0x10;
    m_nGroupKind = 0;
    m_groupList.clear();
    m_bGroupPosValid = false;
    m_strGroupKey.clear();
    // The pure styles are compared whole and stock is tested as a bit. Index alone gives 7, index
    // with stock gives 5, and index with ELW but no stock gives 0.
    const auto low = static_cast<std::uint32_t>(m_style);
    if (low == CCES_ELW)
        m_nOwnKind = 6;
    else if (low == CCES_INDEX)
        m_nOwnKind = 7;
    else if (low & CCES_STOCK)
        m_nOwnKind = 5;
    else
        m_nOwnKind = 0;
    // 0x56000000 leaves out WS_TABSTOP, the bit ApplyTabOrder tests, so the search button then
    // stays out of the tab list. The edit box is not affected by this choice.
    const pal::DWORD childStyle = (m_options & CCEA_EXCEPTSUBBUTTONTABSTOP) ? 0x56000000u : kChildStyle;
    if (m_sections & CCEC_EDIT) {
        m_sect.Create(SelLo(), SelHi(), this, ExtLo(), ExtHi(), m_options);
        // The section is a member that outlives rebuilds, so its flag and search mode are set
        // again after every Create.
        m_sect.sectFlag = 1;
        m_sect.searchMode = m_nSearchMode;
        m_search = std::make_unique<CButtonEx>();
        // A button whose window could not be made is released, so a null pointer stands for a
        // missing button and the rest of the code must test for it.
        if (m_search->Create("", childStyle, RECT{0, 0, 0, 0}, this, CEX_SEARCH_ID)) {
            m_search->SetKeepCustomColors(pal::TRUE);
            m_search->SetBackColor(RgbMakePimColor(m_crBack));
            m_search->SetFaceStyle(0x2000);
            m_search->SetIcon(14);
            if (m_options & CCEA_READONLY) m_search->pal::CWnd::EnableWindow(pal::FALSE);
        } else {
            m_search.reset();
        }
    }
    if (m_sections & CCEC_CODEDETAIL) {
        m_detail = std::make_unique<CButtonEx>();
        if (!m_detail->Create("", childStyle, RECT{0, 0, 0, 0}, this, CEX_DETAIL_ID)) m_detail.reset();
    }
    if (zeldata::IVDPortMgr* port = zeldata::zelGetIVDPortMgr()) port->AddNotifyWindow1676(m_hWnd);
}

// The popup loses its window but its object stays, while the auto-search list is released
// altogether. ApplyStyles therefore has to note whether a list existed before it calls this.
void CCexContainer::DestroyPopups() {
    m_sect.DestroyWindows();
    if (m_search) {
        if (m_search->IsWindow()) m_search->DestroyWindow();
        m_search.reset();
    }
    if (m_detail) {
        if (m_detail->IsWindow()) m_detail->DestroyWindow();
        m_detail.reset();
    }
    if (m_popup && m_popup->IsWindow()) m_popup->DestroyWindow();
    if (m_autoList && m_autoList->IsWindow()) m_autoList->DestroyWindow();
    m_autoList.reset();
}

void CCexContainer::OnDestroy() {
    // Written before DestroyPopups takes the section's windows down. Option bit 0x200 suppresses
    // the write, as does a style without stock.
    if ((m_style & CCES_STOCK) && !(m_options & 0x200))
        WriteCodeEditorAutoList(m_style, m_options, m_sect.autoList);
    DestroyPopups();
    m_dragImage.reset();
    m_dragImages.DeleteImageList();
    zelGetMemoMgr()->SaveMemoFile(m_style);
    // Stopped here so that a late tick does not build a list for a window that is gone.
    m_autoTimer.Stop();
    m_bAutoListPending = false;
    // The window stays in the watch-list manager's list of notice 0x68C, which keeps every window
    // it is given; window handles never come back, so a notice to a gone editor goes nowhere.
    pal::CWnd::OnDestroy();
}

// Puts the search button before the edit box, both in m_tabStops and in the window order, since
// Windows dialogs follow the Z order of siblings when Tab is pressed. It must run again after each
// rebuild because the stored handles change.
void CCexContainer::ApplyTabOrder() {
    m_tabStops.clear();
    if (m_search && m_search->IsWindow() && (m_search->GetStyle() & pal::WS_TABSTOP))
        m_tabStops.push_back(m_search->m_hWnd);
    if (m_sect.GetEdit() != nullptr && (m_sect.edit.GetStyle() & pal::WS_TABSTOP)) {
        m_tabStops.push_back(m_sect.edit.m_hWnd);
        if (m_search && m_search->IsWindow())
            m_sect.edit.SetWindowPos(m_search.get(), 0, 0, 0, 0,
                                     pal::SWP_NOMOVE | pal::SWP_NOSIZE | pal::SWP_NOACTIVATE);
    }
}

void CCexContainer::RecalcLayout() {
    if (!IsWindow()) return;
    RECT client;
    GetClientRect(&client);
    const int cw = client.right - client.left;
    // With creation flag 0x2 an editor that has no width yet keeps its present layout until a
    // later size gives it one.
    if ((m_nCreateFlags & 0x2) && cw <= 0) return;
    // The sections keep the height the editor was made with; an editor made with an empty
    // rectangle (placed later by its parent) takes its window's height.
    const int created = m_rcCreate.bottom - m_rcCreate.top;
    const int height = created > 0 ? created : client.bottom - client.top;
    int x = 0;
    if (m_sections & CCEC_EDIT) {
        // In the extended layout the section takes the client width less 20 for the search button:
        // a width of 200 gives a section of 180 and a button from 180 to 200. The third argument
        // of MoveTo is the bottom edge, not a height.
        if ((m_options & CCEA_EXTENDEDITSECT) && !(m_options & CCEA_EXTENDNAMELABEL)) {
            m_sect.MoveTo(m_sect.rect.left, m_sect.rect.top, m_sect.rect.top + height, cw - 20);
            x = cw - 20;
        } else {
            // A section not measured yet (no font given so far) counts as 0 wide: the buttons
            // are placed all the same instead of keeping the empty rectangle they were made with.
            int width = m_sect.Width();
            if (width <= 0) width = 0;
            m_sect.MoveTo(0, m_sect.rect.top, m_sect.rect.top + height, width);
            // The fixed layout leaves a gap of 5: a section 120 wide puts the search button at 125
            // to 145 and the detail button at 145.
            x = m_sect.Width() + 5;
        }
        if (m_search && m_search->IsWindow()) m_search->MoveWindow(x, m_sect.rect.top, 20, height);
        x += 20;
    }
    if ((m_sections & CCEC_CODEDETAIL) && m_detail && m_detail->IsWindow())
        m_detail->MoveWindow(x, m_sect.rect.top, 20, height);
    Invalidate();
}

void CCexContainer::OnSize(UINT type, int cx, int cy) {
    pal::CWnd::OnSize(type, cx, cy);
    m_rcClient = RECT{0, 0, cx, cy};
    RecalcLayout();
}

// Adds the section's width and the client widths of the buttons that really have windows, so a
// button that failed to create adds nothing.
int CCexContainer::GetFittedWidth() {
    int width = 0;
    RECT rc;
    if (m_sections & CCEC_EDIT) {
        width += m_sect.Width();
        if (m_search && m_search->IsWindow()) {
            m_search->GetClientRect(&rc);
            width += rc.right - rc.left;
        }
    }
    if ((m_sections & CCEC_CODEDETAIL) && m_detail && m_detail->IsWindow()) {
        m_detail->GetClientRect(&rc);
        width += rc.right - rc.left;
    }
    return width;
}

// The font is kept in m_hFont so that ApplyStyles can give it to the rebuilt children. The
// section's width depends on the font, so callers have to run RecalcLayout afterwards.
void CCexContainer::ApplyFont(pal::HFONT font) {
    m_hFont = font;
    const int height = m_rcCreate.bottom - m_rcCreate.top;
    m_sect.SetFont(font, pal::TRUE, m_sect.rect.top + height);
    if (m_autoList && m_autoList->IsWindow())
        m_autoList->SendMessage(pal::WM_SETFONT, reinterpret_cast<WPARAM>(font), 1);
    if (m_search && m_search->IsWindow())
        m_search->SendMessage(pal::WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
}

void CCexContainer::OnSetFocus(pal::CWnd* old_focus) {
    pal::CWnd::OnSetFocus(old_focus);
    if (m_sections & CCEC_EDIT) m_sect.SetFocus();
}

void CCexContainer::OnPaint() {
    pal::CPaintDC dc(this);
    const int theme = mcfg_GetColorTheme();
    // A theme change is noticed at the next paint, not by a message. Unless m_bKeepColors is set,
    // it replaces a colour given through SetBackColor, so a caller who wants that colour to last
    // has to set the flag.
    if (theme != m_nTheme && !m_bKeepColors) {
        m_nTheme = theme;
        m_crBack = m_bSystemColors ? pal::GetSysColor(pal::COLOR_BTNFACE) : zelGetColor2(1, 0);
        if (m_search) m_search->SetBackColor(RgbMakePimColor(m_crBack));
    }
    RECT client;
    GetClientRect(&client);
    dc.FillSolidRect(&client, m_crBack);
    // The section fills its inside in the edit's own colour (read-only and custom colours
    // included) and draws its frame; the inside is not filled again in the frame colour 17 (or
    // the button face), which equals the edit colour in both themes and would otherwise leave a
    // band of another colour between the frame and a read-only or recoloured edit box.
    if (m_sections & CCEC_EDIT) m_sect.Paint(&dc);
    if ((m_sections & CCEC_CODEDETAIL) && m_detail && m_detail->IsWindow()) m_detail->Invalidate();
}

void CCexContainer::SetBackColor(pal::COLORREF color) {
    m_crBack = color;
    if (IsWindow()) Invalidate();
}

void CCexContainer::SetUseSystemColors(bool on) {
    m_bSystemColors = on;
    if (m_search) m_search->SetColorSet(on ? 1 : 0, pal::FALSE);
    if (m_detail) m_detail->SetColorSet(on ? 1 : 0, pal::FALSE);
    m_sect.SetColorSet(on ? 1 : 0);
    if (IsWindow()) Invalidate();
}

// ---- codes ---------------------------------------------------------------------------------

int CCexContainer::GetCodeKind(const char* code) {
    if (code == nullptr) return -1;
    // The first table that holds the code wins, so the order of m_tables decides for a code found
    // in two of them. Tables that are not available are skipped.
    for (int id : m_tables) {
        zeldata::IZelCodeTable* table = zeldata::zelGetCodeTable(static_cast<unsigned>(id));
        if (table != nullptr && table->Find(code) != nullptr) return id;
    }
    return -1;
}

// With CCEA_INPUTNEWCODE the typed text is returned unchecked. Otherwise the text must be in one
// of the editor's tables, and a valid one also becomes m_strSavedCode, so this getter changes
// state. Half-typed text gives an empty string and leaves the saved code alone.
std::string CCexContainer::GetCodeText() {
    if (!(m_sections & CCEC_EDIT) || m_sect.GetEdit() == nullptr) return {};
    const std::string text = m_sect.edit.GetWindowText();
    if (m_options & CCEA_INPUTNEWCODE) {
        m_strRawCode = text;
        return m_strRawCode;
    }
    if (GetCodeKind(text.c_str()) == -1) return {};
    if (m_strSavedCode != text) m_strSavedCode = text;
    return m_strSavedCode;
}

void CCexContainer::SetCode(const char* code, std::uint32_t options, int tableId, int noticeArg) {
    // Copied first because the pointer may belong to storage that later steps touch:
    // RestoreLastCode passes one from the history manager, to which AddCodeEx may then add.
    const std::string text = code != nullptr ? code : "";
    if (noticeArg != 0) {
        if (m_sect.buttonMode == 1) {
            m_strOutsideCode.clear();
            m_groupList.clear();
            m_bGroupPosValid = false;
        } else {
            // Here m_strSavedCode is still the previous code, as it is overwritten further down.
            // With saved code A and a group of B and C, setting D stores A in m_strOutsideCode,
            // and setting B clears it.
            std::vector<CexCodeItem> group;
            LoadGroupList(m_nGroupKind, m_strGroupKey, group);
            const bool found = std::any_of(group.begin(), group.end(),
                                           [&](const CexCodeItem& i) { return text == i.GetCode(); });
            if (found)
                m_strOutsideCode.clear();
            else
                m_strOutsideCode = m_strSavedCode;
        }
    }
    // An empty code just clears the edit text. The option bits are ignored, so history, saved
    // code, notices and broadcast stay as they were.
    if (text.empty()) {
        if (m_sections & CCEC_EDIT) m_sect.SetText("");
        return;
    }
    // An unknown code keeps -1 but is not refused: it is still shown and, if the options ask for
    // it, saved, added to the history and notified.
    if (tableId == -1) tableId = GetCodeKind(text.c_str());
    if (m_sections & CCEC_EDIT) m_sect.SetText(text.c_str());
    if (options & CCEOP_ADDHISTORY) {
        zelGetCodeHistoryMgr()->AddCodeEx(tableId, text.c_str(), m_style, 1);
        // The cached group list is dropped after a history change, as in the
        // WM_CEXPOPUP_HISTORYCHANGED case, so the next use loads it again.
        m_groupList.clear();
        m_bGroupPosValid = false;
    }
    if (options & CCEOP_SAVECODE) m_strSavedCode = text;
    if ((options & CCEOP_SETFOCUS) && m_sect.GetEdit() != nullptr) m_sect.SetFocus();
    // Sent after the text and the saved code are in place, so a receiver that reads the editor
    // during the notice gets the new code.
    if (options & CCEOP_PARENTNOTIFY) NotifyCodeChanged(noticeArg);
    // The broadcast names the editor's window (the one to skip, the active screen's key): an
    // editor without its window broadcasts nothing.
    if ((options & CCEOP_BROADCAST) && !(m_options & 0x300) && IsBroadcastTable(tableId) && IsWindow()) {
        // Reached just when neither bit of 0x300 is set in m_options; one of them, such as 0x200,
        // is enough to silence the broadcast. A trace longer than 255 characters is cut, while the
        // code passed to SetGlobalCode is not.
        char trace[256];
        if (m_strSearchText.empty())
            std::snprintf(trace, sizeof trace, "%s", text.c_str());
        else
            std::snprintf(trace, sizeof trace, "%s SEARCH=%s", text.c_str(), m_strSearchText.c_str());
        zelmng_CodeTrace(m_hParent != 0 ? m_hParent : m_hWnd, 0, 0x131, trace);
        // The search text belongs to one broadcast; left in place, it would show up in the trace
        // of the next code too.
        m_strSearchText.clear();
        if (IGlobal* global = vdd_GetIGlobal()) {
            global->ClearGlobalCode();
            global->SetGlobalCode(0, text.c_str());
        }
        vdd_SetGlobalSkipHwnd(static_cast<std::uint32_t>(m_hWnd));
        if (zelcore::IZelFacility* facility = GetZelFacility()) facility->NotifyScreenKeyLink(m_hWnd);
    }
}

void CCexContainer::NotifyCodeChanged(int) {
    if (!IsWindow()) return;
    // Packed like WM_COMMAND: the notice in the high word, the control id in the low one, the
    // window handle in lParam. The mask keeps a large or negative id out of the notice: -1 becomes
    // 0xFFFF.
    const WPARAM wParam =
        (static_cast<WPARAM>(CEXEDITOR_CODECHANGED) << 16) | (static_cast<UINT>(GetDlgCtrlID()) & 0xFFFFu);
    const LPARAM self = static_cast<LPARAM>(m_hWnd);
    if (m_hParent != 0 && pal::IsWindow(m_hParent))
        pal::SendMessage(m_hParent, WM_CEXEDITOR_NOTIFY, wParam, self);
    const std::vector<pal::HWND> windows = m_notices;  // a window may unregister while it hears
    // Tested just before each send, because a receiver earlier in the list may have destroyed a
    // later window.
    for (pal::HWND wnd : windows)
        if (pal::IsWindow(wnd)) pal::SendMessage(wnd, WM_CEXEDITOR_NOTIFY, wParam, self);
}

// Returns the new number of registered windows, so the first gets 1. A window already in the list
// gets 0 and is not added twice, which keeps it at one notice per change.
int CCexContainer::RegisterWindow(pal::HWND wnd) {
    if (std::find(m_notices.begin(), m_notices.end(), wnd) != m_notices.end()) return 0;
    m_notices.push_back(wnd);
    return static_cast<int>(m_notices.size());
}

void CCexContainer::UnregisterWindow(pal::HWND wnd) {
    auto it = std::find(m_notices.begin(), m_notices.end(), wnd);
    if (it != m_notices.end()) m_notices.erase(it);
}

void CCexContainer::RestoreLastCode(std::uint32_t options) {
    // Stays 0 if the global service is absent, so the last code is then restored. Creation flag
    // 0x8, a non-zero key or style bit 0x8 each leave the editor as it is.
    int blank = 0;
    if (IGlobal* global = vdd_GetIGlobal()) global->GetGlobalKey("VDKEY_CLEDIT_BLANK_EDIT", blank);
    if ((m_nCreateFlags & 0x8) || blank != 0 || (m_style & 0x8)) return;
    int tableId = -1;
    const char* code = zelGetCodeHistoryMgr()->GetRecentCode(m_style, m_styleEx, &tableId);
    if (code != nullptr && *code != '\0') SetCode(code, options, tableId, 0);
}

// ---- script operations ---------------------------------------------------------------------

bool CCexContainer::CheckWindow(const char* operation) {
    // Sets a script error but does not leave the caller, so callers must test the result and
    // return themselves.
    if (IsWindow()) return true;
    br_RTESetException(operation, EXLC("The window handle of the code editor was not created."));
    return false;
}

void CCexContainer::SetCode(const char* code) {
    if (!CheckWindow("SetCode")) return;
    // Asks for neither a parent notice nor a broadcast nor the focus, so code that waits for
    // CEXEDITOR_CODECHANGED does not hear of a code set this way.
    SetCode(code, CCEOP_SAVECODE | CCEOP_ADDHISTORY | CCEOP_SETNAME, -1, 0);
}

bool CCexContainer::IsValidCode(const char* code, int* tableId) {
    const int id = GetCodeKind(code);
    if (tableId != nullptr) *tableId = id;
    return id != -1;
}

std::string CCexContainer::GetText(std::uint32_t sect) {
    if (!CheckWindow("GetText")) return {};
    return sect == 1 && m_sect.GetEdit() != nullptr ? m_sect.edit.GetWindowText() : std::string();
}

void CCexContainer::SetText(const char* text, std::uint32_t sect) {
    if (!CheckWindow("SetText")) return;
    if (sect == 1) m_sect.SetText(text);
}

std::string CCexContainer::GetItemCode() {
    if (!CheckWindow("GetItemCode")) return {};
    return (m_options & CCEA_INPUTNEWCODE) ? GetCodeText() : std::string();
}

// Rebuilds the children after a style, section or option change. With keep set, the present code
// is put back; if it is not set, or the text was no valid code, the last code from the history is
// used.
void CCexContainer::ApplyStyles(bool keep) {
    // Must be read first: DestroyPopups removes the edit box, and validity is judged by the old
    // table list, which is rebuilt further down.
    const std::string kept = keep ? GetCodeText() : std::string();
    // The auto-search list goes with the children; one that was there is made again over the
    // rows of the new tables, so that typing still opens it.
    const bool hadAutoList = m_autoList != nullptr;
    DestroyPopups();
    BuildChildren();
    SendMessage(pal::WM_SETREDRAW, 0, 0);
    m_sect.SetRedraw(pal::FALSE);
    // The new children have neither font nor measured width, so the font is applied before the
    // layout at the end. It falls back to font 4 if none was kept.
    ApplyFont(m_hFont != nullptr ? m_hFont : zelGetFont(4));
    // Has to come before the auto-search list and SetCode, which both depend on the tables of the
    // new style; SetCode with -1 looks the kept code up in them.
    BuildTableList();
    if (hadAutoList) MakeAutoSearchList();
    if (!kept.empty())
        SetCode(kept.c_str(), 0x13, -1, 0);
    else
        RestoreLastCode(0x13);
    ApplyTabOrder();
    // Drawing was off for the whole rebuild and comes back before the final layout, so the
    // half-built states are not painted.
    SendMessage(pal::WM_SETREDRAW, 1, 0);
    m_sect.SetRedraw(pal::TRUE);
    RecalcLayout();
    Invalidate();
}

// With a flag other than 1 just the style word changes, and the children and table list stay as
// they are until a later rebuild. A missing window is no error here, unlike in the other Modify
// methods.
int CCexContainer::ModifyControlStyle(std::uint64_t remove, std::uint64_t add, int flag) {
    m_style = ModifyWord64(m_style, remove, add);
    if (flag == 1 && IsWindow()) ApplyStyles(false);
    return 1;
}

// Success is 0 here, while the section and attribute versions return 1. The word is already
// changed when a missing window gives -1.
int CCexContainer::ModifyControlStyleEx(std::uint64_t remove, std::uint64_t add, int flag) {
    m_styleEx = ModifyWord64(m_styleEx, remove, add);
    if (flag == 1) {
        if (!CheckWindow("ModifyControlStyleEx")) return -1;
        ApplyStyles(true);
    }
    return 0;
}

int CCexContainer::ModifyControlSect(std::uint32_t remove, std::uint32_t add, int flag) {
    m_sections = ModifyWord32(m_sections, remove, add);
    if (flag == 1) {
        if (!CheckWindow("ModifyControlSect")) return -1;
        ApplyStyles(true);
    }
    return 1;
}

int CCexContainer::ModifyControlAttribute(std::uint32_t remove, std::uint32_t add, int flag) {
    m_options = ModifyWord32(m_options, remove, add);
    if (flag == 1) {
        if (!CheckWindow("ModifyControlAttribute")) return -1;
        ApplyStyles(true);
    }
    return 1;
}

void CCexContainer::put_EditorStyle(std::uint64_t style) {
    // An unchanged style returns early, which spares a rebuild and keeps the text in the edit box.
    if (style == m_style) return;
    m_style = style;
    if (IsWindow()) ApplyStyles(false);
}

void CCexContainer::put_EditorStyleEx(std::uint64_t style) {
    if (style == m_styleEx) return;
    m_styleEx = style;
    if (IsWindow()) ApplyStyles(true);
}

void CCexContainer::put_EditorSect(std::uint32_t sections) {
    if (sections == m_sections) return;
    m_sections = sections;
    if (IsWindow()) ApplyStyles(true);
}

void CCexContainer::SetOption(std::uint32_t bit, bool on) {
    m_options = on ? (m_options | bit) : (m_options & ~bit);
}

void CCexContainer::put_ReadOnly(bool on) {
    SetOption(CCEA_READONLY, on);
    if (IsWindow()) ApplyStyles(true);
}

void CCexContainer::put_InputNewCode(bool on) {
    SetOption(CCEA_INPUTNEWCODE, on);
    // The edit box has its own option word, so it is updated directly and no rebuild is needed.
    m_sect.edit.options = m_options;
}

void CCexContainer::put_ExceptSubButtonTabStop(bool on) {
    SetOption(CCEA_EXCEPTSUBBUTTONTABSTOP, on);
    // The bit is stored even without a window, but the call then also sets a script error, which
    // put_ReadOnly does not do.
    if (CheckWindow("ModifyControlAttribute")) ApplyStyles(true);
}

void CCexContainer::put_ExtendLayout(std::uint32_t bit, bool on) {
    SetOption(bit, on);
    if (IsWindow()) RecalcLayout();
}

void CCexContainer::put_CodeEditBackColor(pal::COLORREF color) {
    m_sect.SetEditBackColor(color);
    if (IsWindow()) Invalidate();
}

void CCexContainer::SetEditSectWidth(int width) {
    // Keeps the present height, since MoveTo takes a bottom edge and not a height.
    const int height = m_sect.rect.bottom - m_sect.rect.top;
    m_sect.MoveTo(m_sect.rect.left, m_sect.rect.top, m_sect.rect.top + height, width);
    if (IsWindow()) SendMessage(pal::WM_SETREDRAW, 1, 0);
    m_sect.SetRedraw(pal::TRUE);
    // In the fixed layout the new width moves the buttons: 150 puts the search button at 155. In
    // the extended layout RecalcLayout replaces the width with the client width less 20, so the
    // value given does not last.
    RecalcLayout();
}

void CCexContainer::SetSearchMode(int mode) {
    // Kept in the container as well, because BuildChildren copies it to the section again on a
    // rebuild.
    m_nSearchMode = mode;
    m_sect.searchMode = mode;
    if (m_search && m_search->IsWindow()) m_search->SetTooltip(EXLC("Stock Finder(F5)"), pal::TRUE);
    RecalcLayout();
}

LRESULT CCexContainer::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CEXEDITOR_NOTIFY:
            return OnEditorNotify(wParam, lParam);
        case WM_CEXPOPUP_PICKED:
            OnPopupChoice();
            return 0;
        case WM_CEXPOPUP_CLOSED:
            // Returns the focus to the edit section once the popup has closed, so typing can go
            // on.
            m_sect.SetFocus();
            return 0;
        case WM_CEXPOPUP_HISTORYCHANGED:
            m_groupList.clear();
            m_bGroupPosValid = false;
            return 0;
        case WM_CEX_PORTNOTICE:
            if (lParam == 1) {
                zelGetMemoMgr()->ClearMemos(1);
                zelGetMemoMgr()->LoadMemoFile(1);
            }
            return 0;
        case 0x720:
            return 0;
        case pal::WM_SETFONT: {
            pal::HFONT font = reinterpret_cast<pal::HFONT>(wParam);
            // The editor's own handle in lParam marks the default font, and wParam is then
            // ignored. Another sender's font is kept in m_hGivenFont and referenced.
            if (lParam == static_cast<LPARAM>(m_hWnd)) {
                font = zelGetFont(4);
                m_bOwnFont = true;
            } else {
                m_hGivenFont = font;
                if (font != nullptr) AddRefResource(font);
                pal::LOGFONT lf{};
                // A bold font of weight exactly 700 is replaced by font 4, while 600 is used as
                // given. If GetObject fails, the font is kept.
                if (font != nullptr && pal::GetObject(font, sizeof lf, &lf) != 0 && lf.lfWeight == 700)
                    font = zelGetFont(4);
            }
            ApplyFont(font);
            // Follows ApplyFont because the section's width, and with it the button positions, can
            // change with the font.
            RecalcLayout();
            RedrawWindow(nullptr, nullptr, pal::RDW_INVALIDATE | pal::RDW_UPDATENOW | pal::RDW_ALLCHILDREN);
            return 0;
        }
        case pal::WM_ENABLE: {
            const LRESULT r = pal::CWnd::WindowProc(message, wParam, lParam);
            const BOOL on = wParam != 0 ? pal::TRUE : pal::FALSE;
            // On Windows, disabling a parent blocks input to its children but does not give them
            // the disabled state, so the edit box and the buttons are switched one by one.
            if (m_sections & CCEC_EDIT) {
                if (m_sect.GetEdit() != nullptr) m_sect.edit.pal::CWnd::EnableWindow(on);
                for (auto* b : {&m_sect.dropButton, &m_sect.prevButton, &m_sect.nextButton})
                    if (*b && (*b)->IsWindow()) (*b)->pal::CWnd::EnableWindow(on);
                if (m_search && m_search->IsWindow()) m_search->pal::CWnd::EnableWindow(on);
            }
            if ((m_sections & CCEC_CODEDETAIL) && m_detail && m_detail->IsWindow())
                m_detail->pal::CWnd::EnableWindow(on);
            return r;
        }
        default:
            break;
    }
    return pal::CWnd::WindowProc(message, wParam, lParam);
}
