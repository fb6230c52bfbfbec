// The shared data store of a link and the link's side of the data calls.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "test_support.h"
#include "wexserver/svr_share_data.h"

using namespace wexsvr;
using wexsvr_test::LogCapture;

namespace {

// Drives CSvrShareData through SetData and GetData, then through LinkSetData, which adds notices
// and the handling of the session key on top of the store. In these tests a result of 1 means the
// call was taken and 0 that it was refused, but neither alone tells whether a value changed, so
// the tests read back as well. This helper fills its variable with "untouched" before the read, so
// that a key which answers 1 without writing shows up as that text.
ShareVar Get(CSvrShareData& store, int key) {
    ShareVar v = ShareVar::Text("untouched");
    EXPECT_EQ(store.GetData(key, &v, nullptr), 1) << key;
    return v;
}

TEST(SvrShareData, TextAndNumberKeys) {
    CSvrShareData store("{K}");
    struct Case {
        int key;
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {INFO_SERVER_KEY, nullptr, "{K}"},
        {INFO_FEPSBJ, " fep\t", "fep"},
        {INFO_MVBR, "  mv ", "mv"},
        {INFO_BPNO, "42", "42"},
        {INFO_HOST, " host ", " host "},
        {INFO_MID, "70000", "4464"},
        {INFO_ISSIGNON, "7", "1"},
        {INFO_KEY75, "0", "0"},
        {INFO_WDATE, "20240105", "20240105"},
        {INFO_LANGUAGE, nullptr, "EN"},
        {INFO_PROTOCOL, nullptr, "1"},
        {INFO_USERTYPE, "3", "3"},
    };
    for (const Case& c : cases) {
        if (c.in != nullptr) {
            EXPECT_EQ(store.SetData(c.key, ShareVar::Text(c.in), {}), 1) << c.key;
        }
        EXPECT_EQ(Get(store, c.key), ShareVar::Text(c.out)) << c.key;
    }
}

TEST(SvrShareData, RefusedValuesKeepTheOldOne) {
    LogCapture log;
    CSvrShareData store;
    ASSERT_EQ(store.SetData(INFO_LOCAL_IP, ShareVar::Text("10.1.2.3"), {}), 1);
    EXPECT_EQ(store.SetData(INFO_LOCAL_IP, ShareVar::Text(std::string(33, '1')), {}), 0);
    EXPECT_TRUE(log.Contains("Communication IP error, key=INFO_LOCAL_IP"));
    // The number 5 is refused because of its type, not its value: the table test above sets the
    // same key with the text "42". The later read gives "0", the value a new store holds.
    EXPECT_EQ(store.SetData(INFO_BPNO, ShareVar::I4(5), {}), 0);
    EXPECT_TRUE(log.Contains("Variant type error, key=25"));
    EXPECT_EQ(Get(store, INFO_LOCAL_IP), ShareVar::Text("10.1.2.3"));
    EXPECT_EQ(Get(store, INFO_BPNO), ShareVar::Text("0"));
}

TEST(SvrShareData, BlankLocalAddressBecomesTwelveDigits) {
    CSvrShareData store;
    // Blank text is accepted and replaced, unlike the overlong text above. The result depends on
    // the machine, so only its form is checked: twelve characters, digits only, without dots.
    ASSERT_EQ(store.SetData(INFO_LOCAL_IP, ShareVar::Text("  "), {}), 1);
    const std::string ip = Get(store, INFO_LOCAL_IP).text;
    ASSERT_EQ(ip.size(), 12u) << ip;
    EXPECT_EQ(ip.find_first_not_of("0123456789"), std::string::npos);
}

TEST(SvrShareData, FirstAddressNameStaysAndProjectsAreCounted) {
    CSvrShareData store;
    store.SetData(INFO_ADDRESS_NAME, ShareVar::Text(" Main "), {});
    // The second name is dropped without an error the caller could rely on; the first one stays,
    // trimmed.
    store.SetData(INFO_ADDRESS_NAME, ShareVar::Text("Other"), {});
    EXPECT_EQ(Get(store, INFO_ADDRESS_NAME), ShareVar::Text("Main"));

    for (const char* prj : {"Trade", "trade", "TRADE ", "chart"})
        store.SetData(INFO_PROJECT_NAME, ShareVar::Text(prj), {});
    // Names are compared without case or outer blanks, so the three spellings of "trade" share one
    // entry with a count of 3. The list comes back with "chart" first although "trade" was added
    // earlier.
    EXPECT_EQ(Get(store, INFO_PROJECT_NAME), ShareVar::Text("chart,trade"));
    store.ReleaseProjectName("chart");
    store.ReleaseProjectName("Trade");
    // Two releases bring the count for "trade" from 3 to 1, so it is still listed; "chart" had a
    // count of 1 and is gone. Each set must be paired with one release, or a project stays in the
    // list.
    store.ReleaseProjectName("trade");
    EXPECT_EQ(Get(store, INFO_PROJECT_NAME), ShareVar::Text("trade"));
    store.ReleaseProjectName("trade");
    EXPECT_EQ(Get(store, INFO_PROJECT_NAME), ShareVar::Text(""));
}

TEST(SvrShareData, SharedMapKeepsFirstValueAndRemoves) {
    LogCapture log;
    CSvrShareData store;
    EXPECT_EQ(store.SetData(INFO_SVR_SHAREDATA_MAP, ShareVar::Text("k"), ShareVar::Text("v1")), 1);
    // The result is 1 although "v2" is not stored. A caller that wants to replace a value has to
    // remove the key first.
    EXPECT_EQ(store.SetData(INFO_SVR_SHAREDATA_MAP, ShareVar::Text("k"), ShareVar::Text("v2")), 1);
    ShareVar key = ShareVar::Text("k"), value;
    ASSERT_EQ(store.GetData(INFO_SVR_SHAREDATA_MAP, &key, &value), 1);
    EXPECT_EQ(value, ShareVar::Text("v1"));
    EXPECT_EQ(store.SetData(INFO_SVR_SHAREDATA_MAP_REMOVE, ShareVar::Text("k"), {}), 1);
    EXPECT_EQ(store.GetData(INFO_SVR_SHAREDATA_MAP, &key, &value), 0);
    EXPECT_TRUE(log.Contains("No value for key (k) key=INFO_SVR_SHAREDATA_MAP"));
    // Both the key and the value of the map must be text; a number in either place gives 0.
    ShareVar notText = ShareVar::I4(1);
    EXPECT_EQ(store.GetData(INFO_SVR_SHAREDATA_MAP, &notText, &value), 0);
    EXPECT_EQ(store.SetData(INFO_SVR_SHAREDATA_MAP, ShareVar::Text("k"), ShareVar::I4(1)), 0);
}

TEST(SvrShareData, UnansweredKeysLeaveOutValues) {
    CSvrShareData store;
    for (int key :
         std::initializer_list<int>{INFO_EMP_EMPLOYNO, 46, INFO_PASSWORD, INFO_MULTI_ACCOUNT_COUNT}) {
        // Two different start values prove that neither variable is written. Since the call still
        // answers 1, a caller cannot tell from the result that it got nothing.
        ShareVar v1 = ShareVar::I4(1), v2 = ShareVar::I4(2);
        EXPECT_EQ(store.GetData(key, &v1, &v2), 1) << key;
        EXPECT_EQ(v1, ShareVar::I4(1));
        EXPECT_EQ(v2, ShareVar::I4(2));
    }
    ShareVar index = ShareVar::I4(0);
    EXPECT_EQ(store.GetData(INFO_MULTI_ACCOUNT_GET, &index, nullptr), 0);
}

TEST(SvrShareData, SignOnRecords) {
    CSvrShareData store;
    EXPECT_EQ(Get(store, INFO_ISDEVSERVER), ShareVar::Bool(false));
    std::vector<std::uint8_t> reply(SIGNON_RP_SIZE, 0);
    const char id[] = " user01 ";
    // Copies eight characters without the terminator; the zeros already in the record end the id.
    // The leading blank goes into the record as it is.
    std::copy(id, id + 8, reply.begin());
    std::fill_n(reply.begin() + SIGNON_KEY75_OFFSET, SIGNON_KEY75_LEN, 'K');
    reply[SIGNON_DEVSERVER_OFFSET] = 'Y';
    ASSERT_EQ(store.SetData(INFO_SIGNON_RP, ShareVar::Bytes(reply), {}), 1);
    EXPECT_EQ(Get(store, INFO_ISDEVSERVER), ShareVar::Bool(true));
    EXPECT_EQ(Get(store, INFO_CUST_COMMID), ShareVar::Text("user01"));
    EXPECT_EQ(store.SetData(INFO_KEY99, {}, {}), 1);
    // Setting INFO_KEY99 takes no value; it clears the key inside the stored reply, which held 'K'
    // here.
    EXPECT_EQ(Get(store, INFO_SIGNON_RP).bytes[SIGNON_KEY75_OFFSET], 0);

    // A customer id longer than the 45-byte field is refused; a short one overwrites the start.
    EXPECT_EQ(store.SetData(INFO_CUST_COMMID, ShareVar::Text(std::string(46, 'x')), {}), 0);
    EXPECT_EQ(store.SetData(INFO_CUST_COMMID, ShareVar::Text("ab"), {}), 1);
    // Blanks are trimmed on reading, not in the record. The record holds " user01 ", so "ab"
    // replaces the blank and the 'u', leaving "abser01 ", which reads as "abser01".
    EXPECT_EQ(Get(store, INFO_CUST_COMMID), ShareVar::Text("abser01"));

    // Arrays shorter than the records are taken as far as they go; the rest is zero.
    EXPECT_EQ(store.SetData(INFO_SIGNON_RQ, ShareVar::Bytes({7, 7}), {}), 1);
    const ShareVar rq = Get(store, INFO_SIGNON_RQ);
    ASSERT_EQ(rq.bytes.size(), static_cast<std::size_t>(SIGNON_RQ_SIZE));
    EXPECT_EQ(rq.bytes[1], 7);
    EXPECT_EQ(rq.bytes[2], 0);
    EXPECT_EQ(store.SetData(INFO_SIGNON_RP, ShareVar::Text("no array"), {}), 0);
}

TEST(SvrShareData, BaseTimeTakesFirstPlausibleStamp) {
    CSvrShareData store;
    store.OfferBaseTime(946684800000000LL, 1);  // 2000: refused
    // The refused stamp leaves the base time at 0, so a later offer can still be taken.
    EXPECT_EQ(Get(store, INFO_SERVER_BASETIME), ShareVar::I8(0));
    store.OfferBaseTime(1700000000000000LL, 55);
    store.OfferBaseTime(1710000000000000LL, 66);
    EXPECT_EQ(Get(store, INFO_SERVER_BASETIME), ShareVar::I8(1700000000000000LL));
    // Time and counter are kept as a pair from the same offer: 55 belongs to the accepted stamp,
    // neither 1 from the refused one nor 66 from the one that came too late.
    EXPECT_EQ(Get(store, INFO_SERVER_BASECOUNTER), ShareVar::I8(55));
}

TEST(SvrShareData, CredentialIsKeptAsHashOnly) {
    CSvrShareData store;
    std::vector<std::uint8_t> reply(SIGNON_RP_SIZE, 0);
    // The id that a credential is matched against comes from the start of the sign-on reply, so
    // the reply has to be stored before a match can succeed.
    reply[0] = 'u';
    store.SetData(INFO_SIGNON_RP, ShareVar::Bytes(reply), {});
    EXPECT_FALSE(store.MatchesCredential("u", "secret"));  // none set yet
    store.SetData(INFO_PASSWORD, ShareVar::Text("secret"), {});
    EXPECT_TRUE(store.MatchesCredential("u", "secret"));
    EXPECT_FALSE(store.MatchesCredential("u", "Secret"));
    EXPECT_FALSE(store.MatchesCredential("v", "secret"));
    ShareVar v = ShareVar::Empty();
    // Reading the password key leaves the variable empty, so the password can be checked but not
    // fetched.
    store.GetData(INFO_PASSWORD, &v, nullptr);
    EXPECT_EQ(v, ShareVar::Empty());
}

// A new password whose salt cannot be made is refused and logged, and the old one is no longer
// accepted: no credential matches until a password is taken again. The link answers the failure
// and sends no notice.
TEST(SvrShareData, APasswordThatCannotBeSaltedIsRefusedAndClearsTheOldOne) {
    LogCapture log;
    CSvrShareData store;
    std::vector<std::uint8_t> reply(SIGNON_RP_SIZE, 0);
    reply[0] = 'u';
    store.SetData(INFO_SIGNON_RP, ShareVar::Bytes(reply), {});
    ASSERT_EQ(store.SetData(INFO_PASSWORD, ShareVar::Text("old"), {}), 1);
    ASSERT_TRUE(store.MatchesCredential("u", "old"));

    bool random_works = false;
    // The lambda holds random_works by reference, so the test can let the same source fail first
    // and work later. When it works it fills in fixed bytes, which keeps the salt the same on
    // every run.
    store.SetRandomSource([&](std::uint8_t* bytes, std::size_t count) {
        if (!random_works) return false;
        std::fill_n(bytes, count, std::uint8_t{7});
        return true;
    });
    EXPECT_EQ(store.SetData(INFO_PASSWORD, ShareVar::Text("new"), {}), 0);
    EXPECT_TRUE(log.Contains("The password could not be kept, key=INFO_PASSWORD")) << log.All();
    EXPECT_FALSE(store.MatchesCredential("u", "old"));
    EXPECT_FALSE(store.MatchesCredential("u", "new"));

    pal::RecursiveMutex lock;
    std::vector<int> notices;
    wexsvr::LinkDataHooks hooks;
    hooks.notifyAll = [&](int code) { notices.push_back(code); };
    EXPECT_EQ(wexsvr::LinkSetData(store, lock, hooks, INFO_PASSWORD, ShareVar::Text("new"), {}), 0);
    EXPECT_TRUE(notices.empty());

    random_works = true;
    EXPECT_EQ(wexsvr::LinkSetData(store, lock, hooks, INFO_PASSWORD, ShareVar::Text("new"), {}), 1);
    EXPECT_TRUE(store.MatchesCredential("u", "new"));
    // Exactly one notice is expected, from the call that succeeded; the refused call before it
    // added none.
    EXPECT_EQ(notices, std::vector<int>{wexsvr::NoticeForKey(INFO_PASSWORD)});
}

// The link's side: notices after the keys that change sign-on data, and the session key.
class LinkData : public testing::Test {
protected:
    LinkData() {
        // The hooks capture this and write into the fixture's members. Each test gets a new
        // fixture, so the lists and the counter start empty.
        hooks.notifyAll = [this](int code) { notices.push_back(code); };
        hooks.clearEmpNo = [this] { ++empNoCleared; };
        hooks.setInsideKey = [this](const std::uint8_t*, int n) { insideKeyLengths.push_back(n); };
        // Agrees to every key, so the refusal of the 8-byte key in the SessionKey test does not
        // come from this hook.
        hooks.setCipherKey = [](const std::uint8_t*) { return true; };
    }
    std::int32_t Set(int key, const ShareVar& v) { return LinkSetData(store, lock, hooks, key, v, {}); }

