// The header-version library as the PC server binds it: both ordinals of a copy loaded from a
// test installation, answering from that installation's table and "System Data" files.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "hdrquery/hdrquery.h"
#include "pal/timer.h"
#include "qbtest.h"
#include "wexlink/records.h"

namespace {

namespace fs = std::filesystem;

using Ord2 = int (*)(const char*, char*);
using Ord1 = int (*)(const char*, const char*, const char*, int, char*, char*);

constexpr const char* kSubject = "jxlocal.hdr.version";

// An installation with a copy of the library in its program folder. The library looks at its
// table's time stamps at most once a second, on the test's virtual clock.
class HdrQuery : public ::testing::Test {
protected:
    void SetUp() override {
        trade_ = qbtest::MakeInstallRoot(qbtest::PerTest("root")) + "/trade";
        const std::string lib = trade_ + "/libhdrquery.so";
        fs::copy_file(HDRQUERY_LIBRARY, lib);
        // The copy finds its platform library among those already loaded.
        platform_ = dlopen(PAL_CORE_LIBRARY, RTLD_NOW | RTLD_GLOBAL);
        ASSERT_NE(nullptr, platform_) << dlerror();
        messages_ = dlopen(PAL_MSG_LIBRARY, RTLD_NOW | RTLD_GLOBAL);
        ASSERT_NE(nullptr, messages_) << dlerror();
        handle_ = dlopen(lib.c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(nullptr, handle_) << dlerror();
        ord1_ = reinterpret_cast<Ord1>(dlsym(handle_, "HDRQUERY_ORD1"));
        ord2_ = reinterpret_cast<Ord2>(dlsym(handle_, "HDRQUERY_ORD2"));
        ASSERT_NE(nullptr, ord1_);
        ASSERT_NE(nullptr, ord2_);
    }
    void TearDown() override {
        if (handle_ != nullptr) dlclose(handle_);
        if (messages_ != nullptr) dlclose(messages_);
        if (platform_ != nullptr) dlclose(platform_);
    }

    // Past the second in which the library last looked at its table.
    void Later() { clock_.Advance(1000); }

    void WriteTable(const std::string& text) { qbtest::WriteFile(trade_ + "/System/hdrquery.ini", text); }
    void WriteData(const std::string& name, const std::string& bytes) {
        qbtest::WriteFile(trade_ + "/System Data/" + name, bytes);
    }

    // Ordinal 2: the version text when the subject is taken, else "-".
    std::string Version(const char* subject) {
        std::vector<char> text(HDRQUERY_VERSION_TEXT, 0);
        return ord2_(subject, text.data()) != 0 ? std::string(text.data()) : std::string("-");
    }
    int Answer(const char* subject) {
        answer_.assign(HDRQUERY_ANSWER_MAX, 0);
        std::vector<char> text(HDRQUERY_ERROR_TEXT, 0);
        const char body[] = "request body";
        return ord1_(subject, "134", body, sizeof body, answer_.data(), text.data());
    }

    pal::VirtualTime clock_;
    std::string trade_;
    void* platform_ = nullptr;
    void* messages_ = nullptr;
    void* handle_ = nullptr;
    Ord1 ord1_ = nullptr;
    Ord2 ord2_ = nullptr;
    std::vector<char> answer_;
};

TEST_F(HdrQuery, EmptyOrMissingTableTakesNoSubject) {
    EXPECT_EQ("-", Version(kSubject));
    EXPECT_EQ(-1, Answer(kSubject));
    WriteTable("");
    EXPECT_EQ("-", Version(kSubject));
    EXPECT_EQ(-1, Answer(kSubject));
}

TEST_F(HdrQuery, TableAnswersItsSubjectLocally) {
    WriteTable(std::string("[") + kSubject + "]\nVersion=134\nReply=Local.dat\n");
    const std::string data("answer\0data", 11);
    WriteData("local.dat", data);  // found whatever the case of the name

    EXPECT_EQ("134", Version(kSubject));
    ASSERT_EQ(220 + 11, Answer(kSubject));
    using wexlink::GetBE32;
    EXPECT_EQ(231u, GetBE32(answer_.data()));
    EXPECT_EQ(220u, GetBE32(answer_.data() + 4));
    EXPECT_EQ(0u, GetBE32(answer_.data() + 8));
    EXPECT_EQ(11u, GetBE32(answer_.data() + 12));
    EXPECT_EQ('Q', answer_[16]);
    EXPECT_STREQ(kSubject, answer_.data() + 17);
    EXPECT_EQ("134", std::string(answer_.data() + 49, 3));
    EXPECT_EQ(data, std::string(answer_.data() + 220, 11));

    // Other subjects, and the same one in another case or with a blank, are not taken.
    for (const char* other : {"jxlocal.hdr.other", "JXLOCAL.HDR.VERSION", "jxlocal.hdr.version ", ""}) {
        EXPECT_EQ("-", Version(other)) << other;
        EXPECT_EQ(-1, Answer(other)) << other;
    }
}

TEST_F(HdrQuery, OtherVersionIsPassedOnForTheServerToJudge) {
    WriteTable(std::string("[") + kSubject + "]\nVersion=135\nReply=local.dat\n");
    WriteData("local.dat", "x");
    EXPECT_EQ("135", Version(kSubject));
    ASSERT_EQ(221, Answer(kSubject));
    EXPECT_EQ("135", std::string(answer_.data() + 49, 3));
}

TEST_F(HdrQuery, SubjectWithoutReplyOrVersion) {
    WriteTable(
        "[jxlocal.noreply]\nVersion=134\n[jxlocal.noversion]\nReply=local.dat\n"
        "[jxlocal.missing]\nVersion=134\nReply=nothere.dat\n");
    WriteData("local.dat", "x");
    EXPECT_EQ("134", Version("jxlocal.noreply"));  // taken, but left to the host
    EXPECT_EQ(-1, Answer("jxlocal.noreply"));
    EXPECT_EQ("-", Version("jxlocal.noversion"));
    EXPECT_EQ(-1, Answer("jxlocal.noversion"));
    EXPECT_EQ("134", Version("jxlocal.missing"));
    EXPECT_EQ(-1, Answer("jxlocal.missing"));
}

TEST_F(HdrQuery, ReplyNamesStayInsideSystemData) {
    qbtest::WriteFile(trade_ + "/System/outside.dat", "secret");
    WriteData("sub/inner.dat", "inner");
    for (const char* name : {"../System/outside.dat", "..\\System\\outside.dat", "sub/inner.dat", "..",
                             "/etc/hostname", "a..b"}) {
        WriteTable(std::string("[") + kSubject + "]\nVersion=134\nReply=" + name + "\n");
        Later();
        EXPECT_EQ("134", Version(kSubject)) << name;
        EXPECT_EQ(-1, Answer(kSubject)) << name;
    }
}

TEST_F(HdrQuery, AnswerFitsInTheAnswerArea) {
    WriteTable(std::string("[") + kSubject + "]\nVersion=134\nReply=big.dat\n");
    WriteData("big.dat", std::string(HDRQUERY_ANSWER_MAX - 220, 'z'));
    EXPECT_EQ(HDRQUERY_ANSWER_MAX, Answer(kSubject));
    WriteData("big.dat", std::string(HDRQUERY_ANSWER_MAX - 219, 'z'));
    EXPECT_EQ(-1, Answer(kSubject));
}

TEST_F(HdrQuery, ChangesOfTheTableAreSeenWithinASecond) {
    const std::string table = trade_ + "/System/hdrquery.ini";
    const auto age = [&](const std::string& path) {
        fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::hours(1));
    };
    WriteTable(std::string("[") + kSubject + "]\nVersion=134\n");
    age(table);
    age(trade_ + "/System");
    EXPECT_EQ("134", Version(kSubject));
    Later();
    EXPECT_EQ("134", Version(kSubject));  // as read before

    WriteTable(std::string("[") + kSubject + "]\nVersion=135\n");  // same size, new time
    EXPECT_EQ("134", Version(kSubject));                           // not looked at again within the second
    clock_.Advance(999);
    EXPECT_EQ("134", Version(kSubject));
    clock_.Advance(1);
    EXPECT_EQ("135", Version(kSubject));

    fs::remove(table);
    Later();
    EXPECT_EQ("-", Version(kSubject));
    qbtest::WriteFile(trade_ + "/System/HDRQUERY.INI", std::string("[") + kSubject + "]\nVersion=136\n");
    Later();
    EXPECT_EQ("136", Version(kSubject));
}

}  // namespace
