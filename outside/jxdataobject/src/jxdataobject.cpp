// The portfolio data object: parameter strings of the portfolio tree become host requests
// through the object's own PC client; the reply's rows are handed out in parts with events on
// the thread that made the object.

#include <dlfcn.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <string>

#include "jxdataobject/jxdataobject.h"
#include "pal/com.h"
#include "pal/message.h"
#include "pal/paths.h"
#include "pal/profile.h"
#include "pal/registry.h"
#include "qb/export.h"
#include "wexclient/izuzezedudaro.h"
#include "wexclient/wexclient_defs.h"

namespace jxdata {

namespace {

// Bit of the flag RecvWexRP gives back that marks the host's reply as an error. OnReply tests this
// one bit, so other bits may be set in a good reply.
constexpr pal::LONG kErrorFlag = 0x20000000;
// Posted by RequestNext to the object's own window and handled in WindowProc, which adds the next
// part.
constexpr pal::UINT kWmNextPart = pal::WM_USER + 0x301;

// Worked out once, from the path of the module that contains this function. A path without a slash
// gives ".", so the paths built on it stay relative to the current folder.
const std::string& LibraryFolder() {
    static const std::string folder = [] {
        const std::string file = pal::ModulePathOf(reinterpret_cast<const void*>(&LibraryFolder));
        const auto slash = file.rfind('/');
        return slash == std::string::npos ? std::string(".") : file.substr(0, slash);
    }();
    return folder;
}

std::string IniPath() {
    return LibraryFolder() + "/System/jxdataobject.ini";
}

// Splits at ";" and then at the first "=", so a value may itself hold "=".
// "BIND_TYPE=2;THEME_CODE=012;" gives two entries. Pieces without "=" are dropped, and of a
// repeated key the first value stays, because emplace does not overwrite.
std::map<std::string, std::string> ParseParameters(const std::string& text) {
    std::map<std::string, std::string> out;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find(';', at);
        if (end == std::string::npos) end = text.size();
        const std::string pair = text.substr(at, end - at);
        if (const auto eq = pair.find('='); eq != std::string::npos)
            out.emplace(pair.substr(0, eq), pair.substr(eq + 1));
        at = end + 1;
    }
    return out;
}

// Keeps empty fields: "ROW|a||" gives "ROW", "a", "" and "". An empty line gives one empty field,
// so the result has at least one element and Parse can read f[0] unchecked.
std::vector<std::string> Split(const std::string& line) {
    std::vector<std::string> fields;
    std::size_t at = 0;
    for (;;) {
        const std::size_t bar = line.find('|', at);
        fields.push_back(line.substr(at, bar == std::string::npos ? std::string::npos : bar - at));
        if (bar == std::string::npos) break;
        at = bar + 1;
    }
    return fields;
}

// Fills a fixed-width record field: left-aligned, padded with blanks, cut at the field size, and
// without a terminating zero.
void Put(char* field, std::size_t size, const std::string& text) {
    std::memset(field, ' ', size);
    std::memcpy(field, text.data(), std::min(size, text.size()));
}

std::string NewServerKey() {
    std::random_device random;
    // The braced text is 38 characters and the terminator makes 39, which fits.
    char text[40];
    std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%04X-%04X%08X}", random(), random() & 0xFFFF,
                  random() & 0xFFFF, random() & 0xFFFF, random() & 0xFFFF, random());
    return text;
}

// Wraps a bare address in a variant. Nothing is copied or owned, so what it points to must outlive
// the use of the variant.
pal::VARIANT Address(const void* p) {
    pal::VARIANT v;
    v.vt = pal::VT_I8;
    v.llVal = static_cast<pal::LONGLONG>(reinterpret_cast<std::intptr_t>(p));
    return v;
}

}  // namespace

