#pragma once

// An install root for one test: program, User and System Data folders pointed at it, a stand-in
// for the PC client's data keys, and the code masters.

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "../src/datamgr.h"
#include "../src/internal.h"
#include "master_gen.h"
#include "pal/paths.h"
#include "pal/registry.h"
#include "qbtest.h"
#include "zeldata/accinfo.h"
#include "zeldata/codetable.h"
#include "zelutil/syspath.h"

namespace zdtest {

// Answers the data keys from a table; key 39 answers records by index or by user id.
class FakeWex : public zeldata::IWexDataSource {
public:
    virtual ~FakeWex() = default;
    std::map<int, zeldata::WexValue> values;
    std::vector<std::string> records;  // 7890-byte sign-on records
    std::vector<int> set_keys;

    bool GetData(int key, const zeldata::WexValue& in, zeldata::WexValue& out) override {
        if (key == 39) {
            for (std::size_t i = 0; i < records.size(); ++i) {
                const bool hit = in.kind == zeldata::WexValue::Int
                                     ? static_cast<std::size_t>(in.number) == i
                                     : records[i].compare(0, in.bytes.size(), in.bytes) == 0;
                if (hit) {
                    out = {zeldata::WexValue::Bytes, 0, records[i]};
                    return true;
                }
            }
            return false;
        }
        if (key == 38) {
            out = zeldata::WexValue::FromInt(static_cast<int>(records.size()));
            return true;
        }
        const auto it = values.find(key);
        if (it == values.end()) return false;
        out = it->second;
        return true;
    }
    bool SetData(int key, const zeldata::WexValue&) override {
        set_keys.push_back(key);
        return true;
    }
};

// A sign-on record: user id, raw user type, grade, customer number and accounts.
inline std::string MakeSignOn(const std::string& id, int type, char grade, const std::string& customer,
                              const std::vector<std::string>& accounts) {
    zeldata::ZEVU_JXOTSLOGINPRC_RQ_OUTPUT0 r{};
    std::memset(&r, 0, sizeof r);
    std::memset(r.userId, ' ', sizeof r.userId);
    std::memcpy(r.userId, id.data(), std::min(id.size(), sizeof r.userId));
    r.userType = type;
    r.grade = grade;
    std::memcpy(r.userName, "Hong", 4);
    r.businessDate = 20240102;
    std::memset(r.customerNo, ' ', sizeof r.customerNo);
    std::memcpy(r.customerNo, customer.data(), std::min(customer.size(), sizeof r.customerNo));
    r.accountCount = static_cast<std::int32_t>(accounts.size());
    for (std::size_t i = 0; i < accounts.size() && i < 50; ++i) {
        std::memset(r.accounts[i].accountNo, ' ', 7);
        std::memcpy(r.accounts[i].accountNo, accounts[i].data(),
                    std::min<std::size_t>(accounts[i].size(), 7));
        r.accounts[i].accountKind = 'K';
    }
    return std::string(reinterpret_cast<const char*>(&r), sizeof r);
}

struct Root {
    std::string trade;
    std::string user;
    std::string data;  // System Data
    FakeWex wex;

    explicit Root(bool masters = true, MasterSizes sizes = {300, 60}) {
        qbtest::ResetRegistry();
        trade = qbtest::MakeInstallRoot(qbtest::PerTest("root")) + "/trade";
        user = trade + "/User";
        data = trade + "/System Data";
        pal::MakeDirs(user);
        pal::MakeDirs(data);
        zeldata::detail::SetSysPathForTest(1, trade);
        zeldata::detail::SetSysPathForTest(5, user);
        zeldata::detail::SetSysPathForTest(6, data);
        if (masters) WriteMasters(data, sizes);
        zeldata::SetWexDataSource(&wex);
    }
    // The managers a test made keep its folders and save into them when they are released: they
    // are released here, while the folders are there, not at the end of the program (after the
    // test folder is removed) nor in a later test.
    ~Root() {
        zeldata::ReleaseZelDataMgr(0);
        zeldata::ReleaseFieldEditorHandler();
        zeldata::SetWexDataSource(nullptr);
    }

    // Settings and data folders through the registry and the project name (key 35).
    void SetFolders() {
        wex.values[35] = zeldata::WexValue::FromText("proj");
        pal::Registry::SetValue(pal::HKEY_CURRENT_USER, std::string(zelGetRegistryRoot(0)) + "proj", "Path",
                                pal::RegValue::FromString(trade));
        pal::Registry::SetValue(pal::HKEY_CURRENT_USER, zelGetRegistryRoot(1), "Path",
                                pal::RegValue::FromString(trade));
        pal::MakeDirs(user + "/port");
    }
};

}  // namespace zdtest
