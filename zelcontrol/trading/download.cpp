// The batch printing of a page's office documents: the "$PRINT" link, the downloads into the
// run's private folder, the automation calls and the print run.

#include "download.h"

#include <QCoreApplication>
#include <QUrl>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "pal/com/activation.h"
#include "pal/com/class_registry.h"
#include "pal/file_util.h"
#include "pal/http_client.h"
#include "pal/msgbox.h"
#include "pal/text.h"
#include "pal/wnd.h"
#include "zelLang/zelLang.h"
#include "zelcontrol/htmlview_external.h"
#include "zelutil/syspath.h"
#include "zelutil/zellog.h"

using pal::FAILED;
using pal::SUCCEEDED;
using pal::TRUE;

namespace zelcontrol {
namespace {

constexpr ZELLOG_TAG ZELLOG_TAG_PRINT{"WEB", -1, nullptr};

// Searching resumes at the spot of the erasure, so text behind the cut moves up and is looked at
// too. An empty `what` must leave early: find would match it at the same place forever.
std::string RemoveAll(std::string text, const std::string& what) {
    if (what.empty()) return text;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at))
        text.erase(at, what.size());
    return text;
}

// Searching resumes behind the inserted text, so a replacement that contains `what` is not
// replaced again. `what` must not be empty, as there is no guard here like the one in RemoveAll.
std::string ReplaceAll(std::string text, const std::string& what, const std::string& with) {
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
    return text;
}

// The base name of a page-given name: no folders, nothing hidden, no way out of the folder.
std::string SafeBaseName(const std::string& name) {
    // Both kinds of slash count as separators, so "a/b\\c.doc" gives "c.doc"; a name without
    // either is taken whole.
    std::string base =
        name.substr(name.find_last_of("/\\") == std::string::npos ? 0 : name.find_last_of("/\\") + 1);
    // A name made up of dots and spaces, such as "..", ends up empty here, and ParsePrintLink
    // leaves out a document whose base name is empty.
    while (!base.empty() && (base.front() == '.' || base.front() == ' '))
        base.erase(0, 1);
    // The cast matters for CP949 names: where char is signed, their bytes from 0x80 up are
    // negative and would pass as control characters, turning Korean names into underscores.
    for (char& c : base)
        if (static_cast<unsigned char>(c) < 0x20) c = '_';
    return base;
}

// The path is kept in a function-local static, built at first use. SetDownloadCaFile writes it and
// DownloadDocument copies it into the options of each request; there is no lock around it.
std::string& CaFile() {
    static std::string path;
    return path;
}

// The URL must parse strictly, use http or https in whatever case, and be accepted by
// IsTrustedOrigin. ParsePrintLink asks this to drop items early, and DownloadDocument asks again
// because it can be called with a URL that never went through the parser.
bool UrlAllowed(const std::string& url) {
    const QUrl u(QString::fromStdString(url), QUrl::StrictMode);
    const QString scheme = u.scheme().toLower();
    return u.isValid() && (scheme == "http" || scheme == "https") && IsTrustedOrigin(url);
}

// The string is allocated for the variant and belongs to whoever holds it; in PrintWith the step
// lambda releases it with VariantClear after the call.
pal::VARIANT Bstr(const std::string& text) {
    pal::VARIANT v;
    v.vt = pal::VT_BSTR;
    v.bstrVal = pal::com::BstrFromCp949(text);
    return v;
}

pal::VARIANT I2(short value) {
    pal::VARIANT v;
    v.vt = pal::VT_I2;
    v.iVal = value;
    return v;
}

// `vt` changes just the type tag while the number stays in lVal; the presentation branch uses this
// to pass its PrintInBackground value as VT_INT.
pal::VARIANT I4(int value, pal::VARTYPE vt = pal::VT_I4) {
    pal::VARIANT v;
    v.vt = vt;
    v.lVal = value;
    return v;
}

// Stands for an optional argument that is not given. Automation arguments go by position, so a gap
// before a later argument has to be filled with this value.
pal::VARIANT Missing() {
    pal::VARIANT v;
    v.vt = pal::VT_ERROR;
    v.scode = static_cast<pal::SCODE>(0x80020004u);  // DISP_E_PARAMNOTFOUND
    return v;
}

// Does nothing without a Qt application object. Handlers run inside this call, so the state of a
// dialog may have changed when it returns.
void PumpMessages() {
    if (QCoreApplication::instance() != nullptr) QCoreApplication::processEvents();
}

