#pragma once

// What the browser control does for the pages it shows, apart from the engine that shows them:
// the window.external object (CImpIDispatch), the trusted origins that may use it, the screen
// links ("#TC" / "$TC") and the print links ("$PRINT"), and the text codecs of its script form.
//
// Only pages whose origin (scheme://host[:port]) is listed in "Wex2k.ini", section "Web", key
// "TrustedOrigins" (comma-separated) get window.external, screen links and print links.

#include <cstdint>
#include <ctime>
#include <string>

#include "pal/com/dispatch.h"
#include "pal/types.h"
#include "qb/export.h"

namespace zelcontrol {

// The member DISPIDs of window.external.
enum ExternalDispid : pal::DISPID {
    DISPID_vdIsOurCustomBrowser = 1,
    DISPID_vdClose = 2,
    DISPID_vdSetWex2kValue = 3,
    DISPID_vdGetWex2kValue = 4,
    DISPID_vdClearGCode = 5,
    DISPID_vdSetGCode = 6,
    DISPID_vdGetGCode = 7,
    DISPID_vdInvokeScreen = 8,
    DISPID_vdResize = 9,
    DISPID_vdExternalBrowserLink = 10,
    DISPID_vdIsInnerPopupMode = 11,
};

// The external object of one view: answers page script's window.external calls.
class QB_EXPORT CImpIDispatch : public pal::IDispatch {
public:
    CImpIDispatch(pal::HWND view, bool inner_popup);

    pal::HRESULT QueryInterface(pal::REFIID iid, void** object) override;
    pal::ULONG AddRef() override;
    pal::ULONG Release() override;
    pal::HRESULT GetTypeInfoCount(pal::UINT* count) override;
    pal::HRESULT GetTypeInfo(pal::UINT index, pal::LCID lcid, pal::ITypeInfo** info) override;
    // Names compare without case; an unknown name gets DISPID_UNKNOWN and DISP_E_UNKNOWNNAME.
    pal::HRESULT GetIDsOfNames(pal::REFIID riid, pal::LPOLESTR* names, pal::UINT count, pal::LCID lcid,
                               pal::DISPID* ids) override;
    // S_OK for every call; a wrong argument count or an unknown DISPID does nothing.
    pal::HRESULT Invoke(pal::DISPID id, pal::REFIID riid, pal::LCID lcid, pal::WORD flags,
                        pal::DISPPARAMS* params, pal::VARIANT* result, pal::EXCEPINFO* excep,
                        pal::UINT* arg_err) override;

    void SetInnerPopup(bool on) { m_bInnerPopup = on ? 1 : 0; }
    pal::BYTE InnerPopup() const { return m_bInnerPopup; }

private:
    ~CImpIDispatch() override = default;
    pal::ULONG m_cRef = 1;
    pal::HWND m_hWnd = 0;
    pal::BYTE m_bInnerPopup = 0;
};

// "scheme://host[:port]" of a URL (lower-case scheme and host; the port only when it is not
// the scheme's default); empty for a URL without a host.
QB_EXPORT std::string UrlOrigin(const std::string& url);
// True when the URL's origin is listed in the trusted origins.
QB_EXPORT bool IsTrustedOrigin(const std::string& url);
// The path of "Wex2k.ini" (in the program folder).
QB_EXPORT std::string Wex2kIniPath();
// Uses another file in place of the program folder's (tests; empty: the program folder's again).
QB_EXPORT void SetWex2kIniPath(const std::string& path);

// Where a screen link's text starts after its marker: "#TC" found after the first character,
// else "$TC" anywhere; std::string::npos when the URL is no screen link.
QB_EXPORT std::size_t FindScreenLink(const std::string& url);
// Runs a screen link: sets the linked codes "n=value" after the screen number and opens the
// screen (when 1 or more) from the first frame window above `view`. False without a link.
QB_EXPORT bool RunScreenLink(const std::string& url, pal::HWND view);
// The window that vdClose closes and screens open from: from `view` up to the first window that
// is not a child or that is an MDI child.
QB_EXPORT pal::HWND ExternalTopWindow(pal::HWND view);
// Opens an http or https URL with the desktop's handler; false for any other URL.
QB_EXPORT bool OpenExternalBrowserLink(const std::string& url);

// Percent escapes decoded (up to 259 bytes; stops at a '%' without two hex digits).
QB_EXPORT std::string UnescapeUrl(const std::string& text);
// The dated request parameter of the service's pages: 100 characters and the payload length.
// Texts of more than 50 bytes give an empty result.
QB_EXPORT std::string BuildDatedParameter(const std::string& text);
// The same with the day of the month and the filler's seed given.
QB_EXPORT std::string BuildDatedParameterFor(const std::string& text, int day, unsigned seed);
// The encoder's tables: the 73 filler characters and the position of payload digit i.
QB_EXPORT const char* DatedParameterFiller();
QB_EXPORT int DatedParameterPosition(int i);

}  // namespace zelcontrol
