// The office applications' automation objects as the print run uses them, served by LibreOffice:
// an application object with its document collection, the documents and their print options.
// Printing runs "soffice --headless --norestore" with a private profile, to the default printer
// or into PDF files of a folder. Documents' macros never run: no option lowers LibreOffice's
// macro security.

#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <mutex>
#include <string>

#include "download.h"
#include "pal/com/activation.h"
#include "pal/com/class_registry.h"
#include "pal/com/dispatch.h"
#include "zelutil/zellog.h"

using pal::SUCCEEDED;

namespace zelcontrol {
namespace {

constexpr ZELLOG_TAG ZELLOG_TAG_OFFICE{"WEB", -1, nullptr};

// Guards g_print_folder alone: SetOfficePrintFolder writes it and RunOffice copies it out.
std::mutex g_mutex;
std::string g_print_folder;

// Searched anew at each call, so RunOffice notices when the program has gone since registration.
// Empty when it is not on the PATH.
std::string Soffice() {
    return QStandardPaths::findExecutable(QStringLiteral("soffice")).toStdString();
}

// Prints (or converts to PDF) one file; true when LibreOffice finished it.
bool RunOffice(const std::string& path) {
    const std::string soffice = Soffice();
    if (soffice.empty()) return false;
    std::string folder;
    {
        // The folder is copied so that the lock is not held during the LibreOffice run, which can
        // take minutes. A folder set meanwhile counts from the next document on.
        std::lock_guard lock(g_mutex);
        folder = g_print_folder;
    }
    // With a profile of its own the run does not hand its job to a LibreOffice the user already
    // has open, which would make the exit code tell nothing about this document.
    const std::string profile = DownloadFolder() + "/office-profile";
    QStringList args{QStringLiteral("--headless"), QStringLiteral("--norestore"),
                     QString::fromStdString("-env:UserInstallation=file://" + profile)};
    if (!folder.empty()) {
        args << QStringLiteral("--convert-to") << QStringLiteral("pdf") << QStringLiteral("--outdir")
             << QString::fromLocal8Bit(folder.c_str());
    } else {
        args << QStringLiteral("-p");
    }
    // The path is absolute (the run's private folder), so it never reads as an option.
    if (path.empty() || path[0] != '/') return false;
    args << QString::fromLocal8Bit(path.c_str());
    // A fresh profile's first start can end early while LibreOffice sets itself up: one more try.
    bool finished = false;
    // Each attempt blocks the caller for up to 300000 ms (five minutes), so a document that hangs
    // twice holds it for about ten.
    for (int attempt = 0; attempt < 2 && !finished; ++attempt) {
        QProcess process;
        process.start(QString::fromStdString(soffice), args);
        // waitForFinished is also false when the program could not be started. A crash or a
        // nonzero exit code counts as a failure like a timeout does.
        finished = process.waitForFinished(300000) && process.exitStatus() == QProcess::NormalExit &&
                   process.exitCode() == 0;
        // A process that outlived the wait must not go on using the profile the next attempt
        // starts with.
        if (!finished) process.kill();
        // The exit code alone does not prove a conversion, so the PDF has to be there. Only the
        // last extension is replaced: "a.b.xls" printed into "/out" is looked for as
        // "/out/a.b.pdf".
        if (finished && !folder.empty())
            finished =
                std::filesystem::exists(folder + "/" + std::filesystem::path(path).stem().string() + ".pdf");
    }
    if (!finished) ZLOG_WARN(ZELLOG_TAG_OFFICE, "LibreOffice could not print %s", path.c_str());
    return finished;
}

// The part an OfficeObject plays. It decides which member ids Invoke accepts; kApplication is what
// the class factory gets from the default constructor.
enum class Kind { kApplication, kCollection, kDocument, kOptions };

struct OfficeMember {
    const char* name;
    pal::DISPID id;
};
// One table serves every kind and all three applications, so a name resolves on any object and
// only Invoke tells whether that object has the member. The ids are the ones the switch in Invoke
// tests: a change here needs one there.
constexpr OfficeMember kOfficeMembers[] = {
    {"Visible", 1},        {"Workbooks", 2}, {"Documents", 3},     {"Presentations", 4},
    {"ActiveWorkbook", 5}, {"PrintOut", 6},  {"Quit", 7},          {"Open", 8},
    {"Saved", 9},          {"Close", 10},    {"PrintOptions", 11}, {"PrintInBackground", 12}};

// One class for the whole object tree. A client asks the application for its collection, calls
// Open there with a path, and gets a document that also becomes the application's active one.
// PrintOut on either the document or the application ends in RunOffice. No LibreOffice process
// runs between these calls, which is why members such as Visible, Saved or Quit have nothing to do
// but succeed.
class OfficeObject : public pal::com::ComObject<pal::IDispatch> {
public:
    OfficeObject() = default;
    OfficeObject(Kind kind, OfficeObject* application) : kind_(kind), app_(application) {}

