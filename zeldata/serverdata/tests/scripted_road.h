#pragma once

// A stand-in for the road to the hosts. Requests are recorded and answered from scripted replies
// (per subject, in order) or else from the loopback host's rq/<subject> fixture files, read
// by its own reader; a subject with neither gets that host's error reply. Replies wait until
// the test delivers them, so the order of events is the test's.

#include <climits>
#include <cstring>
#include <deque>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "fixtures.h"
#include "pal/message.h"
#include "road.h"

namespace zd5test {

using zeldata::serverdata::IRequestRoad;

struct Reply {
    std::string data;
    unsigned flags = 0;
    std::string message;
    int result = INT_MIN;  // the read result to return instead of the data length
};

inline Reply Error(const std::string& text) {
    return {{}, zeldata::serverdata::kRpErr, text, 0};
}

struct SentRequest {
    pal::HWND wnd = 0;
    int id = 0;
    std::string subject;
    std::string body;
    int headerFlags = 0;
    int timeout = 0;
    std::string session;
};

// The reply that the loopback host would give from its fixture file for a request with `body`
// (hostsim's own reader: the parts joined, an error part as the error reply); false when there
// is no file or no reply for the request.
inline bool FixtureReply(const std::string& path, const std::string& body, std::map<std::string, int>& served,
                         Reply& out) {
    std::string error;
    const auto blocks = hostsim::ReadReplyFile(path, &error);
    if (!blocks || blocks->empty()) return false;
    const hostsim::ReplyFixture* fixture = hostsim::PickReply(*blocks, body, served);
    if (fixture == nullptr) return false;
    out = {};
    for (const hostsim::ReplyPart& part : fixture->parts) {
        if (part.kind == hostsim::ReplyPart::Kind::Error) {
            out = Error(part.bytes);
            break;
        }
        out.data += part.kind == hostsim::ReplyPart::Kind::Echo ? body : part.bytes;
    }
    return true;
}

class ScriptedRoad final : public IRequestRoad {
public:
    std::string fixtures;  // folder holding rq/<subject>
    bool refuse = false;   // every request is "not sent"
    std::map<std::string, std::deque<Reply>> scripted;
    std::vector<SentRequest> requests;
    std::vector<std::tuple<std::string, int, int>> subscriptions;  // subject, type, id
    std::vector<int> cancelled;
    std::vector<pal::HWND> closed;  // windows whose waiting requests were dropped

    int Rq(pal::HWND wnd, const char* subject, const void* body, int length, int headerFlags, int timeout,
           char* session) override {
        if (refuse) return 0;
        SentRequest r{wnd,
                      nextId_++,
                      subject,
                      std::string(static_cast<const char*>(body), length),
                      headerFlags,
                      timeout,
                      std::string(session, zeldata::serverdata::kSessionLen)};
        requests.push_back(r);
        Reply reply;
        auto& queue = scripted[subject];
        if (!queue.empty()) {
            reply = queue.front();
            queue.pop_front();
        } else if (!FixtureReply(fixtures + "/rq/" + subject, r.body, served_[subject], reply)) {
            reply = Error(std::string("99999 no reply for ") + subject);
        }
        const int map = nextMap_++;
        stored_[map] = reply;
        waiting_.emplace_back(wnd, r.id, map);
        return r.id;
    }

    int RqPlain(pal::HWND wnd, const char* subject, const void* body, int length, int userFlag,
                int timeout) override {
        char session[zeldata::serverdata::kSessionLen] = {};
        return Rq(wnd, subject, body, length, userFlag, timeout, session);
    }

    void Close(pal::HWND wnd) override {
        closed.push_back(wnd);
        std::erase_if(waiting_, [&](const auto& w) { return std::get<0>(w) == wnd; });
    }

