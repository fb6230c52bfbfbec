/*
 * Builds a cloud window on a scripted transport, and the byte strings that tests feed it as server
 * replies or memo files. CloudTest ties the window's services to its own members and to the real
 * watch-list manager, so a test changes the date or the user category by assigning a member. A
 * test calls Cloud() first, scripts replies, calls the window, and then uses Settle() to deliver
 * the replies and wait for the posted notices. The builders of record lists take the count apart
 * from the records, so a reply can announce a number that differs from what it holds.
 */
#pragma once

// The cloud window over the scripted road, with the real watch-list manager behind it, windows
// that record the notices, and builders of the server's replies.

#include <string>
#include <vector>

#include "cloudwire.h"
#include "cloudwnd.h"
#include "env.h"
#include "pal/msgbox.h"
#include "pal/paths.h"
#include "zeldata/userdata.h"

namespace zd5test {

using zeldata::CCTCommWnd;
using zeldata::TextList;
using zeldata::serverdata::GetBE16;
using zeldata::serverdata::GetBE32;

inline std::string BE16(int v) {
    std::string s(2, '\0');
    zeldata::serverdata::PutBE16(s.data(), v);
    return s;
}

// `text` in a zero-filled field of `width` bytes.
inline std::string Field(const std::string& text, std::size_t width) {
    // Text that fills the width leaves no zero byte after it, and longer text is cut.
    std::string s(width, '\0');
    s.replace(0, std::min(width, text.size()), text.substr(0, width));
    return s;
}

inline std::string Zlib(const std::string& plain) {
    // compressBound gives the largest size the result can need; compress then sets n to the size
    // used, and the resize drops the unused tail.
    uLongf n = compressBound(static_cast<uLong>(plain.size()));
    std::string out(n, '\0');
    compress(reinterpret_cast<Bytef*>(out.data()), &n, reinterpret_cast<const Bytef*>(plain.data()),
             static_cast<uLong>(plain.size()));
    out.resize(n);
    return out;
}

struct GroupRec {
    int group;
    std::string name;
    std::string version;
    std::string data;
};

// "jxiis.cld.cncr.vnchk" reply.
inline std::string VersionReply(char kind, const std::string& bookmarkVersion, int count,
                                const std::vector<GroupRec>& groups) {
    // The head is 1 + 45 + 14 + 2 + 114 = 176 bytes; a group adds 2 + 150 + 14 = 166.
    std::string r = std::string(1, kind) + std::string(45, '\0') + Field(bookmarkVersion, 14) + BE16(count) +
                    std::string(114, '\0');
    for (const GroupRec& g : groups)
        r += BE16(g.group) + Field(g.name, 150) + Field(g.version, 14);
    return r;
}

// "jxiis.cld.cncr.down" reply.
inline std::string GroupDownReply(const std::string& key, int count, const std::vector<GroupRec>& groups,
                                  const std::string& flags = std::string(10, '1')) {
    // With ten flags the head is 67 bytes and a group adds 6170. The length field holds the full
    // size of the data, even where Field cuts the data itself at 6000.
    std::string r = Field(key, 45) + flags + BE16(count) + std::string(10, '\0');
    for (const GroupRec& g : groups)
        r += BE16(g.group) + Field(g.name, 150) + Field(g.version, 14) +
             BE32(static_cast<std::int32_t>(g.data.size())) + Field(g.data, 6000);
    return r;
}

// "jxiis.cld.cncr.bookmark" reply.
inline std::string BookmarkReply(const std::string& version, const std::string& packed,
                                 std::int32_t length = -1) {
    // A negative length stands for the real size of `packed`; any other value is written as given,
    // so the announced length can disagree with the data.
    return std::string(46, '\0') + Field(version, 14) +
           BE32(length < 0 ? static_cast<std::int32_t>(packed.size()) : length) + std::string(30, '\0') +
           packed;
}

struct MemoRec {
    std::string code, date, version, stamp, text;
};

// Memo reply head: kind, bytes 46 to 48, count, continuation record.
inline std::string MemoHead(char kind, int count, const std::string& cont = std::string(48, '\0')) {
    // The count lies at offset 49 and the continuation record starts at offset 71, which makes 119
    // bytes in all. Tests that need a head without the continuation keep the first 71 bytes.
    return std::string(1, kind) + std::string(45, '\0') + "HSN" + BE16(count) + std::string(20, '\0') + cont;
}

inline std::string MemoCheckReply(char kind, int count, const std::vector<MemoRec>& recs,
                                  const std::string& cont = std::string(48, '\0')) {
    std::string r = MemoHead(kind, count, cont);
    for (const MemoRec& m : recs)
        r += Field(m.code, 20) + Field(m.date, 8) + Field(m.version, 20) + Field(m.stamp, 14);
    return r;
}

inline std::string MemoTextRecord(const MemoRec& m) {
    // 20 + 8 + 20 + 14 = 62 bytes of key, version and stamp, then a two-byte length and 1024 bytes
    // of text: 1088 in all.
    return Field(m.code, 20) + Field(m.date, 8) + Field(m.version, 20) + Field(m.stamp, 14) +
           BE16(static_cast<int>(m.text.size())) + Field(m.text, 1024);
}

inline std::string MemoDownloadReply(int count, const std::vector<MemoRec>& recs) {
    std::string r = MemoHead('0', count);
    for (const MemoRec& m : recs)
        r += MemoTextRecord(m);
    return r;
}

inline std::string MemoFileEntry(const std::string& date, const std::string& code, const std::string& text) {
    std::string body;
    for (char c : text)
        body += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return date + "@" + code + "/" + body + "\r\n" + std::string(61, '=') + "\r\n";
}

class CloudTest : public ServerDataTest {
protected:
    void SetUp() override {
        ServerDataTest::SetUp();  // an empty installation of the test's own
        zeldata::DataMgr().ReleaseAll();
        pal::MakeDirs(user + "/port");
        cloudSvc.portMgr = [] { return zeldata::zelGetIVDPortMgr(); };
        cloudSvc.userCategory = [this] { return category; };
        cloudSvc.customerNo = [] { return std::string("0012345678  "); };
        cloudSvc.installPath = [this] { return root; };
        cloudSvc.today = [this] { return today; };
        cloudSvc.log = [this](const std::string& text) { logs.push_back(text); };
        // The hook records the box and answers 1 at once. It captures this fixture, so TearDown
        // has to take it out again.
        pal::SetMessageBoxHook([this](pal::HWND, std::string_view text, std::string_view caption, pal::UINT) {
            boxes.push_back(std::string(caption) + ": " + std::string(text));
            return 1;
        });
    }

