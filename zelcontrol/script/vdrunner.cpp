// The script engine of the process and the screen entry.

#include <cstdio>
#include <string>

#include "pal/com/variant.h"
#include "pal/msgbox.h"
#include "pal/profile.h"
#include "rolbase/rolbase.h"
#include "scriptentry.h"
#include "scriptregistry.h"
#include "zelLang/zelLang.h"
#include "zelcontrol/scriptfactory.h"
#include "zelcontrol/scripthandles.h"
#include "zelcontrol/scriptuic.h"
#include "zelcore/zelcore.h"
#include "zeldrawing/resource.h"
#include "zelutil/syspath.h"

namespace zelcontrol {

namespace {

constexpr const char* kInitDecl = "int _OnInitialize(Hwnd h)";

// A message box with OK whose format passes through EXLC first.
template <class... A>
void Message(const char* format, A... args) {
    char text[1024];
    std::snprintf(text, sizeof(text), EXLC(format), args...);
    pal::MessageBox(0, text, zelGetProductName(), pal::MB_OK);
}

// TRTEST=1 silences the load messages.
bool LoadMessagesSilenced() {
    const std::string ini = std::string(GetRawSystemPath(zelutil::ESP_PROGRAM)) + "/wex2k.ini";
    return pal::Profile::GetInt("MAIN", "TRTEST", 0, ini.c_str()) == 1;
}

}  // namespace

VDRunner& VDRunner::GetInstance() {
    static VDRunner runner;
    return runner;
}

void AttachLibraryScriptTypes(HVDPRTE engine) {
    // The engine called the export when this library was loaded from its folder; otherwise the
    // types are registered here (a second call answers -13 and changes nothing).
    br_RTEseBeginTypeRegistration(engine);
    const bool registered_here = RegisterLibraryScriptTypes(engine, nullptr) != -13;
    br_RTEseEndTypeRegistration(engine);
    // Then the engine does not know this library: it is told to ask it for the types of the
    // modules that modules import.
    if (registered_here) br_RTEseAddImportRegistrar(engine, &RegisterLibraryScriptTypes);
}

VDRunner::VDRunner() {
    // The handle tables and the screen information blocks are made first so that they
    // outlive the engine, whose objects drop their handles and blocks when the engine is
    // released at the library's end.
    ControlFromHandle(0);
    SiteFromHandle(0);
    ControlFromScriptObject(nullptr);
    tbi_RemoveTBI(tbi_MakeTBI());
    // So is the drawing library's resource cache: the screens the engine releases at the end
    // give their fonts and brushes back to it.
    ReleaseResource(nullptr);
    m_hEngine = br_RTECreate(2, 0, true);
    if (m_hEngine == 0) return;
    AttachLibraryScriptTypes(m_hEngine);
    char folder[260] = {};
    int length = sizeof(folder);
    GetSystemPath(zelutil::ESP_SCREEN, folder, &length, true);
    if (length > 0) br_RTEseSetVdxPath(m_hEngine, folder);
}

VDRunner::~VDRunner() {
    if (m_hEngine != 0) br_RTEseRelease(m_hEngine);
}

zelcore::IZelUnknown* VDRunner::LoadVDX(std::string& name) {
    const bool silent = LoadMessagesSilenced();
    // A module loaded already gives its screen object again: one screen object per module.
    if (br_RTEseGetModuleStyle(m_hEngine, name.c_str()) == 0) {
        std::string instance;
        if (LoadScriptModule(m_hEngine, name.c_str(), &instance) < 0) {
            if (!silent) Message("[VDRunner :: LoadVDX] Could not load module %s.", name.c_str());
            return nullptr;
        }
        name = instance;
    }
    void* screen = br_RTEseGetScreenGlovalVariable(m_hEngine, name.c_str());
    IVDPUIC* control = ControlFromScriptObject(screen);
    if (screen == nullptr || control == nullptr) {
        if (!silent) Message("[VDRunner :: LoadVDX] Screen not found in module %s.", name.c_str());
        return nullptr;
    }
    return control->GetSelf()->GetUnknown();
}

int VDRunner::CreateScreen(const char* module, zelcore::IZelSite* site) {
    const HVDPRTECTX ctx = br_RTEseCreateContext(m_hEngine);
    int type = -1;
    const int fn = br_RTEseGetScriptFunctionIDByDecl(m_hEngine, module, kInitDecl, &type);
    if (fn < 0) {
        Message("[%s] (module:%s) (func:%s)", EXLC("The function can not be found."), module, kInitDecl);
        br_RTEscRelease(ctx);
        return 0;
    }
    const int prepared = br_RTEscPrepare_NEW(ctx, fn, nullptr, 0);
    if (prepared < 0) {
        if (prepared == -6) {
            Message("[VDRunner :: CreateScreen] Function (%s) does not exist in module (%s).", kInitDecl,
                    module);
        } else if (prepared == -4) {
            Message(
                "An error occurred while compiling the function (%s) in module [VDRunner :: CreateScreen] "
                "(%s).",
                kInitDecl, module);
        } else {
            Message("[VDRunner :: CreateScreen] br_RTEscPrepare_NEW () failed (module:%s, function:%s",
                    module, kInitDecl);
        }
        br_RTEscRelease(ctx);
        return 0;
    }
    // The script gets a checked handle of the site, never its address.
    ScriptHandle site_handle = SiteHandle(site);
    if (br_RTEscSetArgObject(ctx, 0, &site_handle) < 0) {
        Message("%s (module:%s) (func:%s)", EXLC("br_RTEscSetArgObject() failed"), module, kInitDecl);
        br_RTEscRelease(ctx);
        return 0;
    }
    pal::VARIANT result;
    br_RTEscSetReturnVar(ctx, type, &result);
    const int executed = br_RTEscExecute(ctx);
    br_RTEscSetReturnVar(ctx, type, nullptr);
    if (executed < 0) {
        Message("%s (module:%s) (func:%s)", EXLC("br_RTEscExecute() failed"), module, kInitDecl);
        pal::VariantClear(&result);
        br_RTEscRelease(ctx);
        return 0;
    }
    const auto value = static_cast<ScriptHandle>(result.ulVal);
    pal::VariantClear(&result);
    br_RTEscRelease(ctx);
    // A non-zero result names the screen that OnInitialUpdate started: it is the top of its
    // window tree.
    if (IVDPUIC* screen = value != 0 ? ControlFromHandle(value) : nullptr) {
        void* wnd = nullptr;
        zelcore::IZelUnknown* unknown = screen->GetUnknown();
        if (unknown != nullptr && unknown->QueryInterface(1, &wnd) == 0 && wnd != nullptr)
            static_cast<ncsCUICFoundation*>(screen)->SetTopLevel(true);
    }
    return 1;
}

}  // namespace zelcontrol

zelcore::IZelUnknown* zelCreateScreen(int /*screen*/, const char* module, zelcore::IZelSite* /*site*/) {
    if (module == nullptr) return nullptr;
    std::string name = module;
    zelcore::IZelUnknown* unknown = zelcontrol::VDRunner::GetInstance().LoadVDX(name);
    if (unknown != nullptr) unknown->AddRef();
    return unknown;
}
