// Subscriptions, subscription lists and publications of the main host link.

#include <cstddef>
#include <cstring>

#include "wexserver/hostlink/socket_ex.h"
#include "zelutil/zellog.h"

using namespace wexlink;

namespace {

// A list that reaches this many items is flushed at once instead of waiting for the list timer.
constexpr std::size_t kListFlushCount = 20;

// Strips blanks at both ends only, so " ab c" followed by a line end becomes "ab c". A subject
// made of nothing but blanks comes back empty, which callers must handle after their own check for
// an empty argument.
std::string TrimSubject(const std::string& s) {
    const char* ws = " \t\v\r\n";
    const auto b = s.find_first_not_of(ws);
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(ws) - b + 1);
}

WexListItem MakeItem(std::uint8_t type, const std::string& subject) {
    WexListItem item{};
    item.cType = type;
    SetSubject(item.szSubject, subject.c_str());
    return item;
}

}  // namespace

// Sends whatever list has filled up. With 20 items in m_ListA and 3 in m_ListB only the first goes
// out, and the timer keeps running for the other; it is stopped only when both are flushed
// together. OnRecvPB calls this too, so incoming publications also push out full lists.
void CSocketEx::AfterSubscription() {
    const bool a = m_ListA.size() >= kListFlushCount;
    const bool b = m_ListB.size() >= kListFlushCount;
    if (a && b) {
        m_ListTimer.Stop();
        FlushSubjectLists(0);
    } else if (a) {
        FlushSubjectLists(1);
    } else if (b) {
        FlushSubjectLists(2);
    }
}

// Registers the client for a subject and, if the host has to know, puts an item in a list that is
// sent later. The result 1 only means that the call was well formed; *plFlag tells whether a key
// was given out. For an empty argument *plFlag is not written.
int CSocketEx::SendSB(pal::DWORD dwCookie, const std::string& strSubject, int* plFlag) {
    PAL_ASSERT_OWNER(m_thread, "a host link is used on the thread that made it");
    if (strSubject.empty()) {
        ZLOG_ERR0(ZELLOG_TAG_SVRD, "Subject is not set.");
        return 0;
    }
    const std::string subject = TrimSubject(strSubject);
    // The host learns of a subscription through a list item, whose subject field, as every
    // subject field of the wire, holds 32 characters, zero-terminated only when shorter: the
    // client's longest subject fits whole. (Held to 31 characters, a 32-character subject was
    // answered "registered already" and reached no one, and the client waited for nothing.) A
    // longer subject for the host, which no field carries, fails aloud; a local subject builds
    // no item and is taken as it comes.
    if (subject.size() > SUBJECT_LEN && !IsLocalSubject(subject)) {
        if (plFlag != nullptr) *plFlag = 0;
        ZLOG_ERR(ZELLOG_TAG_SVRD, "Subject too long for a list item(%s)", subject.c_str());
        return 0;
    }
    std::uint16_t key = 0;
    {
        pal::RecursiveMutexLock lock(m_csLink);
        if (!subject.empty()) key = m_SB.AllocSbKey(dwCookie, subject, nullptr);
        if (plFlag != nullptr) *plFlag = key != 0 ? 1 : 0;
        // No key means there is nothing new to tell the host, so no list item is made.
        if (key == 0) return 1;
        // Listed subjects go out under LIST_SUBJECT on the main link, the others under
        // MSLIST_SUBJECT, which SendFrame gives to the second link when it is enabled.
        if (!IsLocalSubject(subject))
            (m_SB.IsListed(subject) ? m_ListA : m_ListB).push_back(MakeItem(LIST_ITEM_SUBSCRIBE, subject));
    }
    AfterSubscription();
    // The flush above may have emptied the lists; the timer is needed only for items still
    // waiting.
    if (!m_ListA.empty() || !m_ListB.empty()) RestartListTimer();
    ZLOG(ZELLOG_TAG_SVRD, ZELWEXLOG_SB, "SendSB Succeed! - Subject(%s) SbKey(%ld)", subject.c_str(),
         static_cast<long>(key));
    return 1;
}