    pal::HRESULT GetTypeInfoCount(pal::UINT*) override { return pal::E_NOTIMPL; }
    pal::HRESULT GetTypeInfo(pal::UINT, pal::LCID, pal::ITypeInfo**) override { return pal::E_NOTIMPL; }
    // Each name is looked up by itself, so after an unknown one the others still get their ids;
    // the unknown one is left as DISPID_UNKNOWN and the call returns DISP_E_UNKNOWNNAME.
    pal::HRESULT GetIDsOfNames(pal::REFIID, pal::LPOLESTR* names, pal::UINT count, pal::LCID,
                               pal::DISPID* ids) override {
        pal::HRESULT hr = pal::S_OK;
        for (pal::UINT i = 0; i < count; ++i) {
            const std::u16string name = names[i] != nullptr ? std::u16string(names[i]) : std::u16string();
            ids[i] = pal::DISPID_UNKNOWN;
            for (const OfficeMember& m : kOfficeMembers) {
                const std::string want = m.name;
                if (want.size() == name.size() &&
                    std::equal(want.begin(), want.end(), name.begin(), [](char a, char16_t b) {
                        // tolower is defined only for unsigned char values and EOF, so wider
                        // UTF-16 units are ruled out before it is called.
                        return b < 128 && std::tolower(static_cast<unsigned char>(a)) ==
                                              std::tolower(static_cast<int>(b));
                    }))
                    ids[i] = m.id;
            }
            if (ids[i] == pal::DISPID_UNKNOWN) hr = pal::DISP_E_UNKNOWNNAME;
        }
        return hr;
    }
    // A member used in the wrong direction (reading Visible, say), with too few arguments or on
    // the wrong kind of object leaves the switch and ends as DISP_E_MEMBERNOTFOUND.
    pal::HRESULT Invoke(pal::DISPID id, pal::REFIID, pal::LCID, pal::WORD flags, pal::DISPPARAMS* params,
                        pal::VARIANT* result, pal::EXCEPINFO*, pal::UINT*) override {
        const pal::UINT argc = params != nullptr ? params->cArgs : 0;
        const bool put = (flags & pal::DISPATCH_PROPERTYPUT) != 0;
        switch (kind_) {
            case Kind::kApplication:
                if (id == 1 && put) return pal::S_OK;  // Visible: LibreOffice runs headless
                if ((id == 2 || id == 3 || id == 4) && !put)
                    return Give(result, new OfficeObject(Kind::kCollection, this));
                // Nothing is active before the first Open or after the active document's Close.
                if (id == 5 && !put)
                    return active_ ? Give(result, active_.get()) : pal::DISP_E_MEMBERNOTFOUND;
                if (id == 6) return active_ ? active_->PrintOut() : pal::E_FAIL;  // the active document
                if (id == 7) return pal::S_OK;  // Quit: nothing keeps running
                break;
            case Kind::kCollection:
                if (id == 8 && argc >= 1) {
                    // Automation passes arguments last first, so the path, the caller's first
                    // argument, is at the end: for Open(path, false) it is rgvarg[1].
                    const pal::VARIANT& first = params->rgvarg[argc - 1];
                    if (first.vt != pal::VT_BSTR) return pal::DISP_E_TYPEMISMATCH;
                    const std::string path = pal::com::BstrToCp949(first.bstrVal);
                    struct stat st {};
                    // A missing or empty file, or a folder, fails at Open, before LibreOffice is
                    // ever started for it.
                    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0)
                        return pal::E_FAIL;
                    // The document gets the application, not this collection, as its app_, so the
                    // collection may be released while the document lives on.
                    auto document = pal::com::MakeObject<OfficeObject>(Kind::kDocument, app_);
                    document->path_ = path;
                    if (app_ != nullptr) app_->active_ = document;
                    return Give(result, document.get());
                }
                break;
            case Kind::kDocument:
                if (id == 6) return PrintOut();
                if (id == 9 && put) return pal::S_OK;
                if (id == 10) {
                    // Closing a document that a later Open has replaced leaves the newer one
                    // active.
                    if (app_ != nullptr && app_->active_.get() == this) app_->active_ = nullptr;
                    return pal::S_OK;
                }
                if (id == 11 && !put) return Give(result, new OfficeObject(Kind::kOptions, app_));
                break;
            case Kind::kOptions:
                // PrintInBackground is accepted without effect: PrintOut returns only once
                // LibreOffice is done.
                if (id == 12 && put) return pal::S_OK;
                break;
        }
        return pal::DISP_E_MEMBERNOTFOUND;
    }

private:
    pal::HRESULT PrintOut() { return !path_.empty() && RunOffice(path_) ? pal::S_OK : pal::E_FAIL; }
    // Hands an object out as the call's result. The reference held by keep passes to the VARIANT
    // through Detach, and clearing the VARIANT releases it; with no result wanted, keep drops it
    // on return.
    static pal::HRESULT Give(pal::VARIANT* result, OfficeObject* object) {
        pal::com::ComPtr<OfficeObject> keep(object);
        if (result == nullptr) return pal::S_OK;
        pal::VariantClear(result);
        result->vt = pal::VT_DISPATCH;
        result->pdispVal = static_cast<pal::IDispatch*>(keep.Detach());
        return pal::S_OK;
    }