    CSvrShareData store;
    pal::RecursiveMutex lock;
    LinkDataHooks hooks;
    std::vector<int> notices;
    int empNoCleared = 0;
    std::vector<int> insideKeyLengths;
};

TEST_F(LinkData, NoticesFollowTheirKeys) {
    Set(INFO_NAME, ShareVar::Text("x"));
    Set(INFO_CUST_COMMID, ShareVar::Text("id"));
    Set(INFO_SIGNON_RP, ShareVar::Bytes({1}));
    Set(INFO_MULTI_ACCOUNT_COUNT, ShareVar::Text("1"));
    Set(INFO_FEPSBJ, ShareVar::Text("f"));
    Set(8, ShareVar::Text("f"));
    Set(16, ShareVar::Text("f"));
    // Seven writes give four notices, in the order of the calls, so storing a value does not by
    // itself send one. Comparing the whole vector also catches an extra or misplaced notice.
    EXPECT_EQ(notices, (std::vector<int>{-3, -3, -3, -4}));
    EXPECT_EQ(empNoCleared, 1);
}

TEST_F(LinkData, SessionKey) {
    LogCapture log;
    EXPECT_EQ(Set(INFO_SESSIONKEY, ShareVar::Bytes(std::vector<std::uint8_t>(8, 1))), 0);
    EXPECT_TRUE(log.Contains("SetPrivateKey Fail!"));
    std::int32_t length = 0;
    store.GetSessionKey(&length);
    EXPECT_EQ(length, 8);  // stored, but refused by the cipher
    // An empty array counts as success but changes nothing: the length stays 8 and no inside key
    // is set.
    EXPECT_EQ(Set(INFO_SESSIONKEY, ShareVar::Bytes({})), 1);
    store.GetSessionKey(&length);
    EXPECT_EQ(length, 8);
    EXPECT_EQ(Set(INFO_SESSIONKEY, ShareVar::Bytes(std::vector<std::uint8_t>(16, 2))), 1);
    // One byte over the limit is refused before anything is stored, so the 16-byte key stays.
    EXPECT_EQ(Set(INFO_SESSIONKEY, ShareVar::Bytes(std::vector<std::uint8_t>(SESSION_KEY_MAX + 1, 3))), 0);
    store.GetSessionKey(&length);
    EXPECT_EQ(length, 16);
    // The inside key is set for the 8-byte key too, although that call returned 0. The empty and
    // the overlong key never get that far.
    EXPECT_EQ(insideKeyLengths, (std::vector<int>{8, 16}));
    EXPECT_TRUE(notices.empty());
}

}  // namespace
