// Host-link throughput, each measurement beside a plain baseline over the same bytes:
//   - cutting frames out of a received stream vs. copying the stream with memcpy;
//   - the session cipher vs. a bare SEED-CBC EVP loop.
// At the end the program prints the throughput of each against its baseline.

#include <benchmark/benchmark.h>

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/provider.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <map>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "wexlink/frame_cutter.h"
#include "wexlink/records.h"
#include "wexshare/session_cipher.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// ---- A received stream ----

// About 7 MB of frames of mixed sizes: mostly small control, heartbeat and publication
// frames, a share of mid-sized replies, some large ones and a few at the receive limit.
// The stream arrives in reads of 1 byte to 32 KiB, cut without regard to frame boundaries.
struct Stream {
    Bytes bytes;
    std::vector<std::size_t> reads;  // length of every read, in order
    // The frame count of one pass, which BM_FrameCutter compares with what it cut.
    std::size_t frames = 0;
};

// Bounds the drawn read lengths and also sizes the receive buffer of BM_StreamMemcpy, so the two
// must stay tied to one constant.
constexpr std::size_t kMaxRead = 32768;

// Draws a size class first, then a size evenly within it: picks 0-49, 50-84, 85-96 and 97-99 make
// shares of 50, 35, 12 and 3 percent. A pick of 90, for instance, gives a size from 4001 to
// DM_MSG2.
int FrameSize(std::mt19937& rng) {
    const unsigned pick = rng() % 100;
    // Both ends are included, hence the + 1: in(201, 4000) takes the remainder by 3800 and yields
    // 201 to 4000. It needs hi >= lo.
    auto in = [&](int lo, int hi) {
        return lo + static_cast<int>(rng() % static_cast<unsigned>(hi - lo + 1));
    };
    if (pick < 50) return in(wexlink::FRAME_MIN_RECV, 200);
    if (pick < 85) return in(201, 4000);
    if (pick < 97) return in(4001, wexlink::DM_MSG2);
    return in(wexlink::DM_MSG2, wexlink::FRAME_MAX_RECV);
}

// Built once, on first use, from a fixed seed, so the cutter and the memcpy baseline walk the same
// bytes in the same reads.
const Stream& TheStream() {
    static const Stream s = [] {
        Stream st;
        std::mt19937 rng(20240611);
        const std::uint8_t types[] = {wexlink::FRAME_REPLY, wexlink::FRAME_PUBLICATION,
                                      wexlink::FRAME_HEARTBEAT, wexlink::FRAME_CONTROL, wexlink::FRAME_LIST};
        for (int i = 0; i < 1000; ++i) {
            const int n = FrameSize(rng);
            const std::size_t at = st.bytes.size();
            st.bytes.resize(at + static_cast<std::size_t>(n));
            // The whole frame is filled with noise first; the length and type are written over it
            // afterwards, so this order matters.
            for (std::size_t k = at; k < st.bytes.size(); ++k)
                st.bytes[k] = static_cast<std::uint8_t>(rng());
            // The big-endian length in the first four bytes counts the entire frame, itself
            // included, and the type follows at offset 4. A frame must therefore have at least
            // five bytes.
            wexlink::PutBE32(&st.bytes[at], static_cast<std::uint32_t>(n));
            st.bytes[at + 4] = types[rng() % std::size(types)];
            ++st.frames;
        }
        for (std::size_t fed = 0; fed < st.bytes.size();) {
            // The draw is 1 to kMaxRead, trimmed to what is left, so the reads add up to exactly
            // the stream's size: with 100 bytes left, a draw of 5000 becomes a read of 100.
            const std::size_t n = std::min<std::size_t>(1 + rng() % kMaxRead, st.bytes.size() - fed);
            st.reads.push_back(n);
            fed += n;
        }
        return st;
    }();
    return s;
}