    Kind kind_ = Kind::kApplication;
    // Not counted on purpose of lifetime: the application's active_ holds the document, and a
    // counted pointer back would keep both alive for good.
    OfficeObject* app_ = nullptr;  // the application (kept alive by its clients)
    // Used on the application object only; it keeps the last opened document alive even when the
    // client has released it.
    pal::com::ComPtr<OfficeObject> active_;
    std::string path_;
};

struct ProgClass {
    const char* prog_id;
    pal::CLSID clsid;
};
// Three class ids for one and the same OfficeObject; the objects do not know which application
// they were created as.
constexpr ProgClass kClasses[] = {
    {"Excel.Application", pal::com::MakeGuid("{5E4A6F10-3B1C-4C2E-9F61-7A0D1C2B3E01}")},
    {"Word.Application", pal::com::MakeGuid("{5E4A6F10-3B1C-4C2E-9F61-7A0D1C2B3E02}")},
    {"Powerpoint.Application", pal::com::MakeGuid("{5E4A6F10-3B1C-4C2E-9F61-7A0D1C2B3E03}")}};

}  // namespace

void SetOfficePrintFolder(const std::string& folder) {
    std::lock_guard lock(g_mutex);
    g_print_folder = folder;
}

// The work is done once per process and later calls return the first answer, so a LibreOffice
// installed while the program runs is not picked up until the next start.
bool RegisterOfficeAutomation() {
    static std::once_flag once;
    static bool registered = false;
    std::call_once(once, [] {
        if (Soffice().empty()) return;
        registered = true;
        for (const ProgClass& c : kClasses) {
            pal::com::ClassInfo info;
            info.clsid = c.clsid;
            info.description = c.prog_id;
            info.version_independent_prog_id = c.prog_id;
            // The versioned form, such as "Excel.Application.1"; clients normally use the name
            // without the number.
            info.prog_id = std::string(c.prog_id) + ".1";
            auto factory = pal::com::MakeObject<pal::com::ClassFactory<OfficeObject>>();
            pal::DWORD cookie = 0;
            // The && chain stops at the first failure: no further class is registered after it and
            // the function returns false.
            registered =
                registered &&
                SUCCEEDED(pal::com::RegisterClassInfo(info, pal::com::RegistrationScope::User)) &&
                SUCCEEDED(pal::CoRegisterClassObject(info.clsid, factory.get(), pal::CLSCTX_INPROC_SERVER,
                                                     pal::REGCLS_MULTIPLEUSE, &cookie));
        }
    });
    return registered;
}

}  // namespace zelcontrol
