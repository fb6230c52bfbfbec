// The account search dialog and its list sorter.

#include "accountsearch.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include <QDateTime>

#include "../controls/dlgunits.h"
#include "../controls/skinbutton.h"
#include "../controls/trim.h"
#include "../controls/winconst.h"
#include "accounteditor.h"
#include "pal/controls/button.h"
#include "pal/controls/combobox.h"
#include "pal/controls/listctrl.h"
#include "pal/controls/menu.h"
#include "pal/controls/notify.h"
#include "pal/message.h"
#include "pal/msgbox.h"
#include "pal/text.h"
#include "wexmain32/wexmain32.h"
#include "zelLang/zelLang.h"
#include "zelapp/zelapp.h"
#include "zelcontrol/editex.h"
#include "zelcontrol/menuex.h"
#include "zeldrawing/color.h"
#include "zeldrawing/font.h"
#include "zelutil/coreutil.h"
#include "zelutil/syspath.h"

namespace zelcontrol {

namespace {

// Runs a modal search for accounts on the host and hands the chosen one back to the caller. A
// search sends the text, the kind of search and a continuation block. The reply comes later as a
// window message, adds rows to the list and leaves the block that the next page must send back.
// Records are also kept by account number, so that confirming a row can return full names the list
// may show converted or not at all. A column click sorts through a short-lived helper that borrows
// the rows' item data and gives it back when it goes.
constexpr pal::UINT kFocusText = 0x5F4;
constexpr char kSubject[] = "jxvds.account.srchrslt.inq";
// Offset of the first record in a reply. The head before it starts with the continuation block and
// ends with the record count at 1204, so a reply of exactly 1208 bytes carries no records.
constexpr int kRecordsAt = 1208;

// A host field may fill its whole width with no terminating zero, so the length is bounded by the
// width before the text is trimmed.
std::string Field(const char* field, std::size_t width) {
    return TrimBlanks(std::string(field, strnlen(field, width)));
}

// Copies the four bytes out first, because an offset in a character buffer need not be aligned for
// an integer, and then converts the copy in place. The reply buffer stays as received, which
// matters because OnReply also keeps its start as the continuation block.
std::int32_t BigEndianAt(const char* p) {
    std::int32_t v = 0;
    std::memcpy(&v, p, 4);
    nhioconv_i4(&v);
    return v;
}

// List callback for Sort. The third argument packs both choices: the low byte is the kind and bit
// 0x100 means ascending, so 0x102 is kind 2 ascending and 0x002 is kind 2 descending. Descending
// order only negates the result, so equal rows stay equal.
int CompareEntries(pal::LPARAM a, pal::LPARAM b, pal::LPARAM sort) {
    const auto* ea = reinterpret_cast<const std::pair<pal::DWORD_PTR, std::string>*>(a);
    const auto* eb = reinterpret_cast<const std::pair<pal::DWORD_PTR, std::string>*>(b);
    const int kind = static_cast<int>(sort & 0xFF);
    const bool ascending = (sort & 0x100) != 0;
    const int r = CAccListSortClass::Compare(ea->second, eb->second, kind);
    return ascending ? r : -r;
}

}  // namespace

// ---- sorter ------------------------------------------------------------------------------------

CAccListSortClass::CAccListSortClass(pal::CListCtrl* list, int column) : m_pList(list) {
    for (int row = 0; row < list->GetItemCount(); ++row) {
        // Each entry has its own allocation, so the addresses stored in the rows stay good while
        // the vector grows.
        auto entry = std::make_unique<Entry>(Entry{list->GetItemData(row), list->GetItemText(row, column)});
        m_entries.push_back(std::move(entry));
    }
    // Each row's data becomes its (data, text) pair while the sorter lives.
    for (int row = 0; row < list->GetItemCount(); ++row)
        list->SetItemData(row,
                          reinterpret_cast<pal::DWORD_PTR>(m_entries[static_cast<std::size_t>(row)].get()));
}

// Walks the rows in their present order. The entry pointer moved with its row during the sort, so
// each row gets its own original data back. This runs before the entries are freed, while the
// pointers still hold.
CAccListSortClass::~CAccListSortClass() {
    for (int row = 0; row < m_pList->GetItemCount(); ++row) {
        const auto* entry = reinterpret_cast<const Entry*>(m_pList->GetItemData(row));
        if (entry != nullptr) m_pList->SetItemData(row, entry->data);
    }
}

void CAccListSortClass::Sort(bool ascending, int kind) {
    // CompareEntries reads an entry as a pair of data and text, so the two must keep the same
    // layout; a difference in size stops the build here.
    static_assert(sizeof(Entry) == sizeof(std::pair<pal::DWORD_PTR, std::string>));
    m_pList->SortItems(CompareEntries, static_cast<pal::DWORD_PTR>((ascending ? 0x100 : 0) | (kind & 0xFF)));
}

// Returns a negative, zero or positive order for ascending use. A kind without a case gives 0,
// which ranks all rows alike.
int CAccListSortClass::Compare(const std::string& a, const std::string& b, int kind) {
    switch (kind) {
        // Whole numbers, with blanks and thousands commas dropped first: "1,234" against "900"
        // compares 1234 with 900 and gives 1. Text that does not start with a number counts as 0.
        case 1: {
            auto number = [](const std::string& s) {
                std::string digits;
                for (char c : s)
                    if (c != ' ' && c != ',') digits.push_back(c);
                return std::atoll(digits.substr(0, 100).c_str());
            };
            const long long d = number(a) - number(b);
            return d < 0 ? -1 : (d > 0 ? 1 : 0);
        }
        // Text without regard to ASCII case: "abc" comes before "ABD" because both are lowered
        // before they are compared.
        case 2:
            return pal::EqualsNoCase(a, b) ? 0 : (pal::AsciiLower(a) < pal::AsciiLower(b) ? -1 : 1);
        // ISO dates. When either text does not parse, the two rows count as equal.
        case 3: {
            const QDateTime da = QDateTime::fromString(QString::fromStdString(a), Qt::ISODate);
            const QDateTime db = QDateTime::fromString(QString::fromStdString(b), Qt::ISODate);
            if (!da.isValid() || !db.isValid()) return 0;
            return da < db ? -1 : (db < da ? 1 : 0);
        }
        case 4:
            return pal::AtofC(a.c_str()) < pal::AtofC(b.c_str()) ? -1 : 1;
        default:
            return 0;
    }
}

// ---- dialog ------------------------------------------------------------------------------------

CAccountSearchDlg::CAccountSearchDlg(pal::CWnd* parent) : CTitleDialog(IDD, parent) {
    m_template = pal::DialogUnitTemplate(EXLC("Account Search"), "Kib Text", 8, 363, 221);
}

// Destroys the window while this object is still whole, so that its own OnDestroy runs and
// releases the controls. In the base destructor the override could no longer be reached.
CAccountSearchDlg::~CAccountSearchDlg() {
    if (IsWindow()) DestroyWindow();
}

// Builds the controls in code, placed in dialog units. The edit or a button that cannot be created
// is passed over, so later code has to check for it.
pal::BOOL CAccountSearchDlg::OnInitDialog() {
    CTitleDialog::OnInitDialog();
    m_pKind = std::make_unique<pal::CComboBox>();
    m_pKind->Create(
        pal::WS_CHILD | pal::WS_VISIBLE | pal::WS_VSCROLL | pal::WS_TABSTOP | pal::CBS_DROPDOWNLIST,
        DialogUnitRect(*this, 2, 4, 74, 48), this, IDC_KIND);
    for (const char* item : {"Account Name", "Account No.", "Ref. ID"})
        m_pKind->AddString(EXLC(item));
    m_pKind->SetCurSel(0);

    m_pEdit = zelCreateEdit();
    if (m_pEdit != nullptr) {
        m_pEdit->Create(
            pal::WS_CHILD | pal::WS_VISIBLE | pal::WS_CLIPSIBLINGS | pal::WS_TABSTOP | pal::ES_AUTOHSCROLL,
            DialogUnitRect(*this, 79, 4, 184, 11), this, IDC_TEXT);
        m_pEdit->GetWnd()->SendMessage(pal::WM_SETFONT, reinterpret_cast<pal::WPARAM>(zelGetFont(4)), 1);
        m_pEdit->SetBackColor(RgbMakePimColor(zelGetColor2(8, 1)));
        m_pEdit->SetColorSet(1);
    }

    struct Button {
        int id;
        const char* text;
        int x, y, cx, cy;
    };
    const Button buttons[] = {{IDC_SEARCH, "Search", 283, 4, 38, 11},
                              {IDC_NEXT, "Next", 322, 4, 38, 11},
                              {IDC_LANGUAGE, "", 266, 4, 16, 11},
                              {pal::IDOK, "Confirm", 279, 209, 40, 11},
                              {pal::IDCANCEL, " Cancel", 320, 209, 40, 11}};
    for (const Button& b : buttons) {
        IButtonEx* button = zelCreateButton();
        // The interface alone cannot create the window; that needs the button class behind it.
        auto* window = button != nullptr ? dynamic_cast<pal::CButton*>(button->GetWnd()) : nullptr;
        if (window == nullptr) continue;
        window->Create(EXLC(b.text), pal::WS_CHILD | pal::WS_VISIBLE | pal::WS_TABSTOP | pal::BS_PUSHBUTTON,
                       DialogUnitRect(*this, b.x, b.y, b.cx, b.cy), this, static_cast<pal::UINT>(b.id));
        window->SendMessage(pal::WM_SETFONT, reinterpret_cast<pal::WPARAM>(zelGetFont(3)), 1);
        button->SetColorSet(1, pal::FALSE);
        button->SetFaceStyle(15);
        if (b.id == IDC_LANGUAGE) {
            button->SetCornerMark(pal::TRUE);
            button->SetTooltip("", pal::FALSE);
        }
        // The map keeps the interface pointer until OnDestroy releases it.
        m_buttons[b.id] = button;
    }
    ShowLanguage();
    // There is no next page until a reply says so; OnReply switches this button.
    if (pal::CWnd* next = GetDlgItem(IDC_NEXT)) next->EnableWindow(pal::FALSE);

    m_pList = std::make_unique<pal::CListCtrl>();
    m_pList->Create(pal::WS_CHILD | pal::WS_VISIBLE | pal::WS_BORDER | pal::WS_TABSTOP | pal::LVS_REPORT |
                        pal::LVS_SHOWSELALWAYS,
                    DialogUnitRect(*this, 2, 17, 358, 191), this, IDC_LIST);
    m_pList->SetExtendedStyle(pal::LVS_EX_GRIDLINES | pal::LVS_EX_FULLROWSELECT);
    // Thai names are in the Thai single-byte set: the list draws with a Thai font.
    pal::LOGFONT lf{};
    pal::GetObject(zelGetFont(4), sizeof lf, &lf);
    lf.lfCharSet = pal::THAI_CHARSET;
    // The font is a member because the list only uses the handle it is given and does not own it.
    m_listFont.CreateFontIndirect(&lf);
    m_pList->SetFont(&m_listFont, pal::FALSE);
    m_pList->InsertColumn(0, EXLC("Account"), pal::LVCFMT_LEFT, 90);
    m_pList->InsertColumn(1, EXLC("Ref. ID"), pal::LVCFMT_LEFT, 100);
    m_pList->InsertColumn(2, EXLC("Name"), pal::LVCFMT_LEFT, 415);
    CenterWindow();
    // Posted rather than called: returning TRUE lets the dialog manager set the focus to its own
    // choice after this method, and the posted message moves it to the text box afterwards.
    PostMessage(kFocusText, 0, 0);
    return pal::TRUE;
}

// Languages 1 and 2 show an icon and no text. Any other value shows the letter "A" instead.
void CAccountSearchDlg::ShowLanguage() {
    auto it = m_buttons.find(IDC_LANGUAGE);
    if (it == m_buttons.end()) return;
    IButtonEx* button = it->second;
    const int icon = m_nLanguage == 1 ? 238 : (m_nLanguage == 2 ? 239 : 0);
    button->SetIcon(icon);
    button->GetWnd()->SetWindowText(icon == 0 ? "A" : "");
}

// Affects later work only: the search code sent for names and the name column filled from replies.
// Rows already in the list keep the names they have.
void CAccountSearchDlg::SetLanguage(int language) {
    m_nLanguage = language;
    ShowLanguage();
    FocusText();
}

void CAccountSearchDlg::FocusText() {
    if (m_pEdit == nullptr) return;
    pal::CWnd* edit = m_pEdit->GetWnd();
    edit->SetFocus();
    // The range 0 to -1 selects the whole text, so typing replaces the last search.
    edit->SendMessage(pal::EM_SETSEL, 0, static_cast<pal::LPARAM>(-1));
    edit->SendMessage(pal::EM_SCROLLCARET, 0, 0);
}

bool CAccountSearchDlg::NextEnabled() {
    pal::CWnd* next = GetDlgItem(IDC_NEXT);
    return next != nullptr && next->IsWindowEnabled();
}

// Sends one request and returns without waiting for it; OnReply adds the rows. With first set, the
// old results go and the continuation block is zeroed, which asks for the start. Without it the
// block from the last reply is sent and new rows join the old ones.
void CAccountSearchDlg::Search(bool first) {
    if (first) {
        m_results.clear();
        m_pList->DeleteAllItems();
        std::memset(m_continuation, 0, sizeof m_continuation);
    }
    // Forgets any earlier request, so that its late reply no longer matches in OnReply.
    m_nRequestId = 0;
    ACCOUNT_SEARCH_RQ body{};
    std::memcpy(body.continuation, m_continuation, sizeof body.continuation);
    const int kind = m_pKind->GetCurSel();
    // Combo row 1 sends '3' and row 2 sends '4'. Everything else is a name search, '2' when the
    // language is English and '1' otherwise.
    body.kind = kind == 1 ? '3' : kind == 2 ? '4' : (m_nLanguage == 1 ? '2' : '1');
    const std::string text = m_pEdit != nullptr ? m_pEdit->GetWnd()->GetWindowText() : std::string();
    // Longer text is cut at the field's width. Shorter text is followed by zeros, since the body
    // starts out zeroed.
    std::memcpy(body.text, text.data(), std::min(sizeof body.text, text.size()));
    body.rows = kSearchRowsWanted;
    nhioconv_i4(&body.rows);
    ACCOUNT_SEARCH_HEADER header{};
    std::memcpy(header.code, "0000", 4);
    if (m_bShowWait) {
        // The flag records that the frame hook is installed. Whoever clears it must also uninstall
        // the hook, as the failed request below, OnReply and OnDestroy do.
        m_bWaiting = true;
        InstallHookForFrame(m_hWnd);
    }
    const int id =
        WexRqNgi(m_hWnd, kSubject, &body, sizeof body, 0, 20, reinterpret_cast<char*>(&header), 1, 0);
    // A value below 10 is no request id: nothing was sent that could end the wait later, so it has
    // to end here.
    if (id >= 10) {
        m_nRequestId = id;
    } else if (m_bWaiting) {
        m_bWaiting = false;
        UninstallHookForFrame(m_hWnd);
    }
}

// Takes the reply for the request that is still current, ends the wait and appends the page to the
// list.
void CAccountSearchDlg::OnReply(int id, int map_id) {
    auto end_wait = [this] {
        if (!m_bWaiting) return;
        m_bWaiting = false;
        UninstallHookForFrame(m_hWnd);
    };
    if (id < 10) {
        end_wait();
        return;
    }
    // A reply to an older search is dropped. If request 12 was followed by 13, the reply to 12
    // leaves both the list and the wait for 13 alone.
    if (id != m_nRequestId) return;
    m_nRequestId = 0;
    std::vector<char> buffer(kSearchReplyBuffer, '\0');
    char subject[WEX_SUBJECT_BUF] = {};
    char message[WEX_TEXT_BUF] = {};
    int flags = 0;
    const int r =
        WexGetRp(m_hWnd, map_id, subject, buffer.data(), kSearchReplyBuffer, &flags, message, 0, nullptr);
    if (r == -2 || (flags & WEX_RP_FAILED) != 0) {
        // The wait ends before the message box opens, because the box is modal and the frame would
        // otherwise stay busy until it is closed.
        end_wait();
        pal::MessageBox(m_hWnd, message, zelGetProductName(), pal::MB_OK);
        return;
    }
    end_wait();
    // Other negative results become 0 and leave at the next check. A reply too short for its head
    // changes neither the list, the continuation block nor the Next button.
    const int received = std::clamp(r, 0, kSearchReplyBuffer);
    if (received < kRecordsAt) return;
    const std::int32_t more = BigEndianAt(buffer.data());
    // The count comes from the host: never more records than fit or than arrived.
    const int fit = (received - kRecordsAt) / static_cast<int>(sizeof(ACCOUNT_SEARCH_RECORD));
    const int count =
        std::clamp<std::int32_t>(BigEndianAt(buffer.data() + 1204), 0, std::min(kSearchRowsWanted, fit));
    // The block is the start of the reply, so it includes the word just read as the "more" mark.
    // It is stored as received, without conversion, for Search to send back.
    std::memcpy(m_continuation, buffer.data(), sizeof m_continuation);
    if (pal::CWnd* next = GetDlgItem(IDC_NEXT)) next->EnableWindow(more != 0 ? pal::TRUE : pal::FALSE);
    for (int i = 0; i < count; ++i) {
        ACCOUNT_SEARCH_RECORD record{};
        std::memcpy(&record, buffer.data() + kRecordsAt + i * static_cast<int>(sizeof record), sizeof record);
        const std::string account = Field(record.account, sizeof record.account);
        // The key is the trimmed number, the same text as in column 0, which OnOK uses for its
        // lookup. If an account comes twice, the list has two rows but the later record is the one
        // kept.
        m_results[account] = record;
        // The list's Thai font expects single-byte text, so the UTF-8 name is converted for
        // display only; the record keeps the original bytes.
        const std::string name = m_nLanguage == 2
                                     ? ThaiNameFromUtf8(Field(record.thaiName, sizeof record.thaiName))
                                     : Field(record.englishName, sizeof record.englishName);
        const int row = m_pList->InsertItem(m_pList->GetItemCount(), account.c_str());
        m_pList->SetItemText(row, 1, Field(record.referenceId, sizeof record.referenceId).c_str());
        m_pList->SetItemText(row, 2, name.c_str());
    }
}

// A second click on the same column reverses the order, while another column starts ascending.
// Pages that arrive later are added at the end and are not sorted in.
void CAccountSearchDlg::SortByColumn(int column) {
    m_bAscending = column == m_nSortColumn ? !m_bAscending : true;
    m_nSortColumn = column;
    // Names sort as text: their integer value would rank them all alike.
    CAccListSortClass sorter(m_pList.get(), column);
    sorter.Sort(m_bAscending, 2);
}

// Fills the result strings from the selected row and closes the dialog. With no row selected they
// stay empty and the result is still IDOK, so a caller must check the account. The Thai name is
// handed out in UTF-8, not as the list shows it.
void CAccountSearchDlg::OnOK() {
    m_strAccount.clear();
    m_strEnglish.clear();
    m_strThai.clear();
    m_strReference.clear();
    const int row = m_pList->GetNextItem(-1, pal::LVNI_SELECTED);
    if (row >= 0) {
        m_strAccount = m_pList->GetItemText(row, 0);
        auto it = m_results.find(m_strAccount);
        if (it != m_results.end()) {
            const ACCOUNT_SEARCH_RECORD& r = it->second;
            m_strEnglish = std::string(r.englishName, strnlen(r.englishName, sizeof r.englishName));
            m_strThai = std::string(r.thaiName, strnlen(r.thaiName, sizeof r.thaiName));
            m_strReference = std::string(r.referenceId, strnlen(r.referenceId, sizeof r.referenceId));
        }
    }
    EndDialog(pal::IDOK);
}

// Ends a wait still in progress, since no reply can reach this window any more, and lets go of the
// controls before the base class finishes.
void CAccountSearchDlg::OnDestroy() {
    if (m_bWaiting) {
        m_bWaiting = false;
        UninstallHookForFrame(m_hWnd);
    }
    for (auto& [id, button] : m_buttons)
        button->GetUnknown()->Release();
    m_buttons.clear();
    if (m_pEdit != nullptr) m_pEdit->GetUnknown()->Release();
    m_pEdit = nullptr;
    m_pList.reset();
    m_pKind.reset();
    CTitleDialog::OnDestroy();
}

// Returns 1 for English, 2 for Thai, or 0 when the menu is dismissed or cannot be made.
int CAccountSearchDlg::TrackLanguageMenu() {
    pal::CWnd* button = GetDlgItem(IDC_LANGUAGE);
    IMenuEx* menu = button != nullptr ? zelCreateMenu() : nullptr;
    if (menu == nullptr) return 0;
    pal::CMenu* items = menu->GetMenu();
    items->CreatePopupMenu();
    menu->SetBackColor(zelGetColor2(1, 1));
    menu->SetGutterColor(zelGetColor2(1, 1));
    menu->SetSelectColor(zelGetColor2(23, 0));
    menu->SetSelectBorderColor(zelGetColor2(25, 0));
    menu->SetTextColor(zelGetColor2(2, 1));
    menu->AppendItem(EXLC("English"), pal::MF_STRING | (m_nLanguage == 1 ? pal::MF_CHECKED : 0u), 1);
    menu->AppendItem(EXLC("Thai"), pal::MF_STRING | (m_nLanguage == 2 ? pal::MF_CHECKED : 0u), 2);
    pal::RECT rc{};
    button->GetWindowRect(&rc);
    const int choice =
        static_cast<int>(pal::TrackPopupMenu(items->GetSafeHmenu(), pal::TPM_RETURNCMD | pal::TPM_NONOTIFY,
                                             rc.left, rc.bottom, 0, m_hWnd, nullptr));
    menu->Destroy();
    menu->GetUnknown()->Release();
    return choice;
}

pal::BOOL CAccountSearchDlg::OnCommand(pal::WPARAM wParam, pal::LPARAM lParam) {
    const int id = pal::LOWORD(wParam), code = pal::HIWORD(wParam);
    if (code == pal::BN_CLICKED && id == IDC_SEARCH) {
        Search(true);
        return pal::TRUE;
    }
    if (code == pal::BN_CLICKED && id == IDC_NEXT) {
        Search(false);
        return pal::TRUE;
    }
    if (code == pal::BN_CLICKED && id == IDC_LANGUAGE) {
        const int choice = TrackLanguageMenu();
        if (choice == 1 || choice == 2) SetLanguage(choice);
        return pal::TRUE;
    }
    if (id == IDC_KIND && code == pal::CBN_SELCHANGE) {
        FocusText();
        return pal::TRUE;
    }
    return CTitleDialog::OnCommand(wParam, lParam);
}

pal::BOOL CAccountSearchDlg::OnNotify(pal::WPARAM wParam, pal::LPARAM lParam, pal::LRESULT* result) {
    const auto* header = reinterpret_cast<const pal::NMHDR*>(lParam);
    if (header != nullptr && header->idFrom == IDC_LIST) {
        if (header->code == pal::LVN_COLUMNCLICK) {
            SortByColumn(reinterpret_cast<const pal::NMLISTVIEW*>(lParam)->iSubItem);
            return pal::TRUE;
        }
        // A double click acts as Confirm, but only with a row selected, so it cannot close the
        // dialog with an empty account.
        if (header->code == pal::NM_DBLCLK && m_pList->GetNextItem(-1, pal::LVNI_SELECTED) >= 0) {
            OnOK();
            return pal::TRUE;
        }
    }
    return CTitleDialog::OnNotify(wParam, lParam, result);
}

// Keeps Enter from pressing a default button. In the text box the key goes on to the edit control;
// anywhere else in the dialog it is swallowed.
pal::BOOL CAccountSearchDlg::PreTranslateMessage(pal::MSG* msg) {
    if ((msg->message == pal::WM_KEYDOWN || msg->message == pal::WM_CHAR) &&
        msg->wParam == static_cast<pal::WPARAM>(pal::VK_RETURN)) {
        const pal::CWnd* text = GetDlgItem(IDC_TEXT);
        return text != nullptr && msg->hwnd == text->m_hWnd ? pal::FALSE : pal::TRUE;
    }
    return CTitleDialog::PreTranslateMessage(msg);
}

pal::LRESULT CAccountSearchDlg::WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) {
    if (message == kWmWexRp) {
        OnReply(static_cast<int>(wParam), static_cast<int>(lParam));
        return 0;
    }
    if (message == kFocusText) {
        FocusText();
        return 0;
    }
    // Event 100 from the text box starts a fresh search, just as the Search button does.
    if (message == WM_ZELCTRL_EVENT && pal::LOWORD(wParam) == IDC_TEXT && pal::HIWORD(wParam) == 100) {
        Search(true);
        return 0;
    }
    return CTitleDialog::WindowProc(message, wParam, lParam);
}

}  // namespace zelcontrol

