/*
 * Answers code lookups from a rule instead of stored tables: a code exists if its letter and
 * number fit the table asked for, and its name is built from that number. The fixture installs
 * these tables, a fixed day and a private user folder in the trading module before each test, and
 * takes them out afterwards.
 */
#include "trading_env.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "master_gen.h"
#include "pal/paths.h"
#include "pal/text.h"
#include "qbtest.h"

namespace tradingtest {

namespace {

constexpr unsigned kStock = 80000130, kElw = 80000131, kIndex = 80000132, kMember = 80000133;

// The fabricated masters' numbering: a letter and six digits below the table's size.
int Number(const char* code, char letter, int count) {
    // Exactly six digits are required because atoi stops at the first other character. With a
    // count of 100, "A000099" gives 99 and "A000100" gives -1.
    if (code == nullptr || std::strlen(code) != 7 || code[0] != letter) return -1;
    for (int i = 1; i < 7; ++i)
        if (code[i] < '0' || code[i] > '9') return -1;
    const int n = std::atoi(code + 1);
    return n < count ? n : -1;
}

int IndexNumber(const char* code) {
    if (code == nullptr || std::strlen(code) != 3 || code[0] != 'I') return -1;
    const int n = std::atoi(code + 1);
    // Indices count from 1, so "I00" and "I11" both give -1.
    return n >= 1 && n <= 10 ? n : -1;
}

}  // namespace

std::string K(const std::string& utf8) {
    return pal::ToCp949(utf8);
}

bool FabricatedTables::Available(unsigned id) {
    return id >= kStock && id <= kMember && missing.count(id) == 0;
}

const char* FabricatedTables::Find(unsigned id, const char* code) {
    if (!Available(id)) return nullptr;
    const bool hit = (id == kStock && Number(code, 'A', 100) >= 0) ||
                     (id == kElw && Number(code, 'J', 50) >= 0) || (id == kIndex && IndexNumber(code) >= 0) ||
                     (id == kMember && Number(code, 'A', 100) >= 0);
    // A hit returns the caller's own pointer, valid only as long as that string.
    return hit ? code : nullptr;
}

const char* FabricatedTables::Name(unsigned id, const char* code) {
    if (Find(id, code) == nullptr) return "";
    if (id == kStock || id == kMember)
        m_name = zdtest::StockName(Number(code, 'A', 100));
    else if (id == kElw)
        m_name = K("콜워런트" + std::to_string(Number(code, 'J', 50)));
    else
        m_name = K("지수" + std::to_string(IndexNumber(code)));
    // The text lives in m_name, so the next successful Name call overwrites it; copy it to keep
    // two names.
    return m_name.c_str();
}

void TradingTest::SetUp() {
    // A user folder of this test's own: nothing an earlier test of the program saved is there.
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    user = qbtest::MakeTempSubdir(std::string("user/") + test->test_suite_name() + "." + test->name());
    zelcontrol::trading::SetUserFolderForTest(user);
    zelcontrol::trading::SetTodayForTest(today);
    zelcontrol::trading::SetTablesForTest(&tables);
}

void TradingTest::TearDown() {
    // The module holds a pointer to this fixture's member, which must be dropped before the
    // fixture is destroyed.
    zelcontrol::trading::SetTablesForTest(nullptr);
    zelcontrol::trading::SetTodayForTest("");
    zelcontrol::trading::SetUserFolderForTest("");
}

}  // namespace tradingtest
