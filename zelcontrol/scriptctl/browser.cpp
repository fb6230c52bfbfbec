// The script web browser.

#include "browser.h"

#include <algorithm>
#include <cctype>

#include "pal/com/variant.h"
#include "pal/profile.h"
#include "propids.h"
#include "proptable.h"
#include "wexmain32/wexmain32.h"
#include "zelcontrol/htmlview_external.h"

namespace zelcontrol {

using namespace scriptctl;
using vdprte::FunctionPtr;

namespace {

// The host names of the domain replacement (Wex2k.ini, section "Web"); none by default.
std::string HostSetting(const char* key) {
    // A missing key yields the empty default, which ReplaceCurrentDomain takes to mean that no
    // such host is configured.
    char buffer[256] = {};
    pal::Profile::GetString("Web", key, "", buffer, sizeof buffer, Wex2kIniPath().c_str());
    return buffer;
}

std::string Upper(std::string text) {
    // The lambda takes unsigned char because std::toupper is undefined for negative values, which
    // a plain char above 0x7F can be.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

bool EqualNoCase(const std::string& a, const std::string& b) {
    return Upper(a) == Upper(b);
}

// Replaces every occurrence; false when there was none.
bool ReplaceAllInPlace(std::string& text, const std::string& from, const std::string& to) {
    // An empty search text matches at every position, so the loop below would never end.
    if (from.empty()) return false;
    bool any = false;
    // The search resumes behind the inserted text. Replacing "a" by "ba" in "a/a" gives "ba/ba";
    // resuming at the match itself would find the new "a" again and loop forever.
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
        any = true;
    }
    return any;
}

void WebPutTabstop(buCWebBrowser* self, bool on) {
    static_cast<IVDPUIC*>(self)->put_Tabstop(on ? 1 : 0);
}
bool WebGetTabstop(buCWebBrowser* self) {
    return static_cast<IVDPUIC*>(self)->get_Tabstop() != 0;
}
void WebPrintPreview(buCWebBrowser* self) {
    self->PrintPreview();
}
void WebPrint(buCWebBrowser* self) {
    self->Print();
}
void WebStop(buCWebBrowser* self) {
    // The qualified name calls the CHtmlViewEx version directly, without virtual dispatch.
    self->CHtmlViewEx::Stop();
}
void WebRefresh(buCWebBrowser* self) {
    self->Refresh();
}
void WebGoSearch(buCWebBrowser* self) {
    self->GoSearch();
}
void WebGoForward(buCWebBrowser* self) {
    self->GoForward();
}
void WebGoBack(buCWebBrowser* self) {
    self->GoBack();
}
// Shares put_Url with the Url property, so both routes store the address and navigate.
void WebPutUrl(buCWebBrowser* self, const String& url) {
    self->put_Url(url.text());
}
// This is the stored address. Links the user follows do not change it, since only put_Url and
// ReplaceCurrentDomain write m_strUrl.
String WebGetUrl(buCWebBrowser* self) {
    return String(self->get_Url());
}
void WebSetCookie(buCWebBrowser* self, String url, String name, String value) {
    self->CHtmlViewEx::SetCookie(url.text().c_str(), name.text().c_str(), value.text().c_str());
}
String WebGetCookie(buCWebBrowser* self, String url, String name) {
    std::string data;
    // The cookie text comes back through data, which starts empty, so a lookup that writes nothing
    // gives the script an empty string.
    self->CHtmlViewEx::GetCookie(url.text().c_str(), name.text().c_str(), data);
    return String(data);
}
String WebEncode(buCWebBrowser*, const String& text) {
    return String(CHtmlViewEx::BuildDatedParameter(text.text()));
}
String WebEscapeUrl(buCWebBrowser*, const String& text) {
    return String(buCWebBrowser::EscapeUrl(text.text()));
}
String WebUnescapeUrl(buCWebBrowser*, const String& text) {
    return String(CHtmlViewEx::UnescapeUrl(text.text()));
}
void WebSetInnerPopupMode(buCWebBrowser* self, bool on) {
    self->SetInnerPopupMode(on ? 1 : 0);
}
void WebReplaceCurrentDomain(buCWebBrowser* self, const String& domain) {
    self->ReplaceCurrentDomain(domain.text());
}

}  // namespace

// Keeps letters, digits and the characters with a meaning in an address, and writes each other
// byte as % and two hex digits. "a b" becomes "a%20b". Since % itself is kept, text that is
// already escaped passes through unchanged.
std::string buCWebBrowser::EscapeUrl(const std::string& text) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    // Reading bytes as unsigned keeps c >> 4 within 0 to 15, the range of kHex. A byte such as
    // 0xC3 gives "%C3".
    for (unsigned char c : text) {
        if (std::isalnum(c) || std::string_view("-_.~:/?#[]@!$&'()*+,;=%").find(static_cast<char>(c)) !=
                                   std::string_view::npos) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

// CreateFramed works out the style and id and calls the lambda to make the window. The lambda
// turns position and size into the corner coordinates that CreateView expects.
int buCWebBrowser::CreateControlWindow(pal::HWND parent, int x, int y, int w, int h, pal::UINT flags) {
    const int id = CreateFramed(parent, flags, kStyleTabStop, [&](pal::DWORD style, pal::CWnd* wnd, int cid) {
        return CreateView(style, pal::RECT{x, y, x + w, y + h}, wnd, static_cast<pal::UINT>(cid)) != 0;
    });
    // The zeros are ignored because of SWP_NOMOVE and SWP_NOSIZE. The call puts the view on top of
    // its siblings and has the frame recalculated; it is skipped when creation failed with -1.
    if (id != -1)
        SetWindowPos(pal::wndTop, 0, 0, 0, 0, pal::SWP_NOMOVE | pal::SWP_NOSIZE | pal::SWP_FRAMECHANGED);
    return id;
}

void buCWebBrowser::put_Url(const std::string& url) {
    // Stored before navigating, so a script that runs during the navigation already reads the new
    // address. It stays stored even if that script cancels.
    m_strUrl = url;
    Navigate(url.c_str());
}

// Works in three steps: check that the replacement is switched on, choose the host to look for and
// its counterpart, then rewrite m_strUrl. Each step that finds nothing ends the method with the
// address unchanged.
void buCWebBrowser::ReplaceCurrentDomain(const std::string& domain) {
    pal::VARIANT enabled;
    pal::VARIANT unused;
    pal::VariantInit(&enabled);
    pal::VariantInit(&unused);
    const int read = WexGetData(104, &enabled, &unused);
    // The value has to be read before VariantClear below empties the variant.
    const bool on = read != 0 && enabled.vt != pal::VT_EMPTY && enabled.lVal != 0;
    pal::VariantClear(&enabled);
    pal::VariantClear(&unused);
    if (!on) return;
    // An empty argument stands for the configured main host.
    const std::string target = domain.empty() ? HostSetting("MainWebHost") : domain;
    if (target.empty()) return;
    std::string replacement;
    const std::string first = HostSetting("SecondWebHost");
    const std::string main = HostSetting("MainWebHost");
    // The main host is compared first, so it decides if both settings name the same host. A target
    // that is neither host leaves replacement empty.
    if (!main.empty() && EqualNoCase(target, main)) {
        replacement = HostSetting("GatewayHost");
    } else if (!first.empty() && EqualNoCase(target, first)) {
        replacement = HostSetting("StagingHost");
    }
    if (replacement.empty()) return;
    // The upper-case pass runs only when the exact spelling was not found. With target "alpha" and
    // replacement "beta", "ALPHA/x" becomes "BETA/x".
    if (!ReplaceAllInPlace(m_strUrl, target, replacement))
        ReplaceAllInPlace(m_strUrl, Upper(target), Upper(replacement));
}

pal::LRESULT buCWebBrowser::SendCtrlEvent(pal::WPARAM wParam, pal::LPARAM lParam) {
    if (pal::HIWORD(wParam) == CE_BEFORENAVIGATE) {
        EventArg url;
        url.kind = EventArg::Text;
        // For this event lParam carries a pointer to the address as a C string, or 0 for none.
        url.text = lParam != 0 ? reinterpret_cast<const char*>(lParam) : "";
        // Only an answer of exactly 1 cancels; any other result of the script lets the navigation
        // go on.
        return Fire(53, {url}) == 1 ? 1 : 0;
    }
    return CHtmlViewEx::SendCtrlEvent(wParam, lParam);
}

void buCWebBrowser::OnLoadFinished(bool ok) {
    // The base class finishes its own work before the script runs. The event is fired for failed
    // loads too, and ok is not passed on.
    CHtmlViewEx::OnLoadFinished(ok);
    EventArg url;
    url.kind = EventArg::Text;
    // Takes the address from the page rather than m_strUrl, so the script sees where the view
    // really ended up.
    url.text = Page() != nullptr ? Page()->Url() : std::string();
    Fire(24, {url});
}

pal::LRESULT buCWebBrowser::WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) {
    if (message == pal::WM_MOUSEACTIVATE) return 1;  // MA_ACTIVATE: the view has no frame
    return ScriptBound::WindowProc(message, wParam, lParam);
}

PropertyTable<buCWebBrowser> buCWebBrowser::PropertyRows() {
    using Row = prop::Rows<buCWebBrowser>;
    static const PropertyRow<buCWebBrowser> rows[] = {

        Row::Text(
            kUrl, [](buCWebBrowser& s) { return s.m_strUrl; },
            [](buCWebBrowser& s, std::string_view v) { s.put_Url(std::string(v)); }),
    };
    return rows;
}

int buCWebBrowser::GetPropertyText(std::string_view name, std::string* out) {
    // The properties common to the controls are tried first; a nonzero result means the name was
    // handled there and the table is not searched.
    if (ncsCUICFoundation::GetPropertyText(name, out) != 0) return 1;
    return ReadProperty(PropertyRows(), *this, name, out);
}

int buCWebBrowser::PutPropertyText(std::string_view name, std::string_view value) {
    if (ncsCUICFoundation::PutPropertyText(name, value) != 0) return 1;
    const int known = WriteProperty(PropertyRows(), *this, name, value);
    Redraw();
    return known;
}

const ScriptTypeBinding& buCWebBrowser::Binding() {
    // The numbers tie each script method to its wrapper. A wrapper's parameter and return types
    // are part of the contract with the script, so change them only together with the declaration
    // behind the number.
    static const ScriptMethodPtr methods[] = {
        {1044, FunctionPtr(&WebPutTabstop)},
        {1045, FunctionPtr(&WebGetTabstop)},
        {11068, FunctionPtr(&WebPrintPreview)},
        {11069, FunctionPtr(&WebPrint)},
        {11070, FunctionPtr(&WebStop)},
        {11071, FunctionPtr(&WebRefresh)},
        {11072, FunctionPtr(&WebGoSearch)},
        {11073, FunctionPtr(&WebGoForward)},
        {11074, FunctionPtr(&WebGoBack)},
        {1095, FunctionPtr(&WebPutUrl)},
        {1096, FunctionPtr(&WebGetUrl)},
        {11066, FunctionPtr(&WebSetCookie)},
        {11067, FunctionPtr(&WebGetCookie)},
        {11200, FunctionPtr(&WebEncode)},
        {11201, FunctionPtr(&WebEscapeUrl)},
        {11202, FunctionPtr(&WebUnescapeUrl)},
        {11256, FunctionPtr(&WebSetInnerPopupMode)},
        {11273, FunctionPtr(&WebReplaceCurrentDomain)},
    };
    static const ScriptPropertyDefault properties[] = {{kUrl, ""}, {1070, "true"}};
    static const int events[] = {24, 53};
    // The binding keeps pointers to these arrays, which is why they are static. Both counts of 2
    // are written by hand and must follow the arrays when a row is added.
    static const ScriptTypeBinding binding{
        static_cast<int>(std::size(methods)), methods, 2, properties, 2, events, "WebBrowser"};
    return binding;
}

bool buCWebBrowser::RegisterScriptType(HVDPRTE engine, const char* name) {
    return RegisterScriptBoundType<buCWebBrowser>(engine, name, Binding());
}

}  // namespace zelcontrol
