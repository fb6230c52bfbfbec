#pragma once

// The modal "Account Search" dialog: a staff user finds a customer account by name (English or
// Thai), account number or reference id through "jxvds.account.srchrslt.inq", 40 rows at a
// time ("Next" appends the following rows). OK gives the chosen row's account number, English
// name, Thai name (UTF-8, as received) and reference id.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "pal/wnd.h"
#include "qb/export.h"
#include "zeldrawing/titlewnd.h"

namespace pal {
class CComboBox;
class CListCtrl;
}  // namespace pal

namespace zelcontrol {

class IButtonEx;
class IEditEx;

#pragma pack(push, 1)
// The request body (big-endian integers).
struct ACCOUNT_SEARCH_RQ {
    char continuation[1204];  // 0: zero for a first search, else the last reply's block
    char kind;                // 1204: '1' Thai name, '2' English name, '3' account, '4' reference id
    char text[1200];          // 1205, zero-padded
    std::int32_t rows;        // 2405: 40
};
static_assert(sizeof(ACCOUNT_SEARCH_RQ) == 2409);

// One result record.
struct ACCOUNT_SEARCH_RECORD {
    char account[10];       // 0
    char unused10[45];      // 10
    char referenceId[20];   // 55
    char unused75[4];       // 75
    char englishName[200];  // 79
    char thaiName[1200];    // 279, UTF-8
};
static_assert(sizeof(ACCOUNT_SEARCH_RECORD) == 1479);

// The session header of the search.
struct ACCOUNT_SEARCH_HEADER {
    char code[5];  // "0000" and a zero byte
    std::int32_t number;
    char zero[36];
};
static_assert(sizeof(ACCOUNT_SEARCH_HEADER) == 45);
#pragma pack(pop)

// The reply: continuation value and block (1204 bytes), a record count, then the records.
inline constexpr int kSearchReplyBuffer = 60368;
inline constexpr int kSearchRowsWanted = 40;

// Sorts a list's rows by the text of one column: kind 1 integer value of the text (blanks and
// ',' removed), 2 text without case, 3 date, 4 decimal number; other kinds compare equal.
class QB_EXPORT CAccListSortClass {
public:
    CAccListSortClass(pal::CListCtrl* list, int column);
    ~CAccListSortClass();
    CAccListSortClass(const CAccListSortClass&) = delete;
    CAccListSortClass& operator=(const CAccListSortClass&) = delete;
    void Sort(bool ascending, int kind);
    static int Compare(const std::string& a, const std::string& b, int kind);

private:
    struct Entry {
        pal::DWORD_PTR data;
        std::string text;
    };
    pal::CListCtrl* m_pList;
    std::vector<std::unique_ptr<Entry>> m_entries;
};

class QB_EXPORT CAccountSearchDlg : public CTitleDialog {
public:
    static constexpr pal::UINT IDD = 10009;
    static constexpr int IDC_KIND = 1125, IDC_TEXT = 1017, IDC_LANGUAGE = 6013, IDC_SEARCH = 1127,
                         IDC_NEXT = 1128, IDC_LIST = 8002;

    explicit CAccountSearchDlg(pal::CWnd* parent);
    ~CAccountSearchDlg() override;

    pal::BOOL OnInitDialog() override;
    void OnOK() override;
    void OnDestroy() override;
    pal::BOOL OnCommand(pal::WPARAM wParam, pal::LPARAM lParam) override;
    pal::BOOL OnNotify(pal::WPARAM wParam, pal::LPARAM lParam, pal::LRESULT* result) override;
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override;
    // Return belongs to the search text, which searches on it; anywhere else it is no dialog key
    // (the dialog has no default button).
    pal::BOOL PreTranslateMessage(pal::MSG* msg) override;

    // Searches anew (true) or asks for the following rows (false).
    void Search(bool first);
    // 1 English, 2 Thai.
    void SetLanguage(int language);
    int Language() const { return m_nLanguage; }
    // Sorts by a column as a header click does.
    void SortByColumn(int column);

    pal::CListCtrl* List() { return m_pList.get(); }
    pal::CComboBox* KindCombo() { return m_pKind.get(); }
    IEditEx* SearchEdit() { return m_pEdit; }
    int PendingRequest() const { return m_nRequestId; }
    bool NextEnabled();

    std::string m_strAccount, m_strEnglish, m_strThai, m_strReference;

private:
    void OnReply(int id, int map_id);
    void ShowLanguage();
    void FocusText();
    // The owner-drawn menu of the two name languages below the language button: the chosen one.
    int TrackLanguageMenu();

    std::unique_ptr<pal::CComboBox> m_pKind;
    std::unique_ptr<pal::CListCtrl> m_pList;
    std::vector<std::unique_ptr<pal::CWnd>> m_statics;
    IEditEx* m_pEdit = nullptr;
    std::map<int, IButtonEx*> m_buttons;
    pal::CFont m_listFont;
    int m_nLanguage = 2;
    std::map<std::string, ACCOUNT_SEARCH_RECORD> m_results;
    int m_nSortColumn = -1;
    bool m_bAscending = true;
    int m_nRequestId = 0;
    char m_continuation[1204] = {};
    bool m_bShowWait = false;
    bool m_bWaiting = false;
};

}  // namespace zelcontrol

// Runs the account search owned by `parent` (the application's main window when 0); after OK
// copies the chosen texts (the names and reference id trimmed). The dialog's result (1 for OK).
QB_EXPORT_C int zelInvokeAccountSearchDlg(pal::HWND parent, std::string* account, std::string* english,
                                          std::string* thai, std::string* reference);
