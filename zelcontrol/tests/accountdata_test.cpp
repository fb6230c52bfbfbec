// The process-wide account list: listed accounts, the history and the listeners.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../trading/accountdata.h"

namespace {

// The list is one object for the whole process, so records left by one test would reach the next;
// it is emptied on both sides of each test.
class AccountDataTest : public ::testing::Test {
protected:
    void SetUp() override { data->RemoveAll(); }
    void TearDown() override { data->RemoveAll(); }
    std::string NoAt(int i) {
        // The "x" shows that the getter writes its output: a position outside the list must give
        // "", not leave the old text.
        std::string s = "x";
        data->GetAccountNoAt(i, s);
        return s;
    }
    zelcontrol::IAccountInfo* data = zelGetAccountInfo();
};

TEST_F(AccountDataTest, IsOneObjectWithItsDefaults) {
    EXPECT_EQ(zelGetAccountInfo(), data);
    EXPECT_EQ(data->GetOptionA(), 1);
    EXPECT_EQ(data->GetOptionB(), 1);
    EXPECT_EQ(data->GetOptionC(), 0);
    EXPECT_EQ(data->SetOptionC(7), 7);
    EXPECT_EQ(data->GetOptionC(), 7);
    // Put back to 0, because the object outlives the test and the check above expects the default.
    data->SetOptionC(0);
}

// The last argument of AddAccount chooses the sequence: 0 lists the account, 1 puts it in the
// history. Positions run through the listed accounts first and then the history, while
// GetRecordCount counts the listed ones alone. Adding 1111111, 2222222 and 1111111 again therefore
// gives two records, with 1111111 in front.
TEST_F(AccountDataTest, HistoryKeepsOneRecordPerKeyNewestFirst) {
    EXPECT_TRUE(data->AddAccount("1111111", "", 1));
    EXPECT_TRUE(data->AddAccount("2222222", "", 1));
    EXPECT_TRUE(data->AddAccount("1111111", "", 1));
    EXPECT_EQ(data->GetAccountCount(), 2);
    EXPECT_EQ(data->GetRecordCount(), 0);
    EXPECT_EQ(NoAt(0), "1111111");
    EXPECT_EQ(NoAt(1), "2222222");
    EXPECT_EQ(NoAt(2), "");
    EXPECT_EQ(NoAt(-1), "");
    EXPECT_TRUE(data->IsHistoryAccount("1111111"));

    // Listed again: it leaves the history for the end of the listed accounts.
    EXPECT_TRUE(data->AddAccount("3333333", "", 0));
    EXPECT_TRUE(data->AddAccount("1111111", "", 0));
    EXPECT_FALSE(data->IsHistoryAccount("1111111"));
    EXPECT_EQ(data->GetRecordCount(), 2);
    EXPECT_EQ(NoAt(0), "3333333");
    EXPECT_EQ(NoAt(1), "1111111");
    EXPECT_EQ(NoAt(2), "2222222");
    EXPECT_TRUE(data->IsListedAccountAt(1));
    EXPECT_FALSE(data->IsListedAccountAt(2));

    // A listed record stays listed when it is looked up again.
    EXPECT_TRUE(data->AddAccount("3333333", "", 1));
    EXPECT_EQ(NoAt(0), "3333333");
    EXPECT_FALSE(data->IsHistoryAccount("3333333"));

    // A pair with neither number nor qualifier, null or empty, is refused and the count stays at
    // 3.
    EXPECT_FALSE(data->AddAccount("", "", 1));
    EXPECT_FALSE(data->AddAccount(nullptr, nullptr, 0));
    EXPECT_EQ(data->GetAccountCount(), 3);
    EXPECT_EQ(data->ProbeAccount("3333333"), 0);
    EXPECT_EQ(data->ProbeAccount("9999999"), 0);
}

// Position 0 is the listed 1111111 and position 1 the history account 2222222. A name set by
// number reaches the history record; an extra text set the same way reads back empty there.
TEST_F(AccountDataTest, NamesReachBothSequencesExtrasOnlyTheListed) {
    data->AddAccount("1111111", "", 0);
    data->AddAccount("2222222", "", 1);
    data->SetAccountName("2222222", "Somchai");
    data->SetAccountExtra("1111111", "one");
    data->SetAccountExtra("2222222", "two");
    std::string s;
    data->GetAccountNameAt(1, s);
    EXPECT_EQ(s, "Somchai");
    data->GetAccountExtraAt(0, s);
    EXPECT_EQ(s, "one");
    data->GetAccountExtraAt(1, s);
    EXPECT_EQ(s, "");
    // An unknown number leaves the caller's string as it was, whereas a known history account
    // clears it in the extra text lookup that follows.
    s = "kept";
    data->GetAccountNameByNo("5555555", s);
    EXPECT_EQ(s, "kept");
    data->GetAccountExtraByNo("2222222", s);
    EXPECT_EQ(s, "");
}

// Two records share the number 1111111. Removing qualifier "a" takes the listed one, and lookups
// by number alone must then find "b" in the history. RemoveHistory later takes that record and
// 2222222, leaving the listed 3333333.
TEST_F(AccountDataTest, RemovingOneQualifierKeepsTheNumberKnown) {
    data->AddAccount("1111111", "a", 0);
    data->AddAccount("1111111", "b", 1);
    EXPECT_TRUE(data->HasAccountKey("1111111", "b"));
    EXPECT_TRUE(data->RemoveAccount("1111111", "a"));
    EXPECT_TRUE(data->HasAccount("1111111"));
    EXPECT_TRUE(data->IsHistoryAccount("1111111"));  // the index moved to the remaining record
    EXPECT_FALSE(data->RemoveAccount("", ""));
    data->AddAccount("2222222", "", 1);
    data->AddAccount("3333333", "", 0);
    data->RemoveHistory();
    EXPECT_FALSE(data->HasAccount("1111111"));
    EXPECT_FALSE(data->HasAccount("2222222"));
    EXPECT_EQ(data->GetAccountCount(), 1);
    EXPECT_EQ(NoAt(0), "3333333");
}

// Pairs whose number and qualifier read as one text when put side by side: each pair is a
// record of its own, found, moved and removed by the pair.
TEST_F(AccountDataTest, PairsThatReadAlikeAreRecordsOfTheirOwn) {
    struct Pair {
        const char* number;
        const char* qualifier;
    };
    // In the first two cases both pairs join to "1234567801", with the roles of listed and history
    // swapped. The last case has an empty number, which is accepted as part of a key when the
    // qualifier is not empty.
    const struct {
        Pair listed, history;
    } cases[] = {
        {{"1234567801", ""}, {"12345678", "01"}},
        {{"12345678", "01"}, {"1234567801", ""}},
        {{"12", "345"}, {"123", "45"}},
        {{"", "1234567"}, {"1234567", ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.listed.number) + "/" + c.listed.qualifier + " and " + c.history.number +
                     "/" + c.history.qualifier);
        data->RemoveAll();
        EXPECT_TRUE(data->AddAccount(c.listed.number, c.listed.qualifier, 0));
        EXPECT_FALSE(data->HasAccountKey(c.history.number, c.history.qualifier));
        // The other pair is not the listed record looked up again: it is a history record.
        EXPECT_TRUE(data->AddAccount(c.history.number, c.history.qualifier, 1));
        EXPECT_EQ(data->GetAccountCount(), 2);
        EXPECT_EQ(data->GetRecordCount(), 1);
        EXPECT_TRUE(data->HasAccountKey(c.listed.number, c.listed.qualifier));
        EXPECT_TRUE(data->HasAccountKey(c.history.number, c.history.qualifier));
        EXPECT_TRUE(data->IsHistoryAccount(c.history.number));
        EXPECT_FALSE(data->IsHistoryAccount(c.listed.number));
        std::string qualifier;
        data->GetAccountQualifierAt(0, qualifier);
        EXPECT_EQ(qualifier, c.listed.qualifier);
        data->GetAccountQualifierAt(1, qualifier);
        EXPECT_EQ(qualifier, c.history.qualifier);

        // Listing the history pair moves that record, not the other one.
        EXPECT_TRUE(data->AddAccount(c.history.number, c.history.qualifier, 0));
        // The record moved from the history to the end of the listed accounts, so the listed count
        // goes from 1 to 2 and the pair is found at position 1.
        EXPECT_EQ(data->GetRecordCount(), 2);
        EXPECT_EQ(NoAt(1), c.history.number);
        EXPECT_TRUE(data->AddAccount(c.history.number, c.history.qualifier, 1));
        EXPECT_TRUE(data->AddAccount(c.listed.number, c.listed.qualifier, 1));
        // Adding with 1 does not demote a listed record, so both stay listed.
        EXPECT_EQ(data->GetRecordCount(), 2);

        // Removing one pair leaves the other whole, and its number still finds it.
        data->SetAccountName(c.listed.number, "kept");
        EXPECT_TRUE(data->RemoveAccount(c.history.number, c.history.qualifier));
        EXPECT_EQ(data->GetAccountCount(), 1);
        EXPECT_FALSE(data->HasAccountKey(c.history.number, c.history.qualifier));
        EXPECT_TRUE(data->HasAccountKey(c.listed.number, c.listed.qualifier));
        EXPECT_TRUE(data->HasAccount(c.listed.number));
        EXPECT_FALSE(data->HasAccount(c.history.number));
        // The start value differs from "kept", so a lookup by number that was lost along with the
        // other pair would show.
        std::string name = "unset";
        data->GetAccountNameByNo(c.listed.number, name);
        EXPECT_EQ(name, "kept");
        EXPECT_EQ(NoAt(0), c.listed.number);
        EXPECT_TRUE(data->RemoveAccount(c.listed.number, c.listed.qualifier));
        EXPECT_EQ(data->GetAccountCount(), 0);
        EXPECT_FALSE(data->HasAccount(c.listed.number));
    }
}

struct Listener final : zelcontrol::IAccountListener {
    void OnAccountInfo(const char* account) override { heard.emplace_back(account); }
    std::vector<std::string> heard;
};

// Registering the same listener twice is refused and brings it one call, not two. NotifyListeners
// returns false when nobody is registered. Both listeners are locals whose addresses were given to
// the process-wide object, so they must be removed before the test ends.
TEST_F(AccountDataTest, ListenersAreToldOnce) {
    EXPECT_FALSE(data->NotifyListeners("1111111"));
    Listener a, b;
    EXPECT_TRUE(data->AddListener(&a));
    EXPECT_FALSE(data->AddListener(&a));
    EXPECT_TRUE(data->AddListener(&b));
    EXPECT_TRUE(data->NotifyListeners("1111111"));
    EXPECT_EQ(a.heard, std::vector<std::string>{"1111111"});
    EXPECT_EQ(b.heard, std::vector<std::string>{"1111111"});
    EXPECT_TRUE(data->RemoveListener(&a));
    EXPECT_FALSE(data->RemoveListener(&a));
    EXPECT_TRUE(data->RemoveListener(&b));
    EXPECT_FALSE(data->NotifyListeners("1111111"));
}

}  // namespace