void BM_FrameCutter(benchmark::State& state) {
    const Stream& s = TheStream();
    wexlink::FrameCutter cutter;
    std::size_t frames = 0;
    for (auto _ : state) {
        // Each pass starts with an empty cutter and a zero count, so nothing carries over from the
        // pass before.
        cutter.Clear();
        frames = 0;
        const std::uint8_t* p = s.bytes.data();
        for (const std::size_t n : s.reads) {
            cutter.Append(p, n);
            p += n;
            // One read may complete several frames or none, so the cutter is drained until it
            // reports something other than a frame; only then is the next read appended.
            for (;;) {
                const wexlink::CutResult r = cutter.Next();
                if (r.status != wexlink::CutStatus::Frame) break;
                benchmark::DoNotOptimize(r.frame.data());
                ++frames;
            }
        }
    }
    // The count is reset in every pass, so this checks the last one.
    if (frames != s.frames) state.SkipWithError("the cutter lost frames");
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * s.bytes.size()));
}
BENCHMARK(BM_FrameCutter)->Unit(benchmark::kMicrosecond);

// The least a receiver does with the same reads: copy each into one receive buffer.
void BM_StreamMemcpy(benchmark::State& state) {
    const Stream& s = TheStream();
    // Every read lands at the start of this one buffer, overwriting the one before; it has to hold
    // the longest read.
    Bytes out(kMaxRead);
    for (auto _ : state) {
        const std::uint8_t* p = s.bytes.data();
        for (const std::size_t n : s.reads) {
            std::memcpy(out.data(), p, n);
            benchmark::DoNotOptimize(out.data());
            // Makes the compiler treat the copied bytes as observed, so that it cannot drop the
            // memcpy.
            benchmark::ClobberMemory();
            p += n;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * s.bytes.size()));
}
BENCHMARK(BM_StreamMemcpy)->Unit(benchmark::kMicrosecond);

// ---- The session cipher ----

constexpr int kBody = wexlink::MAX_BODY;
constexpr unsigned char kKey[wexshare::SESSION_KEY_LEN] = {0x3a, 0x91, 0x5c, 0x07, 0xe4, 0x28, 0xbd, 0x66,
                                                           0x10, 0xf3, 0x4e, 0x85, 0xc2, 0x79, 0x1b, 0xd8};

// The fixed seed gives both cipher benchmarks the same plaintext.
Bytes Body() {
    Bytes b(kBody);
    std::mt19937 rng(7);
    for (auto& c : b)
        c = static_cast<std::uint8_t>(rng());
    return b;
}

void BM_SessionCipher(benchmark::State& state) {
    wexshare::SessionCipher cipher;
    // The key setup stays outside the timed loop, as in the EVP baseline, so only the encryption
    // of bodies is measured.
    if (!wexshare::SessionCipherInit(cipher, kKey)) {
        state.SkipWithError("the session cipher could not be prepared");
        return;
    }
    Bytes in = Body();
    Bytes out(kBody);
    for (auto _ : state) {
        if (wexshare::SessionCipherCrypt(cipher.encCtx, out.data(), in.data(), kBody) != kBody) {
            state.SkipWithError("the session cipher failed");
            break;
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kBody);
}
BENCHMARK(BM_SessionCipher)->Unit(benchmark::kMicrosecond);

// SEED-CBC straight through EVP: the legacy provider in a library context of its own, one
// context set up once, the vector reset for every body.
void BM_EvpSeedCbc(benchmark::State& state) {
    // The providers are loaded into this context alone and leave the process's default one
    // untouched. SEED comes from the legacy provider. A failed step leaves a null pointer, which
    // the check below turns into a skipped benchmark.
    OSSL_LIB_CTX* lib = OSSL_LIB_CTX_new();
    OSSL_PROVIDER* legacy = lib ? OSSL_PROVIDER_load(lib, "legacy") : nullptr;
    OSSL_PROVIDER* deflt = lib ? OSSL_PROVIDER_load(lib, "default") : nullptr;
    EVP_CIPHER* seed = lib ? EVP_CIPHER_fetch(lib, "SEED-CBC", nullptr) : nullptr;
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    const auto* iv = reinterpret_cast<const unsigned char*>(wexshare::SESSION_CIPHER_IV);
    if (seed == nullptr || ctx == nullptr || EVP_EncryptInit_ex2(ctx, seed, kKey, iv, nullptr) != 1 ||
        EVP_CIPHER_CTX_set_padding(ctx, 0) != 1) {
        state.SkipWithError("SEED-CBC is not available");
    } else {
        Bytes in = Body();
        // One cipher block of spare room beyond the body, since EVP may be given output space for
        // up to a block more than its input.
        Bytes out(kBody + 16);
        for (auto _ : state) {
            int n = 0;
            int tail = 0;
            // The null cipher and key keep those already set and only the vector is renewed;
            // otherwise each body would chain on from the last block of the one before. With
            // padding off, the output must be exactly kBody long, which requires a body of whole
            // 16-byte blocks.
            if (EVP_EncryptInit_ex2(ctx, nullptr, nullptr, iv, nullptr) != 1 ||
                EVP_EncryptUpdate(ctx, out.data(), &n, in.data(), kBody) != 1 ||
                EVP_EncryptFinal_ex(ctx, out.data() + n, &tail) != 1 || n + tail != kBody) {
                state.SkipWithError("SEED-CBC failed");
                break;
            }
            benchmark::DoNotOptimize(out.data());
            benchmark::ClobberMemory();
        }
        state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kBody);
    }
    // Failed EVP calls leave entries in the thread's error queue, which would otherwise still be
    // there for later OpenSSL calls.
    ERR_clear_error();
    // Released from user to owner: the context, the cipher, the providers, and last the library
    // context they live in. The free functions accept null, so this also serves the failure path.
    EVP_CIPHER_CTX_free(ctx);
    EVP_CIPHER_free(seed);
    if (deflt) OSSL_PROVIDER_unload(deflt);
    if (legacy) OSSL_PROVIDER_unload(legacy);
    OSSL_LIB_CTX_free(lib);
}
BENCHMARK(BM_EvpSeedCbc)->Unit(benchmark::kMicrosecond);

