#pragma once

// CPortTree: the portfolio tree control behind zelcontrol::IPortTree, and its binding to the
// portfolio data object for the theme and strategy branches.

#include <QPointer>

#include <map>
#include <string>
#include <vector>

#include "jxdataobject/jxdataobject.h"
#include "pal/com/connection.h"
#include "pal/controls/treectrl.h"
#include "qb/export.h"
#include "zelcontrol/porttree.h"

namespace zeldata {
class IZelTiCodeMgr;
}

// Exported whole: the tests reach the tree behind its interface, and the sanitizer build checks such
// calls against the class's type information.
class QB_EXPORT CPortTree : public pal::CTreeCtrl,
                            public zelcontrol::IPortTree,
                            public jxdata::IJXDataObjectEvents {
public:
    CPortTree();
    ~CPortTree() override;

    // zelcontrol::IPortTree
    pal::CTreeCtrl* GetWnd() override { return this; }
    const char* GetSelectedKey() override { return m_strSelectedKey.c_str(); }
    const char* GetSelectedText() override { return m_strSelectedText.c_str(); }
    int GetGroupCodes(const char* key, zelcontrol::PortTextList* codes, zelcontrol::PortTextList* names,
                      zelcontrol::PortTextList* values, int* pending) override;
    pal::HTREEITEM InsertGroupItem(const char* key, const char* text, pal::HTREEITEM parent,
                                   pal::HTREEITEM after) override;
    void SelectGroup(const char* key) override;
    void SetGroupMask(int mask) override;
    void RemoveGroupMask(int bits) override;
    void SetDefaultGroupMask() override;
    void SetWatchNumbering(int on) override;
    int GetGroupKind(const char* key) override;
    pal::HTREEITEM FindItemByKey(const char* key, pal::HTREEITEM start) override;
    const char* GetItemPathByKey(const char* key) override;
    const char* GetKeyByPath(const char* path) override;
    int SelectGroupByKey(const char* key) override;
    void SetRowLimit(int limit) override { m_nRowLimit = limit; }
    const char* GetItemTextByKey(const char* key) override;
    int ToggleSortOrder() override;
    void SetItemTextByKey(const char* key, const char* text) override;
    void SetWatchCodesOff(int off) override;
    void SelectParent() override;
    void SetFetchAllPages(int on) override { m_bFetchAll = on; }
    int GetPendingKind() override { return m_nPendingKind; }
    void RefreshWatchLists() override;
    // Kept as a guarded pointer: a notify window that goes before the tree leaves the notices to
    // the parent, and nothing of it is read afterwards.
    void SetNotifyWindow(pal::CWnd* window) override { m_pNotifyWnd = window; }
    void ApplyColors() override;
    void SetColorScheme(int scheme) override;

    // IJXDataObjectEvents (the tree's lifetime is its owner's)
    pal::HRESULT QueryInterface(pal::REFIID iid, void** object) override;
    pal::ULONG AddRef() override { return 1; }
    pal::ULONG Release() override { return 0; }
    pal::HRESULT OnDataReceived(pal::LONG error) override;
    pal::HRESULT Reserved4(pal::LONG) override { return 0; }
    pal::HRESULT OnPartReceived(pal::LONG unused) override;
    pal::HRESULT Reserved6(pal::LONG, pal::LONG, pal::LONG, pal::LONG) override { return 0; }
    pal::HRESULT Reserved7(pal::LONG, pal::LONG, pal::LONG, pal::LONG) override { return 0; }
    pal::HRESULT Reserved8(pal::LONG, pal::LONG, pal::LONG, pal::LONG) override { return 0; }

    // Starts a request of the data object; 1 when one is outstanding afterwards.
    int SendBindRequest(const std::string& parameters);

    int GetGroupMask() const { return m_nGroupMask; }
    int GetSortOrderForCompare() const { return m_nSortOrder; }
    bool IsBusy() const { return m_bBusy != 0; }
    bool IsBuilding() const { return m_bBuilding != 0; }
    std::string PathOf(pal::HTREEITEM item) const;

    pal::BOOL PreCreateWindow(pal::CREATESTRUCT& cs) override;
    pal::BOOL PreTranslateMessage(pal::MSG* msg) override;
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override;
    pal::BOOL OnChildNotify(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam,
                            pal::LRESULT* result) override;

protected:
    int OnCreate(pal::LPCREATESTRUCT cs) override;

private:
    struct Theme {
        std::string code, name;
    };
    struct StrategyCode {
        std::string code, name;
    };
    struct Strategy {
        std::string id, name, groupId;
        long order = 0;
    };

    pal::HTREEITEM Append(const char* text, pal::HTREEITEM parent, pal::HTREEITEM after = pal::TVI_LAST);
    void Register(pal::HTREEITEM item, const std::string& key, int kind);
    std::string KeyOf(pal::HTREEITEM item) const;
    pal::HTREEITEM FindRoot(const char* caption) const;
    void DeleteChildren(pal::HTREEITEM root);
    void ForgetBranch(pal::HTREEITEM item);
    void Rebuild();
    void BuildStockTypes();
    void BuildIndexGroup();
    void BuildWarrants();
    void BuildWatchLists();
    void BuildThemes();
    void BuildStrategies();
    void BuildIndexSymbols();
    void BuildHistory();
    void SelectPendingWhenAllowed();
    void PostNotice(pal::WPARAM wParam, pal::LPARAM lParam);
    void OnSelChanged(const pal::NMTREEVIEW* nm);
    void OnDblClk();
    int WarrantCodes(const std::string& key, zelcontrol::PortTextList& codes, zelcontrol::PortTextList& names,
                     zelcontrol::PortTextList& values);

    // binding
    void EndConnection();
    int SendChainRequest(const std::string& parameters);
    void ResumeOwedChain();
    void StartOwedChain();
    void AskThemeList();
    void FillThemeBranch();
    void AskStrategyGroups(int index, long nextKey);
    void AskStrategies(int index, long nextKey);
    int AskStrategyCodes(const jxdata::JXContinuation& page);
    void OnThemeList(const jxdata::JXResultSet& result);
    void OnStrategyGroups(const jxdata::JXResultSet& result);
    void OnStrategies(const jxdata::JXResultSet& result);
    void OnStrategyCodes(const jxdata::JXResultSet& result);
    void FillStrategies();
    void AnswerReady();
    pal::HRESULT HandleAnswer(pal::LONG error);
    std::string UserId() const;

    std::map<std::string, std::string> m_mapPathKey;
    std::map<std::string, int> m_mapKeyKind;
    std::string m_strSelectedKey;
    std::string m_strSelectedText;
    std::string m_strPendingKey;
    pal::com::ComPtr<jxdata::IJXDataObject> m_pDataObject;
    pal::DWORD m_dwCookie = 0;
    int m_nPendingKind = 0;
    int m_bBusy = 0;
    int m_bContinuation = 0;
    const jxdata::JXResultSet* m_pResult = nullptr;
    int m_bBuilding = 0;
    int m_nWatchNumbering = 0;
    int m_nGroupMask = 0;
    int m_nWatchCodesOff = 0;
    pal::HTREEITEM m_hLastSelected = nullptr;
    zeldata::IZelTiCodeMgr* m_pCodeMgr = nullptr;
    int m_nRowLimit = -1;
    int m_nSortOrder = 0;
    std::vector<Theme> m_themes;
    std::map<int, pal::HTREEITEM> m_mapStrategyFolder;
    std::map<pal::HTREEITEM, std::string> m_mapFolderId;
    int m_nStrategyGroupIndex = 0;
    int m_nStrategyListIndex = 0;
    std::vector<StrategyCode> m_strategyCodes;
    int m_bFetchAll = 0;
    std::vector<Strategy> m_strategies;
    QPointer<pal::CWnd> m_pNotifyWnd;
    int m_nColorScheme = 0;

    // The parameters of the last request sent: while it runs, a rebuild whose first request is
    // the same one takes its answers for the new items.
    std::string m_strRunning;
    // A rebuild found another request running and could not send its first one: the theme and
    // strategy requests start again once that request has ended.
    bool m_bChainOwed = false;
    // The rebuild sent the theme-list request: its answer starts the strategy requests.
    bool m_bThemeListAsked = false;
    std::string m_strPathBuffer, m_strKeyBuffer, m_strTextBuffer;
};
