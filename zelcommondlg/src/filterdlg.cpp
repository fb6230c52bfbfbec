// The stock filter dialog, its file and the codes of a filter.

#include "filterdlg.h"

#include <filesystem>
#include <utility>

#include "internal.h"
#include "pal/controls/button.h"
#include "pal/msgbox.h"
#include "pal/profile.h"
#include "zelLang/zelLang.h"
#include "zelcontrol/buttonex.h"
#include "zeldata/ticodemgr.h"
#include "zeldrawing/font.h"
#include "zelutil/syspath.h"
#include "zelutil/zellog.h"

namespace {

// One check box of the filter: its file key and default, its place in dialog units and the
// security kind it stands for (-1: the master switch).
struct FilterBox {
    int id;
    const char* key;
    int def;
    const char* caption;
    int x, y, cx;
    int kind;
};

// In the order of the file's keys (and of CFilterDlg's values).
constexpr FilterBox kFilterBoxes[] = {
    {CFilterDlg::IDC_SECURITIES, "FILTER_SECURITIES", 1, "Stock Type", 11, 10, 116, -1},
    {CFilterDlg::IDC_COMMON_STOCK, "FILTER_COMMON_STOCK", 1, "Common Stock", 33, 37, 63, 8},
    {CFilterDlg::IDC_FOREIGN_COMMON_STOCK, "FILTER_FOREIGN_COMMON_STOCK", 0, "Foreign Common Stock", 139, 37,
     89, 0},
    {CFilterDlg::IDC_WARRANT, "FILTER_WARRANT", 0, "Warrant", 33, 58, 43, 12},
    {CFilterDlg::IDC_DERIVATIVE_WARRANT, "FILTER_DERIVATIES_WARRANT", 0, "Derivative Warrants", 139, 58, 81,
     11},
    {CFilterDlg::IDC_PREFERRED, "FILTER_PREFERRED", 0, "Preferred", 273, 37, 47, 5},
    {CFilterDlg::IDC_ETF, "FILTER_ETF", 0, "ETF", 33, 79, 28, 2},
    {CFilterDlg::IDC_UNIT_TRUST, "FILTER_UNIT_TRUST", 0, "Unit Trust", 139, 79, 47, 10},
};

// The order in which confirming walks the boxes.
constexpr int kFilterSaveOrder[] = {
    CFilterDlg::IDC_SECURITIES,
    CFilterDlg::IDC_COMMON_STOCK,
    CFilterDlg::IDC_WARRANT,
    CFilterDlg::IDC_ETF,
    CFilterDlg::IDC_FOREIGN_COMMON_STOCK,
    CFilterDlg::IDC_DERIVATIVE_WARRANT,
    CFilterDlg::IDC_UNIT_TRUST,
    CFilterDlg::IDC_PREFERRED,
};

// Finds a box's row by control id. Callers dereference the result unchecked, so each id they pass,
// including those in kFilterSaveOrder, must have a row in kFilterBoxes.
const FilterBox* FilterBoxOf(int id) {
    for (const FilterBox& box : kFilterBoxes)
        if (box.id == id) return &box;
    return nullptr;
}

// The same lookup by security kind. LoadFilter dereferences the answer for each entry of
// kFilterKinds, so a kind added there needs a row in kFilterBoxes too.
const FilterBox* FilterBoxOfKind(int kind) {
    for (const FilterBox& box : kFilterBoxes)
        if (box.kind == kind) return &box;
    return nullptr;
}

// The section name is the plain decimal number: filter 12 is kept under "12".
std::string FilterSection(int filter_id) {
    return std::to_string(filter_id);
}

// The row's default is handed over as the fallback, so a key that the section lacks reads as
// box.def: 1 for the master switch and common stock, 0 for the others.
int ReadFilterKey(const FilterBox& box, int filter_id, const std::string& file) {
    return static_cast<int>(
        pal::Profile::GetInt(FilterSection(filter_id).c_str(), box.key, box.def, file.c_str()));
}

constexpr ZELLOG_TAG ZELLOG_TAG_FILTERDLG{"ZELCOMMONDLG", -1, nullptr};

// BM_SETCHECK changes the tick without sending BN_CLICKED, so OnCommand does not run for it and
// the caller has to bring the enabled state up to date itself.
void SetFilterBoxCheck(pal::CWnd& dlg, int id, int check) {
    if (pal::CWnd* box = dlg.GetDlgItem(id))
        box->SendMessage(pal::BM_SETCHECK, static_cast<pal::WPARAM>(check), 0);
}

// A box that does not exist reads as unticked.
bool FilterBoxChecked(const pal::CWnd& dlg, int id) {
    pal::CWnd* box = dlg.GetDlgItem(id);
    return box != nullptr && box->SendMessage(pal::BM_GETCHECK, 0, 0) != 0;
}

// The error_code overload keeps the check from throwing: a path that cannot be examined counts as
// a missing file, and so does a directory of that name.
bool FilterFileExists(const std::string& file) {
    std::error_code ec;
    return std::filesystem::is_regular_file(file, ec);
}

}  // namespace