// The message text of an automation call's failure, as the system words it.
std::string ErrorText(pal::HRESULT hr) {
    struct Known {
        std::uint32_t code;
        const char* text;
    };
    static constexpr Known kKnown[] = {
        {0x80004001u, "Not implemented"},
        {0x80004002u, "No such interface supported"},
        {0x80004003u, "Invalid pointer"},
        {0x80004005u, "Unspecified error"},
        {0x8007000Eu, "Not enough storage is available to complete this operation."},
        {0x80070057u, "The parameter is incorrect."},
        {0x80020003u, "Member not found."},
        {0x80020004u, "Parameter not found."},
        {0x80020005u, "Type mismatch."},
        {0x80020006u, "Unknown name."},
        {0x80020009u, "Exception occurred."},
        {0x8002000Eu, "Invalid number of parameters."},
        {0x80040154u, "Class not registered"},
        {0x800401F3u, "Invalid class string"},
    };
    // HRESULT is signed while the table holds unsigned codes, so the value is converted before
    // comparing. A code outside the table, say 0x80004004, comes out as "Unknown error
    // 0x80004004".
    const auto code = static_cast<std::uint32_t>(hr);
    for (const Known& k : kKnown)
        if (k.code == code) return k.text;
    char text[40];
    std::snprintf(text, sizeof text, "Unknown error 0x%08X", code);
    return text;
}

std::uintptr_t Address(const void* object) {
    return reinterpret_cast<std::uintptr_t>(object);
}