// The counterpart of SendSB, with the same meaning of result and *plFlag.
int CSocketEx::SendSBClear(pal::DWORD dwCookie, const std::string& strSubject, int* plFlag) {
    PAL_ASSERT_OWNER(m_thread, "a host link is used on the thread that made it");
    if (strSubject.empty()) {
        ZLOG_ERR0(ZELLOG_TAG_SVRD, "Subject is not set.");
        return 0;
    }
    const std::string subject = TrimSubject(strSubject);
    std::uint16_t key = 0;
    {
        pal::RecursiveMutexLock lock(m_csLink);
        key = m_SB.ReleaseSbKey(dwCookie, subject, nullptr);
        if (plFlag != nullptr) *plFlag = key != 0 ? 1 : 0;
        // Without a released key the host has nothing to cancel.
        if (key == 0) return 1;
        // Cancels always use m_ListB, even for listed subjects, in line with SendFrame, which
        // sends every cancel to the second link when that is enabled.
        if (!IsLocalSubject(subject)) m_ListB.push_back(MakeItem(LIST_ITEM_CANCEL, subject));
    }
    AfterSubscription();
    if (!m_ListA.empty() || !m_ListB.empty()) RestartListTimer();
    ZLOG(ZELLOG_TAG_SVRD, ZELWEXLOG_SB, "SendSBClear Succeed! - Subject(%s) SbKey(%ld)", subject.c_str(),
         static_cast<long>(key));
    return 1;
}

// Registers locally only: neither a list nor the timer is touched. As in SendSB, the result is 1
// even if no key was given out, and *plFlag carries the outcome.
int CSocketEx::SendMultiSB(pal::DWORD dwCookie, const std::string& strSubject, int* plFlag) {
    PAL_ASSERT_OWNER(m_thread, "a host link is used on the thread that made it");
    if (strSubject.empty()) {
        ZLOG_ERR0(ZELLOG_TAG_SVRD, "Subject is not set.");
        return 0;
    }
    const std::string subject = TrimSubject(strSubject);
    pal::RecursiveMutexLock lock(m_csLink);
    // The multi forms build no list item (the client asks the host for the listed codes itself),
    // so no item's subject limit applies here.
    std::uint16_t key = 0;
    if (!subject.empty()) key = m_SB.AllocSbKey(dwCookie, subject, nullptr);
    if (plFlag != nullptr) *plFlag = key != 0 ? 1 : 0;
    return 1;
}

int CSocketEx::SendMultiSBClear(pal::DWORD dwCookie, const std::string& strSubject, int* plFlag) {
    PAL_ASSERT_OWNER(m_thread, "a host link is used on the thread that made it");
    if (strSubject.empty()) {
        ZLOG_ERR0(ZELLOG_TAG_SVRD, "Subject is not set.");
        return 0;
    }
    const std::string subject = TrimSubject(strSubject);
    pal::RecursiveMutexLock lock(m_csLink);
    const std::uint16_t key = m_SB.ReleaseSbKey(dwCookie, subject, nullptr);
    if (plFlag != nullptr) *plFlag = key != 0 ? 1 : 0;
    return 1;
}

// which selects the list: 1 is m_ListA, 2 is m_ListB and 0 both. Finding both empty stops the
// timer, so it does not go on firing with nothing to send.
void CSocketEx::FlushSubjectLists(int which) {
    PAL_ASSERT_OWNER(m_thread, "a host link is used on the thread that made it");
    if (m_ListA.empty() && m_ListB.empty()) {
        m_ListTimer.Stop();
        return;
    }
    if (which == 0 || which == 1) OnListSubject(1);
    if (which == 0 || which == 2) OnListSubject(2);
}

// Moves up to LIST_MAX_ITEMS items from one list into a single frame and defers it. Items beyond
// that number stay in the list for a later flush; an empty list sends nothing.
void CSocketEx::OnListSubject(int which) {
    std::deque<WexListItem>& list = which == 1 ? m_ListA : m_ListB;
    std::vector<std::uint8_t> frame(ListFrameSize(LIST_MAX_ITEMS), 0);
    int n = 0;
    while (!list.empty() && n < LIST_MAX_ITEMS) {
        const WexListItem& item = list.front();
        // Each item takes 33 bytes, one for the type and 32 for the subject, so the third item (n
        // = 2) starts 66 bytes after the first. item refers to the front of the list and must not
        // be used after pop_front.
        std::memcpy(frame.data() + LIST_ITEMS_OFFSET + 33 * n, &item, sizeof(item));
        ZLOG(ZELLOG_TAG_SVRD, ZELWEXLOG_SB, "%03d List SB - [%d] %s", n, item.cType,
             std::string(item.szSubject, SubjectLength(item.szSubject)).c_str());
        list.pop_front();
        ++n;
    }
    if (n == 0) return;
    ZLOG(ZELLOG_TAG_SVRD, ZELWEXLOG_SB, "List SB Total(%d)Succeed", n);
    const char* subject = which == 1 ? LIST_SUBJECT : MSLIST_SUBJECT;
    // The count and the items are copied out of the frame, because BuildServiceHeader copies them
    // back into it behind the header, and memcpy does not allow source and target to overlap.
    std::vector<std::uint8_t> data(frame.begin() + LIST_COUNT_OFFSET, frame.begin() + ListFrameSize(n));
    // The first byte of the data is the number of items, known only after the loop.
    data[0] = static_cast<std::uint8_t>(n);
    BuildServiceHeader(data.data(), static_cast<int>(data.size()), frame.data() + sizeof(WexRqHeader),
                       subject);
    auto* h = reinterpret_cast<WexRqHeader*>(frame.data());
    h->nLen = static_cast<std::uint32_t>(ListFrameSize(n));
    h->cType = FRAME_LIST;
    h->wTimeOut = 20;
    SetSubject(h->szSubject, subject);
    StoreDeferred(frame.data());
}

