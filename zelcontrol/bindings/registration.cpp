// Registration of the library's script types with an engine: the marker, the constants and the
// control types in one table, in registration order.

#include <angelscript/scriptarray.h>

#include <string>
#include <string_view>
#include <vector>

#include "../script/activex.h"
#include "../script/scriptdialogs.h"
#include "../script/scriptmodule.h"
#include "../script/scriptregistry.h"
#include "../scriptctl/browser.h"
#include "../scriptctl/buttons.h"
#include "../scriptctl/canvas.h"
#include "../scriptctl/combos.h"
#include "../scriptctl/comment.h"
#include "../scriptctl/edits.h"
#include "../scriptctl/groupbox.h"
#include "../scriptctl/linklabel.h"
#include "../scriptctl/numericedit.h"
#include "../scriptctl/orderbook.h"
#include "../scriptctl/range.h"
#include "../scriptctl/script_accounteditor.h"
#include "../scriptctl/script_label.h"
#include "../scriptctl/script_list.h"
#include "../scriptctl/script_picture.h"
#include "../scriptctl/script_popupmenu.h"
#include "../scriptctl/script_priceeditor.h"
#include "../scriptctl/script_richedit.h"
#include "../scriptctl/script_sysmon.h"
#include "../scriptctl/script_tab.h"
#include "../scriptctl/script_tooltip.h"
#include "../scriptctl/script_tree.h"
#include "../scriptctl/script_volumeeditor.h"
#include "../scriptctl/timer.h"
#include "constants.h"
#include "pal/text.h"
#include "zelcontrol/scriptfactory.h"
#include "zelcontrol/scriptscreen.h"
#include "zelutil/zellog.h"