// Prints one document with its application; a failing call ends the sequence with its result,
// and its message text goes to the log ("ppt : %s", whatever the kind of document).
pal::HRESULT PrintWith(pal::IDispatch* app, int kind, const std::string& path) {
    // `hr` is shared by the lambdas below and stays at the first failure, which turns the later
    // steps and traces into no-ops. That is why steps can follow one another without a check,
    // except where a result object is needed next.
    DispatchInvoker a(app);
    pal::HRESULT hr = pal::S_OK;
    auto step = [&](DispatchInvoker& on, pal::WORD flags, const char* name, std::vector<pal::VARIANT> args) {
        // A skipped step does not clear its arguments. A step that carries a Bstr must therefore
        // come after an explicit check of `hr`, as the three Open calls do, or the string would
        // leak.
        if (FAILED(hr)) return;
        hr = on.Invoke(flags, name, static_cast<int>(args.size()), args.data());
        for (pal::VARIANT& v : args)
            pal::VariantClear(&v);
        if (FAILED(hr)) ZLOG_ERR(ZELLOG_TAG_PRINT, "ppt : %s", ErrorText(hr).c_str());
    };
    // The presentation's steps, each logged once it went well (with the object it gave).
    auto traced = [&](const char* text) {
        if (SUCCEEDED(hr)) ZLOG_TRACE(ZELLOG_TAG_PRINT, "%s", text);
    };
    auto tracedWith = [&](const void* object, const char* text) {
        if (SUCCEEDED(hr)) ZLOG_TRACE(ZELLOG_TAG_PRINT, "[%" PRIxPTR "] %s", Address(object), text);
    };
    if (kind == 0) {
        step(a, pal::DISPATCH_PROPERTYPUT, "Visible", {I2(0)});
        step(a, pal::DISPATCH_PROPERTYGET, "Workbooks", {});
        if (FAILED(hr)) return hr;
        // ResultObject hands over a reference of its own, which Attach takes without adding
        // another. If the property gave no object the pointer is null, and the next step on it
        // fails with E_POINTER, ending the sequence.
        auto books = pal::com::ComPtr<pal::IDispatch>::Attach(a.ResultObject());
        DispatchInvoker w(books.get());
        // Open gets 15 positional arguments: the path, an omitted one, -1 (automation's true) for
        // read-only, then 12 omitted ones. The step releases the path string, so `args` must not
        // be used afterwards.
        std::vector<pal::VARIANT> args{Bstr(path), Missing(), I2(-1)};
        for (int i = 0; i < 12; ++i)
            args.push_back(Missing());
        step(w, pal::DISPATCH_METHOD, "Open", args);
        PumpMessages();
        // The workbook is taken from the application rather than from the result of Open, so this
        // relies on the newly opened one being the active one.
        step(a, pal::DISPATCH_PROPERTYGET, "ActiveWorkbook", {});
        if (FAILED(hr)) return hr;
        auto book = pal::com::ComPtr<pal::IDispatch>::Attach(a.ResultObject());
        DispatchInvoker b(book.get());
        step(b, pal::DISPATCH_METHOD, "PrintOut", {});
        // Marking the workbook as saved keeps Close from asking about changes, a question that
        // would hang a hidden application.
        step(b, pal::DISPATCH_PROPERTYPUT, "Saved", {I2(1)});
        step(b, pal::DISPATCH_METHOD, "Close", {});
    } else if (kind == 1) {
        step(a, pal::DISPATCH_PROPERTYPUT, "Visible", {I4(0)});
        step(a, pal::DISPATCH_PROPERTYGET, "Documents", {});
        if (FAILED(hr)) return hr;
        auto docs = pal::com::ComPtr<pal::IDispatch>::Attach(a.ResultObject());
        DispatchInvoker d(docs.get());
        step(d, pal::DISPATCH_METHOD, "Open", {Bstr(path)});
        if (FAILED(hr)) return hr;
        // The document has to be fetched from `d` before `d` makes another call, since Invoke
        // drops the previous result first.
        auto doc = pal::com::ComPtr<pal::IDispatch>::Attach(d.ResultObject());
        PumpMessages();
        // PrintOut goes to the application and so prints its active document, while Close below
        // goes to the document that was opened. The 0 given to Close means that changes are not
        // saved.
        step(a, pal::DISPATCH_METHOD, "PrintOut", {});
        DispatchInvoker c(doc.get());
        step(c, pal::DISPATCH_METHOD, "Close", {I2(0)});
    } else {
        step(a, pal::DISPATCH_PROPERTYGET, "Presentations", {});
        if (FAILED(hr)) return hr;
        traced("ppt : presentations seccess~");
        auto presentations = pal::com::ComPtr<pal::IDispatch>::Attach(a.ResultObject());
        DispatchInvoker p(presentations.get());
        // The three zeros turn off read-only, untitled and with-window, so the presentation opens
        // without a window of its own. Unlike the other two branches, this one sets no "Visible"
        // property.
        step(p, pal::DISPATCH_METHOD, "Open", {Bstr(path), I4(0), I4(0), I4(0)});
        if (FAILED(hr)) return hr;
        // No pause after the open: the presentation program here opens and prints in one run of
        // its own (the office classes wait for it), so there is nothing to wait for.
        auto presentation = pal::com::ComPtr<pal::IDispatch>::Attach(p.ResultObject());
        tracedWith(presentation.get(), "ppt : ppt file open~");
        DispatchInvoker s(presentation.get());
        step(s, pal::DISPATCH_PROPERTYGET, "PrintOptions", {});
        if (FAILED(hr)) return hr;
        auto options = pal::com::ComPtr<pal::IDispatch>::Attach(s.ResultObject());
        tracedWith(options.get(), "ppt : printoptions~");
        DispatchInvoker o(options.get());
        // With background printing off, PrintOut returns after the document has been handed over,
        // so the Close below cannot cut it short. The option is set to 1 again once the print step
        // went well.
        step(o, pal::DISPATCH_PROPERTYPUT, "PrintInBackground", {I4(0, pal::VT_INT)});
        traced("ppt : PrintInBackground1");
        step(s, pal::DISPATCH_METHOD, "PrintOut", {});
        traced("print success~");
        step(o, pal::DISPATCH_PROPERTYPUT, "PrintInBackground", {I4(1, pal::VT_INT)});
        traced("ppt : PrintInBackground2");
        step(s, pal::DISPATCH_METHOD, "Close", {});
        traced("ppt : Presentation close~");
    }
    return hr;
}

}  // namespace

// The result is 0 for a workbook, 1 for a text document, 2 for a presentation and -1 for other
// names; PrintDocuments uses it as an index into its tables. The last dot decides and case
// matters: "a.v2.docx" gives 1, but "a.DOC" and ".doc" give -1.
int DocumentKind(const std::string& name) {
    const std::size_t dot = name.find_last_of('.');
    if (dot == std::string::npos || dot == 0) return -1;
    const std::string ext = name.substr(dot);
    if (ext == ".xls" || ext == ".xlsx") return 0;
    if (ext == ".doc" || ext == ".docx") return 1;
    if (ext == ".ppt" || ext == ".pptx") return 2;
    return -1;
}

void SetDownloadCaFile(const std::string& path) {
    CaFile() = path;
}

