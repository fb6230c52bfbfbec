#pragma once

// The library as a whole: its own link to the PC client, the current account number, the
// start and end of its two hidden windows and the exports that reach them.

#include <string>

#include "pal/types.h"
#include "qb/export.h"

namespace pal {
class CWnd;
}

namespace zeldata {

// The data-event sink that zeldata connects to its PC client object: told of changed
// sign-on accounts (event 1 an employee's, 2 a customer's) and of set data (event 3). It has
// nothing to do with them and answers 0.
class IWexDataEvents {
public:
    virtual pal::HRESULT OnSignOnAccountChanged(int event, pal::LONG key) = 0;
    virtual pal::HRESULT OnDataSet(pal::LONG key) = 0;

protected:
    ~IWexDataEvents() = default;
};

// The PC client object that zeldataWexStart holds until zeldataWexEnd.
class IWexClientObject {
public:
    // Connects the sink to the object's data events; its HRESULT.
    virtual pal::HRESULT AdviseDataEvents(IWexDataEvents* sink) = 0;
    virtual void Release() = 0;

protected:
    ~IWexClientObject() = default;
};

// Makes the PC client object (the PC client's COM class); S_OK and the object, or the
// failing HRESULT.
using WexClientCreator = pal::HRESULT (*)(IWexClientObject** out);
// The maker zeldataWexStart uses in place of the PC client's COM class; null (the default) makes
// the COM object.
QB_EXPORT void SetWexClientCreator(WexClientCreator creator);

// The current account number: 1 and the number, or 0. Without a stored number a customer's
// first sign-on account becomes the current one.
QB_EXPORT int zelGetCurAccNo(std::string& out);
// Stores the number (an empty text empties it); null is ignored.
QB_EXPORT void zelSetCurAccNo(const char* account);

// Creates the cloud synchronisation window and then the code-master window where they do not
// exist; 1.
QB_EXPORT int StartCodeTableMonitor(pal::CWnd* owner);
// Destroys the code-master window and then the cloud window.
QB_EXPORT void EndCodeTableMonitor();

// Forwarded to the code-master window; 0 without it.
QB_EXPORT int UploadUserSettingSaveToServer(pal::CWnd* owner);
QB_EXPORT int DownloadUserSettingFromServer(int mode, pal::CWnd* owner);
QB_EXPORT int AddAccountInfoNotify(pal::LONG window);
QB_EXPORT int RemoveAccountInfoNotify(pal::LONG window);
QB_EXPORT int UpdateAccountInfo(std::string account);
// Forwarded to the cloud synchronisation window; 0 without it.
QB_EXPORT int zelIsClosingDate(pal::LONG date, std::string& out);
QB_EXPORT int zelGetSignalStgyName(std::string id, std::string& out);

// The server type of the sign-on; always 0.
QB_EXPORT unsigned zelGetSignOnServerType();

}  // namespace zeldata

// Start and end of zeldata's own PC client object: S_OK, or the HRESULT of the failing step.
QB_EXPORT_C pal::HRESULT zeldataWexStart();
// Releases the object when there is one; 0.
QB_EXPORT_C int zeldataWexEnd();
