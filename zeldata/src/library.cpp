// The library as a whole: its own PC client object, the current account number, the start and
// end of its hidden windows and the exports that reach them.

#include <cstring>
#include <memory>

#include "internal.h"
#include "monitor.h"
#include "pal/com.h"
#include "wexclient/izuzezedudaro.h"
#include "zeldata/accinfo.h"
#include "zeldata/script.h"
#include "zeldata/zeldata.h"

namespace zeldata {

namespace {

// The data-event sink: the events need nothing from zeldata.
class CWEXDataChangeHandler final : public IWexDataEvents {
public:
    // Both handlers answer 0, which is S_OK, so the connection point sees every event as handled.
    pal::HRESULT OnSignOnAccountChanged(int, pal::LONG) override { return 0; }
    pal::HRESULT OnDataSet(pal::LONG) override { return 0; }
};

// The dispatch form of the PC client's data events, passed on to zeldata's sink. It lives as long
// as the connection point holds it (zeldata never unadvises it).
class CDataEventSink final : public pal::com::ComObject<_IDataIOEvents> {
public:
    explicit CDataEventSink(IWexDataEvents& sink) : m_sink(sink) {}
    // The first argument tells the sink which of the two account events came: 1 from here, 2 from
    // _EvtCustSignAOChang. The VARIANT is dropped and only the key travels on.
    pal::HRESULT _EvtEmpSignAOChang(pal::LONG key, pal::VARIANT) override {
        return m_sink.OnSignOnAccountChanged(1, key);
    }
    pal::HRESULT _EvtCustSignAOChang(pal::LONG key, pal::VARIANT) override {
        return m_sink.OnSignOnAccountChanged(2, key);
    }
    pal::HRESULT _EvtSetData(pal::LONG key, pal::VARIANT, pal::VARIANT) override {
        return m_sink.OnDataSet(key);
    }

private:
    // Borrowed, not owned: the sink must outlive every connection that can still fire. The one
    // zeldataWexStart passes sits in the static Library, so it outlasts the client object.
    IWexDataEvents& m_sink;
};

// The PC client's COM object (class ZuzezeDudaro), made with every class context.
class CComWexClient final : public IWexClientObject {
public:
    explicit CComWexClient(pal::com::ComPtr<IZuzezeDudaro> client) : m_client(std::move(client)) {}