class CJXDataObject : public pal::com::ComObject<IJXDataObject, pal::IConnectionPointContainer>,
                      public pal::MessageTarget {
public:
    CJXDataObject() {
        CreateHandle("JXDataObject", "JXDataObject");
        ++LiveObjects();
    }
    // The last object of the process closes the shared client.
    ~CJXDataObject() override {
        // The window goes first, so no message can reach an object that is being taken apart. The
        // object's own reference is dropped before the count decides whether the shared client is
        // closed.
        DestroyHandle();
        client_.reset();
        if (--LiveObjects() == 0 && SharedClient()) {
            SharedClient()->Close();
            SharedClient().reset();
        }
    }

    // Checks the parameters, builds the record, clears the old result and sends. S_OK means only
    // that the request went out; the rows come later, when WindowProc receives the message
    // carrying this request's id.
    pal::HRESULT Request(pal::BSTR object, pal::BSTR parameters, pal::LONG) override {
        if (pal::com::BstrToCp949(object) != kObjectName) return pal::E_INVALIDARG;
        const std::string params = pal::com::BstrToCp949(parameters);
        const auto keys = ParseParameters(params);
        const auto type = keys.find("BIND_TYPE");
        if (type == keys.end()) return pal::E_INVALIDARG;
        const int bindType = std::atoi(type->second.c_str());
        // Text that is not a number becomes 0 in atoi and is refused here. The range also keeps
        // the type to one digit, which the record's one-byte field relies on.
        if (bindType < 1 || bindType > 5) return pal::E_INVALIDARG;
        const std::string subject = pal::Profile::Get("Subjects", std::to_string(bindType), "", IniPath());
        // The subject is tested first, so a type without one in the table does not open a
        // connection.
        if (subject.empty() || !Connect()) return pal::E_FAIL;

        JXRequestRecord record{};
        auto value = [&keys](const char* key) {
            const auto it = keys.find(key);
            return it != keys.end() ? it->second : std::string();
        };
        record.bindType[0] = static_cast<char>('0' + bindType);
        const std::string index = value("INDEX");
        // Only the first character of INDEX is sent, and "0" stands in when it is absent or empty.
        record.index[0] = index.empty() ? '0' : index[0];
        Put(record.nextKey, sizeof record.nextKey, value("NEXT_KEY"));
        Put(record.id, sizeof record.id, bindType == 2 ? value("THEME_CODE") : value("STG_ID"));
        // The bytes sent are the 42 of the record and then the unchanged parameter string. For
        // type 2 without INDEX they start with "20", the next key fills offsets 2 to 21, the theme
        // code 22 to 41, and the parameters start at 42.
        std::string data(reinterpret_cast<const char*>(&record), sizeof record);
        data += params;

        // The old rows go before the send, so a failed send leaves an empty result set of the new
        // type. With the id at 0, a late reply to the previous request no longer matches.
        result_ = JXResultSet{};
        result_.type = bindType;
        all_.clear();
        request_id_ = 0;
        pal::com::Bstr bstr(subject);
        pal::LONG id = 0;
        const pal::HRESULT hr =
            client_->SendZovRQ(static_cast<pal::LONG>(GetSafeHwnd()), 0, bstr.get(), Address(data.data()),
                               static_cast<pal::LONG>(data.size()), 0, 30, pal::VARIANT_TRUE, 0, &id);
        // An id below 10 counts as a failure even when the call itself succeeded.
        if (pal::FAILED(hr) || id < 10) return pal::E_FAIL;
        request_id_ = id;
        return pal::S_OK;
    }
    pal::HRESULT Close() override {
        // WindowProc ignores replies while the id is 0, so an answer still under way is dropped.
        // The connection is kept for the next Request.
        request_id_ = 0;
        return pal::S_OK;
    }
    pal::HRESULT Reserved5() override { return pal::E_NOTIMPL; }
    pal::HRESULT Reserved6() override { return pal::E_NOTIMPL; }
    pal::HRESULT Reserved7() override { return pal::E_NOTIMPL; }
    pal::HRESULT Reserved9() override { return pal::E_NOTIMPL; }
    // Hands out the address of the member itself, so the same result set grows in place with each
    // part. Adding a part may move the rows in memory; pointers to single rows must not be kept
    // across it.
    pal::HRESULT GetResult(pal::VARIANT* out) override {
        if (out == nullptr) return pal::E_POINTER;
        *out = Address(&result_);
        return pal::S_OK;
    }
    pal::HRESULT RequestNext(pal::LONG) override {
        // Nothing is left to hand out. This is also the case before the reply has arrived, when
        // both lists are empty.
        if (result_.rows.size() >= all_.size()) return pal::E_FAIL;
        // Posted rather than done here, so the call returns before the part is added and
        // OnPartReceived fires.
        return pal::PostMessage(GetSafeHwnd(), kWmNextPart, 0, 0) ? pal::S_OK : pal::E_FAIL;
    }
    pal::HRESULT GetRowCount(pal::LONG* out) override {
        if (out == nullptr) return pal::E_POINTER;
        *out = static_cast<pal::LONG>(result_.rows.size());
        return pal::S_OK;
    }
    pal::HRESULT IsComplete(pal::VARIANT_BOOL* out) override {
        // The result set holds a leading piece of all_, so comparing the sizes is enough. A reply
        // without rows is complete at once, as 0 >= 0.
        if (out == nullptr) return pal::E_POINTER;
        *out = result_.rows.size() >= all_.size() ? pal::VARIANT_TRUE : pal::VARIANT_FALSE;
        return pal::S_OK;
    }
    pal::HRESULT FindConnectionPoint(pal::REFIID iid, pal::IConnectionPoint** point) override {
        return pal::com::FindConnectionPointIn({&events_}, iid, point);
    }

    pal::LRESULT WindowProc(pal::UINT msg, pal::WPARAM wParam, pal::LPARAM lParam) override {
        // wParam carries the request id and lParam the id under which the reply is fetched.
        // Replies to replaced or closed requests fail the comparison and are ignored.
        if (msg == wexcli::WM_WEX_RP && client_ && request_id_ != 0 &&
            static_cast<pal::LONG>(wParam) == request_id_) {
            // Cleared before the events fire: a handler may call Request again, and its new id
            // must not be wiped afterwards.
            request_id_ = 0;
            OnReply(static_cast<pal::LONG>(lParam));
        } else if (msg == kWmNextPart) {
            // The rows are added before the event, so a handler already finds them in the result
            // set.
            HandOut();
            AddRef();  // a handler may release the object
            events_.ForEachSink<IJXDataObjectEvents>(
                [](IJXDataObjectEvents* sink) { sink->OnPartReceived(0); });
            Release();
        }
        return 0;
    }

private:
    // One PC client for every data object of the process: the tree makes an object per request,
    // and the link to the PC server stays up between them.
    // The client lives while any data object does. A reference still held when static objects
    // are destroyed is left alone: the client's library may be gone by then.
    static pal::com::ComPtr<IZuzezeDudaro>& SharedClient() {
        struct Holder {
            pal::com::ComPtr<IZuzezeDudaro> client;
            ~Holder() { client.Detach(); }
        };
        static Holder holder;
        return holder.client;
    }
    static int& LiveObjects() {
        static int count = 0;
        return count;
    }

    // Makes sure client_ is set: keeps the object's own, else takes the shared one if it is still
    // connected, else makes and connects a new one. False leaves client_ empty, so the next
    // Request tries again.
    bool Connect() {
        if (client_) return true;
        if (SharedClient()) {
            pal::VARIANT_BOOL connected = pal::VARIANT_FALSE;
            if (pal::SUCCEEDED(SharedClient()->get_IsConnected(&connected)) &&
                connected == pal::VARIANT_TRUE) {
                client_ = SharedClient();
                return true;
            }
            // The shared client has lost its link or cannot tell its state, so it is closed and
            // replaced below.
            SharedClient()->Close();
            SharedClient().reset();
        }
        // The project name, "trade" by default, picks the registry branch that holds the server's
        // address and port. Missing values become "" and 0 and end the attempt before a client is
        // made.
        const std::string project = pal::Profile::Get("Server", "Project", "trade", IniPath());
        const std::string root = "Software\\Quillbarrow\\" + project;
        const std::string address =
            pal::Registry::GetString(pal::HKEY_CURRENT_USER, root + "\\SVRINFO", "SERVER").value_or("");
        const pal::DWORD port =
            pal::Registry::GetDword(pal::HKEY_CURRENT_USER, root + "\\SVRINFO", "PORT").value_or(0);
        if (address.empty() || port == 0) return false;
        if (pal::FAILED(pal::CoCreateInstance(CLSID_ZuzezeDudaro, nullptr, pal::CLSCTX_INPROC_SERVER,
                                              IZuzezeDudaro::kIid, client_.put_void())))
            return false;
        pal::com::Bstr key(NewServerKey()), prj(project), addr(address);
        if (pal::FAILED(client_->Connect(key.get(), prj.get(), addr.get(), static_cast<pal::LONG>(port)))) {
            client_.reset();
            return false;
        }
        // Shared only after Connect has succeeded, so other objects do not pick up a client that
        // never had a link.
        SharedClient() = client_;
        return true;
    }

    // Fetches the reply in two steps, size and then data, and turns it into rows and one
    // OnDataReceived event. Parsing and the first part come before the event, because handlers
    // read the result set from inside it.
    void OnReply(pal::LONG map_id) {
        pal::LONG size = 0;
        client_->RecvWexRPSize(map_id, &size);
        // One byte more than the reported size, so the buffer is never empty: a size of 0 or below
        // still gives one byte.
        std::string data(static_cast<std::size_t>(std::max<pal::LONG>(size, 0)) + 1, '\0');
        pal::com::Bstr subject, message;
        pal::LONG flag = 0;
        pal::VARIANT_BOOL order = pal::VARIANT_FALSE;
        // Passed in as the room in the buffer and read back below as the length of the data.
        size = static_cast<pal::LONG>(data.size());
        const pal::HRESULT hr = client_->RecvWexRP(map_id, subject.Out(), Address(data.data()), &size, &flag,
                                                   &order, message.Out());
        AddRef();  // a handler may release the object
        // On an error nothing is parsed, so the result set stays as empty as Request left it.
        if (pal::FAILED(hr) || (flag & kErrorFlag) != 0) {
            events_.ForEachSink<IJXDataObjectEvents>(
                [](IJXDataObjectEvents* sink) { sink->OnDataReceived(1); });
            Release();
            return;
        }
        data.resize(static_cast<std::size_t>(std::max<pal::LONG>(size, 0)));
        Parse(data);
        HandOut();
        events_.ForEachSink<IJXDataObjectEvents>([](IJXDataObjectEvents* sink) { sink->OnDataReceived(0); });
        Release();
    }

    // Appends to all_, which Request has emptied. "ROW|A|B|C|12" becomes the texts A, B, C and the
    // number 12; a number that cannot be read becomes 0. Lines with too few fields are skipped,
    // extra fields are ignored, and of several NEXT or CONT lines the last one counts.
    void Parse(const std::string& text) {
        std::size_t at = 0;
        while (at < text.size()) {
            std::size_t end = text.find('\n', at);
            if (end == std::string::npos) end = text.size();
            std::string line = text.substr(at, end - at);
            at = end + 1;
            if (!line.empty() && line.back() == '\r') line.pop_back();
            const std::vector<std::string> f = Split(line);
            if (f[0] == "ROW" && f.size() >= 5) {
                all_.push_back(JXRow{f[1], f[2], f[3], std::strtol(f[4].c_str(), nullptr, 10)});
            } else if (f[0] == "NEXT" && f.size() >= 2) {
                result_.nextKey = f[1];
            } else if (f[0] == "CONT" && f.size() >= 7) {
                result_.continuation =
                    JXContinuation{f[1], f[2], std::atoi(f[3].c_str()), std::atoi(f[4].c_str()), f[5], f[6]};
            }
        }
    }

    // Adds the next part of the rows to the result set. Lists that the tree reads whole from the
    // first event (every type but the theme codes) come in one part.
    void HandOut() {
        // With 120 theme codes and Rows=50 the parts hold 50, 50 and 20 rows. A setting of 0 or
        // below is raised to 1, so each part moves forward while rows remain.
        const std::size_t rows =
            result_.type != 2
                ? all_.size()
                : static_cast<std::size_t>(std::max(
                      1, static_cast<int>(pal::Profile::GetInt("Parts", "Rows", 50, IniPath().c_str()))));
        // The count of rows already handed out is also the position of the next one in all_. Rows
        // are copied and not removed from there, which RequestNext and IsComplete depend on.
        const std::size_t from = result_.rows.size();
        const std::size_t to = std::min(all_.size(), from + rows);
        result_.rows.insert(result_.rows.end(), all_.begin() + static_cast<std::ptrdiff_t>(from),
                            all_.begin() + static_cast<std::ptrdiff_t>(to));
    }

    pal::com::ConnectionPoint events_{*this, IJXDataObjectEvents::kIid};
    pal::com::ComPtr<IZuzezeDudaro> client_;
    // The request whose reply is awaited; 0 when there is none.
    pal::LONG request_id_ = 0;
    JXResultSet result_;
    // Every row of the reply; result_.rows is the part of it handed out so far, from the start.
    std::vector<JXRow> all_;
};

