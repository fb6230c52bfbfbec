#pragma once

// File-mode replies: a reply whose flags carry FileMode (and not Err) names a file to fetch
// from, or put on, an FTP server. CFtpDd copies the reply slot, runs the transfer on a worker
// thread, patches the slot (the instruction's 80 bytes removed; FileMode cleared, or Err set
// with the failure text) and posts "_NCMSG_WEX_RECV_FTP_" with the slot's address to the notify
// window, which hands the slot back with OnRecvFtp and delivers it as an ordinary reply.
//
// Host-named local files stay inside the settings' transfer folder; servers are limited to
// the settings' list; passwords are never logged.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "pal/types.h"
#include "wexclient/ftp/ftp_common.h"
#include "wexshare/records.h"

namespace wexcli::ftp {

// Bits of the slot's flag word used here.
inline constexpr std::int32_t kSlotMsgFlag = 0x02;
inline constexpr std::int32_t kSlotFileMode = 0x10;
inline constexpr std::int32_t kSlotErr = 0x20;
inline constexpr std::int32_t kKeepAfterTransfer = 0x6E;  // MsgFlag, PKI_sign, Cipher, Err, Cont
inline constexpr std::int32_t kFailedTransfer = 0x22;     // Err, MsgFlag
inline constexpr int kInstructionBytes = 80;              // data bytes that belong to the instruction
inline constexpr int kInstructionMax = 255;
inline constexpr char kFailedText[] = "00000 [FTP_DD] File reception failed";

// "_NCMSG_WEX_RECV_FTP_".
pal::UINT RecvFtpMessage();

// Whether a reply slot asks for a transfer (FileMode set, Err clear).
inline bool IsFileModeReply(const wexshare::MEM_RP_SLOT& slot) {
    return (slot.lFlags & kSlotFileMode) != 0 && (slot.lFlags & kSlotErr) == 0;
}

// The daily transfer log "<log folder>/<month><day>Ftp.log" (appended; no password in it).
class CFtpTransferLog {
public:
    explicit CFtpTransferLog(const std::string& strLogDir);
    void Begin();  // two empty lines
    void Line(const std::string& text);
    const std::string& Path() const { return m_strPath; }

private:
    std::string m_strPath;
};

// The instruction with its password field (the fourth) written as "****".
std::string MaskInstruction(const std::string& instruction);

// The instruction of a slot: message text 2, ",", and the data's first text (within the
// instruction's bytes and the data length), at most 255 characters.
std::string BuildInstruction(const wexshare::MEM_RP_SLOT& slot);

// Resolves a host-given local name in place (see the class comment): "@WINDOWS@rel" under the
// Windows stand-in, "@PIM@rel" under the project's "Path" setting, "@other@rel" and a plain
// name under the transfer folder. Creates the result's folder. false (with the reason in
// *pstrError) when the name is absolute, holds "..", or ends outside the transfer folder, and
// for "@PIM@" without a project or a "Path": the name is not kept as it came, since the file
// would then land in a folder the host did not mean.
// "@PIM@" names are held to the transfer folder as well. The project's "Path" is the
// installation folder itself, where the programs and libraries lie; a file named by a network
// reply must never be able to replace one of them. With the installation's own "Path" every
// "@PIM@" transfer is therefore refused ("local file outside the transfer folder"), which the
// README's security notes tell the user.
bool ResolveFtpLocalPath(std::string& strName, const FtpSettings& settings, std::string* pstrError = nullptr);

// Runs one instruction: 1 on a completed transfer, else 0.
int RunFtpDd(const std::string& instruction, const FtpSettings& settings, CFtpTransferLog& log);

// Applies the outcome to the slot: completed keeps the flags of kKeepAfterTransfer, a failure
// sets kFailedTransfer and message text 1; the instruction's bytes leave the data (a slot with
// fewer data bytes than that ends with none).
void PatchSlot(wexshare::MEM_RP_SLOT& slot, bool bCompleted);

class CFtpDd {
public:
    CFtpDd();
    ~CFtpDd();  // waits for a running transfer
    CFtpDd(const CFtpDd&) = delete;
    CFtpDd& operator=(const CFtpDd&) = delete;

    // Settings of the transfers; read when the connection manager knows its project.
    void SetSettings(FtpSettings settings) { m_settings = std::move(settings); }
    const FtpSettings& GetSettings() const { return m_settings; }

    bool IsInFlight() const { return m_bInFlight.load(); }

    // Starts the transfer of a file-mode reply for the notify window. 1 when the thread runs;
    // 0 when the user may not transfer (only employees on TCPIP 0 or INTERNET 1), the thread
    // cannot start, or a transfer is in flight (the caller then delivers the reply as it is).
    int StartFtpDd(const wexshare::MEM_RP_SLOT& slot, std::int16_t sUserType, std::int16_t sProtocol,
                   pal::HWND hNotifyWnd);

    // "_NCMSG_WEX_RECV_FTP_" arrived with wParam: clears the in-flight mark and returns the
    // patched slot for the ordinary reply road, or null when wParam is not this object's slot.
    wexshare::MEM_RP_SLOT* OnRecvFtp(pal::WPARAM wParam);

private:
    void ThreadProc(pal::HWND hNotifyWnd);

    FtpSettings m_settings;
    std::unique_ptr<wexshare::MEM_RP_SLOT> m_pBuffer;
    std::atomic<bool> m_bInFlight{false};
    std::thread m_thread;
};

}  // namespace wexcli::ftp