    void TearDown() override {
        // The window goes first, while the recorders, the services and the manager it works with
        // still exist.
        cloud.reset();
        pal::SetMessageBoxHook({});
        zeldata::DataMgr().ReleaseAll();
        ServerDataTest::TearDown();
    }

    // The window, and the manager with its user key and the recorders on its notice lists.
    CCTCommWnd& Cloud() {
        // A second call replaces the window, so a reference from an earlier call is no longer
        // valid after it.
        cloud = std::make_unique<CCTCommWnd>(road, cloudSvc);
        EXPECT_TRUE(cloud->CreateSyncWindow());
        port = zeldata::zelGetIVDPortMgr();
        port->AddNotifyWindow(portWnd.hwnd());
        port->AddNotifyWindow1676(memoWnd.hwnd());
        port->ResetForUser("0012345678");
        // Setting the user leaves a request of its own behind; forgetting it and dropping its
        // reply lets a test count from an empty road.
        road.requests.clear();
        road.DropOne();
        return *cloud;
    }

    // Delivers everything and lets the posted notices arrive.
    void Settle() {
        road.DeliverAll();
        Flush();
    }
    void Flush() {
        for (paltest::RecorderTarget* w : {&portWnd, &memoWnd, &notifyWnd}) {
            // The marker is posted last, so once it arrives the notices posted to that window
            // before it have been recorded. Counting from `seen` lets Flush run more than once in
            // a test.
            const std::size_t seen = w->Count(0x7FFF);
            pal::PostMessage(w->hwnd(), 0x7FFF, 0, 0);
            ASSERT_TRUE(w->WaitFor(0x7FFF, seen + 1));
        }
    }
    std::vector<long> Notices(const paltest::RecorderTarget& w, pal::UINT msg) const {
        std::vector<long> out;
        for (const auto& m : w.MessagesOf(msg)) {
            EXPECT_EQ(static_cast<pal::LONG>(m.wParam), -1);
            out.push_back(static_cast<long>(m.lParam));
        }
        return out;
    }

    std::string PortPath(const char* name) const { return user + "/port/" + name; }

    zeldata::serverdata::CloudServices cloudSvc;
    std::unique_ptr<CCTCommWnd> cloud;
    zeldata::IVDPortMgr* port = nullptr;
    paltest::RecorderTarget portWnd{"Port"}, memoWnd{"Memo"}, notifyWnd{"Notify"};
    std::vector<std::string> logs, boxes;
    // The service reads this member at the time of the call, so a test moves to another day by
    // assigning it.
    std::string today = "20240105";
};

}  // namespace zd5test