    int GetRp(pal::HWND, int mapId, void* buffer, int capacity, unsigned& flags,
              std::string& message) override {
        const auto it = stored_.find(mapId);
        if (it == stored_.end()) return 0;
        const Reply& r = it->second;
        flags = r.flags;
        message = r.message;
        const int n = std::min<int>(capacity, static_cast<int>(r.data.size()));
        std::memcpy(buffer, r.data.data(), static_cast<std::size_t>(n));
        return r.result != INT_MIN ? r.result : n;
    }

    int Sb(pal::HWND, const char* subject, int sbType) override {
        subscriptions.emplace_back(subject, sbType, nextSb_);
        return nextSb_++;
    }

    int Sbc(pal::HWND, int sbId) override {
        cancelled.push_back(sbId);
        return 1;
    }

    int GetPb(pal::LPARAM record, void* buffer, int capacity) override {
        const auto it = publications_.find(record);
        if (it == publications_.end() || static_cast<int>(it->second.size()) > capacity) return 0;
        std::memcpy(buffer, it->second.data(), it->second.size());
        return static_cast<int>(it->second.size());
    }

    int PbCount(pal::LPARAM record) override {
        const auto it = counts_.find(record);
        return it == counts_.end() ? 1 : it->second;
    }

    // ---- driving ----

    std::size_t Waiting() const { return waiting_.size(); }

    // Delivers the oldest waiting reply; false when none waits.
    bool DeliverOne() {
        if (waiting_.empty()) return false;
        const auto [wnd, id, map] = waiting_.front();
        waiting_.pop_front();
        pal::SendMessage(wnd, zeldata::serverdata::WM_WEX_RP, static_cast<pal::WPARAM>(id), map);
        return true;
    }

    // Delivers the waiting reply at `index` (0 the oldest).
    bool DeliverAt(std::size_t index) {
        if (index >= waiting_.size()) return false;
        const auto [wnd, id, map] = waiting_[index];
        waiting_.erase(waiting_.begin() + static_cast<std::ptrdiff_t>(index));
        pal::SendMessage(wnd, zeldata::serverdata::WM_WEX_RP, static_cast<pal::WPARAM>(id), map);
        return true;
    }

    // Drops the oldest waiting reply without delivering it.
    void DropOne() {
        if (!waiting_.empty()) waiting_.pop_front();
    }

    void DeliverAll() {
        for (int guard = 0; guard < 1000 && DeliverOne(); ++guard) {
        }
    }

    // The subscription id of a subject, or 0.
    int SbId(const std::string& subject) const {
        int id = 0;
        for (const auto& [s, type, sb] : subscriptions)
            if (s == subject) id = sb;
        return id;
    }

    void Publish(pal::HWND wnd, int sbId, const std::string& data) { PublishGathered(wnd, sbId, {data}); }

    // Publications of one length handed over as one delivery, as a subscription of type 2 does.
    void PublishGathered(pal::HWND wnd, int sbId, const std::vector<std::string>& notices) {
        const pal::LPARAM key = nextPb_++;
        std::string data;
        for (const std::string& n : notices)
            data += n;
        publications_[key] = data;
        counts_[key] = static_cast<int>(notices.size());
        pal::SendMessage(wnd, zeldata::serverdata::WM_WEX_PB, static_cast<pal::WPARAM>(sbId), key);
    }

    std::vector<SentRequest> Of(const std::string& subject) const {
        std::vector<SentRequest> out;
        for (const SentRequest& r : requests)
            if (r.subject == subject) out.push_back(r);
        return out;
    }

private:
    int nextId_ = 100;
    int nextMap_ = 10;
    int nextSb_ = 10;
    pal::LPARAM nextPb_ = 1;
    std::map<int, Reply> stored_;
    std::deque<std::tuple<pal::HWND, int, int>> waiting_;
    std::map<pal::LPARAM, std::string> publications_;
    std::map<pal::LPARAM, int> counts_;
    std::map<std::string, std::map<std::string, int>> served_;  // fixture sequences per subject
};

}  // namespace zd5test