namespace {

// Used for both registering and unregistering, so the two work on the same entries. The server
// path is that of the module containing this function.
pal::com::ClassInfo DataObjectClassInfo() {
    pal::com::ClassInfo info;
    info.clsid = CLSID_JXDataObject;
    info.description = "JXDataObject Class";
    info.prog_id = std::string(kProgId) + ".1";
    info.version_independent_prog_id = kProgId;
    info.inproc_server = pal::ModulePathOf(reinterpret_cast<const void*>(&DataObjectClassInfo));
    info.threading_model = "Apartment";
    return info;
}

}  // namespace
}  // namespace jxdata

QB_EXPORT_C pal::HRESULT DllGetClassObject(pal::REFCLSID clsid, pal::REFIID iid, void** object) {
    if (object == nullptr) return pal::E_POINTER;
    *object = nullptr;
    if (clsid != jxdata::CLSID_JXDataObject) return pal::CLASS_E_CLASSNOTAVAILABLE;
    // The factory is asked for the wanted interface, so an interface it lacks is reported through
    // the QueryInterface result, with the out pointer already null.
    return pal::com::MakeObject<pal::com::ClassFactory<jxdata::CJXDataObject>>()->QueryInterface(iid, object);
}

QB_EXPORT_C pal::HRESULT DllCanUnloadNow() {
    // S_FALSE tells COM to keep the library loaded, whether or not objects are alive.
    return pal::S_FALSE;
}

QB_EXPORT_C pal::HRESULT DllRegisterServer() {
    return pal::com::RegisterClassInfo(jxdata::DataObjectClassInfo(), pal::com::RegistrationScope::Machine);
}

QB_EXPORT_C pal::HRESULT DllUnregisterServer() {
    return pal::com::UnregisterClassInfo(jxdata::DataObjectClassInfo(), pal::com::RegistrationScope::Machine);
}