namespace zelcommondlg {

// "Filter.ini" of the program folder's user folder, found from the program folder rather than
// from the process's current folder, which the program that started it may have set elsewhere.
std::string FilterFilePath() {
    return zelutil::GetRawSystemPathString(zelutil::ESP_USER, true) + "Filter.ini";
}

FilterSettings LoadFilter(int filter_id) {
    FilterSettings settings;
    const std::string file = FilterFilePath();
    const bool exists = FilterFileExists(file);
    // The master switch overrides the single kinds: with FILTER_SECURITIES=0 and FILTER_ETF=1
    // stored, kind 2 still comes out as 0. The file is tested first, so without one no key is read
    // here.
    const bool all_off =
        exists && ReadFilterKey(*FilterBoxOf(CFilterDlg::IDC_SECURITIES), filter_id, file) == 0;
    for (int kind : kFilterKinds) {
        const FilterBox& box = *FilterBoxOfKind(kind);
        // Without a file only kind 8, common stock, is on, which agrees with the table's defaults
        // and with the ticks OnInitDialog shows in the same case.
        if (!exists)
            settings[kind] = kind == 8 ? 1 : 0;
        else if (all_off)
            settings[kind] = 0;
        else
            settings[kind] = ReadFilterKey(box, filter_id, file);
    }
    return settings;
}

int FilterSymbols(FilterSettings& settings, std::set<std::string>& codes) {
    codes.clear();
    bool filters = false;
    // This looks at the map as the caller passed it, before the loop below adds missing kinds with
    // 0. Done afterwards, an empty map would look like one with every kind off instead of one that
    // filters nothing.
    for (const auto& [kind, on] : settings)
        filters = filters || on == 0;
    if (!filters) return 0;  // empty, or every kind on: the caller uses all symbols
    zeldata::IZelTiCodeMgr* mgr = zeldata::zelGetITiCodeMgr();
    for (int kind : kFilterKinds) {
        // try_emplace keeps a value that is already there and adds 0 only for a missing kind. It
        // comes before the manager test so that the caller's map is completed even when there is
        // no code manager.
        auto [it, added] = settings.try_emplace(kind, 0);
        if (it->second == 0 || mgr == nullptr) continue;
        zeldata::TextList kind_codes, names, values;
        if (mgr->GetStockListByKind(kind, kind_codes, names, values) != 0)
            codes.insert(kind_codes.begin(), kind_codes.end());
    }
    // The set merges codes listed under more than one kind, so this counts distinct codes, not the
    // sum of the lists.
    return static_cast<int>(codes.size());
}

}  // namespace zelcommondlg

CFilterDlg::CFilterDlg(pal::CWnd* parent) : CTitleDialog(IDD, parent) {
    m_template = pal::DialogUnitTemplate("", "Kib", 8, 362, 128);
}

// The window has to go while the object is still a CFilterDlg: once this destructor has finished,
// virtual calls no longer reach CFilterDlg::OnDestroy, and the buttons would not be released.
CFilterDlg::~CFilterDlg() {
    if (IsWindow()) DestroyWindow();
}

// Pairs ids with members by position: IDC_WARRANT is row 3 of kFilterBoxes and so yields
// values[3], m_nWarrant. Adding or moving a row there needs the same change here, or a box would
// be tied to another box's value.
int* CFilterDlg::ValueOf(int id) {
    int* values[] = {&m_nSecurities, &m_nCommonStock,       &m_nForeignCommonStock,
                     &m_nWarrant,    &m_nDerivativeWarrant, &m_nPreferred,
                     &m_nEtf,        &m_nUnitTrust};
    for (std::size_t i = 0; i < std::size(kFilterBoxes); ++i)
        if (kFilterBoxes[i].id == id) return values[i];
    return nullptr;
}

