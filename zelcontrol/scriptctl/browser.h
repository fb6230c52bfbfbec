#pragma once

// The script web browser (WebBrowser): the page view offered to scripts. Every navigation is
// first offered to the screen's "<name>_OnBeforeNavigate" (1 cancels it); a finished load runs
// "<name>_OnNavigateComplete" with the address.

#include <string>

#include "../script/frame.h"
#include "zelcontrol/htmlview.h"

namespace zelcontrol {

class QB_EXPORT buCWebBrowser : public scriptctl::ScriptBound<buCWebBrowser, CHtmlViewEx> {
public:
    int CreateControlWindow(pal::HWND parent, int x, int y, int w, int h, pal::UINT flags) override;
    int GetPropertyText(std::string_view name, std::string* out) override;
    int PutPropertyText(std::string_view name, std::string_view value) override;
    static PropertyTable<buCWebBrowser> PropertyRows();
    pal::LRESULT SendCtrlEvent(pal::WPARAM wParam, pal::LPARAM lParam) override;

    // Stores the address and navigates to it.
    void put_Url(const std::string& url);
    const std::string& get_Url() const { return m_strUrl; }
    // Replaces the domain in the stored address by its configured counterpart (no navigation).
    void ReplaceCurrentDomain(const std::string& domain);

    static std::string EscapeUrl(const std::string& text);

    static const ScriptTypeBinding& Binding();
    static bool RegisterScriptType(HVDPRTE engine, const char* name);

protected:
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override;
    void OnLoadFinished(bool ok) override;

private:
    std::string m_strUrl;
};

}  // namespace zelcontrol
