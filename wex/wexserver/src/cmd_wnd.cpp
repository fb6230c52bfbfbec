/*
 * Receives the clients' commands as WM_COPYDATA messages and carries them out through the owner
 * and the host links. WindowProc sorts the messages. OnCopyData checks the record's size against a
 * table, copies the record out of the message, finds the host link by the record's cookie and
 * calls the link or the owner. The result of the message carries the outcome. Answers that do not
 * fit in it go to the share area of the cookie, and they are written there before the result is
 * returned. Timer and client-exit messages go straight to the owner.
 */
#include "wexserver/cmd_wnd.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "pal/thread_check.h"
#include "wexserver/wex_socket.h"
#include "wexshare/cmd_records.h"
#include "zelLang/zelLang.h"
#include "zelutil/zellog.h"

using namespace wexsvr;

namespace {

// The refusal answer of a command. It differs from the 1 given for an unknown command number and
// from the -1 a single subscription can return.
constexpr pal::LRESULT kFail = static_cast<pal::LRESULT>(pal::E_FAIL);

// A text field of a record: up to its zero, never past the field.
std::string Field(const char* field, std::size_t width) {
    // A field filled to its last byte has no zero, so the width bounds the scan. With width 4,
    // "AB", a zero and "X" give "AB", while "ABCD" gives all four characters.
    return std::string(field, strnlen(field, width));
}

// The expected record size of a command; 0 for commands that read no record, -1 for numbers
// outside the table.
int RecordSize(pal::ULONG_PTR command) {
    // OnCopyData relies on this table before it reads any record. A new command needs its size
    // here as well as its case there: without the entry it counts as unknown and is answered 1,
    // and with the wrong size its copy would read a different length than was checked.
    switch (command) {
        case CMD_RQ:
        case CMD_SB:
        case CMD_SBC:
        case CMD_PUBLISH:
        case CMD_RQCLR:
        case CMD_CLOSE:
            return sizeof(CMD_RECORD);
        case CMD_MULTI_SB:
        case CMD_MULTI_SBC:
            return sizeof(MULTI_SB_RECORD);
        case CMD_GETDATA:
        case CMD_SETDATA:
            return sizeof(DATA_RECORD);
        case CMD_ADDREFCLIENT:
        case CMD_RELEASEREFCLIENT:
            return 0;
        default:
            return -1;
    }
}

// Copies the message data into an aligned object of its own, so the command does not depend on how
// the sender's bytes lie in memory. The caller must already have matched cbData with
// sizeof(Record), because nothing is checked here. Record has to be a plain type that memcpy may
// fill.
template <class Record>
std::unique_ptr<Record> CopyRecord(const pal::COPYDATASTRUCT* pcds) {
    auto record = std::make_unique<Record>();
    std::memcpy(record.get(), pcds->lpData, sizeof(Record));
    return record;
}

}  // namespace

pal::HWND CCmdWnd::Create() {
    return CreateHandle(SERVER_CMD_WINDOW, SERVER_CMD_WINDOW);
}

pal::LRESULT CCmdWnd::WindowProc(pal::UINT msg, pal::WPARAM wParam, pal::LPARAM lParam) {
    // The handlers below use the owner's state without taking a lock here, so they count on
    // running on the one thread that owns the window.
    PAL_ASSERT_THREAD(IsOwnerThread(), "the command window's messages run on its owner thread");
    switch (msg) {
        case pal::WM_COPYDATA:
            return OnCopyData(wParam, reinterpret_cast<const pal::COPYDATASTRUCT*>(lParam));
        case pal::WM_TIMER:
            // Other timer numbers are ignored but still answered with 1, as handled.
            if (wParam == EXIT_TIMER_ID) m_owner.OnExitTimer();
            return 1;
        case UM_CLIENT_EXITED:
            m_owner.OnClientExited(static_cast<pal::DWORD>(lParam));
            return 1;
        case UM_CLIENT_CLEANUP:  // posted here while the server has no tray window
            m_owner.ClientCleanup(static_cast<pal::DWORD>(lParam));
            return 1;
        default:
            return 0;
    }
}