    // Goes from the client to its connection point container, then to the point for
    // _IDataIOEvents, and hands that point a CDataEventSink wrapped round `sink`. The first step
    // that fails ends the call with its own HRESULT.
    pal::HRESULT AdviseDataEvents(IWexDataEvents* sink) override {
        if (sink == nullptr) return pal::E_POINTER;
        pal::com::ComPtr<pal::IConnectionPointContainer> points;
        pal::HRESULT hr = m_client->QueryInterface(pal::IID_IConnectionPointContainer, points.put_void());
        if (pal::FAILED(hr)) return hr;
        pal::com::ComPtr<pal::IConnectionPoint> point;
        hr = points->FindConnectionPoint(DIID__IDataIOEvents, point.put());
        if (pal::FAILED(hr)) return hr;
        // The local pointer lets go on return; from then on the reference taken by Advise keeps
        // the object alive.
        const auto events = pal::com::MakeObject<CDataEventSink>(*sink);
        pal::DWORD cookie = 0;
        return point->Advise(events->GetUnknown(), &cookie);
    }
    // The holder's one reference: the object goes with it.
    void Release() override { delete this; }

private:
    pal::com::ComPtr<IZuzezeDudaro> m_client;
};

// Default creator, used when SetWexClientCreator has set none. `*out` is written on success only,
// so the caller must set it to null beforehand.
pal::HRESULT MakeComWexClient(IWexClientObject** out) {
    pal::com::ComPtr<IZuzezeDudaro> client;
    const pal::HRESULT hr = pal::CoCreateInstance(CLSID_ZuzezeDudaro, nullptr, pal::CLSCTX_ALL,
                                                  IID_IZuzezeDudaro, client.put_void());
    if (pal::FAILED(hr)) return hr;
    // Catches a success code that came without an object, so CComWexClient never wraps a null
    // pointer.
    if (!client) return pal::E_POINTER;
    *out = new CComWexClient(std::move(client));
    return pal::S_OK;
}

struct Library {
    WexClientCreator creator = nullptr;
    // Owned, but given up through Release(), never by delete; null while no client is started.
    IWexClientObject* client = nullptr;
    CWEXDataChangeHandler sink;
    // Empty means not known yet, which sends zelGetCurAccNo to the sign-on record.
    std::string currentAccount;
    MasterWndMaker makeMaster = nullptr;
    CloudWndMaker makeCloud = nullptr;
    std::unique_ptr<CMasterMonitorWnd> master;
    std::unique_ptr<CCloudMonitorWnd> cloud;
};

Library& Lib() {
    static Library library;
    return library;
}

// Object and window are separate steps: an object whose window is gone gets a new window, one that
// still has its window is left alone. With neither an object nor a maker nothing happens.
template <class W, class Maker>
void StartWindow(std::unique_ptr<W>& slot, Maker make, pal::CWnd* owner) {
    if (!slot && make != nullptr) slot.reset(make());
    if (slot && !slot->HasWindow()) slot->CreateWnd(owner);
}

// The window goes before the object that serves it, and the slot ends empty, so a later
// StartWindow calls the maker again.
template <class W>
void EndWindow(std::unique_ptr<W>& slot) {
    if (!slot) return;
    if (slot->HasWindow()) slot->DestroyWnd();
    slot.reset();
}

// The window when its object exists and has its window; else null.
template <class W>
W* Live(const std::unique_ptr<W>& slot) {
    return slot && slot->HasWindow() ? slot.get() : nullptr;
}

}  // namespace

// Read only when zeldataWexStart has no client yet; a client already held stays until
// zeldataWexEnd.
void SetWexClientCreator(WexClientCreator creator) {
    Lib().creator = creator;
}

void SetMonitorWindowMakers(MasterWndMaker master, CloudWndMaker cloud) {
    Lib().makeMaster = master;
    Lib().makeCloud = cloud;
}

// Returns 1 with the number in `out`, else 0. The remembered number wins; failing that, the first
// account of the first sign-on record is taken, for a customer user only, and remembered for later
// calls.
int zelGetCurAccNo(std::string& out) {
    Library& lib = Lib();
    if (!lib.currentAccount.empty()) {
        out = lib.currentAccount;
        return 1;
    }
    if (GetIAccInfo()->GetUserCategory() != NC_USERTYPE_CUSTOMER) return 0;
    const ZEVU_JXOTSLOGINPRC_RQ_OUTPUT0* record = GetSignOnAccInfoByIndex(0);
    if (record == nullptr) return 0;
    const char* number = record->accounts[0].accountNo;
    // The field may fill its whole array without a closing zero, hence the bounded length. The
    // copy must come before the release, because `number` points into the record.
    out.assign(number, strnlen(number, sizeof record->accounts[0].accountNo));
    ReleaseSignOnAccInfo(record);
    detail::TrimBoth(out);
    if (out.empty()) return 0;
    lib.currentAccount = out;
    return 1;
}

// Null is ignored, while an empty string clears the remembered number, so that the next
// zelGetCurAccNo looks it up again.
void zelSetCurAccNo(const char* account) {
    if (account != nullptr) Lib().currentAccount = account;
}

// Returns 1 whether or not a window came up; the exports below check for a live window themselves.
int StartCodeTableMonitor(pal::CWnd* owner) {
    Library& lib = Lib();
    StartWindow(lib.cloud, lib.makeCloud, nullptr);
    StartWindow(lib.master, lib.makeMaster, owner);
    return 1;
}

// Takes the windows down in the reverse of their start order. A second call finds both slots empty
// and does nothing.
void EndCodeTableMonitor() {
    Library& lib = Lib();
    EndWindow(lib.master);
    EndWindow(lib.cloud);
}

int UploadUserSettingSaveToServer(pal::CWnd* owner) {
    CMasterMonitorWnd* w = Live(Lib().master);
    return w != nullptr ? w->UploadUserSettingSaveToServer(owner) : 0;
}

int DownloadUserSettingFromServer(int mode, pal::CWnd* owner) {
    CMasterMonitorWnd* w = Live(Lib().master);
    return w != nullptr ? w->DownloadUserSettingFromServer(mode, owner) : 0;
}

int AddAccountInfoNotify(pal::LONG window) {
    CMasterMonitorWnd* w = Live(Lib().master);
    return w != nullptr ? w->AddAccountInfoNotify(window) : 0;
}

int RemoveAccountInfoNotify(pal::LONG window) {
    CMasterMonitorWnd* w = Live(Lib().master);
    return w != nullptr ? w->RemoveAccountInfoNotify(window) : 0;
}

int UpdateAccountInfo(std::string account) {
    CMasterMonitorWnd* w = Live(Lib().master);
    return w != nullptr ? w->UpdateAccountInfo(account) : 0;
}

// Answered by the cloud window, not the master; without it the result is 0 and `out` stays as it
// was.
int zelIsClosingDate(pal::LONG date, std::string& out) {
    CCloudMonitorWnd* w = Live(Lib().cloud);
    return w != nullptr ? w->IsClosingDate(date, out) : 0;
}

int zelGetSignalStgyName(std::string id, std::string& out) {
    CCloudMonitorWnd* w = Live(Lib().cloud);
    return w != nullptr ? w->GetSignalStgyName(id, out) : 0;
}

unsigned zelGetSignOnServerType() {
    return 0;
}

int ScriptEngine_RegisterExtCodeTableType(HVDPRTE, const char*) {
    return 0;
}

}  // namespace zeldata

pal::HRESULT zeldataWexStart() {
    zeldata::Library& lib = zeldata::Lib();
    // A second start keeps the object it has.
    if (lib.client != nullptr) return pal::S_OK;
    zeldata::IWexClientObject* client = nullptr;
    const pal::HRESULT made = (lib.creator != nullptr ? lib.creator : &zeldata::MakeComWexClient)(&client);
    // Only a negative HRESULT counts as failure, so S_FALSE (1) passes; a success without an
    // object becomes E_POINTER.
    if (made < 0 || client == nullptr) return made < 0 ? made : pal::E_POINTER;
    // Stored before the advise, so zeldataWexEnd can release it even when that fails. A repeated
    // start then returns early, so advising again takes a zeldataWexEnd first.
    lib.client = client;
    // The object stays held when only the advise fails.
    const pal::HRESULT advised = client->AdviseDataEvents(&lib.sink);
    return advised < 0 ? advised : pal::S_OK;
}

int zeldataWexEnd() {
    zeldata::Library& lib = zeldata::Lib();
    if (zeldata::IWexClientObject* client = lib.client) {
        // Cleared before Release, so a call that comes back in during the release finds no client
        // and cannot release it twice.
        lib.client = nullptr;
        client->Release();
    }
    return 0;
}
