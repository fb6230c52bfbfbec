// CZelFacility: opening screens by number and creating them from their modules.

#include <string_view>
#include <utility>

#include "content_mapping.h"
#include "diag.h"
#include "module.h"
#include "pal/text.h"
#include "window_ops.h"
#include "zelLang/zelLang.h"
#include "zelcore/zelcore.h"

namespace zelcore {

namespace {

using CreateScreenFn = IZelUnknown* (*)(int screen, const char* file, IZelSite* site);

constexpr const char* kCreateScreenExport = "zelCreateScreen";

// The first two parts of a ";"-separated text ("a.dll;b.vdx").
std::pair<std::string, std::string> SplitModuleList(const char* text) {
    // A null text counts as empty. "a.dll;b.vdx;c" gives "a.dll" and "b.vdx"; without a semicolon
    // the whole text is the first part and the second is empty.
    const std::string_view all = text != nullptr ? text : "";
    const std::size_t semi = all.find(';');
    if (semi == std::string_view::npos) return {std::string(all), std::string()};
    const std::string_view rest = all.substr(semi + 1);
    return {std::string(all.substr(0, semi)), std::string(rest.substr(0, rest.find(';')))};
}

bool EndsWithNoCase(const std::string& text, std::string_view tail) {
    // The length test must come first: with a shorter text the subtraction would wrap around.
    return text.size() >= tail.size() &&
           pal::EqualsNoCase(std::string_view(text).substr(text.size() - tail.size()), tail);
}

}  // namespace

CZelFacility::CZelFacility() = default;

// Each module record holds one loader reference, given back here. The content entries are cleared
// before the mapping is released, because they were parsed from its bytes.
CZelFacility::~CZelFacility() {
    for (auto& [path, record] : m_mapModule)
        detail::UnloadModule(record.hModule);
    m_mapModule.clear();
    m_mapScreen.clear();
    m_mapUIContent.clear();
    m_pMapping.reset();
}

void CZelFacility::ReleaseUIContent(IZelUnknown* /*unknown*/) {}

// Describes the screen in a temporary create context, lets InvokeScreen do the work and answers
// with the content window, or 0 when no screen came out. The holder removes the context on every
// return, so the handle is good only during this call.
pal::HWND CZelFacility::LT_InvokeScreen(pal::HWND sender, int screen, int apply_global_code, int instance) {
    const CTBCX_CREATECONTEXT holder(tbcx_MakeTRCREATECONTEXT());
    const HCRECTX ctx = holder.m_hCtx;
    tbcx_SetSubTrCode(ctx, screen);
    tbcx_SetUserData(ctx, nullptr);
    tbcx_SetGCodeApply(ctx, apply_global_code);
    tbcx_SetCreateOrg(ctx, 0);
    tbcx_SetCallerFrameType(ctx, PFMODE_MDICHILD);
    tbcx_SetInitPos(ctx, nullptr);
    tbcx_SetVersionCheck(ctx, 1);
    tbcx_SetHoldPin(ctx, -1);
    tbcx_SetGroupId(ctx, -1);
    tbcx_SetTopmost(ctx, -1);
    tbcx_SetTranslucency(ctx, 0);
    tbcx_SetShowCmd(ctx, -1);
    tbcx_SetSenderWnd(ctx, sender);
    // Any nonzero instance is stored as 1.
    tbcx_SetInstance(ctx, instance != 0 ? 1 : 0);

    IZelScreen* created = InvokeScreen(ctx);
    if (created == nullptr) return 0;
    return tbi_GetContentHwnd(created->GetHwnd());
}

// Looks the screen up in the content table, picks a module by its type, loads it and calls its
// exported create function, then sets up the new object and places it in the site. Returns null on
// any failure. A screen that LoadUIContentInfo left out, for instance for lack of access, fails at
// the first lookup.
IZelScreen* CZelFacility::CreateUIContent(HCRECTX ctx, IZelSite* site, bool extension) {
    const int screen = tbcx_GetSubTrCode(ctx);
    STUICONTENTINFO* info = nullptr;
    if (!FindUIContentInfo(screen, info) || info == nullptr || info->pFixed == nullptr) return nullptr;

    // Element 4 of the fixed part holds the UICT_ type; it is copied because the extension case
    // below replaces it for this call only.
    int type = info->pFixed[4];
    const auto [first_part, second_part] = SplitModuleList(info->pszText[2]);
    std::string module_name;  // a file name taken from the table, looked for in the Screen folder
    bool named_by_table = false;
    std::string module_path;

    // An extension uses the second part of the list. For "a.dll;b.vdx" the plain call loads
    // zelcomposite and hands it "a.dll", while the extension call loads zelcontrol; for
    // "a.dll;b.dll" it loads b.dll from the Screen folder. With any other ending module_path stays
    // empty, and the call ends below with the load message.
    if (extension && type == UICT_COMPOSITE) {
        if (EndsWithNoCase(second_part, "vdx")) {
            type = UICT_BUILDER;
            module_path = detail::SystemFolder(1) + "/zelcontrol";
        } else if (EndsWithNoCase(second_part, "dll")) {
            type = UICT_SCREENDLL;
            module_name = second_part;
            named_by_table = true;
        }
    } else {
        switch (type) {
            case UICT_SCREENDLL:
            case UICT_SCREENDLL2:
                module_name = first_part;
                named_by_table = true;
                break;
            case UICT_BUILDER:
                module_path = detail::SystemFolder(1) + "/zelcontrol";
                break;
            case UICT_COMPOSITE:
                module_path = detail::SystemFolder(1) + "/zelcomposite";
                break;
            default:
                detail::ShowMessage(
                    detail::Format(EXLC("No screen [#%04d] information. (Type not specified)"), screen));
                return nullptr;
        }
    }
    if (named_by_table) {
        // The name comes from a data file: only a plain file name inside the Screen folder.
        if (!detail::IsPlainModuleName(module_name)) {
            ZLOG_ERR(detail::kZelcoreLog, "Module name refused (%s) for screen %d", module_name.c_str(),
                     screen);
            return nullptr;
        }
        module_path = detail::SystemFolder(2) + "/" + module_name;
    }
    std::string file_text;
    // The text handed to the create function depends on the final type: text 3 for a builder
    // screen, the first list part for a composite. For screen DLLs it stays an empty string, so
    // the module gets a valid pointer and not null.
    if (type == UICT_BUILDER && info->pszText[3] != nullptr) file_text = info->pszText[3];
    if (type == UICT_COMPOSITE) file_text = first_part;

    // A module seen before keeps its record in the table; a new one is stored only once a
    // screen object came out of it (the module itself stays loaded either way).
    auto known = m_mapModule.find(module_path);
    const bool is_new = known == m_mapModule.end();
    ModuleRecord fresh;
    // For a known module this refers to the stored record, so changes below take effect at once;
    // for a new one it refers to the local, which is lost unless store_record runs.
    ModuleRecord& record = is_new ? fresh : known->second;

    std::string why;
    void* module = module_path.empty() ? nullptr : detail::LoadModule(module_path, why);
    if (module == nullptr) {
        if (!module_path.empty())
            ZLOG_ERR(detail::kZelcoreLog, "Failed to load module [%s]: %s", module_path.c_str(), why.c_str());
        detail::ShowMessage(
            detail::Format(EXLC("Failed to load module [%s]"),
                           module_path.empty() ? "" : detail::ModuleFileLookedFor(module_path).c_str()));
        return nullptr;
    }
    // The loader returns the same handle for a library that is already open and counts one more
    // reference. Giving that one back keeps a single reference per record, however many screens
    // the module makes, so one unload is enough to free it.
    if (record.hModule == module)
        detail::UnloadModule(module);  // the record already holds a reference
    else
        record.hModule = module;

    auto create = reinterpret_cast<CreateScreenFn>(detail::FindExport(module, kCreateScreenExport));
    if (create == nullptr) {
        detail::ShowMessage(detail::Format(EXLC("Could not find function %s in module%s."),
                                           kCreateScreenExport,
                                           detail::ModuleFileLookedFor(module_path).c_str()));
        return nullptr;
    }

    ++record.nScreenCount;
    IZelUnknown* unknown = create(screen, file_text.c_str(), site);
    if (unknown == nullptr) return nullptr;
    auto store_record = [&] {
        if (is_new) m_mapModule[module_path] = record;
    };

    void* out = nullptr;
    if (unknown->QueryInterface(IID_IZelScreen, &out) != 0 || out == nullptr) {
        // Not a screen: nobody else holds it, so its reference is given back here.
        store_record();
        unknown->Release();
        return nullptr;
    }
    auto* zel_screen = static_cast<IZelScreen*>(out);

    zel_screen->SetSite(site);
    // The screen's settings are copied from the create context before the site is asked to take
    // the window, so they are already in place when ChangeParent2 runs.
    const HTBI htbi = zel_screen->GetHTBI();
    tbi_SetFrameMode(htbi, tbcx_GetCallerFrameType(ctx));
    if (site != nullptr) site->Notify13(zel_screen);
    tbi_SetTBIType(htbi, TBITYPE_SCREEN, 1);
    tbi_SetZelScreen(htbi, zel_screen);
    // Adds one style bit and keeps those already set.
    tbi_SetFrameStyle(htbi, tbi_GetFrameStyle(htbi) | 0x10);
    tbi_SetIsAbleToCloseFlag(htbi, 1);
    tbi_SetUseTrToolbarFlag(htbi, 0);
    tbi_SetUseTrIndexTabFlag(htbi, 0);
    tbi_SetSubTrCode(htbi, screen);
    tbi_SetVectored(htbi, tbcx_GetVectored(ctx));
    tbi_SetCmpScreen(htbi, tbcx_GetCmpScreen(ctx));
    tbi_SetFontSize(htbi, tbcx_GetFontSize(ctx));
    tbi_SetBold(htbi, tbcx_GetBold(ctx));

    // Without a host there is nowhere to put the window.
    if (site == nullptr || site->ChangeParent2(ctx) == 0) {
        unknown->Release();
        return nullptr;
    }

    // The mediator is optional: a site that does not offer the interface leaves the pointer unset
    // and creation goes on.
    if (IZelUnknown* site_unknown = site->GetUnknown()) {
        void* mediator = nullptr;
        if (site_unknown->QueryInterface(IID_IZelEventFrameMediator, &mediator) == 0)
            tbi_SetFrameMediatorPtr(htbi, static_cast<IZelEventFrameMediator*>(mediator));
    }

    // StartScreen runs only if the screen has no window yet, and fills the host's client area: an
    // 800 by 600 host gives 0, 0, 800, 600. A result of 0 means failure, and the object is
    // released.
    if (!detail::WindowExists(zel_screen->GetHwnd())) {
        const pal::HWND host = site->GetHwnd();
        const pal::RECT rc = detail::ClientRect(host);
        if (zel_screen->StartScreen(host, screen, tbcx_GetCreateOrg(ctx), rc.left, rc.top, rc.right - rc.left,
                                    rc.bottom - rc.top) == 0) {
            unknown->Release();
            return nullptr;
        }
    }

    // The key is the pointer the module returned, not the IZelScreen obtained from it, so lookups
    // must use the same one. The path links the screen to its module record.
    m_mapScreen[unknown] = module_path;
    store_record();
    return zel_screen;
}

// Unloads the scheduled modules whose screen count is 0 and drops the screen entries that name
// them. The list is emptied in any case, so a module still in use must be scheduled again later. A
// path listed twice does no harm, as its record is gone the second time.
void CZelFacility::UnloadScheduledModuleToFree() {
    for (const std::string& path : m_listUnloadSchedule) {
        auto it = m_mapModule.find(path);
        if (it == m_mapModule.end() || it->second.nScreenCount != 0) continue;
        detail::UnloadModule(it->second.hModule);
        m_mapModule.erase(it);
        std::erase_if(m_mapScreen, [&](const auto& entry) { return entry.second == path; });
    }
    m_listUnloadSchedule.clear();
}

}  // namespace zelcore
