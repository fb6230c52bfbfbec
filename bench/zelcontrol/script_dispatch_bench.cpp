// A control event run through the script screen's dispatch (function found in the cache,
// context made, argument set, result handed back) beside the same script function called
// directly through AngelScript with one context. The ratio is printed at the end.

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "pal/file_util.h"
#include "zelcontrol/scriptscreen.h"

namespace {

// Compares two ways of calling one small script function. LoadModule() writes the script, creates
// the engine and loads the module, leaving g_engine and g_instance for both benchmarks, so main
// runs it first and releases the engine last. The function only adds its argument to a global, so
// its body adds little to either time.
HVDPRTE g_engine = 0;
std::string g_instance;
double g_dispatch_ns = 0;
double g_direct_ns = 0;

bool LoadModule() {
    // Static, so the folder object lasts until the program ends and not just until this call
    // returns.
    static const pal::PrivateTempFolder made("script_bench_");
    if (made.Path().empty()) return false;
    const char* folder = made.Path().c_str();
    // The stream is a temporary that closes at the end of this statement, so the script is
    // complete on disk before the module is loaded.
    std::ofstream(std::string(folder) + "/Bench.vdx")
        << "//vdx style=1\n//section main\nint g_n = 0;\nvoid btn1_OnChar(uint unKeycode) { g_n += "
           "unKeycode; }\n";
    g_engine = br_RTECreate(0, 0, false);
    br_RTEseSetVdxPath(g_engine, folder);
    return br_RTEseLoadModule(g_engine, "Bench", &g_instance) == 0;
}

void BM_DispatchCached(benchmark::State& state) {
    // One dispatcher serves the whole loop, so whatever it keeps from one call is there for the
    // next.
    zelcontrol::CScriptDispatcher dispatcher;
    dispatcher.SetModule(g_engine, g_instance);
    pal::VARIANT arg;
    arg.vt = pal::VT_UI4;
    arg.ulVal = 1;
    for (auto _ : state) {
        zelcontrol::ScriptCallInfo call;
        call.Reset();
        // The function is named by its full declaration, the same text the direct benchmark looks
        // up. Filling the call record is part of the measured time.
        std::snprintf(call.szFunction, sizeof(call.szFunction), "void btn1_OnChar(uint unKeycode)");
        call.args.rgvarg = &arg;
        call.args.cArgs = 1;
        benchmark::DoNotOptimize(dispatcher.Dispatch(&call));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DispatchCached);

void BM_DirectAngelScript(benchmark::State& state) {
    asIScriptEngine* as = br_RTEseGetASEngine(g_engine);
    asIScriptModule* module = as->GetModule(g_instance.c_str());
    asIScriptFunction* fn = module->GetFunctionByDecl("void btn1_OnChar(uint unKeycode)");
    asIScriptContext* ctx = as->CreateContext();
    for (auto _ : state) {
        // AngelScript needs a Prepare before each Execute, even for the same function; the lookup
        // and the context creation stay outside the loop.
        ctx->Prepare(fn);
        ctx->SetArgDWord(0, 1);
        benchmark::DoNotOptimize(ctx->Execute());
    }
    ctx->Release();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DirectAngelScript);

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            const double ns = run.GetAdjustedRealTime();
            if (run.benchmark_name().find("Dispatch") != std::string::npos) g_dispatch_ns = ns;
            if (run.benchmark_name().find("Direct") != std::string::npos) g_direct_ns = ns;
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (!LoadModule()) {
        std::fprintf(stderr, "the bench module could not be loaded\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // g_direct_ns is still 0 if a filter left the direct call out, and then no ratio is printed.
    if (g_direct_ns > 0) std::printf("cached dispatch / direct call: %.1f x\n", g_dispatch_ns / g_direct_ns);
    benchmark::Shutdown();
    br_RTEseRelease(g_engine);
    return 0;
}
