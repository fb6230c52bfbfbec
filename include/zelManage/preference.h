/*
 * Declares one abstract interface for the preferences and a flat set of functions over it. Code
 * that manages the object itself goes through mcfg_GetIPreference, since activation, deactivation
 * and change notices have no flat counterpart. Code that needs a single value calls the matching
 * mcfg_ function and never handles the object. Changes are announced separately, by the message
 * constant below with the kind of change in its lParam.
 */
#pragma once

// The user's preferences for the whole process: one object, inactive until the main program
// activates and loads it. Other libraries read single values through the mcfg_ exports, which
// answer fixed values while the object is inactive.

#include "qb/export.h"

namespace jxcfg {

// Preference-changed notice posted to the main window: wParam 0, lParam what changed.
inline constexpr unsigned int kPreferenceChangedMessage = 0x7E01;
// lParam of the notice after the kept PIN changed.
inline constexpr int kChangedAccountPin = 2;

// Callers in other libraries reach these methods by their position in the virtual table, so
// inserting, removing or reordering one requires rebuilding every library that includes this
// header.
class IPreference {
public:
    virtual ~IPreference() = default;
    virtual int Init() = 0;
    virtual int Deactivate() = 0;
    virtual void SetActive(int active) = 0;
    virtual int IsActive() = 0;
    // `what` corresponds to the lParam of the change notice; kChangedAccountPin (2) is the one
    // value named here.
    virtual int NotifyChanged(int what) = 0;
    // Has no setter in this interface, so callers can read this value but not change it here.
    virtual int IsMultiScreenPin() = 0;
    virtual int IsAccountPINSave() = 0;
    virtual const char* GetAccountPIN() = 0;
    // The flag and the PIN travel in one call, so a caller cannot change one without passing the
    // other.
    virtual int SetAccountPINSave(int keep, const char* pin) = 0;
    virtual void SetContentFont(int size) = 0;
    virtual int GetContentFont() = 0;
    virtual int IsContentFont(int size) = 0;
    virtual int GetColorTheme() = 0;
    virtual void SetColorTheme(int theme) = 0;
    virtual void SetUiFont(int size) = 0;
    virtual int GetUiFont() = 0;
    virtual int IsUiFont(int size) = 0;
    virtual void SetConfirmPopupOrder(int on) = 0;
    virtual int IsConfirmPopupOrder() = 0;
    virtual void SetDealConfirmPopup(int on) = 0;
    virtual int IsDealConfirmPopup() = 0;
    virtual void SetDefaultOrderValue(int value) = 0;
    virtual int GetDefaultOrderValue() = 0;
    virtual void SetDefaultMainAccount(const char* account) = 0;
    virtual const char* GetDefaultMainAccount() = 0;
    virtual void SetAlwaysOnTop(int on) = 0;
    virtual int IsAlwaysOnTop() = 0;
    virtual void SetAutoSaveSetting(int on) = 0;
    virtual int IsAutoSaveSetting() = 0;
    virtual int ResetAllSetting() = 0;
    // This call and GetPreferenceData return nothing, so a caller learns of no failure from them;
    // unreadable or unwritable preference files go to the report set with
    // zelmng_SetUserFileReport.
    virtual void SetPreferenceData() = 0;
    virtual void GetPreferenceData() = 0;
    virtual void SetNVDR(int on) = 0;
    virtual int IsNVDR() = 0;
    virtual void SetMaxOrderValue(int value) = 0;
    virtual int GetMaxOrderValue() = 0;
    virtual void SetNoticeMessage(int on) = 0;
    virtual int IsNoticeMessage() = 0;
    virtual void SetResetPin(int on) = 0;
    virtual int IsResetPin() = 0;
    // Takes an on/off value that IsResetAllSetting reads back, unlike ResetAllSetting, which takes
    // no argument and returns a result.
    virtual void SetResetAllSetting(int on) = 0;
    virtual int IsResetAllSetting() = 0;
    virtual void SetMinimumOrderValue(int value) = 0;
    virtual int GetMinimumOrderValue() = 0;
};

}  // namespace jxcfg

// The object is shared by the whole process, so callers must not delete the returned pointer.
QB_EXPORT_C jxcfg::IPreference* mcfg_GetIPreference();
QB_EXPORT_C int mcfg_IsMultiScreenPin();
QB_EXPORT_C int mcfg_IsAccountPINSave();
QB_EXPORT_C const char* mcfg_GetAccountPIN();
QB_EXPORT_C void mcfg_SetAccountPINSave(int keep, const char* pin);
// Content font, UI font and colour theme are read-only among the flat functions; their setters
// exist only on IPreference.
QB_EXPORT_C int mcfg_GetContentFont();
QB_EXPORT_C int mcfg_IsContentFont(int size);
QB_EXPORT_C int mcfg_GetColorTheme();
QB_EXPORT_C int mcfg_GetUiFont();
QB_EXPORT_C int mcfg_IsUiFont(int size);
QB_EXPORT_C void mcfg_SetConfirmPopupOrder(int on);
QB_EXPORT_C int mcfg_IsConfirmPopupOrder();
QB_EXPORT_C void mcfg_SetDealConfirmPopup(int on);
QB_EXPORT_C int mcfg_IsDealConfirmPopup();
QB_EXPORT_C void mcfg_SetDefaultOrderValue(int value);
QB_EXPORT_C int mcfg_GetDefaultOrderValue();
QB_EXPORT_C void mcfg_SetDefaultMainAccount(const char* account);
QB_EXPORT_C const char* mcfg_GetDefaultMainAccount();
QB_EXPORT_C void mcfg_SetAlwaysOnTop(int on);
QB_EXPORT_C int mcfg_IsAlwaysOnTop();
QB_EXPORT_C void mcfg_SetAutoSaveSetting(int on);
QB_EXPORT_C int mcfg_IsAutoSaveSetting();
QB_EXPORT_C int mcfg_ResetAllSetting();
QB_EXPORT_C void mcfg_SetPreferenceData();
QB_EXPORT_C void mcfg_GetPreferenceData();
QB_EXPORT_C void mcfg_SetNVDR(int on);
QB_EXPORT_C int mcfg_IsNVDR();
QB_EXPORT_C void mcfg_SetMaxOrderValue(int value);
QB_EXPORT_C int mcfg_GetMaxOrderValue();
QB_EXPORT_C void mcfg_SetNoticeMessage(int on);
QB_EXPORT_C int mcfg_IsNoticeMessage();
// Flat counterpart of SetResetPin; the doubled "s" is part of the exported name, so callers must
// spell it this way.
QB_EXPORT_C void mcfg_SetRessetPin(int on);
QB_EXPORT_C int mcfg_IsResetPin();
QB_EXPORT_C void mcfg_SetResetAllSetting(int on);
QB_EXPORT_C int mcfg_IsResetAllSetting();
QB_EXPORT_C void mcfg_SetMinimumOrderValue(int value);
QB_EXPORT_C int mcfg_GetMinimumOrderValue();
