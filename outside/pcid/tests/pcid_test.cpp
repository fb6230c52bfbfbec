// The PC-identity collector over test interface folders, and once over the machine itself.

#include <gtest/gtest.h>
#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <sys/socket.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "pcid/pcid.h"
#include "qbtest.h"

namespace {

// Builds small interface folders from tables and checks which address the collector picks, or that
// it picks none. The last test runs the real entry point and compares it with an address obtained
// independently through getifaddrs. Null members stand for files that are left out, which lets a
// table cover incomplete folders.
struct Iface {
    const char* name;
    const char* index;  // nullptr: no "ifindex" file
    const char* flags;  // nullptr: no "flags" file
    const char* address;
};

std::string MakeNetDir(const std::vector<Iface>& ifaces) {
    static int made = 0;
    // The counter gives each call its own folder, so interfaces from one table cannot leak into
    // the next.
    const std::string dir = qbtest::MakeTempSubdir("net" + std::to_string(++made));
    for (const Iface& i : ifaces) {
        const std::string base = dir + "/" + i.name + "/";
        qbtest::WriteFile(base + "address", std::string(i.address) + "\n");
        if (i.index != nullptr) qbtest::WriteFile(base + "ifindex", std::string(i.index) + "\n");
        if (i.flags != nullptr) qbtest::WriteFile(base + "flags", std::string(i.flags) + "\n");
    }
    return dir;
}

std::string Mac(const PCID_RECORD& rec) {
    // The length is given because the 12 digits fill the field and no zero ends them.
    return std::string(rec.szMacAddr, sizeof rec.szMacAddr);
}

}  // namespace

TEST(pcid, FirstNonLoopbackInterfaceByIndex) {
    // The order of the table is not the order of the indexes: eth0 (2) must win over wlan0 (3),
    // although loop2 has a lower index and a valid address and only its flag rules it out.
    const std::string dir = MakeNetDir({
        {"lo", "1", "0x9", "00:00:00:00:00:00"},
        {"wlan0", "3", "0x1003", "aa:bb:cc:dd:ee:0f"},
        {"eth0", "2", "0x1003", "02:fc:0a:00:b0:01"},
        {"loop2", "0", "0x9", "12:34:56:78:9a:bc"},  // a loopback with an address
    });
    PCID_RECORD rec{};
    ASSERT_EQ(0, pcid::GetIdentityFrom(dir, &rec, 0));
    EXPECT_EQ(PCID_MAC_VALID, rec.cValid & PCID_MAC_VALID);
    EXPECT_EQ("02FC0A00B001", Mac(rec));
}

TEST(pcid, InterfacesWithoutAUsableAddressAreSkipped) {
    // The three unusable addresses have lower indexes than eth2, so picking any of them would
    // show. The missing flags file of eth2 must not exclude it.
    const std::string dir = MakeNetDir({
        {"eth0", "2", "0x1003", "00:00:00:00:00:00"},                                     // zero
        {"ib0", "3", "0x1003", "80:00:02:08:fe:80:00:00:00:00:00:00:00:00:00:00:00:00"},  // not 6 bytes
        {"eth1", "4", "0x1003", "zz:00:00:00:00:01"},                                     // not hex
        {"eth2", "5", nullptr, "de:ad:be:ef:00:05"},
    });
    PCID_RECORD rec{};
    ASSERT_EQ(0, pcid::GetIdentityFrom(dir, &rec, 0));
    EXPECT_EQ("DEADBEEF0005", Mac(rec));
}

TEST(pcid, NoAddressLeavesTheRecordEmpty) {
    struct Case {
        std::string dir;
        int option;
    };
    const Case cases[] = {
        {MakeNetDir({{"lo", "1", "0x9", "00:00:00:00:00:00"}}), 0},
        {qbtest::TempDir() + "/no-such-folder", 0},
        {MakeNetDir({{"eth0", "2", "0x1003", "02:fc:0a:00:b0:01"}}), 1},
    };
    for (const Case& c : cases) {
        PCID_RECORD rec;
        // The non-zero fill makes it visible whether the call itself cleared the record.
        std::memset(&rec, 0x5A, sizeof rec);
        EXPECT_NE(0, pcid::GetIdentityFrom(c.dir, &rec, c.option)) << c.dir;
        // Another option returns before the record is cleared, so its content is checked only for
        // option 0.
        if (c.option == 0) {
            EXPECT_EQ(0, rec.cValid & PCID_MAC_VALID);
            EXPECT_EQ(std::string(12, '\0'), Mac(rec));
        }
    }
    EXPECT_NE(0, pcid_GetIdentity(nullptr, 0));
}

// The machine's own first hardware address, as the kernel lists its interfaces.
TEST(pcid, MatchesTheMachinesInterfaces) {
    std::string expected;
    ifaddrs* list = nullptr;
    ASSERT_EQ(0, getifaddrs(&list));
    for (ifaddrs* it = list; it != nullptr && expected.empty(); it = it->ifa_next) {
        // Only AF_PACKET entries carry a sockaddr_ll, so this test must come before the cast
        // below.
        if (it->ifa_addr == nullptr || it->ifa_addr->sa_family != AF_PACKET) continue;
        if ((it->ifa_flags & IFF_LOOPBACK) != 0) continue;
        const auto* ll = reinterpret_cast<const sockaddr_ll*>(it->ifa_addr);
        if (ll->sll_halen != 6) continue;
        char text[13] = {};
        // Each call writes two digits and a zero; the last one ends at text[12], the final element
        // of the 13.
        for (int i = 0; i < 6; ++i)
            std::snprintf(text + 2 * i, 3, "%02X", ll->sll_addr[i]);
        if (std::string(text) != "000000000000") expected = text;
    }
    freeifaddrs(list);

    PCID_RECORD rec{};
    const int rc = pcid_GetIdentity(&rec, 0);
    // Without a card the collector has to fail as well, and this is checked before the test is
    // skipped.
    if (expected.empty()) {
        EXPECT_NE(0, rc);
        GTEST_SKIP() << "no network card on this machine";
    }
    ASSERT_EQ(0, rc);
    EXPECT_EQ(PCID_MAC_VALID, rec.cValid & PCID_MAC_VALID);
    EXPECT_EQ(expected, Mac(rec));
}