// The folder is created by the first call, and later calls return the same path.
std::string DownloadFolder() {
    // The run's private folder, removed when the process ends.
    static const pal::PrivateTempFolder folder("qb-print-");
    return folder.Path();
}

// Splits the text after the marker at "[!]" into items of the form "Text=name&URL=address". Items
// without "Text=" are passed over silently, and those with an unknown extension, no usable base
// name or a refused URL are logged and left out. Without a marker the result is empty.
DownloadItems ParsePrintLink(const std::string& source) {
    DownloadItems items;
    const std::size_t marker = source.find("$PRINT");
    // Nine characters are skipped: the six of "$PRINT" and the three after it, whatever they are.
    // The length check keeps substr from throwing on a link that ends sooner.
    if (marker == std::string::npos || marker + 9 > source.size()) return items;
    const std::string rest = source.substr(marker + 9);
    const std::string star = EXLC("\xA1\xDA");  // the star the pages decorate names with
    std::size_t start = 0;
    while (start < rest.size()) {
        std::size_t end = rest.find("[!]", start);
        if (end == std::string::npos) end = rest.size();
        const std::string item = rest.substr(start, end - start);
        // Steps over the three characters of "[!]". After the last item `end` is the full length,
        // so `start` lands beyond it and the loop ends.
        start = end + 3;
        const std::size_t text_at = item.find("Text=");
        if (text_at == std::string::npos) continue;
        // In "Text=a.doc&URL=u" the ampersand is at 10, so the name is the 10 - 0 - 5 = 5
        // characters "a.doc". The URL runs to the end of the item and so keeps ampersands of its
        // own.
        const std::size_t amp = item.find('&', text_at);
        std::string name =
            item.substr(text_at + 5, amp == std::string::npos ? std::string::npos : amp - text_at - 5);
        std::string url;
        // Without an ampersand the URL stays empty, and UrlAllowed then rejects the item.
        if (amp != std::string::npos) {
            const std::size_t url_at = item.find("URL=", amp);
            if (url_at != std::string::npos) url = item.substr(url_at + 4);
        }
        // Just the name has its "%20" turned into spaces; the URL keeps its escapes because it is
        // sent as a request.
        name = ReplaceAll(RemoveAll(name, star), "%20", " ");
        url = RemoveAll(url, star);
        const int kind = DocumentKind(name);
        const std::string base = SafeBaseName(name);
        if (kind < 0 || base.empty() || !UrlAllowed(url)) {
            ZLOG_WARN(ZELLOG_TAG_PRINT, "document left out: %s", name.c_str());
            continue;
        }
        DownloadItem d;
        d.name = name;
        d.url = url;
        d.kind = kind;
        // Two items with the same base name share this path. The run copes with that because it
        // downloads and prints one document before it fetches the next.
        d.local_path = DownloadFolder() + "/" + base;
        // Keys count the accepted items from 0 without gaps: if the second of three is left out,
        // the third gets key 1. The batch dialog depends on this, as it uses the key as the list
        // row.
        items.emplace(static_cast<int>(items.size()), d);
    }
    return items;
}

bool DownloadDocument(const std::string& url, const std::string& path) {
    return DownloadDocument(url, path, [] { return false; });
}

// The body goes to a ".part" file beside the target and is renamed once complete, so a failed or
// cancelled transfer never puts an incomplete document at `path`. An empty `cancelled` function
// means that the download cannot be cancelled.
bool DownloadDocument(const std::string& url, const std::string& path,
                      const std::function<bool()>& cancelled) {
    if (!UrlAllowed(url)) return false;
    const QUrl u(QString::fromStdString(url));
    pal::HttpClient::Options options;
    options.https = u.scheme().toLower() == "https";
    options.caFile = CaFile();
    pal::HttpClient client(options);
    // Path and query are taken in encoded form so that spaces and non-ASCII characters stay
    // escaped in the request. A URL without a path asks for "/".
    std::string path_query = u.path(QUrl::FullyEncoded).toStdString();
    if (path_query.empty()) path_query = "/";
    if (u.hasQuery()) path_query += "?" + u.query(QUrl::FullyEncoded).toStdString();
    const std::string part = path + ".part";
    std::FILE* out = std::fopen(part.c_str(), "wb");
    if (out == nullptr) return false;
    bool write_ok = true;
    const pal::HttpClient::Response response = client.Get(
        u.host().toStdString(), u.port(options.https ? 443 : 80), path_query,
        [](long status) { return status == 200; },
        [&](const char* data, std::size_t size) {
            return write_ok = std::fwrite(data, 1, size, out) == size;
        },
        [&cancelled] { return cancelled && cancelled(); });
    // fclose comes first in the condition so that the file is closed even after a failed write.
    // Its result counts as well, because buffered data may not reach the disk until then.
    write_ok = std::fclose(out) == 0 && write_ok;
    if (response.result != pal::HttpClient::kOk || response.status != 200 || !write_ok) {
        std::remove(part.c_str());
        return false;
    }
    // rename replaces a file already at `path`, such as the copy left by an earlier document that
    // failed to print.
    return std::rename(part.c_str(), path.c_str()) == 0;
}

