/*
 * Carries out the file transfer that a reply asks for, on a worker thread, and hands the reply
 * back once it is over. StartFtpDd copies the slot into the object's own buffer; the worker builds
 * the instruction from it, runs the transfer, patches the slot and posts its address to the notify
 * window. The window's side then calls OnRecvFtp to get the slot and free the object for the next
 * transfer. The in-flight mark spans that whole round trip, so one buffer is enough. Local names
 * are confined to the transfer folder and servers to the configured list before a connection is
 * made.
 */
#include "wexclient/ftp/ftp_dd.h"

#include <cctype>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <vector>

#include "fmt.h"
#include "pal/ftp_client.h"
#include "pal/message.h"
#include "pal/paths.h"
#include "zelLang/zelLang.h"
#include "zelutil/syspath.h"

namespace wexcli::ftp {
namespace fs = std::filesystem;

namespace {

constexpr char kBanner[] = "<<<<<<<<<<  FTP_DD  >>>>>>>>>>>>";

std::string Upper(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// Empty fields are kept, so positions stay fixed: "G,,x," gives four fields, the second and the
// last empty. Even an empty text gives one field, so fields[0] exists for every input.
std::vector<std::string> SplitFields(const std::string& text) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (;;) {
        const auto comma = text.find(',', start);
        fields.push_back(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) return fields;
        start = comma + 1;
    }
}

// A field of fixed width as a text (up to its first NUL).
std::string Field(const char* p, std::size_t width) {
    // strnlen stops at the width, so a field filled to its last byte without a NUL is not read
    // past its end.
    return std::string(p, strnlen(p, width));
}

// Whether `path` lies inside `dir` (both absolute and lexically normal).
bool IsInside(const fs::path& path, const fs::path& dir) {
    auto p = path.begin();
    for (auto d = dir.begin(); d != dir.end(); ++d, ++p) {
        if (d->empty()) continue;  // a trailing separator
        // Whole path elements are compared, so "/d/Download2/x" does not count as inside
        // "/d/Download" although the text starts the same.
        if (p == path.end() || *p != *d) return false;
    }
    // Something must be left over after the folder's own elements: the folder itself is not inside
    // itself.
    return p != path.end();
}

// Looks at whole elements, so a name such as "a..b" passes. It has to run before lexically_normal,
// which would fold "sub/../x" to "x" and hide the "..".
bool HasDotDot(const fs::path& path) {
    for (const auto& part : path)
        if (part == "..") return true;
    return false;
}

}  // namespace

// The worker posts this number and the receiving window must compare against the same one, so both
// sides get it from here. It is registered on the first call and kept.
pal::UINT RecvFtpMessage() {
    static const pal::UINT message = pal::RegisterWindowMessage("_NCMSG_WEX_RECV_FTP_");
    return message;
}

// ---- Transfer log ----

CFtpTransferLog::CFtpTransferLog(const std::string& strLogDir) {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    // The name is fixed at construction: a transfer that runs past midnight stays in the file of
    // the day it began, while the stamp of each line is taken anew.
    m_strPath = Fmt("%s/%d%dFtp.log", strLogDir.c_str(), tm.tm_mon + 1, tm.tm_mday);
}

void CFtpTransferLog::Begin() {
    std::ofstream out(m_strPath, std::ios::app | std::ios::binary);
    out << "\n\n";
}

void CFtpTransferLog::Line(const std::string& text) {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    // The file is opened and closed for each line, so what has been logged is written out before
    // the next step starts. If it cannot be opened the line is dropped without an error.
    std::ofstream out(m_strPath, std::ios::app | std::ios::binary);
    out << Fmt("[%02d%02d/%02d:%02d] ", tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min) << text << "\n";
}

// "G,host,user,pw,a,b" becomes "G,host,user,****,a,b". With fewer than four fields there is no
// password position, and the text comes back unchanged.
std::string MaskInstruction(const std::string& instruction) {
    auto fields = SplitFields(instruction);
    if (fields.size() < 4) return instruction;
    fields[3] = "****";
    std::string out;
    for (std::size_t i = 0; i < fields.size(); ++i)
        out += (i ? "," : "") + fields[i];
    return out;
}

// The command is in message text 2 and the rest at the start of the data: "G" and
// "host,user,pw,a,b" join to "G,host,user,pw,a,b". A negative length counts as no data, and
// reading stops at kInstructionBytes because the reply's own data follows there.
std::string BuildInstruction(const wexshare::MEM_RP_SLOT& slot) {
    const std::size_t dataLen =
        slot.lDataLen <= 0
            ? 0
            : std::min<std::size_t>(static_cast<std::size_t>(slot.lDataLen), kInstructionBytes);
    std::string text = Field(slot.szMsg2, sizeof slot.szMsg2) + "," + Field(slot.szData, dataLen);
    if (text.size() > kInstructionMax) text.resize(kInstructionMax);
    return text;
}

// ---- Local names ----

bool ResolveFtpLocalPath(std::string& strName, const FtpSettings& settings, std::string* pstrError) {
    // Turns the name from the instruction into an absolute path below the transfer folder and
    // creates its parent folders. strName is replaced on success alone; on a refusal it keeps its
    // value and the reason goes to pstrError, which may be null.
    auto fail = [&](std::string text) {
        if (pstrError) *pstrError = std::move(text);
        return false;
    };
    if (settings.strTransferDir.empty()) return fail(EXLC("FTP Error: no transfer folder"));
    const fs::path root = fs::path(settings.strTransferDir).lexically_normal();
    const std::string name = pal::NativePath(strName);

    fs::path base = root;
    std::string rel = name;
    // "@WINDOWS@/temp/a.dat" splits into the key WINDOWS and the rest "/temp/a.dat". A key that is
    // neither WINDOWS nor PIM leaves the base at the transfer folder, so "@other@sub/c.dat" ends
    // as sub/c.dat there.
    if (name.size() > 1 && name[0] == '@') {
        const auto second = name.find('@', 1);
        if (second == std::string::npos)
            return fail(Fmt(EXLC("FTP Error: bad local file name(%s)"), name.c_str()));
        const std::string key = Upper(name.substr(1, second - 1));
        rel = name.substr(second + 1);
        if (key == "WINDOWS") {
            base = fs::path(WindowsFolder(settings));
        } else if (key == "PIM") {
            if (settings.strProject.empty())
                return fail(Fmt(EXLC("Project Name Not Set -%s"), settings.strProject.c_str()));
            char path[260] = {};
            const std::string key0 = std::string(zelGetRegistryRoot(0)) + settings.strProject;
            if (!ReadRegString(pal::HKEY_CURRENT_USER, key0.c_str(), "Path", "", path, sizeof path) || !*path)
                return fail(EXLC("Failed to read Path!"));
            // The folder is taken as the host meant it, but the result must still lie inside
            // the transfer folder (below): "Path" is normally the installation folder, and a
            // reply must not write over the programs and libraries there.
            base = fs::path(pal::NativePath(path));
        }
    } else if (!name.empty() && name[0] == '/') {
        return fail(Fmt(EXLC("FTP Error: absolute local file name(%s)"), name.c_str()));
    }
    // The relative part hangs below its folder whether or not it starts with a separator.
    while (!rel.empty() && rel[0] == '/')
        rel.erase(0, 1);
    // The leading separators had to go first: joining a base with an absolute path discards the
    // base.
    const fs::path relPath(rel);
    if (rel.empty() || HasDotDot(relPath) || HasDotDot(base))
        return fail(Fmt(EXLC("FTP Error: bad local file name(%s)"), name.c_str()));
    const fs::path result = (base / relPath).lexically_normal();
    // This check is on the text of the path alone and comes before any folder is created; the one
    // below repeats it with links resolved.
    if (!base.is_absolute() || !IsInside(result, root))
        return fail(Fmt(EXLC("FTP Error: local file outside the transfer folder(%s)"), name.c_str()));
    std::error_code ec;
    fs::create_directories(result.parent_path(), ec);
    // A link inside the folder must not lead out of it.
    const fs::path real = fs::weakly_canonical(result, ec);
    const fs::path realRoot = fs::weakly_canonical(root, ec);
    if (ec || !IsInside(real, realRoot))
        return fail(Fmt(EXLC("FTP Error: local file outside the transfer folder(%s)"), name.c_str()));
    strName = result.string();
    return true;
}

// ---- One transfer ----

int RunFtpDd(const std::string& instruction, const FtpSettings& settings, CFtpTransferLog& log) {
    // Only this masked form may reach the two logs, because the instruction itself holds the
    // password.
    const std::string masked = MaskInstruction(instruction);
    log.Begin();
    log.Line(kBanner);
    log.Line(masked);
    ClientLog(LogKind::Trace, "FTP_DD");
    ClientLog(LogKind::Trace, kBanner);
    ClientLog(LogKind::Trace, masked);
    auto fail = [&](const std::string& text) {
        ClientLog(LogKind::Error, text);
        log.Line(text);
        return 0;
    };

    static const char* const kMissing[] = {
        "Ftp Information Decomposition Error(Command)",    "Ftp Information Decomposition Error(IP Addr)",
        "Ftp Information Decomposition Error(Login Name)", "Ftp Information Decomposition Error(Password)",
        "Ftp Information Decomposition Error(Host File)",  "Ftp Information Decomposition Error(Local File)"};
    const auto fields = SplitFields(instruction);
    for (std::size_t i = 0; i < 6; ++i) {
        // The index of the first absent field picks the text: "G,host" has two fields, so i = 2
        // reports the login name. Fields after the sixth are ignored.
        if (i >= fields.size()) return fail(EXLC(kMissing[i]));
    }
    const std::string command = fields[0];
    const std::string address = TrimBlanks(fields[1]);
    // The loop has shown that the fields exist; these checks catch the ones that exist but are
    // empty, or blank in the case of the address.
    if (command.empty()) return fail(EXLC(kMissing[0]));
    if (address.empty()) return fail(EXLC(kMissing[1]));
    const std::string login = fields[2].empty() ? "anonymous" : fields[2];
    const std::string password = fields[3].empty() ? settings.strDefaultPassword : fields[3];
    const std::string hostFile = TrimBlanks(fields[4]);
    std::string localFile = TrimBlanks(fields[5]);
    if (hostFile.empty()) return fail(EXLC("FTP Error: no host file name"));
    if (localFile.empty()) return fail(EXLC("FTP Error: No Locale Name"));

    // The command letters are the host's capitals: "G" receives, "P" sends, and any other letter
    // (a lower-case one included) ends the instruction without a transfer.
    const char verb = command[0];
    if (verb != 'G' && verb != 'P') return fail(Fmt(EXLC("FTP Error: unknown command(%s)"), command.c_str()));
    std::string why;
    // From here on localFile is the absolute path, which the later messages and the transfer
    // itself use.
    if (!ResolveFtpLocalPath(localFile, settings, &why)) return fail(why);
    log.Line(Fmt(EXLC("Local filename %s"), localFile.c_str()));
    if (verb == 'P') {
        std::error_code ec;
        // A missing file is found before the connection, so the server is not contacted for
        // nothing.
        if (!fs::is_regular_file(localFile, ec))
            return fail(Fmt(EXLC("Ftp Send Fail! - SendFile failed(%s)"), localFile.c_str()));
    }
    // Must stay ahead of Connect: the address comes from the reply, and the login and password go
    // to whatever server is connected.
    if (!IsAllowedServer(settings, address))
        return fail(Fmt(EXLC("FTP Error: server not in the settings(%s)"), address.c_str()));

    std::string host;
    int port = 0;
    pal::FtpClient ftp;
    // A failed split is given the client's own bad-hostname code, so both kinds of failure share
    // one table of texts.
    int rc = SplitServerAddress(address, &host, &port) ? ftp.Connect(host, port, login, password)
                                                       : static_cast<int>(pal::FtpClient::kBadHostname);
    if (rc != 0) return fail(Fmt("%s (%s)", FtpConnectErrorText(rc), address.c_str()));
    ftp.TakeResponseLines();  // the greeting
    log.Line(Fmt(EXLC("Ftp Connect %s"), address.c_str()));

    // The second command letter picks the type: "GA" and "PA" transfer as ASCII, while "G" or "P"
    // alone, or with another letter, transfers as image.
    const int type =
        command.size() > 1 && command[1] == 'A' ? pal::FtpClient::kAscii : pal::FtpClient::kImage;
    static const char* const kTypeFail[] = {"", "Ftp SetTransferType Fail! - invalid type(%s)",
                                            "Ftp SetTransferType Fail! - no response from server(%s)",
                                            "Ftp SetTransferType Fail! - request denied by server(%s)"};
    rc = ftp.SetTransferType(type);
    if (rc != 0) {
        ftp.Close();
        return fail(Fmt(EXLC(kTypeFail[rc]), localFile.c_str()));
    }
    if (verb == 'G') {
        static const char* const kRecvFail[] = {
            "",
            "Ftp Receive Fail! - data port could not be opened(%s)",
            "Ftp Receive Fail! - PORT command failed(%s)",
            "Ftp Receive Fail! - RETR command failed(%s)",
            "Ftp Receive Fail! - Server failed to connect on data port(%s)",
            "Ftp Receive Fail! - Connection terminated before completion(%s)"};
        rc = ftp.ReceiveFile(localFile, hostFile);
        ftp.Close();
        // The result is the index into the texts; a code outside 1 to 5 falls back to the last
        // one, so the table is not read out of bounds.
        if (rc != 0) return fail(Fmt(EXLC(kRecvFail[rc >= 1 && rc <= 5 ? rc : 5]), localFile.c_str()));
        log.Line(Fmt(EXLC("Ftp Receive Success Host File(%s)"), hostFile.c_str()));
        log.Line(Fmt(EXLC("Ftp Receive Success Local File(%s)"), localFile.c_str()));
        log.Line(EXLC("Ftp Close Success"));
        return 1;
    }
    static const char* const kSendFail[] = {"",
                                            "Ftp Send Fail! - data port could not be opened(%s)",
                                            "Ftp Send Fail! - PORT command failed(%s)",
                                            "Ftp Send Fail! - STOR command failed(%s)",
                                            "Ftp Send Fail! - Server failed to connect on data port(%s)",
                                            "Ftp Send Fail! - Connection terminated before completion(%s)",
                                            "Ftp Send Fail! - accept a connect failed(%s)",
                                            "Ftp Send Fail! - SendFile failed(%s)"};
    rc = ftp.SendFile(localFile, hostFile);
    ftp.Close();
    if (rc != 0) return fail(Fmt(EXLC(kSendFail[rc >= 1 && rc <= 7 ? rc : 7]), localFile.c_str()));
    log.Line(EXLC("Ftp Close Success"));
    return 1;
}

// Makes the slot look like an ordinary reply: the instruction is cut from the front of the data,
// and the flags, plus message text 1 after a failure, show how the transfer went. The reply's own
// data survives a failed transfer too.
void PatchSlot(wexshare::MEM_RP_SLOT& slot, bool bCompleted) {
    if (bCompleted) {
        slot.lFlags &= kKeepAfterTransfer;
    } else {
        slot.lFlags |= kFailedTransfer;
        std::memset(slot.szMsg1, 0, sizeof slot.szMsg1);
        std::strncpy(slot.szMsg1, EXLC(kFailedText), sizeof slot.szMsg1 - 1);
    }
    const std::int32_t len = std::clamp<std::int32_t>(slot.lDataLen, 0, wexshare::SIZE_DATA);
    if (len <= kInstructionBytes) {
        slot.lDataLen = 0;
        return;
    }
    // The ranges can overlap, hence memmove: with 200 bytes of data and an 80-byte instruction,
    // 120 bytes move from offset 80 to 0. With 87 bytes, 7 are left.
    std::memmove(slot.szData, slot.szData + kInstructionBytes,
                 static_cast<std::size_t>(len - kInstructionBytes));
    slot.lDataLen = len - kInstructionBytes;
}

// ---- The transfer object ----

CFtpDd::CFtpDd() : m_pBuffer(std::make_unique<wexshare::MEM_RP_SLOT>()) {}

// Blocks until a running transfer ends. The worker uses this object's buffer and settings, and
// destroying a thread that is still joinable would terminate the process.
CFtpDd::~CFtpDd() {
    if (m_thread.joinable()) m_thread.join();
}

// Returns 1 when the worker has started and 0 when the caller keeps the reply. m_thread has no
// lock, so this and OnRecvFtp must not run at the same time.
int CFtpDd::StartFtpDd(const wexshare::MEM_RP_SLOT& slot, std::int16_t sUserType, std::int16_t sProtocol,
                       pal::HWND hNotifyWnd) {
    if (m_bInFlight.load()) return 0;
    if (sUserType != 3 || (sProtocol != 0 && sProtocol != 1)) {
        ClientLog(
            LogKind::Error,
            EXLC("PIM_FTP can be set only when the protocol is TCPIP/INTERNET and only for employees!"));
        return 0;
    }
    if (m_thread.joinable()) m_thread.join();  // the last transfer has posted its end
    // The worker gets its own copy, so the caller's slot may go once this returns. The slot handed
    // out by the previous OnRecvFtp is overwritten here.
    std::memcpy(m_pBuffer.get(), &slot, sizeof slot);
    // Set before the thread exists: the worker may clear the mark itself, and setting it
    // afterwards could undo that for good.
    m_bInFlight = true;
    try {
        m_thread = std::thread(&CFtpDd::ThreadProc, this, hNotifyWnd);
    } catch (...) {
        ClientLog(LogKind::Error, EXLC("FTP Thread creation failed"));
        m_bInFlight = false;
        return 0;
    }
    return 1;
}

void CFtpDd::ThreadProc(pal::HWND hNotifyWnd) {
    wexshare::MEM_RP_SLOT& slot = *m_pBuffer;
    CFtpTransferLog log(m_settings.strLogDir);
    bool completed = false;
    if (slot.lDataLen < kInstructionBytes) {
        // The data cannot hold the instruction: refuse the transfer, the requester gets Err.
        const std::string text = Fmt(EXLC("FTP Error: reply data shorter than the instruction(%ld)"),
                                     static_cast<long>(slot.lDataLen));
        ClientLog(LogKind::Error, text);
        log.Begin();
        log.Line(text);
    } else {
        completed = RunFtpDd(BuildInstruction(slot), m_settings, log) == 1;
    }
    // The slot must be finished before the message goes out, since the window's side may take it
    // over at once. The worker does not touch it after posting.
    PatchSlot(slot, completed);
    if (!pal::PostMessage(hNotifyWnd, RecvFtpMessage(), reinterpret_cast<pal::WPARAM>(m_pBuffer.get()), 0)) {
        // The client closed meanwhile (its requests went with it): nothing hands the slot back,
        // so the mark is cleared here, or no file-mode reply would ever get a transfer again.
        ClientLog(LogKind::Error, EXLC("FTP_DD: the notify window is gone"));
        m_bInFlight = false;
    }
}

// Ends the round trip for a message whose wParam is this object's buffer; any other value gives
// nullptr and changes nothing. The slot stays owned by this object and holds its contents until
// the next StartFtpDd.
wexshare::MEM_RP_SLOT* CFtpDd::OnRecvFtp(pal::WPARAM wParam) {
    if (wParam != reinterpret_cast<pal::WPARAM>(m_pBuffer.get())) return nullptr;
    if (m_thread.joinable()) m_thread.join();  // it has posted: it is ending
    m_bInFlight = false;
    return m_pBuffer.get();
}

}  // namespace wexcli::ftp
