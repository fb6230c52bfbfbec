// The builder-side exports: control objects and descriptions of the control types by name.

#include "builder.h"

#include <cstdio>
#include <iterator>
#include <string>
#include <string_view>

#include "../controls/tooltip.h"
#include "../script/activex.h"
#include "../script/scriptmodule.h"
#include "../scriptctl/browser.h"
#include "../scriptctl/buttons.h"
#include "../scriptctl/canvas.h"
#include "../scriptctl/combos.h"
#include "../scriptctl/comment.h"
#include "../scriptctl/edits.h"
#include "../scriptctl/groupbox.h"
#include "../scriptctl/linklabel.h"
#include "../scriptctl/numericedit.h"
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
#include "pal/msgbox.h"
#include "pal/text.h"
#include "zelcontrol/scriptbind.h"
#include "zelcontrol/scriptscreen.h"
#include "zelutil/syspath.h"

namespace zelcontrol {

namespace {

// The script-bound class of a control type id: how the builder makes one (with the library's
// allocator) and the binding its description is built from.
struct BuilderClass {
    int type_id;
    IVDPUIC* (*create)();
    const ScriptTypeBinding& (*binding)();
};

template <class T>
IVDPUIC* CreateControl() {
    return static_cast<IVDPUIC*>(new T());
}

template <class T>
constexpr BuilderClass ClassOf(int type_id) {
    return {type_id, &CreateControl<T>, &T::Binding};
}

// By control type id (the ids of controltypes.h).
constexpr BuilderClass kBuilderClasses[] = {
    ClassOf<buCScreen>(1),         ClassOf<buCControl>(2),       ClassOf<buCScreenPartCtrl>(3),
    ClassOf<buCDialogCtrl>(4),     ClassOf<buCButton>(500),      ClassOf<buCLabel>(501),
    ClassOf<buCMaskEdit>(502),     ClassOf<buCNumericEdit>(503), ClassOf<buCRadio>(504),
    ClassOf<buCTabCtrl>(505),      ClassOf<buCCheck>(506),       ClassOf<buCCombo>(507),
    ClassOf<buCComboPopup>(508),   ClassOf<buCSpinButton>(509),  ClassOf<buCTreeCtrl>(510),
    ClassOf<buCListCtrl>(511),     ClassOf<buCGroupBox>(512),    ClassOf<buCPictureBox>(513),
    ClassOf<buCCanvas>(514),       ClassOf<buCTimer>(515),       ClassOf<buCWebBrowser>(516),
    ClassOf<buCVolumeEditor>(517), ClassOf<buCPriceEditor>(518), ClassOf<buCSplitButton>(519),
    ClassOf<buCProgressCtrl>(520), ClassOf<buCSliderCtrl>(521),  ClassOf<buCAccountEditor>(522),
    ClassOf<buCVScrollBar>(523),   ClassOf<buCHScrollBar>(524),  ClassOf<buCGroupButton>(525),
    ClassOf<buCRichEdit>(526),     ClassOf<buCToolTip>(527),     ClassOf<buCSplitter>(528),
    ClassOf<buCLinkLabel>(529),    ClassOf<buCCommentCtrl>(530), ClassOf<buCCodeEditor>(531),
    ClassOf<buCComboLabel>(532),   ClassOf<buCPopupMenu>(534),   ClassOf<buCCalendarCtrl>(535),
    ClassOf<buCGraphSysMon>(540),
};

const BuilderClass* FindBuilderClass(int type_id) {
    for (const BuilderClass& c : kBuilderClasses) {
        if (c.type_id == type_id) return &c;
    }
    return nullptr;
}

constexpr int kActiveXTypeId = 533;
constexpr int kTimerCtrlTypeId = 515;
constexpr int kToolTipTypeId = 527;

// The timer and the tooltip are no visible controls: their descriptions leave out the common
// properties and methods.
bool TakesCommonParts(int type_id) {
    return type_id != kTimerCtrlTypeId && type_id != kToolTipTypeId;
}

void ShowNotSupported(const char* type_name) {
    char text[512];
    std::snprintf(text, sizeof text, "%s - This control type is not supported. !!", type_name);
    pal::MessageBox(0, text, zelGetProductName(), pal::MB_OK);
}

// A listed ActiveX control for the design surface: the ActiveX host in builder mode for the
// entry's ProgID.
IVDPUIC* CreateListedActiveX(const char* type_name, const ActiveXListEntry& /*entry*/) {
    return CreateActiveXBuilderObject(type_name);
}

// The description of a listed ActiveX control, built by a temporary ActiveX host from the
// entry's ProgID and kept in the cache; the empty record when the class has none.
const tagSVDPControlInfo& ListedActiveXInfo(const char* type_name, const ActiveXListEntry& /*entry*/) {
    return ActiveXControlInfoOfName(type_name);
}

}  // namespace

}  // namespace zelcontrol

using namespace zelcontrol;

IVDPUIC* bu_CreateObject(const char* type_name) {
    const int id = type_name != nullptr ? GetControlTypeId(type_name) : 0;
    if (id == 0) return nullptr;
    if (const BuilderClass* c = FindBuilderClass(id)) return c->create();
    if (id == kActiveXTypeId) {
        if (const ActiveXListEntry* entry = GetActiveXListEntry(type_name)) {
            bu_GetControlInfo(type_name);
            return CreateListedActiveX(type_name, *entry);
        }
    }
    ShowNotSupported(type_name);
    return nullptr;
}

unsigned int bu_DestroyObject(IVDPUIC* control) {
    if (control == nullptr) return 1;
    control->Destroy();
    // The window object is the whole control: its deleting destructor frees the object.
    if (pal::CWnd* wnd = control->GetWnd())
        delete wnd;
    else
        delete control;
    return 1;
}

const tagSVDPControlInfo& bu_GetControlInfo(const char* type_name) {
    const int id = type_name != nullptr ? GetControlTypeId(type_name) : 0;
    if (const BuilderClass* c = FindBuilderClass(id)) {
        const ScriptTypeBinding& binding = c->binding();
        const bool common = TakesCommonParts(id);
        return BuildControlInfo(binding.type_name, binding, common, common);
    }
    if (id == kActiveXTypeId) {
        if (const ActiveXListEntry* entry = GetActiveXListEntry(type_name))
            return ListedActiveXInfo(type_name, *entry);
    }
    return EmptyControlInfo();
}

tagSVDPControlInfo* bu_GetSPControlUserInfo(const char* name) {
    return name != nullptr ? FindControlInfo(name) : nullptr;
}

tagEVDPPROPERTYDATATYPE bu_GetSPCPropertyDataType(const char* control_name, const char* property_name) {
    const tagSVDPControlInfo* info = control_name != nullptr ? FindControlInfo(control_name) : nullptr;
    if (info == nullptr || property_name == nullptr) return EVDP_PDT_NONE;
    for (const PropertyInfoEntry& entry : info->properties) {
        if (pal::EqualsNoCase(entry.name, property_name))
            return static_cast<tagEVDPPROPERTYDATATYPE>(entry.data_type);
    }
    return EVDP_PDT_NONE;
}

const char* bu_GetEnumListWithPropertyType(tagEVDPPROPERTYDATATYPE data_type) {
    return GetEnumList(data_type);
}

void bu_DeInitControl() {
    GetButtonToolTipCtrl()->DestroyTipWindow();
}
