#pragma once

// The exports through which the screen builder uses the library at design time: control
// objects by type name (without a window), the description of each control type, a property's
// data type, the constants of an enumerated property type, and the release of the shared
// windows. Nothing in the system calls them; the builder binds them by name.

#include "qb/export.h"
#include "zelcontrol/scriptinfo.h"
#include "zelcontrol/scriptuic.h"

// The data type of a property as the builder shows it (the data types of the property table).
enum tagEVDPPROPERTYDATATYPE : int {
    EVDP_PDT_BOOL = 0,
    EVDP_PDT_STRING = 1,
    EVDP_PDT_INT = 2,
    EVDP_PDT_DOUBLE = 3,
    EVDP_PDT_COLOR = 4,
    EVDP_PDT_SPECIAL = 5,  // edited by a dialog of its own (PropertyPage, EditorStyle, Field, ...)
    EVDP_PDT_NONE = 6,     // the control has no such property
    EVDP_PDT_PICKER = 7,   // Icon, CodeTableKey
    EVDP_PDT_ENUM_FIRST = 1000,
    EVDP_PDT_AXENUM_FIRST = 2000,  // enumerations of ActiveX type libraries
};

// A new control object of that type, without a window; null for a null or empty name (no
// message) and for a type that is not supported (message "%s - This control type is not
// supported. !!"). The caller ends it with bu_DestroyObject.
QB_EXPORT_C zelcontrol::IVDPUIC* bu_CreateObject(const char* type_name);
// Destroys the control's window, if any, and the object; always 1 (also for null).
QB_EXPORT_C unsigned int bu_DestroyObject(zelcontrol::IVDPUIC* control);
// The description of a control type, built on first use and kept; the empty record for a name
// without description, never null.
QB_EXPORT_C const zelcontrol::tagSVDPControlInfo& bu_GetControlInfo(const char* type_name);
// The record kept under that name (module, dialog and ActiveX descriptions), or null.
QB_EXPORT_C zelcontrol::tagSVDPControlInfo* bu_GetSPControlUserInfo(const char* name);
// The data type of the named property (its first entry of that name, compared without case)
// in the kept record of the control; EVDP_PDT_NONE when the record or the property is missing.
// The property is looked up by its name: the list's first entry is "Name", a text, in every
// control with the common properties, so its type would be the wrong answer for all the others.
QB_EXPORT_C tagEVDPPROPERTYDATATYPE bu_GetSPCPropertyDataType(const char* control_name,
                                                              const char* property_name);
// The constant names of an enumerated data type joined by ";", or null; the text stays valid
// while the library is loaded.
QB_EXPORT_C const char* bu_GetEnumListWithPropertyType(tagEVDPPROPERTYDATATYPE data_type);
// Destroys the window of the tooltip the buttons share, when there is one.
QB_EXPORT_C void bu_DeInitControl();
