// The shipped library, loaded by its path as its callers load it: every entry point is exported
// by its plain name (C++ ones by their class), nothing else of the library is visible, and the
// registration entries write and remove the application id and the empty type library.

#include <cxxabi.h>
#include <dlfcn.h>
#include <elf.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "pal/com.h"
#include "pal/com/class_registry.h"
#include "pal/com/typelib.h"
#include "pal/registry.h"

namespace {

struct ExportRow {
    const char* name;  // the plain name; for C++ entries the beginning of the demangled name
    bool cpp;
};

// Every entry point of the library.
constexpr ExportRow kLibraryExports[] = {
    {"RegisterTypeToScriptEngine", false},  // script bindings
    {"InvokeFieldEditorDlg", false},        // field editors
    {"InvokeFieldEditorDlgByDll", false},
    {"InvokeOrderConfirmDlg2", false},
    {"zelcommondlg::pdn::CContent::CContent(", true},  // public dialog
    {"zelcommondlg::pdn::CContent::~CContent(", true},
    {"zelcommondlg::pdn::CContent::operator=(", true},
    {"vtable for zelcommondlg::pdn::CContent", true},
    {"zelcommondlg::XMessageBox(", true},  // message box
    {"DllCanUnloadNow", false},
    {"DllGetClassObject", false},
    {"DllRegisterServer", false},
    {"DllUnregisterServer", false},
    {"GetFilterSymbols", false},  // watch-list groups and stock filter
    {"InvokeAppSetupDlg", false},
    {"InvokeAutoOrderYakwanCheck", false},
    {"InvokeBatchOrderConfirmDlg", false},
    {"InvokeCodeSelectDlg", false},      // symbol selection
    {"InvokeFilterDlg", false},          // watch-list groups and stock filter
    {"InvokeOzReportDlg", false},        // report
    {"InvokePortfolioDlg", false},       // watch-list groups and stock filter
    {"InvokePublicDlgEx", false},        // public dialog
    {"LoadFilterInfo", false},           // watch-list groups and stock filter
    {"zelcommondlg_PubDialog2", false},  // public dialog
    {"zelcommondlg_PubDialog", false},
    {"zelcommondlg_QuickTrade_modelless", false},
    // The empty type library, served to the platform's type-library loader.
    {"DllGetTypeLibDescription", false},
};

struct DynamicSymbol {
    std::string name;  // demangled where it is a C++ name
    bool weak;         // weak or unique: vague linkage, one copy per process
};

std::string Demangle(const char* name) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> text(abi::__cxa_demangle(name, nullptr, nullptr, &status),
                                                std::free);
    return status == 0 && text ? std::string(text.get()) : std::string(name);
}

// The symbols that the library file defines in its dynamic symbol table.
std::vector<DynamicSymbol> DefinedSymbols(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<DynamicSymbol> out;
    if (file.size() < sizeof(Elf64_Ehdr)) return out;
    const auto* header = reinterpret_cast<const Elf64_Ehdr*>(file.data());
    const auto* sections = reinterpret_cast<const Elf64_Shdr*>(file.data() + header->e_shoff);
    for (int i = 0; i < header->e_shnum; ++i) {
        if (sections[i].sh_type != SHT_DYNSYM) continue;
        const Elf64_Shdr& strings = sections[sections[i].sh_link];
        const auto* symbols = reinterpret_cast<const Elf64_Sym*>(file.data() + sections[i].sh_offset);
        const std::size_t count = sections[i].sh_size / sizeof(Elf64_Sym);
        for (std::size_t k = 1; k < count; ++k) {
            if (symbols[k].st_shndx == SHN_UNDEF) continue;
            const char* name = file.data() + strings.sh_offset + symbols[k].st_name;
            const int bind = ELF64_ST_BIND(symbols[k].st_info);
            out.push_back({Demangle(name), bind == STB_WEAK || bind == STB_GNU_UNIQUE});
        }
    }
    return out;
}

bool Matches(const ExportRow& row, const std::string& symbol) {
    return row.cpp ? symbol.rfind(row.name, 0) == 0 : symbol == row.name;
}

