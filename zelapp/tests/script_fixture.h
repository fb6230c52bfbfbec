/*
 * Runs scripts through the real engine interface, so tests see what a loaded module would do. A
 * script is written as a module file into a temporary folder, loaded from there by name, and the
 * instance name that comes back is passed to the run methods. Each run finds the function by its
 * declaration, prepares a new context, sets the argument and executes. A context belongs to
 * whoever asked to keep it and must be released after its result has been read.
 */
#pragma once

// An engine with the application's script types, modules written as files and run.

#include <gtest/gtest.h>

#include <string>

#include "internal.h"
#include "pal/debug.h"
#include "pal/paths.h"
#include "qbtest.h"
#include "vdprte/vdprte.h"

namespace zatest {

struct Engine {
    HVDPRTE engine = 0;
    std::string screen;

    Engine() {
        screen = qbtest::MakeTempSubdir("Screen");
        // The types must be registered before the first module is loaded, since scripts are
        // compiled against them.
        engine = br_RTECreate(0, 0, false);
        EXPECT_EQ(zelapp::detail::RegisterScriptTypes(engine), 0);
        br_RTEseSetVdxPath(engine, screen.c_str());
    }
    ~Engine() { br_RTEseRelease(engine); }

    std::string Load(const std::string& name, const std::string& script) {
        qbtest::WriteFile(screen + "/" + name + ".vdx", "//vdx style=1\n//section main\n" + script + "\n");
        std::string instance;
        std::string log;
        // Collects the debug output during the load so that a failed expectation can print it. The
        // sink refers to the local `log`, so it's removed before returning.
        pal::SetDebugOutputSink([&](std::string_view line) { (log += line) += '\n'; });
        EXPECT_EQ(br_RTEseLoadModule(engine, name.c_str(), &instance), 0) << name << "\n" << log;
        pal::SetDebugOutputSink(nullptr);
        return instance;
    }
    // Runs `decl` with up to one 32-bit argument; the result of Execute.
    int Execute(const std::string& instance, const char* decl, HVDPRTECTX* keep = nullptr,
                const pal::DWORD* arg = nullptr) {
        int type = 0;
        const int fn = br_RTEseGetScriptFunctionIDByDecl(engine, instance.c_str(), decl, &type);
        EXPECT_GE(fn, 0) << decl;
        const HVDPRTECTX ctx = br_RTEseCreateContext(engine);
        // Prepare comes before the argument is set, because it binds the context to the function
        // that receives it.
        EXPECT_GE(br_RTEscPrepare_NEW(ctx, fn, nullptr, 0), 0) << decl;
        if (arg != nullptr) br_RTEscSetArgDWord(ctx, 0, *arg);
        const int r = br_RTEscExecute(ctx);
        if (keep != nullptr) {
            *keep = ctx;
        } else {
            br_RTEscRelease(ctx);
        }
        return r;
    }
    pal::DWORD RunDWord(const std::string& instance, const char* decl) {
        HVDPRTECTX ctx = 0;
        EXPECT_EQ(Execute(instance, decl, &ctx), VDPRTE_EXEC_FINISHED) << decl;
        // The return value lives in the context, so it is read before the release.
        const pal::DWORD value = br_RTEscGetReturnDWord(ctx);
        br_RTEscRelease(ctx);
        return value;
    }
    std::string RunText(const std::string& instance, const char* decl) {
        HVDPRTECTX ctx = 0;
        EXPECT_EQ(Execute(instance, decl, &ctx), VDPRTE_EXEC_FINISHED) << decl;
        const auto* text = static_cast<const String*>(br_RTEscGetReturn(ctx));
        // Copied into a string of its own, because the returned object belongs to the context
        // released next.
        std::string value = text != nullptr ? text->text() : "<none>";
        br_RTEscRelease(ctx);
        return value;
    }
};

}  // namespace zatest