// --- DispatchInvoker ---------------------------------------------------------------------

DispatchInvoker::~DispatchInvoker() {
    pal::VariantClear(&result_);
}

// Calls a member by name with the arguments in their natural order. The caller keeps ownership of
// `args`; the result stays in `result_` until the next call or the destructor.
pal::HRESULT DispatchInvoker::Invoke(pal::WORD flags, const char* name, int count, const pal::VARIANT* args) {
    if (target_ == nullptr || name == nullptr) return pal::E_POINTER;
    pal::DISPID id = pal::DISPID_UNKNOWN;
    // IDs are remembered per invoker, so a repeated name costs one lookup. A failed lookup is not
    // stored and is tried again next time.
    if (auto it = cache_.find(name); it != cache_.end()) {
        id = it->second;
    } else {
        std::u16string wide = pal::Cp949ToUtf16(name);
        pal::LPOLESTR names[] = {wide.data()};
        const pal::HRESULT hr = target_->GetIDsOfNames(pal::GUID_NULL, names, 1, 0x400, &id);
        if (FAILED(hr)) return hr;
        cache_[name] = id;
    }
    // DISPPARAMS wants the arguments last to first: Open(path, 0, 0, 0) is passed as 0, 0, 0,
    // path. A count of 0 with a null `args`, as in the Quit call, gives an empty list.
    std::vector<pal::VARIANT> reversed(args, args + count);
    std::reverse(reversed.begin(), reversed.end());
    pal::DISPID put = -3;  // DISPID_PROPERTYPUT
    pal::DISPPARAMS params{reversed.data(), nullptr, static_cast<pal::UINT>(count), 0};
    // Automation requires the new value of a property put to be a named argument with this special
    // ID; without it the call would be refused.
    if ((flags & pal::DISPATCH_PROPERTYPUT) != 0) {
        params.rgdispidNamedArgs = &put;
        params.cNamedArgs = 1;
    }
    // Objects already fetched through ResultObject hold their own reference and survive this.
    pal::VariantClear(&result_);
    return target_->Invoke(id, pal::GUID_NULL, 0x800, flags, &params, &result_, nullptr, nullptr);
}

// Returns a new reference that the caller must release, usually by giving it to ComPtr::Attach, or
// null when the last result was not an object.
pal::IDispatch* DispatchInvoker::ResultObject() const {
    if (result_.vt != pal::VT_DISPATCH || result_.pdispVal == nullptr) return nullptr;
    void* out = nullptr;
    if (result_.pdispVal->QueryInterface(pal::IID_IDispatch, &out) != pal::S_OK) return nullptr;
    return static_cast<pal::IDispatch*>(out);
}

// --- the print run -----------------------------------------------------------------------

PrintRunResult PrintDocuments(const DownloadItems& items, pal::CWnd* owner) {
    return PrintDocuments(items, owner, PrintRunObserver{});
}