namespace zelcontrol {

namespace {

inline constexpr ZELLOG_TAG ZELLOG_TAG_SCRIPT{"SCRIPT", -1, nullptr};

// The rows of the registration table; a row without a procedure is a type whose class is not
// part of the library yet.
struct TypeRow {
    // Borrowed pointer: the row neither copies nor frees the text. The rows below use string
    // literals, which live as long as the program.
    const char* name;
    ScriptTypeRegistrar registrar = nullptr;
};

// Hands out the one table shared by SetScriptTypeRegistrar, which changes it, and
// RegisterLibraryScriptTypes, which walks it. The static is built on the first call, so it is
// ready even when another file's static initialiser calls in early.
std::vector<TypeRow>& Rows() {
    // The order of the rows is the order in which the types reach the engine, so a new row has to
    // stand after any type its procedure needs to find registered.
    static std::vector<TypeRow> rows = {
        {"Screen", &buCScreen::RegisterScriptType},
        {"Control", &buCControl::RegisterScriptType},
        {"CustomCtrl", &buCScreenPartCtrl::RegisterScriptType},
        {"DialogCtrl", &buCDialogCtrl::RegisterScriptType},
        {"FileDialog", &RegisterFileDialogType},
        {"ColorDialog", &RegisterColorDialogType},
        {"Button", &buCButton::RegisterScriptType},
        {"Label", &buCLabel::RegisterScriptType},
        {"Edit", &buCMaskEdit::RegisterScriptType},
        {"NumericEdit", &buCNumericEdit::RegisterScriptType},
        {"RadioButton", &buCRadio::RegisterScriptType},
        {"TabCtrl", &buCTabCtrl::RegisterScriptType},
        {"CheckBox", &buCCheck::RegisterScriptType},
        {"ComboBox", &buCCombo::RegisterScriptType},
        {"DatePicker", &buCComboPopup::RegisterScriptType},
        {"SpinButton", &buCSpinButton::RegisterScriptType},
        {"TreeCtrl", &buCTreeCtrl::RegisterScriptType},
        {"ListCtrl", &buCListCtrl::RegisterScriptType},
        {"GroupBox", &buCGroupBox::RegisterScriptType},
        {"Canvas", &buCCanvas::RegisterScriptType},
        {"TimerCtrl", &buCTimer::RegisterScriptType},
        {"PictureBox", &buCPictureBox::RegisterScriptType},
        {"WebBrowser", &buCWebBrowser::RegisterScriptType},
        {"VolumeEditor", &buCVolumeEditor::RegisterScriptType},
        {"PriceEditor", &buCPriceEditor::RegisterScriptType},
        {"AccountEditor", &buCAccountEditor::RegisterScriptType},
        {"SplitButton", &buCSplitButton::RegisterScriptType},
        {"ProgressBar", &buCProgressCtrl::RegisterScriptType},
        {"SliderCtrl", &buCSliderCtrl::RegisterScriptType},
        {"GroupButton", &buCGroupButton::RegisterScriptType},
        {"VScrollBar", &buCVScrollBar::RegisterScriptType},
        {"HScrollBar", &buCHScrollBar::RegisterScriptType},
        {"RichEdit", &buCRichEdit::RegisterScriptType},
        {"Splitter", &buCSplitter::RegisterScriptType},
        {"ToolTip", &buCToolTip::RegisterScriptType},
        {"LinkLabel", &buCLinkLabel::RegisterScriptType},
        {"CommentCtrl", &buCCommentCtrl::RegisterScriptType},
        {"CodeEditor", &buCCodeEditor::RegisterScriptType},
        {"ComboLabel", &buCComboLabel::RegisterScriptType},
        {"PopupMenu", &buCPopupMenu::RegisterScriptType},
        {"CalendarCtrl", &buCCalendarCtrl::RegisterScriptType},
        {"GraphSysMon", &buCGraphSysMon::RegisterScriptType},
        {"FutureHoga", &buCFutureHoga::RegisterScriptType},
        {"GlobalFutureHoga", &buCGlobalFutureHoga::RegisterScriptType},
    };
    return rows;
}

}  // namespace

// Replaces the procedure of an existing row and returns false, adding nothing, when no row has
// that exact, case-sensitive name. The name must not be null, because it is compared as text. An
// engine that is already registered is not touched; the new procedure counts from the next
// registration, and a null one makes that loop skip the type.
bool SetScriptTypeRegistrar(const char* name, ScriptTypeRegistrar registrar) {
    for (TypeRow& row : Rows()) {
        if (std::string_view(row.name) == name) {
            row.registrar = registrar;
            return true;
        }
    }
    return false;
}

void RegisterScriptGlobalConstants(HVDPRTE engine) {
    using namespace bindings;
    // The marker type makes the function run once per engine: a second registration answers -13,
    // AngelScript's asALREADY_REGISTERED, and the constants are not added twice.
    if (br_RTEseRegisterObjectType(engine, "TTempType", 0, 16, 4) == -13) return;
    // The engine keeps the address instead of copying the value, so each constant must outlive the
    // engine. The cast only fits the untyped, non-const pointer parameter.
    br_RTEseRegisterGlobalProperty(engine, kIntConstantDecl, const_cast<std::int32_t*>(&kIntConstantValue));
    for (std::size_t i = 0; i < kUIntConstantCount; ++i)
        br_RTEseRegisterGlobalProperty(engine, kUIntConstants[i].declaration,
                                       const_cast<std::uint32_t*>(&kUIntConstants[i].value));
    for (std::size_t i = 0; i < kUInt64ConstantCount; ++i)
        br_RTEseRegisterGlobalProperty(engine, kUInt64Constants[i].declaration,
                                       const_cast<std::uint64_t*>(&kUInt64Constants[i].value));
}

// Gives the controls inside global script arrays their identity. An element has no variable of its
// own, so it takes the array's name plus its index: a global array "keys" of three buttons yields
// three controls named "keys" with elements 0, 1 and 2. A null engine object, a null instance name
// or an unknown module ends the call quietly.
void NameScriptArrayElements(HVDPRTE engine, const char* instance) {
    asIScriptEngine* as = br_RTEseGetASEngine(engine);
    asIScriptModule* module =
        as && instance ? as->GetModule(instance, AngelScript::asGM_ONLY_IF_EXISTS) : nullptr;
    if (module == nullptr) return;
    for (AngelScript::asUINT i = 0; i < module->GetGlobalVarCount(); ++i) {
        const char* name = nullptr;
        int type_id = 0;
        if (module->GetGlobalVar(i, &name, nullptr, &type_id) < 0) continue;
        asITypeInfo* type = as->GetTypeInfoById(type_id);
        // Only arrays held by value pass. For a handle variable the address found below would be
        // that of the handle, not of a CScriptArray, and the cast would read the wrong memory.
        if (type == nullptr || std::string_view(type->GetName()) != "array" ||
            (type_id & AngelScript::asTYPEID_OBJHANDLE))
            continue;
        const int sub = type->GetSubTypeId();
        // The elements must be objects stored by value too. Numbers lack the object bits, and for
        // handles At() returns the address of the handle instead of the object.
        if ((sub & AngelScript::asTYPEID_MASK_OBJECT) == 0 || (sub & AngelScript::asTYPEID_OBJHANDLE) != 0)
            continue;
        auto* array = static_cast<AngelScript::CScriptArray*>(module->GetAddressOfGlobalVar(i));
        if (array == nullptr) continue;
        for (AngelScript::asUINT k = 0; k < array->GetSize(); ++k) {
            IVDPUIC* control = ControlFromScriptObject(array->At(k));
            // An array may hold objects that are no controls; those are left alone.
            if (control == nullptr) continue;
            control->SetName(name ? name : "");
            // The cast is unchecked and relies on every control found here being an
            // ncsCUICFoundation.
            static_cast<ncsCUICFoundation*>(control)->SetArrayElement(static_cast<unsigned short>(k));
        }
    }
}

// Elements are named only after a successful load, since the module's global variables must exist
// and the load supplies the instance name used to find it. The instance pointer must not be null;
// a negative result is passed on unchanged.
int LoadScriptModule(HVDPRTE engine, const char* module, std::string* instance) {
    const int result = br_RTEseLoadModule(engine, module, instance);
    if (result >= 0) NameScriptArrayElements(engine, instance->c_str());
    return result;
}

}  // namespace zelcontrol

