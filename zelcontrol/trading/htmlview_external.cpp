// The browser control's page services: window.external, trusted origins, screen links and the
// text codecs of its script form.

#include "zelcontrol/htmlview_external.h"

#include <QDesktopServices>
#include <QUrl>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "pal/paths.h"
#include "pal/profile.h"
#include "pal/text.h"
#include "pal/wnd.h"
#include "wexmain32/wexmain32.h"
#include "zelcore/zelcore.h"
#include "zelutil/syspath.h"
#include "zelutil/zellog.h"

namespace zelcontrol {
namespace {

constexpr ZELLOG_TAG ZELLOG_TAG_WEB{"WEB", -1, nullptr};

struct Member {
    const char* name;
    pal::DISPID id;
};
// The names scripts use for window.external, matched without regard to case by GetIDsOfNames. A
// new member needs a row here and a case in Invoke; without the case the call succeeds and does
// nothing.
constexpr Member kMembers[] = {
    {"vdIsOurCustomBrowser", DISPID_vdIsOurCustomBrowser},
    {"vdClose", DISPID_vdClose},
    {"vdSetWex2kValue", DISPID_vdSetWex2kValue},
    {"vdGetWex2kValue", DISPID_vdGetWex2kValue},
    {"vdClearGCode", DISPID_vdClearGCode},
    {"vdSetGCode", DISPID_vdSetGCode},
    {"vdGetGCode", DISPID_vdGetGCode},
    {"vdInvokeScreen", DISPID_vdInvokeScreen},
    {"vdResize", DISPID_vdResize},
    {"vdExternalBrowserLink", DISPID_vdExternalBrowserLink},
    {"vdIsInnerPopupMode", DISPID_vdIsInnerPopupMode},
};

// The cast matters: tolower is undefined for negative char values, which bytes above 127 are where
// char is signed.
std::string Lower(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Argument i in the script's order.
const pal::VARIANT* Arg(const pal::DISPPARAMS* params, pal::UINT i) {
    // rgvarg holds the last argument first: of three arguments, number 0 is rgvarg[2]. i must be
    // below cArgs, since the unsigned subtraction would wrap; the callers check the count before.
    return &params->rgvarg[params->cArgs - 1 - i];
}

// Script engines may pass a variable as a reference to a VARIANT. One level is followed; other
// by-reference types come back as they are and then count as empty text or 0 in TextOf and IntOf.
const pal::VARIANT* Deref(const pal::VARIANT* v) {
    if ((v->vt & pal::VT_BYREF) != 0 && (v->vt & pal::VT_TYPEMASK) == pal::VT_VARIANT && v->byref != nullptr)
        return static_cast<const pal::VARIANT*>(v->byref);
    return v;
}

// An argument as text whatever type the script gave it; types not listed, such as an empty or null
// VARIANT, become empty text.
std::string TextOf(const pal::VARIANT* v) {
    v = Deref(v);
    switch (v->vt) {
        case pal::VT_BSTR:
            return pal::com::BstrToCp949(v->bstrVal);
        case pal::VT_I4:
        case pal::VT_INT:
            return std::to_string(v->lVal);
        case pal::VT_I2:
            return std::to_string(v->iVal);
        case pal::VT_R8:
            // Script numbers often arrive as doubles; the fraction is cut off, so 3.9 becomes "3".
            return std::to_string(static_cast<long long>(v->dblVal));
        case pal::VT_BOOL:
            return v->boolVal != 0 ? "True" : "False";
        default:
            return {};
    }
}

// The numeric twin of TextOf. Text goes through atoi, so "12ab" gives 12 and "abc" gives 0, which
// a caller cannot tell from a real 0.
int IntOf(const pal::VARIANT* v) {
    v = Deref(v);
    switch (v->vt) {
        case pal::VT_I4:
        case pal::VT_INT:
            return v->lVal;
        case pal::VT_I2:
            return v->iVal;
        case pal::VT_R8:
            return static_cast<int>(v->dblVal);
        case pal::VT_BOOL:
            return v->boolVal != 0 ? 1 : 0;
        case pal::VT_BSTR:
            return std::atoi(pal::com::BstrToCp949(v->bstrVal).c_str());
        default:
            return 0;
    }
}

// A caller that ignores the result passes null. Otherwise the old content is cleared first, so
// that a string or object in it is not leaked.
void SetBool(pal::VARIANT* result, int value) {
    if (result == nullptr) return;
    pal::VariantClear(result);
    result->vt = pal::VT_BOOL;
    result->boolVal = static_cast<pal::VARIANT_BOOL>(value);
}

// The new BSTR belongs to the VARIANT, and whoever clears that frees it.
void SetText(pal::VARIANT* result, const std::string& text) {
    if (result == nullptr) return;
    pal::VariantClear(result);
    result->vt = pal::VT_BSTR;
    result->bstrVal = pal::com::BstrFromCp949(text);
}

bool HasCrOrLf(const std::string& text) {
    return text.find_first_of("\r\n") != std::string::npos;
}

// -1 stands for a scheme without a known default; UrlOrigin then adds a port only when the address
// names one.
int DefaultPort(const std::string& scheme) {
    if (scheme == "http") return 80;
    if (scheme == "https") return 443;
    return -1;
}

// The two digit-substitution tables of the payload positions: digit i of the tens and of
// the units becomes kTens[i] and kUnits[i].
constexpr std::array<int, 10> kTens{7, 2, 9, 4, 0, 6, 1, 8, 3, 5};
// Each table holds every digit from 0 to 9 exactly once. That is what gives the 100 indexes 100
// different positions; a repeated digit would make payload characters overwrite each other.
constexpr std::array<int, 10> kUnits{3, 8, 0, 5, 9, 1, 6, 2, 7, 4};
constexpr char kFiller[] = "QwErTyUiOpAsDfGhJkLzXcVbNm0123456789qWeRtYuIoPaSdFgHjKlZxCvBnM-_.!~*()@$%";
// sizeof counts the terminating zero, hence the - 1. BuildDatedParameterFor draws its index with %
// 73 and relies on this length.
static_assert(sizeof(kFiller) - 1 == 73);

}  // namespace

// --- CImpIDispatch -----------------------------------------------------------------------

CImpIDispatch::CImpIDispatch(pal::HWND view, bool inner_popup)
    : m_hWnd(view), m_bInnerPopup(inner_popup ? 1 : 0) {}

// A successful query hands the caller a reference it must release; a refused one sets the pointer
// to null.
pal::HRESULT CImpIDispatch::QueryInterface(pal::REFIID iid, void** object) {
    if (object == nullptr) return pal::E_POINTER;
    if (iid == pal::IID_IDispatch) {
        *object = static_cast<pal::IDispatch*>(this);
        AddRef();
        return pal::S_OK;
    }
    *object = nullptr;
    return pal::E_NOINTERFACE;
}

pal::ULONG CImpIDispatch::AddRef() {
    return ++m_cRef;
}

pal::ULONG CImpIDispatch::Release() {
    // The count is copied because m_cRef is gone once the object has deleted itself.
    const pal::ULONG left = --m_cRef;
    if (left == 0) delete this;
    return left;
}

pal::HRESULT CImpIDispatch::GetTypeInfoCount(pal::UINT* /*count*/) {
    return pal::E_NOTIMPL;
}

pal::HRESULT CImpIDispatch::GetTypeInfo(pal::UINT, pal::LCID, pal::ITypeInfo**) {
    return pal::E_NOTIMPL;
}

// All names are tried even after an unknown one, whose id stays DISPID_UNKNOWN and turns the
// return value into DISP_E_UNKNOWNNAME.
pal::HRESULT CImpIDispatch::GetIDsOfNames(pal::REFIID, pal::LPOLESTR* names, pal::UINT count, pal::LCID,
                                          pal::DISPID* ids) {
    pal::HRESULT hr = pal::S_OK;
    for (pal::UINT i = 0; i < count; ++i) {
        const std::string name =
            names[i] != nullptr ? pal::Utf16ToCp949(std::u16string_view(names[i])) : std::string();
        ids[i] = pal::DISPID_UNKNOWN;
        for (const Member& m : kMembers) {
            if (pal::EqualsNoCase(name, m.name)) ids[i] = m.id;
        }
        if (ids[i] == pal::DISPID_UNKNOWN) hr = pal::DISP_E_UNKNOWNNAME;
    }
    return hr;
}

// Returns S_OK in every case: a wrong argument count, an unsuitable call type or an unknown id
// leaves the result untouched and raises no script error in the page. Script engines may set the
// method and the property-get flag together, so the members without arguments accept either.
pal::HRESULT CImpIDispatch::Invoke(pal::DISPID id, pal::REFIID, pal::LCID, pal::WORD flags,
                                   pal::DISPPARAMS* params, pal::VARIANT* result, pal::EXCEPINFO*,
                                   pal::UINT*) {
    const pal::UINT argc = params != nullptr ? params->cArgs : 0;
    const bool method = (flags & pal::DISPATCH_METHOD) != 0;
    // A property read without a place for its value counts as no read at all.
    const bool get = (flags & pal::DISPATCH_PROPERTYGET) != 0 && result != nullptr;
    zelcore::IZelFacility* facility = GetZelFacility();
    switch (id) {
        case DISPID_vdIsOurCustomBrowser:
            if (argc == 0 && (get || method)) SetBool(result, 1);
            break;
        case DISPID_vdClose:
            if (argc != 0) break;
            // With both flags set the call counts as a method and closes the window; a pure
            // property read only answers true. The close is posted, not sent, so the page's script
            // gets its call back before the window goes.
            if (method) {
                if (pal::HWND top = ExternalTopWindow(m_hWnd)) pal::PostMessage(top, pal::WM_CLOSE, 0, 0);
            } else if (get) {
                SetBool(result, 1);
            }
            break;
        case DISPID_vdSetWex2kValue: {
            if (argc != 3 || !method) break;
            const std::string section = TextOf(Arg(params, 0));
            const std::string key = TextOf(Arg(params, 1));
            const std::string value = TextOf(Arg(params, 2));
            // Page text never makes lines of its own in the system's INI file.
            bool ok = !HasCrOrLf(section) && !HasCrOrLf(key) && !HasCrOrLf(value) && !section.empty() &&
                      !key.empty();
            // A write that fails is reported like a refused text: the log line and false for the
            // script.
            if (ok)
                ok = pal::Profile::WriteString(section.c_str(), key.c_str(), value.c_str(),
                                               Wex2kIniPath().c_str());
            if (!ok)
                ZLOG_WARN(ZELLOG_TAG_WEB, "vdSetWex2kValue refused [%s] %s", section.c_str(), key.c_str());
            SetBool(result, ok ? 1 : 0);
            break;
        }
        case DISPID_vdGetWex2kValue: {
            if (argc != 3 || !method) break;
            const std::string section = TextOf(Arg(params, 0));
            const std::string key = TextOf(Arg(params, 1));
            const std::string def = TextOf(Arg(params, 2));
            // The value has to fit with its terminating zero, so a script gets at most 1023 bytes.
            char buffer[1024] = {};
            pal::Profile::GetString(section.c_str(), key.c_str(), def.c_str(), buffer, sizeof buffer,
                                    Wex2kIniPath().c_str());
            SetText(result, buffer);
            break;
        }
        case DISPID_vdClearGCode:
            if (argc == 0 && method && facility != nullptr) facility->ClearGlobalCode();
            break;
        case DISPID_vdSetGCode:
            // Without the facility the result stays untouched, so the script does not see the true
            // that confirms a stored code.
            if (argc != 2 || !method || facility == nullptr) break;
            facility->SetGlobalCode(IntOf(Arg(params, 0)), TextOf(Arg(params, 1)).c_str());
            SetBool(result, 1);
            break;
        case DISPID_vdGetGCode: {
            if (argc != 1 || !method) break;
            std::string code;
            // Here a missing facility still yields a result, an empty text.
            if (facility != nullptr) facility->GetGlobalCode(IntOf(Arg(params, 0)), code);
            SetText(result, code);
            break;
        }
        case DISPID_vdInvokeScreen:
            if (argc != 2 || !method || facility == nullptr) break;
            // The screen is opened on behalf of the top window around the view, not the view
            // itself.
            facility->LT_InvokeScreen(ExternalTopWindow(m_hWnd), IntOf(Arg(params, 0)), IntOf(Arg(params, 1)),
                                      0);
            break;
        case DISPID_vdExternalBrowserLink:
            if (argc == 1 && method) OpenExternalBrowserLink(TextOf(Arg(params, 0)));
            break;
        case DISPID_vdIsInnerPopupMode:
            if (argc == 0 && (get || method)) SetBool(result, m_bInnerPopup != 0 ? 1 : 0);
            break;
        default:  // vdResize and unknown members do nothing
            break;
    }
    return pal::S_OK;
}

// --- origins, links ----------------------------------------------------------------------

std::string& Wex2kOverride() {
    // Made on first use, so it is ready even for a caller that runs during static initialization.
    static std::string path;
    return path;
}

void SetWex2kIniPath(const std::string& path) {
    Wex2kOverride() = path;
}

// A path given to SetWex2kIniPath goes before the system's own; setting an empty one brings the
// system's file back.
std::string Wex2kIniPath() {
    if (!Wex2kOverride().empty()) return Wex2kOverride();
    return pal::ResolvePath(std::string(GetRawSystemPath(1)) + "/Wex2k.ini");
}

std::string UrlOrigin(const std::string& url) {
    const QUrl u(QString::fromStdString(url));
    if (!u.isValid() || u.host().isEmpty()) return {};
    const std::string scheme = Lower(u.scheme().toStdString());
    std::string origin = scheme + "://" + Lower(u.host(QUrl::FullyEncoded).toStdString());
    const int port = u.port(DefaultPort(scheme));
    if (port != DefaultPort(scheme) && port >= 0) origin += ":" + std::to_string(port);
    return origin;
}

// The origin must equal an entry's exactly: another scheme, port or subdomain does not match.
// Entries are full addresses separated by commas; "example.com" without a scheme has no origin and
// matches nothing.
bool IsTrustedOrigin(const std::string& url) {
    const std::string origin = UrlOrigin(url);
    // Leaving here keeps an empty origin from equalling that of an unusable list entry below.
    if (origin.empty()) return false;
    char buffer[4096] = {};
    // The list is read at each call and holds at most 4095 bytes.
    pal::Profile::GetString("Web", "TrustedOrigins", "", buffer, sizeof buffer, Wex2kIniPath().c_str());
    std::string list = buffer;
    std::size_t start = 0;
    while (start <= list.size()) {
        std::size_t end = list.find(',', start);
        if (end == std::string::npos) end = list.size();
        std::string entry = list.substr(start, end - start);
        // An entry of blanks only becomes empty here, as find_first_not_of returns npos. The next
        // line then also copes with it: npos + 1 is 0, and nothing is left to erase.
        entry.erase(0, entry.find_first_not_of(" \t"));
        entry.erase(entry.find_last_not_of(" \t/") + 1);
        if (!entry.empty() && UrlOrigin(entry) == origin) return true;
        start = end + 1;
    }
    return false;
}

// Returns the index just behind the marker, where the screen number starts: 4 for "a#TC12". A
// "#TC" at the very start does not count, while "$TC" counts anywhere; npos means no screen link.
std::size_t FindScreenLink(const std::string& url) {
    const std::size_t hash = url.find("#TC");
    if (hash != std::string::npos && hash > 0) return hash + 3;
    const std::size_t dollar = url.find("$TC");
    return dollar != std::string::npos ? dollar + 3 : std::string::npos;
}

// Climbs from the view to the first window that is no child, or to an MDI child, which counts as a
// top window of its own. A child without a parent is returned itself; 0 comes back only when the
// view's handle has no window object.
pal::HWND ExternalTopWindow(pal::HWND view) {
    pal::CWnd* wnd = pal::CWnd::FromHandle(view);
    while (wnd != nullptr) {
        if ((wnd->GetStyle() & pal::WS_CHILD) == 0 || (wnd->GetExStyle() & pal::WS_EX_MDICHILD) != 0)
            return wnd->m_hWnd;
        pal::CWnd* parent = wnd->GetParent();
        if (parent == nullptr) return wnd->m_hWnd;
        wnd = parent;
    }
    return 0;
}

// From "p.htm#TC301;1=AB;2=" this sets code 1 to "AB", skips the empty code 2 and opens screen
// 301. It does not look at the page's origin: CHtmlViewEx::OnBeforeNavigate does that before
// calling. True means the address was a screen link, even if no screen was opened.
bool RunScreenLink(const std::string& url, pal::HWND view) {
    const std::size_t at = FindScreenLink(url);
    if (at == std::string::npos) return false;
    const std::string text = url.substr(at);
    // Tokens up to ';': the screen number, then "index=value" pairs.
    std::vector<std::string> tokens;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find(';', start);
        if (end == std::string::npos) end = text.size();
        if (end > start) tokens.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    const int screen = tokens.empty() ? 0 : std::atoi(tokens[0].c_str());
    zelcore::IZelFacility* facility = GetZelFacility();
    // Codes left by an earlier link or script must not reach the new screen, so they go before the
    // link's own are set.
    if (facility != nullptr) facility->ClearGlobalCode();
    bool code_set = false;
    // Values are decoded only after the split at ';' and '=', so an encoded "%3B" or "%3D" stays
    // part of its value.
    for (std::size_t i = 1; i < tokens.size(); ++i) {
        const std::size_t eq = tokens[i].find('=');
        if (eq == std::string::npos || eq == 0) continue;
        const int index = std::atoi(tokens[i].substr(0, eq).c_str());
        // The engine hands addresses over percent-encoded: a code is the text the page wrote.
        const std::string value = UnescapeUrl(tokens[i].substr(eq + 1));
        if (value.empty() || facility == nullptr) continue;
        facility->SetGlobalCode(index, value.c_str());
        code_set = true;
    }
    // A missing or unreadable number is 0 and opens nothing, though the codes have been set by
    // then. The search for the top window starts at the view's parent, and code_set tells the
    // facility whether the link brought any codes.
    if (screen >= 1 && facility != nullptr) {
        pal::CWnd* wnd = pal::CWnd::FromHandle(view);
        pal::CWnd* parent = wnd != nullptr ? wnd->GetParent() : nullptr;
        facility->LT_InvokeScreen(parent != nullptr ? ExternalTopWindow(parent->m_hWnd) : 0, screen,
                                  code_set ? 1 : 0, 0);
    }
    return true;
}

// Only web addresses with a host go to the desktop's browser: other schemes could make the desktop
// open local files or start programs. Strict mode makes QUrl reject a malformed address instead of
// repairing it.
bool OpenExternalBrowserLink(const std::string& url) {
    const QUrl u(QString::fromStdString(url), QUrl::StrictMode);
    const QString scheme = u.scheme().toLower();
    if (!u.isValid() || (scheme != "http" && scheme != "https") || u.host().isEmpty()) {
        ZLOG_WARN(ZELLOG_TAG_WEB, "external link refused: %s", url.c_str());
        return false;
    }
    return QDesktopServices::openUrl(u);
}

// --- codecs ------------------------------------------------------------------------------

std::string UnescapeUrl(const std::string& text) {
    auto hex = [](char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    std::string out;
    // The limit counts decoded bytes: at most 259 are returned and the rest is dropped.
    for (std::size_t i = 0; i < text.size() && out.size() < 259; ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // A broken escape ends the text rather than being copied: "ab%zz" gives "ab", and so does
        // "ab%4".
        if (i + 2 >= text.size() || hex(text[i + 1]) < 0 || hex(text[i + 2]) < 0) break;
        const auto decoded = static_cast<char>(hex(text[i + 1]) * 16 + hex(text[i + 2]));
        if (decoded == '\0') break;  // the decoded text is a C text: it ends there
        out += decoded;
        i += 2;
    }
    return out;
}

const char* DatedParameterFiller() {
    return kFiller;
}

// Index 23 goes to 95: kTens[2] is 9 and kUnits[3] is 5. An index outside 0 to 99 gives -1, which
// must not be used as a subscript.
int DatedParameterPosition(int i) {
    if (i < 0 || i > 99) return -1;
    return kTens[static_cast<std::size_t>(i / 10)] * 10 + kUnits[static_cast<std::size_t>(i % 10)];
}

// Turns the text into bits, rotates them left by the day, writes them as hex digits and scatters
// those among filler characters. "A" on day 1: 01000001 becomes 10000010, so the payload is "82",
// its digits go to positions 73 and 78, and a "2" follows the 100 characters. The same text, day
// and seed give the same result.
std::string BuildDatedParameterFor(const std::string& text, int day, unsigned seed) {
    // 50 bytes make 400 bits and so 100 hex digits, exactly the buffer's size; a longer text would
    // run out of positions.
    if (text.empty() || text.size() > 50) return {};
    std::string digits;
    for (unsigned char byte : text)
        for (int bit = 7; bit >= 0; --bit)
            digits += ((byte >> bit) & 1) != 0 ? '1' : '0';
    // The remainder keeps the rotation inside the text: one byte has 8 bits, so day 10 shifts by
    // 2. A day of 0 or below shifts nothing.
    const std::size_t shift = static_cast<std::size_t>(day > 0 ? day : 0) % digits.size();
    std::rotate(digits.begin(), digits.begin() + static_cast<std::ptrdiff_t>(shift), digits.end());
    std::string payload;
    // Every byte gave eight digits, so groups of four always come out even and i + 3 stays in
    // range.
    for (std::size_t i = 0; i < digits.size(); i += 4) {
        const int v = (digits[i] - '0') * 8 + (digits[i + 1] - '0') * 4 + (digits[i + 2] - '0') * 2 +
                      (digits[i + 3] - '0');
        payload += "0123456789abcdef"[v];
    }
    // The seed affects the filler only, never the payload or its positions.
    std::minstd_rand random(seed);
    std::string buffer(100, ' ');
    for (char& c : buffer)
        c = kFiller[random() % 73];
    // The payload goes in after the filler, which covers all 100 places and would otherwise
    // overwrite it.
    for (std::size_t i = 0; i < payload.size(); ++i)
        buffer[static_cast<std::size_t>(DatedParameterPosition(static_cast<int>(i)))] = payload[i];
    // The count at the end tells a reader how many positions, taken in DatedParameterPosition's
    // order, hold payload; filler may look just like it.
    return buffer + std::to_string(payload.size());
}

std::string BuildDatedParameter(const std::string& text) {
    char info[WEX_TEXT_BUF] = {};
    GetWexSystemInfo("DATE", info);
    int day = 0;
    // The day is read from the seventh and eighth characters of the system's date text. A shorter
    // text, or one without a number there, leaves 0, and the computer's clock supplies the day
    // instead.
    if (std::strlen(info) >= 8) day = std::atoi(std::string(info + 6, 2).c_str());
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    if (day == 0) day = local.tm_mday;
    // The current second as the seed makes the filler differ between calls while the payload stays
    // the same for the day.
    return BuildDatedParameterFor(text, day, static_cast<unsigned>(local.tm_sec));
}

}  // namespace zelcontrol