// Answers kFail for a refused command, 1 for a number outside the table, and otherwise a result
// that depends on the command: 0 for plain success, the request id for CMD_RQ, and 0 or -1 for
// CMD_SB and CMD_SBC. The commands with a layout of their own are finished in the first switch.
// The rest fall through to the shared CMD_RECORD part.
pal::LRESULT CCmdWnd::OnCopyData(pal::WPARAM wParam, const pal::COPYDATASTRUCT* pcds) {
    if (pcds == nullptr) return kFail;
    const int size = RecordSize(pcds->dwData);
    if (size < 0) return 1;  // not a command: nothing is done
    // The size must match exactly, as the copies below read a full record whatever cbData says.
    // Commands of size 0 skip the test, so their lpData may be null.
    if (size > 0 && (pcds->lpData == nullptr || pcds->cbData != static_cast<pal::DWORD>(size))) {
        ZLOG_ERR(ZELLOG_TAG_SVRD, "Invalid command record - Command(%lu) Size(%lu)",
                 static_cast<unsigned long>(pcds->dwData), static_cast<unsigned long>(pcds->cbData));
        return kFail;
    }

    switch (pcds->dwData) {
        case CMD_ADDREFCLIENT:
            m_owner.AddRefClient();
            return 0;
        case CMD_RELEASEREFCLIENT:
            m_owner.ReleaseRefClient();
            return 0;
        case CMD_MULTI_SB:
        case CMD_MULTI_SBC: {
            const bool subscribe = pcds->dwData == CMD_MULTI_SB;
            const auto rec = CopyRecord<MULTI_SB_RECORD>(pcds);
            // The cookie is looked up before anything else, since the link, the connection test
            // and the share area all depend on it.
            IHostLink* link = m_owner.FindCookie(rec->dwCookie);
            if (link == nullptr) {
                ZLOG_ERR(ZELLOG_TAG_SVRD, EXLC("FindCookie Fail! - Cookie(%d) "),
                         static_cast<int>(rec->dwCookie));
                return kFail;
            }
            const std::string prefix = Field(rec->szPrefix, MULTI_PREFIX_LEN);
            if (!link->IsConnected()) {
                ZLOG_ERR(ZELLOG_TAG_SVRD, EXLC("Connection is closed! - Subject(%s)"), prefix.c_str());
                return kFail;
            }
            const int count = rec->usCount;
            // The count comes from the client and indexes szCodes, so it is checked before the
            // loop. A count of 0 passes: nothing is sent and the share area is only cleared.
            if (count > MULTI_SB_MAX) {
                ZLOG_ERR(ZELLOG_TAG_SVRD, "Invalid item count(%d) - Subject(%s)", count, prefix.c_str());
                return kFail;
            }
            // Holds the indexes into rec->szCodes whose call set the flag, in the order of the
            // record. They choose the codes that go into the answer.
            std::vector<int> listed;
            for (int i = 0; i < count; ++i) {
                // The full subject is the common prefix followed by one code: prefix "AB" with
                // code "01" gives "AB01".
                const std::string subject = prefix + Field(rec->szCodes[i], MULTI_CODE_LEN);
                int flag = 0;
                const int ok = subscribe ? link->SendMultiSB(rec->dwCookie, subject, &flag)
                                         : link->SendMultiSBClear(rec->dwCookie, subject, &flag);
                // The first failure ends the command with kFail, before the share area is touched.
                // The codes after it are not sent.
                if (ok == 0) {
                    ZLOG_ERR(
                        ZELLOG_TAG_SVRD,
                        subscribe ? EXLC("Multi SB Fail! - Subject(%s)") : EXLC("SBC Fail! - Subject(%s)"),
                        subject.c_str());
                    return kFail;
                }
                // The call succeeded but left the flag at 0, so the code is not reported back to
                // the client.
                if (flag == 0) continue;
                ZLOG(ZELLOG_TAG_SVRD, ZELWEXLOG_SB,
                     subscribe ? EXLC("Mulit SB added! - NO:%d Subject(%s)")
                               : EXLC("Delete Mulit SBC! - NO:%d Subject(%s)"),
                     static_cast<int>(listed.size()), subject.c_str());
                listed.push_back(i);
            }
            wexshare::MEM_SHAREDATA* area = link->GetShareDataPtr(rec->dwCookie);
            if (area == nullptr) {
                ZLOG_ERR0(ZELLOG_TAG_SVRD, EXLC("GetShareDataPtr(MEM_SHAREDATA) FAIL!"));
                return kFail;
            }
            // Cleared even when no code is listed, so the client then finds a usCount of 0 instead
            // of what an earlier command left in the area.
            std::memset(area, 0, sizeof *area);
            if (!listed.empty()) {
                auto answer = std::make_unique<MULTI_SB_ANSWER>();
                std::memset(answer.get(), 0, sizeof *answer);
                answer->lLength = 1034 + MULTI_CODE_LEN * count;
                answer->usCount = static_cast<std::uint16_t>(listed.size());
                std::memcpy(answer->szPrefix, rec->szPrefix, MULTI_PREFIX_LEN);
                // Packs the listed codes without gaps. With three codes of which the first and
                // third set the flag, listed is {0, 2}: usCount is 2, szCodes[0] takes code 0 and
                // szCodes[1] takes code 2.
                for (std::size_t k = 0; k < listed.size(); ++k)
                    std::memcpy(answer->szCodes[k], rec->szCodes[listed[k]], MULTI_CODE_LEN);
                // Copies only the head and the codes in use. The rest of the area stays zero from
                // the clearing above.
                std::memcpy(area, answer.get(),
                            offsetof(MULTI_SB_ANSWER, szCodes) + MULTI_CODE_LEN * listed.size());
            }
            return 0;
        }
        case CMD_GETDATA:
        case CMD_SETDATA: {
            const bool get = pcds->dwData == CMD_GETDATA;
            const auto rec = CopyRecord<DATA_RECORD>(pcds);
            IHostLink* link = m_owner.FindCookie(rec->dwCookie);
            if (link == nullptr) {
                ZLOG_ERR(ZELLOG_TAG_SVRD, EXLC("FindCookie Fail! - Cookie(%d) "),
                         static_cast<int>(rec->dwCookie));
                return kFail;
            }
            ShareVar v1, v2;
            // Both values are converted for a read as well, because a read can take input: the
            // shared map of the store looks up the text it finds in the first value.
            if (!ConvertShData2Var(rec->value1, &v1) || !ConvertShData2Var(rec->value2, &v2)) {
                ZLOG_ERR(ZELLOG_TAG_SVRD, EXLC("ConvertShData2Var type can not be used (vt1=%d, vt2=%d)"),
                         rec->value1.vt, rec->value2.vt);
                return kFail;
            }
            const std::string serverKey = Field(rec->szServerKey, SERVER_KEY_FIELD);
            // The key of the value travels in the message's wParam, not in the record.
            const auto key = static_cast<std::int32_t>(wParam);
            if (!get) {
                // A failing HRESULT goes back unchanged, so the caller sees the owner's own code
                // here and not the general kFail.
                const pal::HRESULT hr = m_owner.SetData(serverKey, key, v1, v2);
                return pal::FAILED(hr) ? static_cast<pal::LRESULT>(hr) : 0;
            }
            const pal::HRESULT hr = m_owner.GetData(serverKey, key, &v1, &v2);
            if (pal::FAILED(hr)) return static_cast<pal::LRESULT>(hr);
            // The area is fetched only after the owner has answered, so a failed read leaves its
            // content as it was.
            wexshare::MEM_SHAREDATA* area = link->GetShareDataPtr(rec->dwCookie);
            if (area == nullptr) {
                ZLOG_ERR0(ZELLOG_TAG_SVRD, EXLC("GetShareDataPtr(MEM_SHAREDATA) FAIL!"));
                return kFail;
            }
            std::memset(area, 0, sizeof *area);
            for (const ShareVar* v : {&v1, &v2}) {
                // Arrays of bytes that do not fit a shared value are refused before the
                // conversion. The area is already cleared by then, so the client finds zeros and
                // no part of an answer.
                if (v->type == vt::BYTE_ARRAY && v->bytes.size() > SHARE_VALUE_DATA) {
                    ZLOG_ERR(ZELLOG_TAG_SVRD, EXLC("Buffer size(%d) must not be greater than %d"),
                             static_cast<int>(v->bytes.size()), SHARE_VALUE_DATA);
                    return kFail;
                }
            }
            // The answer is built aside and copied in one piece, so a conversion that fails on the
            // second value leaves no first value behind in the area.
            auto answer = std::make_unique<DATA_ANSWER>();
            if (!ConvertVar2ShData(v1, &answer->value1) || !ConvertVar2ShData(v2, &answer->value2)) {
                ZLOG_ERR(ZELLOG_TAG_SVRD, EXLC("Can not use ConvertVar2ShData type (vt1=%d, vt2=%d)"),
                         v1.type, v2.type);
                return kFail;
            }
            std::memcpy(area, answer.get(), sizeof *answer);
            return 0;
        }
        default:
            break;
    }

    // Commands with the 290-byte record.
    CMD_RECORD rec;
    std::memcpy(&rec, pcds->lpData, sizeof rec);
    const std::string subject = Field(rec.szSubject, CMD_SUBJECT_LEN);
    // The link may be null here. Each case tests it for itself, because a request or a publication
    // has a slot to give back before it can refuse.
    IHostLink* link = m_owner.FindCookie(rec.dwCookie);
    switch (pcds->dwData) {
        // A request or publication names a slot of the request mappings: from here on the slot
        // is the server's, which frees it on every road, refusals included.
        case CMD_RQ: {
            if (link == nullptr) {
                ZLOG_ERR(ZELLOG_TAG_SVRD, EXLC("FindCookie Fail! Cookie(%d)"),
                         static_cast<int>(rec.dwCookie));
                m_owner.DiscardRequestSlot(rec.lMapID);
                return kFail;
            }
            if (!link->IsConnected()) {
                ZLOG_ERR(ZELLOG_TAG_SVRD, EXLC("Connection is closed! - Subject(%s) MapID(%ld)"),
                         subject.c_str(), static_cast<long>(rec.lMapID));
                m_owner.DiscardRequestSlot(rec.lMapID);
                return kFail;
            }
            // The slot goes to the link with this call. That is why the refusals above discard it
            // and the one below does not.
            const std::int32_t id =
                link->SendRQ(rec.dwCookie, rec.dwHandle, rec.sRecvType, rec.lMapID, rec.dwInxID, subject,
                             rec.lUserFlag, rec.lTimeOut, rec.lReplyWanted);
            // Ids start at 10, and a smaller number means that the request was not sent. A
            // returned id can therefore not be mistaken for the 0 or 1 of other answers.
            if (id < 10) {
                ZLOG_ERR(ZELLOG_TAG_SVRD, EXLC("SendRQ Fail! - Subject(%s) MapID(%ld)"), subject.c_str(),
                         static_cast<long>(rec.lMapID));
                return kFail;
            }
            return id;
        }
        case CMD_SB:
        case CMD_SBC: {
            const bool subscribe = pcds->dwData == CMD_SB;
            if (link == nullptr) {
                ZLOG_ERR(ZELLOG_TAG_SVRD,
                         subscribe ? EXLC("FindCookie Fail! - Cookie(%d) ")
                                   : EXLC("FindCookie Fail! - Cookie(%d)"),
                         static_cast<int>(rec.dwCookie));
                return kFail;
            }
            if (!link->IsConnected()) {
                if (subscribe)
                    ZLOG_ERR(ZELLOG_TAG_SVRD, EXLC("Connection is closed! - Subject(%s)"), subject.c_str());
                else
                    ZLOG_ERR0(ZELLOG_TAG_SVRD, EXLC("Connection is closed!"));
                return kFail;
            }
            int flag = 0;
            const int ok = subscribe ? link->SendSB(rec.dwCookie, subject, &flag)
                                     : link->SendSBClear(rec.dwCookie, subject, &flag);
            if (ok == 0) {
                ZLOG_ERR(ZELLOG_TAG_SVRD,
                         subscribe ? EXLC("SendSB Fail! - Subject(%s)") : EXLC("SBC Fail! - Subject(%s)"),
                         subject.c_str());
                return kFail;
            }
            // Both answers mean success: -1 tells that the call set the flag, 0 that it did not.
            // Only kFail is a refusal.
            return flag != 0 ? -1 : 0;
        }
        case CMD_PUBLISH:
            if (link == nullptr) {
                ZLOG_ERR(ZELLOG_TAG_SVRD, EXLC("FindCookie Fail! Cookie(%ld)"),
                         static_cast<long>(rec.dwCookie));
                m_owner.DiscardRequestSlot(rec.lMapID);
                return kFail;
            }
            // As with SendRQ, the slot is handed over with the call, so only the missing link
            // above discards it here.
            if (link->PublishMapped(rec.lMapID, subject) == 0) {
                ZLOG_ERR(ZELLOG_TAG_SVRD, EXLC("SendPublish Fail! - Subject(%s) MapID(%ld)"), subject.c_str(),
                         static_cast<long>(rec.lMapID));
                return kFail;
            }
            ZLOG(ZELLOG_TAG_SVRD, ZELWEXLOG_SB, EXLC("SendPublish Succeed! - Subject(%s) MapID(%ld)"),
                 subject.c_str(), static_cast<long>(rec.lMapID));
            return 0;
        case CMD_RQCLR:
            if (link == nullptr) {
                ZLOG_ERR(ZELLOG_TAG_SVRD, EXLC("FindCookie Fail! Cookie(%ld)"),
                         static_cast<long>(rec.dwCookie));
                return kFail;
            }
            if (!link->IsConnected()) {
                ZLOG_ERR0(ZELLOG_TAG_SVRD, EXLC("Connection is closed!"));
                return kFail;
            }
            // The request is named by cookie, handle and receive type. No mapping slot is
            // involved, so the refusals of this case have none to discard.
            if (link->DeleteRQ(rec.dwCookie, rec.dwHandle, rec.sRecvType) == 0) {
                ZLOG_ERR0(ZELLOG_TAG_SVRD, EXLC("SendRQClr Fail!"));
                return kFail;
            }
            ZLOG0(ZELLOG_TAG_SVRD, ZELWEXLOG_RQ, EXLC("SendRQClr Succeed!"));
            return 0;
        case CMD_CLOSE:
            if (link == nullptr) {
                ZLOG_ERR(ZELLOG_TAG_SVRD, EXLC("FindCookie Fail! Cookie(%ld)"),
                         static_cast<long>(rec.dwCookie));
                return kFail;
            }
            // Any failure code of Close is reduced to kFail.
            return pal::SUCCEEDED(m_owner.Close(rec.dwCookie)) ? 0 : kFail;
        default:
            return 1;
    }
}
