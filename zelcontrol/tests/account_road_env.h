#pragma once

// The request road for the account and PIN controls: hostsim with fixtures of these tests, the
// PC server started through COM from a private installation root, WexMain32 connected to it,
// sign-on records handed to zeldata through its data source, and message boxes read through
// pal's hook.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "wexe2e/local_host.h"
#include "zeldata/accinfo.h"

namespace accountroad {

struct Box {
    std::string text, caption;
    unsigned type = 0;
};

// Sign-on records by index, or by user id or account number.
class SignOnSource final : public zeldata::IWexDataSource {
public:
    std::vector<std::string> records;
    bool GetData(int key, const zeldata::WexValue& in, zeldata::WexValue& out) override;
    bool SetData(int, const zeldata::WexValue&) override { return true; }
};

// A 7890-byte sign-on record: user id, raw user type, name and accounts ("1234567A": number and
// type letter).
std::string MakeSignOn(const std::string& id, int type, const std::string& name,
                       const std::vector<std::string>& accounts, int count = -1);

class RoadTest : public ::testing::Test {
protected:
    // Writes the fixtures (rq/<subject> files, hostsim's format) before the host starts.
    void StartRoad(const std::vector<std::pair<std::string, std::string>>& fixtures);
    void TearDown() override;

    // hostsim's RQ lines of a subject, and the request data it recorded (n from 1).
    int Requests(const std::string& subject);
    bool WaitRequests(const std::string& subject, int n);
    std::string Recorded(const std::string& subject, int n);
    std::vector<std::string> RqLines(const std::string& subject);

    bool Pump(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(20));

    SignOnSource source;
    std::vector<Box> boxes;
    int box_answer = 1;  // IDOK
    std::unique_ptr<wexe2e::HostSim> host;
    std::string record_dir;

private:
    unsigned long server_pid_ = 0;
    bool connected_ = false;
};

// The account information inquiry's subject.
constexpr char kInquiry[] = "jxvds.userinfo.byacc.inq";

// `text` cut or filled with NULs to `width` bytes (a fixed-width reply field).
inline std::string Padded(const std::string& text, std::size_t width) {
    std::string s = text.substr(0, width);
    s.resize(width, '\0');
    return s;
}

// hostsim's escaped form of bytes (for `data` lines).
std::string Escape(const std::string& bytes);
// The Thai name used by the fixtures, in UTF-8, and as the Thai single-byte set.
extern const char* const kThaiUtf8;
extern const char* const kThaiTis620;

}  // namespace accountroad
