#pragma once

// Helpers shared by the engine's tests: engines that release themselves, module files in a
// temporary Screen folder, and running one script function.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qbtest.h"
#include "vdprte/vdprte.h"

namespace vdprte_test {

// An engine held for one test.
class EngineRef {
public:
    explicit EngineRef(int mode = 0, bool shared = false) : handle_(br_RTECreate(mode, 0, shared)) {}
    ~EngineRef() {
        if (handle_ != 0) br_RTEseRelease(handle_);
    }
    EngineRef(const EngineRef&) = delete;
    EngineRef& operator=(const EngineRef&) = delete;
    HVDPRTE get() const { return handle_; }
    operator HVDPRTE() const { return handle_; }

private:
    HVDPRTE handle_;
};

// The Screen folder of a new installation root.
inline std::string ScreenFolder(const std::string& root_name = "root") {
    return qbtest::MakeInstallRoot(root_name) + "/trade/Screen";
}

// Writes "<folder>/<name>.vdx" with the header line and the sections {name, text}.
inline void WriteModule(const std::string& folder, const std::string& name, int style,
                        const std::vector<std::pair<std::string, std::string>>& sections) {
    std::string text = "//vdx style=" + std::to_string(style) + "\n";
    for (const auto& [section, body] : sections)
        text += "//section " + section + "\n" + body + "\n";
    qbtest::WriteFile(folder + "/" + name + ".vdx", text);
}

// Loads a module made of one section from a fresh Screen folder; returns the instance name.
inline std::string LoadScript(HVDPRTE engine, const std::string& name, const std::string& script,
                              const std::string& root = "root") {
    const std::string folder = ScreenFolder(root);
    WriteModule(folder, name, 1, {{"main", script}});
    br_RTEseSetVdxPath(engine, folder.c_str());
    std::string instance;
    EXPECT_EQ(br_RTEseLoadModule(engine, name.c_str(), &instance), 0) << name;
    return instance;
}

// Prepares a call of `decl` in the instance; 0 when it cannot be prepared.
inline HVDPRTECTX Prepare(HVDPRTE engine, const std::string& instance, const char* decl) {
    int type = -1;
    const int fn = br_RTEseGetScriptFunctionIDByDecl(engine, instance.c_str(), decl, &type);
    EXPECT_GE(fn, 0) << decl;
    HVDPRTECTX ctx = br_RTEseCreateContext(engine);
    EXPECT_NE(ctx, 0u);
    EXPECT_GE(br_RTEscPrepare_NEW(ctx, fn, nullptr, 0), 0) << decl;
    return ctx;
}

// Runs a function without arguments that returns a 32-bit value.
inline pal::DWORD RunDWord(HVDPRTE engine, const std::string& instance, const char* decl) {
    HVDPRTECTX ctx = Prepare(engine, instance, decl);
    EXPECT_EQ(br_RTEscExecute(ctx), VDPRTE_EXEC_FINISHED) << decl;
    const pal::DWORD value = br_RTEscGetReturnDWord(ctx);
    br_RTEscRelease(ctx);
    return value;
}

}  // namespace vdprte_test