// Shows the dialog and returns its result. Each output pointer may be null. The outputs are
// written only after IDOK and, when there is an owner, only if its window still exists; otherwise
// they keep their old values.
QB_EXPORT_C int zelInvokeAccountSearchDlg(pal::HWND parent, std::string* account, std::string* english,
                                          std::string* thai, std::string* reference) {
    // The given window, or the application's main window when there is none.
    const pal::HWND ownerHandle = parent != 0 ? parent : pal::GetMainWindow();
    pal::CWnd* owner = ownerHandle != 0 ? pal::CWnd::FromHandle(ownerHandle) : nullptr;
    zelcontrol::CAccountSearchDlg dlg(owner);
    const int result = static_cast<int>(dlg.DoModal());
    if (result == pal::IDOK && (ownerHandle == 0 || pal::IsWindow(ownerHandle))) {
        auto trim = [](std::string s) {
            const char* blanks = " \t\v\n\r";
            // For text of blanks alone the search finds nothing and the minimum turns that into
            // the full length, so everything is erased. The second search then finds nothing
            // either, and the result is empty.
            s.erase(0, std::min(s.size(), s.find_first_not_of(blanks)));
            const std::size_t end = s.find_last_not_of(blanks);
            s.erase(end == std::string::npos ? 0 : end + 1);
            return s;
        };
        if (account != nullptr) *account = dlg.m_strAccount;
        if (english != nullptr) *english = trim(dlg.m_strEnglish);
        if (thai != nullptr) *thai = trim(dlg.m_strThai);
        if (reference != nullptr) *reference = trim(dlg.m_strReference);
    }
    return result;
}
