// The exports of the stock filter.

#include "filterdlg.h"
#include "pal/message.h"
#include "zelcommondlg/zelcommondlg.h"

// Runs the dialog modally and answers its result. On anything but IDOK the caller's settings are
// left untouched.
int InvokeFilterDlg(pal::HWND parent, const char* caption, int filter_id, std::map<int, int>& settings) {
    CFilterDlg dlg(pal::CWnd::FromHandle(parent));
    dlg.m_nFilterId = filter_id;
    dlg.m_strCaption = caption != nullptr ? caption : "";
    const auto result = static_cast<int>(dlg.DoModal());
    if (result == pal::IDOK) {
        settings.clear();
        // With the master switch off the map stays empty, which FilterSymbols takes as no
        // filtering.
        if (dlg.m_nSecurities == 1) {
            // These values must follow the order of kFilterKinds, since the loop pairs them by
            // index: entry 5 is kind 2 and takes m_nEtf.
            const int values[] = {dlg.m_nCommonStock,       dlg.m_nForeignCommonStock, dlg.m_nWarrant,
                                  dlg.m_nDerivativeWarrant, dlg.m_nPreferred,          dlg.m_nEtf,
                                  dlg.m_nUnitTrust};
            for (std::size_t i = 0; i < std::size(zelcommondlg::kFilterKinds); ++i)
                settings[zelcommondlg::kFilterKinds[i]] = values[i];
        }
    }
    return result;
}

int LoadFilterInfo(int filter_id, std::map<int, int>& settings) {
    settings = zelcommondlg::LoadFilter(filter_id);
    return 0;
}

int GetFilterSymbols(std::map<int, int>& settings, std::set<std::string>& codes) {
    return zelcommondlg::FilterSymbols(settings, codes);
}
