#pragma once

// Texts of the host links (internal to wexserver_hostlink): trimming of fields and list lines,
// and the messages a dropped or refused link reports.

#include <cstddef>
#include <cstring>
#include <string>

#include "wexlink/records.h"

namespace wexsvr {

// The text without leading and trailing blanks, tabs and line ends.
inline std::string Trim(const std::string& s) {
    const char* ws = " \t\v\r\n";
    const auto b = s.find_first_not_of(ws);
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(ws) - b + 1);
}

// The client address a validation frame reports (as the host saw it), trimmed.
inline std::string ValidatedAddress(const std::uint8_t* pValidation) {
    const char* text =
        reinterpret_cast<const char*>(pValidation) + offsetof(wexlink::WexCtrlValidate, szClientIp);
    return Trim(std::string(text, strnlen(text, sizeof(wexlink::WexCtrlValidate::szClientIp))));
}

// Whether a control frame from the host carries every field its code is read for. A challenge,
// validation or heartbeat result cut short is refused by the caller, never read past its end.
inline bool ControlFrameIsWhole(std::uint32_t code, int len) {
    using namespace wexlink;
    static constexpr struct {
        std::uint32_t code;
        std::size_t size;
    } kSizes[] = {
        {CTRL_CHALLENGE, offsetof(WexCtrlChallenge, dwKeyLen)},
        {CTRL_VALIDATE, sizeof(WexCtrlValidate)},
        {CTRL_HEARTBEAT_RESULT, sizeof(WexCtrlHeartbeatResult)},
    };
    std::size_t need = sizeof(WexCtrlHeader);
    for (const auto& k : kSizes)
        if (k.code == code) need = k.size;
    return len >= 0 && static_cast<std::size_t>(len) >= need;
}

inline constexpr char kTextLost[] = "Disconnected to server. Please reconnect after a while.";
inline constexpr char kTextGiveUp[] = "Disconnected to server(reconnect). Please reconnect after a while.";
inline constexpr char kTextAbnormal[] =
    "Disconnected to server(abnormal code). Please reconnect after a while.";
inline constexpr char kTextAttachFail[] = "The client's queue could not be made. Please try again later.";
inline constexpr char kTextSolveFail[] = "Client Solve Data Transfer Failed. Please try again later.";
inline constexpr char kTextPinUnreadable[] =
    "The host key of this installation (System Data/HostKey.pem) could not be read. The connection was "
    "refused; please reinstall the program.";
inline constexpr char kTextPinMismatch[] =
    "The host's public key does not match the key pinned in this installation. The connection was refused.";

// Traces the fields of an answer to the host's challenge (in wire order) between `banner` and a
// closing line, when tracing is on. The trust key is not written: it is the session key
// enciphered for the host, and a second link presents it to join the session.
void TraceAnswer(const wexlink::WexCtrlAnswer& answer, const char* banner);

}  // namespace wexsvr