// Each document is downloaded just before it is printed rather than all of them first: a cancel
// stops the run without a wait for the rest, and a printed copy is removed at once, so no
// downloaded documents are left behind by a run that ends early.
PrintRunResult PrintDocuments(const DownloadItems& items, pal::CWnd* owner,
                              const PrintRunObserver& observer) {
    static const char* const kProgIds[3] = {"Excel.Application", "Word.Application",
                                            "Powerpoint.Application"};
    PrintRunResult run;
    pal::com::ComPtr<pal::IDispatch> apps[3];
    // 1 means not tried yet, 0 means created, and a negative value is the failure that was met. A
    // failure is kept, so the application is not started again for later documents of that kind;
    // they fail in turn while the other kinds still print.
    pal::HRESULT state[3] = {1, 1, 1};
    const pal::HWND owner_hwnd = owner != nullptr ? owner->m_hWnd : 0;
    auto cancelled = [&observer] { return observer.cancelled && observer.cancelled(); };
    // Counts the checked documents from 0, unlike the map key, which also counts unchecked ones.
    int turn = 0;
    for (const auto& [index, item] : items) {
        if (item.checked == 0) continue;
        PumpMessages();
        if (cancelled()) {
            run.cancelled = true;
            break;
        }
        if (observer.onDocument) observer.onDocument(turn, item);
        ++turn;
        bool ok = false;
        if (item.kind >= 0 && item.kind <= 2) {
            // A document that did not arrive whole is never opened.
            const bool downloaded = DownloadDocument(item.url, item.local_path, cancelled);
            // A download stopped by the user ends the run as cancelled; it is not counted as
            // failed and brings up no question.
            if (!downloaded && cancelled()) {
                run.cancelled = true;
                break;
            }
            if (!downloaded) ZLOG_WARN(ZELLOG_TAG_PRINT, "download failed: %s", item.url.c_str());
            const int k = item.kind;
            // The application is started when the first document of its kind has arrived, so a
            // kind with no downloaded document starts nothing.
            if (downloaded && state[k] == 1) {
                pal::CLSID clsid;
                state[k] = pal::CLSIDFromProgID(kProgIds[k], &clsid);
                void* object = nullptr;
                if (SUCCEEDED(state[k]))
                    state[k] =
                        pal::CoCreateInstance(clsid, nullptr, pal::CLSCTX_ALL, pal::IID_IDispatch, &object);
                if (SUCCEEDED(state[k]))
                    apps[k] = pal::com::ComPtr<pal::IDispatch>::Attach(static_cast<pal::IDispatch*>(object));
                if (FAILED(state[k])) ZLOG_WARN(ZELLOG_TAG_PRINT, "%s is not available", kProgIds[k]);
            }
            // The pointer is tested too, because the starting value 1 also counts as success for
            // SUCCEEDED.
            if (downloaded && SUCCEEDED(state[k]) && apps[k])
                ok = SUCCEEDED(PrintWith(apps[k].get(), k, item.local_path));
            // A copy that failed to print stays in the folder, and the message below names its
            // path.
            if (ok) std::remove(item.local_path.c_str());
        }
        if (ok) {
            ++run.printed;
            continue;
        }
        ++run.failed;
        char text[1024];
        std::snprintf(text, sizeof text, EXLC("%s printing failed. \nDo you want to continue printing?"),
                      item.local_path.c_str());
        // OK goes on with the next document. Cancel marks the run as cancelled, which later makes
        // the progress dialog end with IDCANCEL.
        if (pal::MessageBox(owner_hwnd, text, EXLC("HTML File Downloader "), pal::MB_OKCANCEL) ==
            pal::IDCANCEL) {
            run.cancelled = true;
            break;
        }
    }
    // Reached after a break as well, so applications started by a cancelled run are also told to
    // quit. Those that were never created are passed over.
    for (int k = 0; k < 3; ++k) {
        if (state[k] != 0 || !apps[k]) continue;
        DispatchInvoker quit(apps[k].get());
        quit.Invoke(pal::DISPATCH_METHOD, "Quit", 0, nullptr);
    }
    return run;
}

// A run with failures says so at its end: the user answered each failure, but the closing word
// must not read as if every document had printed.
std::string PrintRunSummary(const PrintRunResult& result) {
    if (result.failed == 0) return EXLC("Print completed");
    char text[256];
    std::snprintf(text, sizeof text, EXLC("Print completed: %d of %d documents failed"), result.failed,
                  result.failed + result.printed);
    return text;
}

}  // namespace zelcontrol

// --- the batch print dialog --------------------------------------------------------------

