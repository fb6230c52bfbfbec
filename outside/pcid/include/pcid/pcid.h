#pragma once

// PC-identity collector: the machine's identity record, of which the PC server uses the
// network card address.

#include <cstddef>
#include <string>

#include "qb/export.h"

#pragma pack(push, 1)
struct PCID_RECORD {
    unsigned char cValid;  // 0: bit 0 set when szMacAddr holds the address
    char res1[791];
    char szMacAddr[12];  // 792: 12 upper-case hexadecimal digits
    char res804[256];
};
#pragma pack(pop)
static_assert(sizeof(PCID_RECORD) == 1060);
static_assert(offsetof(PCID_RECORD, szMacAddr) == 792);

inline constexpr unsigned char PCID_MAC_VALID = 0x01;

// Fills the 1060-byte record (option 0) from the machine's network interfaces: the hardware
// address of the first interface, by interface index, that is not a loopback and has a
// non-zero 6-byte address. 0 when the address was found; -1 otherwise (the record is then
// zero, bit 0 of byte 0 clear) and for a null record or another option.
QB_EXPORT_C int pcid_GetIdentity(void* record, int option);

namespace pcid {

// pcid_GetIdentity over an interface folder laid out like /sys/class/net: one folder per
// interface holding "address", "ifindex" and "flags".
int GetIdentityFrom(const std::string& strNetDir, void* record, int option);

}  // namespace pcid