TEST(LibraryExports, EveryEntryIsExportedByNameAndNothingElse) {
    void* lib = dlopen(ZELCOMMONDLG_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    const std::vector<DynamicSymbol> symbols = DefinedSymbols(ZELCOMMONDLG_PATH);
    ASSERT_FALSE(symbols.empty());
    for (const ExportRow& row : kLibraryExports) {
        if (!row.cpp) {
            EXPECT_NE(dlsym(lib, row.name), nullptr) << row.name;
            continue;
        }
        bool found = false;
        for (const DynamicSymbol& s : symbols)
            found = found || Matches(row, s.name);
        EXPECT_TRUE(found) << row.name;
    }
    // Weak symbols are the library's copies of other libraries' inline code and tables
    // (vague linkage); every strong one must be an entry of the table.
    static const char* const kLinkerSymbols[] = {"_init", "_fini", "_edata", "_end", "__bss_start"};
    for (const DynamicSymbol& s : symbols) {
        if (s.weak) continue;
        bool known = false;
        for (const char* linker : kLinkerSymbols)
            known = known || s.name == linker;
        for (const ExportRow& row : kLibraryExports)
            known = known || Matches(row, s.name);
        EXPECT_TRUE(known) << "exported but not an entry: " << s.name;
    }
    // The stubs show nothing and answer 0.
    auto setup = reinterpret_cast<int (*)(int, int, int)>(dlsym(lib, "InvokeAppSetupDlg"));
    auto yakwan = reinterpret_cast<int (*)(int, int, int, int)>(dlsym(lib, "InvokeAutoOrderYakwanCheck"));
    ASSERT_NE(setup, nullptr);
    ASSERT_NE(yakwan, nullptr);
    EXPECT_EQ(setup(1, 2, 3), 0);
    EXPECT_EQ(yakwan(1, 2, 3, 4), 0);
    dlclose(lib);
}

constexpr char kAppIdText[] = "{A9341D6A-2C3F-45E9-88F7-0B7FECC8EA09}";
constexpr pal::GUID kLibId = pal::com::MakeGuid("{34A1B90D-CACA-442C-AA80-CD65223B1AB6}");

TEST(LibraryExports, RegistrationWritesAndRemovesTheAppIdAndTheEmptyTypeLibrary) {
    void* lib = dlopen(ZELCOMMONDLG_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    using Entry = pal::HRESULT (*)();
    auto reg = reinterpret_cast<Entry>(dlsym(lib, "DllRegisterServer"));
    auto unreg = reinterpret_cast<Entry>(dlsym(lib, "DllUnregisterServer"));
    auto canUnload = reinterpret_cast<Entry>(dlsym(lib, "DllCanUnloadNow"));
    auto classObject = reinterpret_cast<pal::HRESULT (*)(pal::REFCLSID, pal::REFIID, void**)>(
        dlsym(lib, "DllGetClassObject"));
    ASSERT_TRUE(reg && unreg && canUnload && classObject);

    // A key of another registration under AppID must survive the unregistration.
    ASSERT_TRUE(pal::Registry::SetString(pal::HKEY_CLASSES_ROOT, "AppID\\Other.EXE", "AppID", "{x}"));
    ASSERT_EQ(reg(), pal::S_OK);
    const std::string appKey = std::string("AppID\\") + kAppIdText;
    EXPECT_EQ(pal::Registry::GetString(pal::HKEY_CLASSES_ROOT, appKey, ""), "zelcommondlg");
    EXPECT_EQ(pal::Registry::GetString(pal::HKEY_CLASSES_ROOT, "AppID\\libzelcommondlg.so", "AppID"),
              kAppIdText);
    pal::ITypeLib* typeLib = nullptr;
    ASSERT_EQ(pal::LoadRegTypeLib(kLibId, 1, 0, 0, &typeLib), pal::S_OK);
    ASSERT_NE(typeLib, nullptr);
    EXPECT_EQ(typeLib->GetTypeInfoCount(), 0u);
    pal::BSTR name = nullptr;
    ASSERT_EQ(typeLib->GetDocumentation(-1, &name, nullptr, nullptr, nullptr), pal::S_OK);
    EXPECT_EQ(pal::com::TakeBstrText(name), "zelcommondlgLib");
    typeLib->Release();
    // Registering again changes nothing.
    EXPECT_EQ(reg(), pal::S_OK);

    // No class is offered.
    void* object = &object;
    EXPECT_EQ(classObject(pal::com::MakeGuid("{00000000-0000-0000-C000-000000000046}"), pal::IUnknown::kIid,
                          &object),
              pal::CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(canUnload(), pal::S_OK);

    ASSERT_EQ(unreg(), pal::S_OK);
    EXPECT_FALSE(pal::Registry::KeyExists(pal::HKEY_CLASSES_ROOT, appKey));
    EXPECT_FALSE(pal::Registry::KeyExists(pal::HKEY_CLASSES_ROOT, "AppID\\libzelcommondlg.so"));
    EXPECT_TRUE(pal::Registry::KeyExists(pal::HKEY_CLASSES_ROOT, "AppID\\Other.EXE"));
    typeLib = nullptr;
    EXPECT_NE(pal::LoadRegTypeLib(kLibId, 1, 0, 0, &typeLib), pal::S_OK);
    EXPECT_EQ(typeLib, nullptr);
    dlclose(lib);
}

}  // namespace
