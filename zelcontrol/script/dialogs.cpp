// The file and colour choosers of scripts ("FileDialog", "ColorDialog"): value types that run
// the platform's dialog modally and keep it after an OK so that the script can read the choice.

#include <angelscript/scriptarray.h>

#include <string>

#include "pal/controls/colordlg.h"
#include "pal/controls/filedlg.h"
#include "pal/msgbox.h"
#include "scriptdialogs.h"
#include "zelcontrol/scriptfactory.h"
#include "zodori.h"

namespace zelcontrol {

namespace {

struct ScriptFileDialog {
    // Owned by this struct. It is null before the first run and after a cancelled one, so every
    // getter tests it before use.
    pal::CFileDialog* dialog;
    char title[256];
};

struct ScriptColorDialog {
    pal::CColorDialog* dialog;
};

// The main frame's Escape handling is off while a chooser runs.
template <class D>
pal::DWORD RunChooser(D* dialog) {
    vdd_SetESCKeyEnable(0);
    // DoModal returns only once the dialog has closed, so Escape handling is back on before the
    // caller acts on the result.
    const auto result = static_cast<pal::DWORD>(dialog->DoModal());
    vdd_SetESCKeyEnable(1);
    return result;
}

// The engine hands over raw memory, so the pointer must be nulled here: FileRun and FileDestruct
// both delete it without a test.
void FileConstruct(ScriptFileDialog* self) {
    self->dialog = nullptr;
    self->title[0] = '\0';
}

void FileDestruct(ScriptFileDialog* self) {
    delete self->dialog;
    self->dialog = nullptr;
}

pal::DWORD FileRun(ScriptFileDialog* self, bool open, const std::string& ext, const std::string& name,
                   pal::DWORD flags, const std::string& filter) {
    // Deleting null is harmless on a first run. On a later one the earlier choice is gone from
    // here on, even if the new dialog is then cancelled.
    delete self->dialog;
    self->dialog =
        new pal::CFileDialog(open ? pal::TRUE : pal::FALSE, ext.c_str(), name.c_str(), flags, filter.c_str());
    self->title[0] = '\0';
    const pal::DWORD result = RunChooser(self->dialog);
    // Only IDCANCEL drops the dialog; after any other result it stays for the getters, until the
    // next run or the destructor.
    if (result == pal::IDCANCEL) {
        delete self->dialog;
        self->dialog = nullptr;
    }
    return result;
}

pal::DWORD FileDoModal(ScriptFileDialog* self, bool open) {
    // The short form passes an empty extension, name and filter, and fixes the flags that
    // FileDoModalEx leaves to the script.
    return FileRun(self, open, {}, {}, pal::OFN_HIDEREADONLY | pal::OFN_OVERWRITEPROMPT, {});
}

pal::DWORD FileDoModalEx(ScriptFileDialog* self, bool open, const String& ext, const String& name,
                         pal::DWORD flags, const String& filter) {
    return FileRun(self, open, ext.text(), name.text(), flags, filter.text());
}

// Like the getters below, gives an empty String when no dialog is kept, so a script may call it
// after a cancel.
String FileGetExt(ScriptFileDialog* self) {
    return String(self->dialog ? self->dialog->GetFileExt() : std::string());
}
String FileGetName(ScriptFileDialog* self) {
    return String(self->dialog ? self->dialog->GetFileName() : std::string());
}
String FileGetTitle(ScriptFileDialog* self) {
    return String(self->dialog ? self->dialog->GetFileTitle() : std::string());
}
String FileGetPathName(ScriptFileDialog* self) {
    return String(self->dialog ? self->dialog->GetPathName() : std::string());
}
String FileGetFolderPath(ScriptFileDialog* self) {
    return String(self->dialog ? FolderOfPath(self->dialog->GetPathName()) : std::string());
}

// "String[]@ GetFileNameList()" (generic call).
void FileGetNameList(asIScriptGeneric* gen) {
    auto* self = static_cast<ScriptFileDialog*>(gen->GetObject());
    if (self == nullptr || self->dialog == nullptr) {
        gen->SetReturnObject(nullptr);
        return;
    }
    // The array needs its instantiated type from the engine; when that is not found the script
    // gets a null handle, as it does without a dialog.
    asITypeInfo* type = gen->GetEngine()->GetTypeInfoByDecl("array<String>");
    if (type == nullptr) {
        gen->SetReturnObject(nullptr);
        return;
    }
    const auto& paths = self->dialog->GetPathNames();
    // Created at full length, so each At(i) in the loop addresses an existing element that only
    // needs its text assigned.
    AngelScript::CScriptArray* list =
        AngelScript::CScriptArray::Create(type, static_cast<AngelScript::asUINT>(paths.size()));
    for (std::size_t i = 0; i < paths.size(); ++i) {
        // Keeps what follows the last slash: for "/a/b.txt" the slash is at 2 and substr(3) gives
        // "b.txt". A path without a slash is taken whole.
        const std::size_t slash = paths[i].rfind('/');
        static_cast<String*>(list->At(static_cast<AngelScript::asUINT>(i)))->text() =
            slash == std::string::npos ? paths[i] : paths[i].substr(slash + 1);
    }
    gen->SetReturnObject(list);
    // SetReturnObject takes its own reference for a returned handle, so the one from Create is
    // dropped here, and only after that call; otherwise the array would leak.
    list->Release();
}

void ColorConstruct(ScriptColorDialog* self) {
    self->dialog = nullptr;
}

void ColorDestruct(ScriptColorDialog* self) {
    delete self->dialog;
    self->dialog = nullptr;
}

pal::DWORD ColorDoModal(ScriptColorDialog* self) {
    delete self->dialog;
    self->dialog = new pal::CColorDialog(0, 0);
    const pal::DWORD result = RunChooser(self->dialog);
    // As with files, a cancel leaves no dialog behind, so ColorGetColor then falls back to 0.
    if (result == pal::IDCANCEL) {
        delete self->dialog;
        self->dialog = nullptr;
    }
    return result;
}

// 0 can also be a chosen colour, so a script must tell a cancel by the result of ColorDoModal.
pal::DWORD ColorGetColor(ScriptColorDialog* self) {
    return self->dialog ? self->dialog->GetColor() : 0;
}

void ColorSetCurrentColor(ScriptColorDialog* self, pal::DWORD color) {
    // Acts only on a dialog kept from an earlier run; without one the call does nothing.
    if (self->dialog != nullptr) self->dialog->SetCurrentColor(color);
}

}  // namespace

std::string FolderOfPath(const std::string& path) {
    // Only the last component goes: a folder named like the file stays.
    const std::size_t slash = path.rfind('/');
    // "/a/b/b" gives "/a/b", and a bare "b.txt" gives an empty string.
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

bool RegisterFileDialogType(HVDPRTE engine, const char* name) {
    using vdprte::FunctionPtr;
    // The engine reserves this many bytes for each script value, so the size must follow the
    // struct. A result of -13 ends the registration before any behaviour or method is added.
    if (br_RTEseRegisterObjectType(engine, name, static_cast<int>(sizeof(ScriptFileDialog)), 7, 4) == -13)
        return false;
    br_RTEseRegisterObjectBehaviour(engine, name, 0, "void f()", FunctionPtr(&FileConstruct), 3);
    br_RTEseRegisterObjectBehaviour(engine, name, 1, "void f()", FunctionPtr(&FileDestruct), 3);
    // Each id selects the declaration text that GetMethodDecl returns, so a function's parameters
    // and return type must agree with the declaration of its id.
    const ScriptMethodPtr methods[] = {
        {11098, FunctionPtr(&FileDoModal)},     {11099, FunctionPtr(&FileDoModalEx)},
        {11100, FunctionPtr(&FileGetExt)},      {11101, FunctionPtr(&FileGetName)},
        {11102, FunctionPtr(&FileGetTitle)},    {11103, FunctionPtr(&FileGetFolderPath)},
        {11104, FunctionPtr(&FileGetPathName)},
    };
    for (const ScriptMethodPtr& m : methods)
        br_RTEseRegisterObjectMethod(engine, name, GetMethodDecl(m.id).c_str(), m.fn, 2);
    // Registered apart from the table: its declaration is written out here, and the last argument
    // differs because the function takes an asIScriptGeneric instead of the object and plain
    // parameters.
    br_RTEseRegisterObjectMethod(engine, name, "String[]@ GetFileNameList()", FunctionPtr(&FileGetNameList),
                                 5);
    return true;
}

bool RegisterColorDialogType(HVDPRTE engine, const char* name) {
    using vdprte::FunctionPtr;
    if (br_RTEseRegisterObjectType(engine, name, static_cast<int>(sizeof(ScriptColorDialog)), 7, 4) == -13)
        return false;
    // The constructor and destructor are registered as a pair, since the struct holds an owning
    // pointer that must start null and be freed at the end.
    br_RTEseRegisterObjectBehaviour(engine, name, 0, "void f()", FunctionPtr(&ColorConstruct), 3);
    br_RTEseRegisterObjectBehaviour(engine, name, 1, "void f()", FunctionPtr(&ColorDestruct), 3);
    const ScriptMethodPtr methods[] = {
        {11257, FunctionPtr(&ColorDoModal)},
        {11259, FunctionPtr(&ColorGetColor)},
        {11260, FunctionPtr(&ColorSetCurrentColor)},
    };
    for (const ScriptMethodPtr& m : methods)
        br_RTEseRegisterObjectMethod(engine, name, GetMethodDecl(m.id).c_str(), m.fn, 2);
    return true;
}

}  // namespace zelcontrol