namespace zelcontrol {
namespace {
CInetDownloadDlg::ShowHook g_show_hook;
constexpr int kListId = 7202;
}  // namespace

// The link is just stored here; it is parsed in OnInitDialog, when the list exists to show the
// items.
CInetDownloadDlg::CInetDownloadDlg(const std::string& source, pal::CWnd* parent) : source_(source) {
    m_pParentWnd = parent;
    m_template.caption = EXLC("Batch printing");
    m_template.ex_style |= pal::WS_EX_APPWINDOW;
    m_template.font_face = "Arial";
    m_template.font_points = 8;
    m_template.rect = pal::RECT{0, 0, 187, 115};
    m_template.dialog_units = true;
}

CInetDownloadDlg::~CInetDownloadDlg() = default;

// Returns the previous hook so that the caller can put it back; an empty hook switches the call
// off.
CInetDownloadDlg::ShowHook CInetDownloadDlg::SetShowHook(ShowHook hook) {
    return std::exchange(g_show_hook, std::move(hook));
}

pal::BOOL CInetDownloadDlg::OnInitDialog() {
    // The rectangle is in dialog units and must be mapped to pixels before the control is created.
    pal::RECT list_rc{6, 6, 181, 90};
    MapDialogRect(&list_rc);
    m_wndList.Create(pal::WS_CHILD | pal::WS_VISIBLE | pal::WS_BORDER | pal::WS_VSCROLL | pal::WS_TABSTOP |
                         pal::LBS_NOINTEGRALHEIGHT,
                     list_rc, this, kListId);
    m_wndList.ResetContent();
    m_wndList.SetCheckStyle(pal::BS_AUTOCHECKBOX);
    // Rows are added in key order to a list created without a sort style, so row and key stay
    // equal. OnCommand and "Print all" rely on that, and a sorted list would check the wrong
    // documents.
    m_mapItems = ParsePrintLink(source_);
    for (const auto& [index, item] : m_mapItems) {
        const int row = m_wndList.AddString(item.name.c_str());
        m_wndList.SetCheck(row, 1);
    }
    auto button = [this](pal::CButton& b, const char* text, pal::RECT rc, pal::UINT id, bool visible) {
        MapDialogRect(&rc);
        b.Create(EXLC(text),
                 pal::WS_CHILD | pal::WS_TABSTOP | (visible ? pal::WS_VISIBLE : 0) | pal::BS_PUSHBUTTON, rc,
                 this, id);
    };
    button(print_, "Print", pal::RECT{70, 96, 116, 110}, 7206, true);
    // Created without WS_VISIBLE, so it does not show, yet OnCommand handles its ID.
    button(print_all_, "Print all", pal::RECT{20, 96, 66, 110}, 7205, false);
    button(close_, "Close", pal::RECT{130, 96, 176, 110}, pal::IDCANCEL, true);
    // Called last, when the list is filled and the buttons exist, so a hook can work with the
    // finished dialog.
    if (g_show_hook) g_show_hook(*this);
    return TRUE;
}

pal::BOOL CInetDownloadDlg::OnCommand(pal::WPARAM wParam, pal::LPARAM lParam) {
    // The low 16 bits hold the control ID and the next 16 the notification code: 0x00051C22 is
    // code 5 from control 7202, the list.
    const int id = static_cast<int>(wParam & 0xFFFF);
    const int code = static_cast<int>((wParam >> 16) & 0xFFFF);
    if (id == kListId) {
        // A changed check box: the current row's item takes its state.
        if (code == static_cast<int>(pal::CLBN_CHKCHANGE)) {
            const int row = m_wndList.GetCurSel();
            // Looking the row up also covers the case of no current row, whose negative index
            // matches no key.
            if (auto it = m_mapItems.find(row); it != m_mapItems.end())
                it->second.checked = m_wndList.GetCheck(row) == 1 ? 1 : 0;
        }
        return TRUE;
    }
    if (id == 7206 || id == 7205) {
        if (id == 7205) {
            for (auto& [index, item] : m_mapItems) {
                item.checked = 1;
                m_wndList.SetCheck(index, 1);
            }
        }
        // The run is modal and uses this dialog as its parent, so it must finish before EndDialog.
        // The result is IDOK even when the run was cancelled.
        PrintChecked();
        EndDialog(pal::IDOK);
        return TRUE;
    }
    return pal::CDialog::OnCommand(wParam, lParam);
}

// The checked items are copied under new keys from 0, leaving the list's own map as it is. With
// nothing checked the run still opens, prints nothing and reports completion.
void CInetDownloadDlg::PrintChecked() {
    DownloadItems chosen;
    for (const auto& [index, item] : m_mapItems)
        if (item.checked != 0) chosen.emplace(static_cast<int>(chosen.size()), item);
    // Done before the run starts, because PrintDocuments looks the applications up by their
    // program IDs.
    RegisterOfficeAutomation();
    CHttpDownloadDlg run(this);
    run.m_mapItems = std::move(chosen);
    if (run.DoModal() != pal::IDOK) return;
    // Read after the dialog has closed: OnDestroy clears the items but leaves the run's result
    // alone.
    summary_ = PrintRunSummary(run.RunResult());
    pal::MessageBox(m_hWnd, summary_.c_str(), EXLC("HTML File Downloader "), pal::MB_OK);
}

// --- the print run's dialog --------------------------------------------------------------

CHttpDownloadDlg::CHttpDownloadDlg(pal::CWnd* parent) {
    m_pParentWnd = parent;
    m_template.caption = EXLC("File Printing");
    m_template.font_face = "Arial";
    m_template.font_points = 8;
    m_template.rect = pal::RECT{0, 0, 227, 73};
    m_template.dialog_units = true;
}

// Destroying the window here, while the object is still whole, lets this class's OnDestroy run and
// the child controls still exist.
CHttpDownloadDlg::~CHttpDownloadDlg() {
    if (IsWindow()) DestroyWindow();
}

pal::BOOL CHttpDownloadDlg::OnInitDialog() {
    auto place = [this](pal::RECT rc) {
        MapDialogRect(&rc);
        return rc;
    };
    status_.Create("", pal::WS_CHILD | pal::WS_VISIBLE, place(pal::RECT{7, 6, 220, 16}), this, 7201);
    progress_.Create(pal::WS_CHILD | pal::WS_VISIBLE, place(pal::RECT{7, 19, 220, 29}), this, 7203);
    file_.Create("", pal::WS_CHILD | pal::WS_VISIBLE, place(pal::RECT{7, 33, 220, 43}), this, 7204);
    cancel_.Create(EXLC("Cancel"), pal::WS_CHILD | pal::WS_VISIBLE | pal::WS_TABSTOP | pal::BS_PUSHBUTTON,
                   place(pal::RECT{88, 52, 138, 66}), this, pal::IDCANCEL);
    // The range is the number of items, so m_mapItems must be filled before DoModal.
    progress_.SetRange32(0, static_cast<int>(m_mapItems.size()));
    progress_.SetPos(m_nNextIndex);
    // The run starts from a timer because it does not return until printing is over; started from
    // here, it would hold up the dialog's own opening.
    SetTimer(kTimerStart, 300);
    return TRUE;
}

void CHttpDownloadDlg::OnTimer(pal::UINT_PTR id) {
    if (id != kTimerStart) return pal::CDialog::OnTimer(id);
    // Stopped before Run, which processes messages itself and could otherwise receive this timer
    // again.
    KillTimer(kTimerStart);
    if (m_bBusy || m_bCancelled) return;
    Run();
}

void CHttpDownloadDlg::Run() {
    m_bBusy = true;
    status_.SetWindowText(EXLC("Printing ..."));
    PrintRunObserver observer;
    observer.onDocument = [this](int turn, const DownloadItem& item) {
        // The position moves when a document starts, not when it is done: with three documents it
        // shows 1, 2, 3 and is full while the last one is still printing.
        m_nNextIndex = turn + 1;
        progress_.SetPos(m_nNextIndex);
        file_.SetWindowText(item.local_path.c_str());
    };
    // Polled while a document downloads too: the dialog's own messages (a Cancel) are handled
    // meanwhile.
    observer.cancelled = [this] {
        if (QCoreApplication::instance() != nullptr) QCoreApplication::processEvents();
        return m_bCancelled;
    };
    run_ = PrintDocuments(m_mapItems, this, observer);
    m_bBusy = false;
    // A Cancel pressed while the last document prints may come too late for PrintDocuments to
    // notice, so the flag is checked as well as the run's result.
    EndDialog(run_.cancelled || m_bCancelled ? pal::IDCANCEL : pal::IDOK);
}

// While a run is active this just sets the flag. Ending the dialog at once could lead to OnDestroy
// clearing m_mapItems while PrintDocuments is still looping over it.
void CHttpDownloadDlg::OnCancel() {
    if (m_bCancelled) return;
    m_bCancelled = true;
    cancel_.EnableWindow(pal::FALSE);
    status_.SetWindowText(EXLC("Cancel printing..."));
    // A running print run stops at its next poll and ends the dialog itself.
    if (!m_bBusy) EndDialog(pal::IDCANCEL);
}

void CHttpDownloadDlg::OnDestroy() {
    m_mapItems.clear();
    pal::CDialog::OnDestroy();
}

}  // namespace zelcontrol