// Passes a publication from the host on to the local subscribers. Its data may be empty but not
// longer than PB_DATA, the room in the record; otherwise it is dropped with a log line and the
// result 0.
std::int32_t CSocketEx::OnRecvPB(std::uint8_t* pPublication) {
    AfterSubscription();
    const auto* h = reinterpret_cast<const WexPbQueueHeader*>(pPublication);
    const std::string subject(h->hdr.hdr.szSubject, SubjectLength(h->hdr.hdr.szSubject));
    ZLOG(ZELLOG_TAG_SVRD, ZELWEXLOG_PB, "Receive PB!- [%d] %s", h->hdr.wSeq, subject.c_str());
    const std::int32_t dataLen =
        static_cast<std::int32_t>(h->hdr.hdr.nLen) - static_cast<std::int32_t>(sizeof(WexPbQueueHeader));
    if (dataLen < 0) {
        ZLOG_ERR(ZELLOG_TAG_SVRD, "PB buffer is abnormally large %s -%d", subject.c_str(), dataLen);
        return 0;
    }
    if (dataLen > wexshare::PB_DATA) {
        ZLOG_ERR(ZELLOG_TAG_SVRD, "PB buffer is abnormally large %s -%d", subject.c_str(), dataLen);
        return 0;
    }
    // The head is cleared, the data is the publication's: the fan-out and the queues copy a
    // record's head and its first lDataLen bytes of data, never what lies behind them.
    wexshare::MEM_PB_HEAD record;
    std::memset(&record, 0, offsetof(wexshare::MEM_PB_HEAD, szData));
    record.lDataLen = dataLen;
    std::memcpy(&record.lFlags, &h->hdr.hdr.dwFlags, sizeof(record.lFlags));
    // All 32 characters are copied as they came, so a full subject has no terminator in the
    // record.
    std::memcpy(record.szSubject, h->hdr.hdr.szSubject, SUBJECT_LEN);
    std::memcpy(record.szData, pPublication + sizeof(WexPbQueueHeader), static_cast<std::size_t>(dataLen));
    m_SB.FanOutPB(&record);
    return 1;
}

// Publishes data that a client left in a memory slot. It goes to local subscribers through the
// fan-out, and nothing is sent to the host.
int CSocketEx::PublishMapped(std::int32_t lMapID, const std::string& strSubject) {
    PAL_ASSERT_OWNER(m_thread, "a host link is used on the thread that made it");
    std::vector<std::uint8_t> buffer(MAX_BODY, 0);
    std::int32_t len = MAX_BODY;
    if (m_Mem.ReadRQ(lMapID, &len, buffer.data()) < 0) return 0;
    if (len > MAX_BODY) {
        ZLOG_ERR(ZELLOG_TAG_SVRD, "Too large send buffer, BufLen(%ld)> MAX_LEN(%ld), Subject(%s)",
                 static_cast<long>(len), static_cast<long>(MAX_BODY), strSubject.c_str());
        return 0;
    }
    // The buffer takes up to MAX_BODY bytes, but a publication record only PB_DATA, so the length
    // is checked against both limits.
    if (len > wexshare::PB_DATA) {
        ZLOG_ERR(ZELLOG_TAG_SVRD, "PB buffer is abnormally large -%d (max %d)", len, wexshare::PB_DATA);
        return 0;
    }
    wexshare::MEM_PB_HEAD record{};
    record.lDataLen = len;
    const std::string subject = TrimSubject(strSubject);
    // A subject longer than 32 characters is cut here rather than refused as in SendSB; a shorter
    // one is followed by the zeros of the cleared record.
    std::memcpy(record.szSubject, subject.data(), std::min<std::size_t>(subject.size(), SUBJECT_LEN));
    std::memcpy(record.szData, buffer.data(), static_cast<std::size_t>(len));
    m_SB.FanOutPB(&record);
    return 1;
}