int RegisterTypeToScriptEngine(HVDPRTE engine, const char* module) {
    return zelcontrol::RegisterLibraryScriptTypes(engine, module);
}

// Returns 0 after a full registration and -13 when the engine already has the library types. The
// module's own type comes before that check, so a further module on a known engine still gets its
// type although the rest is skipped.
int zelcontrol::RegisterLibraryScriptTypes(HVDPRTE engine, const char* module) {
    // A module imported by the module being built ("CustomCtrl.<name>", "DialogCtrl.<name>")
    // gets its own type.
    if (module != nullptr && GetControlTypeId(module) == 533) {
        std::string_view text(module);
        // Leading dots go first, as the kind would otherwise come out empty. ".CustomCtrl.Chart"
        // then splits at the first remaining dot into the kind "CustomCtrl" and the rest "Chart".
        while (!text.empty() && text.front() == '.')
            text.remove_prefix(1);
        const std::size_t dot = text.find('.');
        const std::string_view kind = text.substr(0, dot);
        // Without a dot the whole text is the kind and the rest stays empty. The rest is copied
        // into a string because the registrars take zero-terminated text.
        const std::string rest(dot == std::string_view::npos ? std::string_view() : text.substr(dot + 1));
        if (pal::EqualsNoCase(kind, "CustomCtrl")) {
            ZLOG_TRACE(ZELLOG_TAG_SCRIPT, "module type of %s", module);
            buCScreenPartCtrl::RegisterScriptType(engine, rest.c_str());
        } else if (pal::EqualsNoCase(kind, "DialogCtrl") && !pal::EqualsNoCase(rest, "FileDialog")) {
            ZLOG_TRACE(ZELLOG_TAG_SCRIPT, "module type of %s", module);
            buCDialogCtrl::RegisterScriptType(engine, rest.c_str());
        }
    }
    // An empty type that serves only as a marker, separate from the one guarding the constants. It
    // is set before the work starts, so a repeated call stops here.
    if (br_RTEseRegisterObjectType(engine, "_TempZelControl", 0, 0, 4) == -13) return -13;
    RegisterScriptGlobalConstants(engine);
    for (const auto& row : Rows()) {
        if (row.registrar != nullptr) row.registrar(engine, row.name);
    }
    // "IPicture", "IDispatch" and the script types of every listed ActiveX control.
    RegisterListedActiveXTypes(engine);
    // The templates of the types of hosted modules.
    AddCustomCtrlTemplate(engine);
    AddDialogCtrlTemplate(engine);
    return 0;
}