// ---- Ratios ----

// The console report, and afterwards each measurement's throughput over its baseline's.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    explicit RatioReporter(OutputOptions opts) : ConsoleReporter(opts) {}

    // Prints as usual, then gathers the rates that PrintRatios needs once all runs are over.
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // With repetitions the library also reports aggregates such as mean and median;
            // counting them would mix derived figures into the average.
            if (run.run_type != Run::RT_Iteration) continue;
            const auto it = run.counters.find("bytes_per_second");
            if (it == run.counters.end() || it->second.value <= 0) continue;
            // The bare function name is the key, so repetitions of a benchmark add up in one
            // entry.
            Rate& r = rates_[run.run_name.function_name];
            r.sum += it->second.value;
            ++r.count;
        }
    }

    void PrintRatios() const {
        // These strings must equal the registered function names; a mismatch shows up as "not
        // measured".
        static const struct {
            const char* ours;
            const char* baseline;
        } kPairs[] = {{"BM_FrameCutter", "BM_StreamMemcpy"}, {"BM_SessionCipher", "BM_EvpSeedCbc"}};
        std::ostream& out = GetOutputStream();
        out << "\nThroughput against the baseline (ours / baseline):\n";
        for (const auto& p : kPairs) {
            const double ours = Mean(p.ours);
            const double base = Mean(p.baseline);
            char line[160];
            // A benchmark that was filtered out has a mean of 0, so this also avoids a division by
            // zero. Otherwise 500 MB/s against 2000 MB/s prints 0.250.
            if (ours <= 0 || base <= 0)
                std::snprintf(line, sizeof line, "  %-16s / %-16s  not measured\n", p.ours, p.baseline);
            else
                std::snprintf(line, sizeof line, "  %-16s / %-16s  %9.1f MB/s / %9.1f MB/s = %.3f\n", p.ours,
                              p.baseline, ours / 1e6, base / 1e6, ours / base);
            out << line;
        }
        out.flush();
    }

private:
    struct Rate {
        double sum = 0;
        int count = 0;
    };
    // The plain average over the gathered runs, 0 when there are none: rates of 900 and 1100 MB/s
    // give 1000 MB/s.
    double Mean(const std::string& name) const {
        const auto it = rates_.find(name);
        return it == rates_.end() || it->second.count == 0 ? 0 : it->second.sum / it->second.count;
    }
    std::map<std::string, Rate> rates_;
};

}  // namespace

int main(int argc, char** argv) {
    // Takes the library's own flags out of argv, so whatever is left over is unknown and ends the
    // program with 1.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    // Colours only on a terminal.
    RatioReporter reporter(isatty(STDOUT_FILENO) ? benchmark::ConsoleReporter::OO_ColorTabular
                                                 : benchmark::ConsoleReporter::OO_Tabular);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    benchmark::Shutdown();
    return 0;
}
