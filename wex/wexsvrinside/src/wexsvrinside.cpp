// The fill publication plug-in: the service table, the stored employee number and cipher
// contexts, and the exports the PC server calls.

#include "wexsvrinside/wexsvrinside.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "converters.h"
#include "wexshare/session_cipher.h"
#include "zelutil/zellog.h"

namespace wexsvrinside {
namespace {

using ServiceTable = std::map<std::string, std::unique_ptr<CPublicPb>>;

// Maps each service subject to the one converter object that serves all its calls. The look-up is
// an exact, case-sensitive match, and the converter class fixes the reply size, the publication
// size and the subject word.
ServiceTable MakeServiceTable() {
    ServiceTable table;
    table.emplace("ordfs.cstdvtvord", std::make_unique<COrdfsCstdrvtord>());
    table.emplace("ordss.cststkord", std::make_unique<COrdssCststkord>());
    table.emplace("ordss.cmstkord", std::make_unique<COrdssCmstkord>());
    table.emplace("ordfs.cmdvtvord", std::make_unique<COrdfsCmdvtvord>());
    table.emplace("ordbs.bndord", std::make_unique<COrdbsBndord>());
    table.emplace("ordfs.cmedvtvord", std::make_unique<COrdfsCmedvtvord>());
    table.emplace("ordfs.erxdvtvord", std::make_unique<COrdfsErxdvtvord>());
    table.emplace("minifs.tsorder.prc", std::make_unique<CMinifsTsorderPrc>());
    table.emplace("ordfs.combdvtvord", std::make_unique<COrdfsCombdvtvord>());
    return table;
}

// Built at load, destroyed at unload.
ServiceTable g_Services = MakeServiceTable();
// Owns the text that the m_pEmpNo of every converter points to, so it may only be changed together
// with those pointers.
std::optional<std::string> g_EmpNo;
wexshare::SessionCipher g_Cipher;

CPublicPb* FindService(const char* subject) {
    // A std::string key cannot be built from a null pointer, so null has to be caught before the
    // look-up.
    if (subject == nullptr) return nullptr;
    const auto it = g_Services.find(subject);
    return it == g_Services.end() ? nullptr : it->second.get();
}

}  // namespace
}  // namespace wexsvrinside

using namespace wexsvrinside;

int SetInsidePrivateKey(const unsigned char* key, int len) {
    // The length is not passed on to SessionCipherInit, so it only has to reach the minimum; a
    // longer key is accepted.
    if (key == nullptr || len < wexshare::SESSION_KEY_LEN) return 0;
    return wexshare::SessionCipherInit(g_Cipher, key) ? 1 : 0;
}

void SetEmpNo(const char* empNo) {
    if (empNo != nullptr)
        g_EmpNo = empNo;
    else
        g_EmpNo.reset();
    // Taken after the change above and handed to all converters each time, since a reset ends the
    // old string and a pointer kept to it would dangle.
    const std::string* stored = g_EmpNo ? &*g_EmpNo : nullptr;
    for (auto& [subject, converter] : g_Services)
        converter->m_pEmpNo = stored;
}

int IsRegistService(const char* subject) {
    return FindService(subject) != nullptr ? 1 : 0;
}

int GetFRevadorPbCounter(const char* subject, const char* reply, int len, void* /*reserved*/) {
    const CPublicPb* converter = FindService(subject);
    // The size test has to come before GetPbCount, which reads the count at a fixed offset.
    if (converter == nullptr || reply == nullptr || !converter->CheckSize(len)) return 0;
    return converter->GetPbCount(reply, len);
}

int CopyFRevadorRp2Pb(int index, const char* subject, const char* key, const char* reply, int len, char* pb,
                      std::int32_t* pbLen, char* pbSubject) {
    // The caller provides room for the service's whole publication, up to 404 bytes, and 33 bytes
    // for the subject. The incoming *pbLen is not read as a capacity.
    if (subject == nullptr || key == nullptr || reply == nullptr || pb == nullptr || pbSubject == nullptr ||
        pbLen == nullptr) {
        ZLOG_ERR(ZELLOG_TAG_SVRD, "Parameters for CopyFRevadorRp2Pb (%x,%x,%x,%x,%x) can not be NULL.",
                 static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(subject)),
                 static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(key)),
                 static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(reply)),
                 static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(pb)),
                 static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(pbSubject)));
        return 0;
    }
    const CPublicPb* converter = FindService(subject);
    if (converter == nullptr || !converter->CheckSize(len)) return 0;
    // A local length keeps *pbLen unchanged when Convert refuses the reply.
    int written = 0;
    if (!converter->Convert(index, key, reply, len, pb, &written, pbSubject)) return 0;
    *pbLen = written;
    return 1;
}