pal::BOOL CFilterDlg::OnInitDialog() {
    CTitleDialog::OnInitDialog();
    // Turns a place and size in dialog units into a pixel rectangle. Common Stock at 33, 37 with
    // size 63 by 10 becomes the edges 33, 37, 96, 47 before MapDialogRect scales them.
    auto place = [this](int x, int y, int cx, int cy) {
        pal::RECT rc{x, y, x + cx, y + cy};
        MapDialogRect(&rc);
        return rc;
    };
    for (const FilterBox& item : kFilterBoxes) {
        auto box = std::make_unique<pal::CButton>();
        box->Create(EXLC(item.caption),
                    pal::WS_CHILD | pal::WS_VISIBLE | pal::WS_TABSTOP | pal::BS_AUTOCHECKBOX,
                    place(item.x, item.y, item.cx, 10), this, static_cast<pal::UINT>(item.id));
        if (GetFont() != nullptr) box->SetFont(GetFont(), pal::FALSE);
        m_controls.push_back(std::move(box));
    }
    // The frame last: below the boxes it frames.
    auto group = std::make_unique<pal::CButton>();
    group->Create("", pal::WS_CHILD | pal::WS_VISIBLE | pal::BS_GROUPBOX, place(23, 20, 328, 82), this,
                  0xFFFF);
    if (GetFont() != nullptr) group->SetFont(GetFont(), pal::FALSE);
    m_controls.push_back(std::move(group));
    for (int id : {pal::IDCANCEL, pal::IDOK}) {
        const auto [button, window] = zelcommondlg::CreateNewButton();
        // Without a push-button window this button is left out; its member stays null, which
        // OnDestroy allows for.
        if (window == nullptr) continue;
        const bool ok = id == pal::IDOK;
        window->Create(EXLC(ok ? "OK" : "Cancel"),
                       pal::WS_CHILD | pal::WS_VISIBLE | pal::WS_TABSTOP |
                           (ok ? pal::BS_DEFPUSHBUTTON : pal::BS_PUSHBUTTON),
                       place(ok ? 241 : 301, 108, 50, 14), this, static_cast<pal::UINT>(id));
        window->SetFont(zelGetCFont(3), pal::FALSE);
        button->SetFaceStyle(15);
        button->SetColorSet(1, 0);
        (ok ? m_pOk : m_pCancel) = button;
    }

    // Every box starts ticked, so both branches below only have to clear the ones that are off.
    for (const FilterBox& item : kFilterBoxes)
        SetFilterBoxCheck(*this, item.id, 1);
    SetWindowText(m_strCaption.c_str());

    const std::string file = zelcommondlg::FilterFilePath();
    if (FilterFileExists(file)) {
        for (const FilterBox& item : kFilterBoxes) {
            int* value = ValueOf(item.id);
            *value = ReadFilterKey(item, m_nFilterId, file);
            // Only 0 clears the tick. Another stored number, such as 2, shows as ticked and stays
            // in the member until OnOK replaces it with 1.
            if (*value == 0) SetFilterBoxCheck(*this, item.id, 0);
        }
        // Setting the ticks raised no click, so the kind boxes are matched to the master switch
        // here.
        EnableKindBoxes(FilterBoxChecked(*this, IDC_SECURITIES));
    } else {
        // With no file the members keep their initial values, which match the two ticks left here.
        // The master switch is ticked, so the kind boxes stay enabled.
        for (const FilterBox& item : kFilterBoxes)
            if (item.id != IDC_SECURITIES && item.id != IDC_COMMON_STOCK)
                SetFilterBoxCheck(*this, item.id, 0);
    }
    CenterWindow();
    return pal::TRUE;
}

// Only the enabled state changes. The ticks survive switching the master off, so OnOK still stores
// them and switching it on again brings the old choice back.
void CFilterDlg::EnableKindBoxes(bool enable) {
    for (const FilterBox& item : kFilterBoxes)
        if (item.id != IDC_SECURITIES)
            if (pal::CWnd* box = GetDlgItem(item.id)) box->EnableWindow(enable ? pal::TRUE : pal::FALSE);
}

pal::BOOL CFilterDlg::OnCommand(pal::WPARAM wParam, pal::LPARAM lParam) {
    // An automatic check box has already toggled when BN_CLICKED arrives, so the state read here
    // is the new one. The message still goes on to the base class, which handles the other
    // commands.
    if (pal::LOWORD(wParam) == IDC_SECURITIES && pal::HIWORD(wParam) == pal::BN_CLICKED)
        EnableKindBoxes(FilterBoxChecked(*this, IDC_SECURITIES));
    return CTitleDialog::OnCommand(wParam, lParam);
}

void CFilterDlg::OnOK() {
    std::vector<std::pair<std::string, std::string>> keys;
    // Each box updates its member and queues its key in the same pass, so the caller's values and
    // the file get the same choice. Boxes disabled by the master switch are read like the others.
    for (int id : kFilterSaveOrder) {
        const bool checked = FilterBoxChecked(*this, id);
        *ValueOf(id) = checked ? 1 : 0;
        keys.emplace_back(FilterBoxOf(id)->key, checked ? "1" : "0");
    }
    const std::string file = zelcommondlg::FilterFilePath();
    if (!pal::Profile::WriteKeys(FilterSection(m_nFilterId), keys, file)) {
        // The choice still applies to the caller's screen; only the next start loses it.
        ZLOG_ERR(ZELLOG_TAG_FILTERDLG, "filter %d not written to %s", m_nFilterId, file.c_str());
        pal::MessageBox(m_hWnd, EXLC("The filter settings could not be saved."), zelGetProductName(),
                        pal::MB_OK);
    }
    CTitleDialog::OnOK();
}

void CFilterDlg::OnDestroy() {
    // The loop runs over the addresses of the members, so the null is stored in the members
    // themselves and a second pass would release nothing twice.
    for (zelcontrol::IButtonEx** button : {&m_pOk, &m_pCancel}) {
        if (*button != nullptr) (*button)->GetUnknown()->Release();
        *button = nullptr;
    }
    m_controls.clear();
    CTitleDialog::OnDestroy();
}
