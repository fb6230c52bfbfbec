// Child process of the queue layer's cross-process tests. It inherits the test's session.
//   wexshare_child exit <code>
//   wexshare_child claim <tag> <count> <outfile>
//       opens request mapping 0, sets "wexshare_test_ready_<tag>", waits for "wexshare_test_go",
//       stores <count> bodies "<tag>:<i>", writes the slot ids (one a line) to <outfile>, sets
//       "wexshare_test_done_<tag>" and waits for "wexshare_test_release" before it ends.
//   wexshare_child take <tag> <queue map> <metered> <replies> <publications> <outfile>
//       opens the queue by the names, owns a window "WexShareChild" titled <tag>, sets
//       "wexshare_test_ready_<tag>" and takes what the notices announce until it has every
//       reply (index ids 0, 1, ... in order, bodies "rp:<i>") and every publication ("pb:<i>",
//       each once); writes "ok" or what went wrong to <outfile>.

#include <QCoreApplication>

#include <cstdio>
#include <fstream>
#include <memory>
#include <set>
#include <string>

#include "pal/message.h"
#include "pal/sync.h"
#include "wexshare/mng_mem.h"
#include "wexshare/mng_qitem.h"

namespace {

using namespace wexshare;

int Usage() {
    std::fprintf(stderr, "wexshare_child: unknown or incomplete subcommand\n");
    return 2;
}

bool SetEvent(const std::string& name) {
    pal::NamedEvent event;
    return event.Open(name, false, false) && event.Set();
}

int Claim(const std::string& tag, int count, const std::string& outfile) {
    pal::NamedEvent go, release;
    if (!go.Open("wexshare_test_go", true, false) || !release.Open("wexshare_test_release", true, false))
        return 3;
    CMngMem mem;
    if (mem.OpenRqMap() == nullptr) return 4;
    if (!SetEvent("wexshare_test_ready_" + tag)) return 5;
    if (go.Wait(60000) != pal::WAIT_OBJECT_0) return 6;
    std::string ids;
    for (int i = 0; i < count; ++i) {
        const std::string body = tag + ":" + std::to_string(i);
        const int id = mem.AddRQ(body.data(), static_cast<std::int32_t>(body.size()));
        if (id < 0) return 7;
        ids += std::to_string(id) + "\n";
    }
    std::ofstream(outfile) << ids;
    if (!SetEvent("wexshare_test_done_" + tag)) return 8;
    return release.Wait(60000) == pal::WAIT_OBJECT_0 ? 0 : 9;
}

class TakerWindow : public pal::MessageTarget {
public:
    TakerWindow(CMngQItem& queue, int replies, int publications)
        : queue_(queue), replies_(replies), publications_(publications) {}

    std::string result = "not finished";

    pal::LRESULT WindowProc(pal::UINT msg, pal::WPARAM wParam, pal::LPARAM lParam) override {
        if (msg != WexRpPbMessage()) return 0;
        if (wParam != 0) {
            while (queue_.TakeRP(rp_.get()) >= 0) {
                const std::string body(rp_->szData, static_cast<std::size_t>(rp_->lDataLen));
                if (rp_->lIndexID != next_reply_ || body != "rp:" + std::to_string(next_reply_)) {
                    return Finish("reply " + std::to_string(rp_->lIndexID) + " (" + body + ") where " +
                                  std::to_string(next_reply_) + " was due");
                }
                ++next_reply_;
            }
        } else {
            // A notice comes only when everything had been taken: both mappings are taken
            // to empty, the noticed one first.
            MEM_PB_HEAD pb{};
            for (int k = static_cast<int>(lParam);;) {
                if (queue_.TakePB(k, &pb) != 1) {
                    if (queue_.TakePB(1 - k, &pb) != 1) break;
                    k = 1 - k;
                }
                const std::string body(pb.szData, static_cast<std::size_t>(pb.lDataLen));
                if (!seen_.insert(body).second) return Finish("publication twice: " + body);
            }
        }
        if (next_reply_ == replies_ && static_cast<int>(seen_.size()) == publications_) return Finish("ok");
        return 0;
    }

private:
    pal::LRESULT Finish(const std::string& text) {
        result = text;
        pal::PostQuitMessage(text == "ok" ? 0 : 1);
        return 0;
    }

    CMngQItem& queue_;
    const int replies_;
    const int publications_;
    std::unique_ptr<MEM_RP_SLOT> rp_ = std::make_unique<MEM_RP_SLOT>();
    int next_reply_ = 0;
    std::set<std::string> seen_;
};

int Take(int argc, char** argv) {
    const std::string tag = argv[2];
    QCoreApplication app(argc, argv);
    CMngQItem queue(QueueSide::Client);
    if (queue.OpenQueueMap(argv[3], argv[4]) == nullptr) return 3;
    TakerWindow window(queue, std::stoi(argv[5]), std::stoi(argv[6]));
    if (window.CreateHandle("WexShareChild", tag) == 0) return 4;
    if (!SetEvent("wexshare_test_ready_" + tag)) return 5;
    const int rc = pal::RunMessageLoop();
    std::ofstream(argv[7]) << window.result;
    return rc;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return Usage();
    const std::string cmd = argv[1];
    if (cmd == "exit" && argc == 3) return std::stoi(argv[2]);
    if (cmd == "claim" && argc == 5) return Claim(argv[2], std::stoi(argv[3]), argv[4]);
    if (cmd == "take" && argc == 8) return Take(argc, argv);
    return Usage();
}
