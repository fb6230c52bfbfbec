#pragma once

// What the server object and its command window need of one host link. The link itself (its
// socket, handshake, requests and subscriptions) implements this; tests use a plain one.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "pal/types.h"
#include "wexshare/records.h"
#include "wexshare/share_value.h"

namespace wexsvr {

class IHostLink {
public:
    virtual ~IHostLink() = default;

    // The values the link keeps from Connect (its INFO_PROTOCOL, INFO_USERTYPE, INFO_SERVER_KEY)
    // and the adapter description for its error reports.
    virtual void SetLinkInfo(std::uint16_t usProtocol, std::uint16_t usUserType,
                             const std::string& strServerKey, const std::string& strAdapter) = 0;
    // The link is up, and its second link too when that one is enabled.
    virtual bool IsConnected() = 0;
    // 1 when the socket class could be initialised.
    virtual int InitSocketClass() = 0;
    // Connects to the host and attaches the first client: 1 with the cookie and the names of the
    // client's queue mapping and metered section, else 0 with an error text (also when the link
    // is up but the client's queue could not be made).
    virtual int ConnectHost(const std::string& strPrjName, const std::string& strAddr, std::int32_t lPort,
                            pal::DWORD dwClientPid, pal::HWND hClientWnd, pal::DWORD* pdwCookie,
                            std::string* pstrMapName, std::string* pstrMeteredName,
                            std::string* pstrErrMsg) = 0;
    // Attaches a client to the connected link: 1 with the cookie and names, 0 when refused (the
    // cookie passed in already has a queue on the link, or its queue could not be made).
    virtual int AttachClient(const std::string& strPrjName, pal::DWORD dwClientPid, pal::HWND hClientWnd,
                             pal::DWORD* pdwCookie, std::string* pstrMapName,
                             std::string* pstrMeteredName) = 0;
    // Closes one client (cookie not 0) or the whole link (0): 0 on success, 1 for a cookie
    // that was not attached.
    virtual int Close(pal::DWORD dwCookie) = 0;
    // The client's process has ended: the link closes the client at once.
    virtual void OnClientExited(pal::DWORD dwCookie) = 0;

    // A request stored in a request-map slot: the request id (10 or more), else a smaller value.
    virtual std::int32_t SendRQ(pal::DWORD dwCookie, pal::DWORD dwHandle, std::int16_t sRecvType,
                                std::int32_t lMapID, pal::DWORD dwInxID, const std::string& strSubject,
                                std::int32_t lUserFlag, std::int32_t lTimeOut, std::int32_t lReplyWanted) = 0;
    // Registration of a subject for a client: 1 (with *plFlag 1 when the subject is new on the
    // link, or lost its last client), 0 when refused. The multi forms queue nothing.
    virtual int SendSB(pal::DWORD dwCookie, const std::string& strSubject, int* plFlag) = 0;
    virtual int SendSBClear(pal::DWORD dwCookie, const std::string& strSubject, int* plFlag) = 0;
    virtual int SendMultiSB(pal::DWORD dwCookie, const std::string& strSubject, int* plFlag) = 0;
    virtual int SendMultiSBClear(pal::DWORD dwCookie, const std::string& strSubject, int* plFlag) = 0;
    // A local publication stored in a request-map slot: 1, or 0 when refused.
    virtual int PublishMapped(std::int32_t lMapID, const std::string& strSubject) = 0;
    // Drops the client's pending requests of a window and receive type: 1, or 0 on failure.
    virtual int DeleteRQ(pal::DWORD dwCookie, pal::DWORD dwHandle, std::int16_t sRecvType) = 0;

    // The link's data store (under the link's lock): as CSvrShareData, SetData answering 0 when
    // a value was refused in a way the caller must see.
    virtual std::int32_t SetData(std::int32_t key, const ShareVar& v1, const ShareVar& v2) = 0;
    virtual std::int32_t GetData(std::int32_t key, ShareVar* pv1, ShareVar* pv2) = 0;
    // The caller's credential for the link's server key.
    virtual bool MatchesCredential(std::string_view id, std::string_view password) = 0;

    // The client's shared-data area, or nullptr for an unknown cookie.
    virtual wexshare::MEM_SHAREDATA* GetShareDataPtr(pal::DWORD dwCookie) = 0;
    // The lowest cookie of a client of that project, or 0.
    virtual pal::DWORD FindByProject(const std::string& strPrjName) = 0;
};

using HostLinkFactory = std::function<std::unique_ptr<IHostLink>()>;

}  // namespace wexsvr
