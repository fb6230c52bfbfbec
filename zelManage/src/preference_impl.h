#pragma once

// The preference record and the process-wide preference object.

#include <string>

#include "window_channel.h"
#include "zelManage/preference.h"

namespace jxcfg {

class CPrefData {
public:
    // Construction values, then the install folder and the PIN-reset flag from the registry.
    CPrefData();
    virtual ~CPrefData() = default;

    // Loads from the user file and the common settings file.
    void Load();
    // Saves to the user file.
    void Save() const;
    void Reset();

    // "<root>/User/Quillbarrow.ini" and "<root>/System Data/CommonSetting.ini"; empty while
    // the root path is empty (nothing is read or written then).
    std::string UserFile() const;
    std::string CommonFile() const;
    int ReadMinimumOrderValue() const;

    int m_nLanguage = 0;
    int m_nContentFont = 0;
    int m_nColorTheme = 1;
    int m_nUiFont = 0;
    int m_bMultiScreenPin = 1;
    int m_bAccountPINSave = 0;
    std::string m_strAccountPIN;
    int m_bConfirmPopupOrder = 1;
    int m_bDealConfirmPopup = 1;
    int m_nDefaultOrderValue = 50000;
    int m_nMinimumOrderValue = 50000;
    std::string m_strDefaultMainAccount;
    int m_bAlwaysOnTop = 0;
    int m_bAutoSaveSetting = 1;
    int m_bNVDR = 0;
    int m_nMaxOrderValue = 10000000;
    int m_bNoticeMessage = 1;
    int m_bResetPin = 0;
    int m_bResetAllSetting = 0;
    std::string m_strRootPath;
};

class CPreference final : public IPreference {
public:
    // `channel` null: the process's window channel.
    explicit CPreference(zelmng::WindowChannel* channel = nullptr);

    int Init() override;
    int Deactivate() override;
    void SetActive(int active) override;
    int IsActive() override;
    int NotifyChanged(int what) override;
    int IsMultiScreenPin() override;
    int IsAccountPINSave() override;
    const char* GetAccountPIN() override;
    int SetAccountPINSave(int keep, const char* pin) override;
    void SetContentFont(int size) override;
    int GetContentFont() override;
    int IsContentFont(int size) override;
    int GetColorTheme() override;
    void SetColorTheme(int theme) override;
    void SetUiFont(int size) override;
    int GetUiFont() override;
    int IsUiFont(int size) override;
    void SetConfirmPopupOrder(int on) override;
    int IsConfirmPopupOrder() override;
    void SetDealConfirmPopup(int on) override;
    int IsDealConfirmPopup() override;
    void SetDefaultOrderValue(int value) override;
    int GetDefaultOrderValue() override;
    void SetDefaultMainAccount(const char* account) override;
    const char* GetDefaultMainAccount() override;
    void SetAlwaysOnTop(int on) override;
    int IsAlwaysOnTop() override;
    void SetAutoSaveSetting(int on) override;
    int IsAutoSaveSetting() override;
    int ResetAllSetting() override;
    void SetPreferenceData() override;
    void GetPreferenceData() override;
    void SetNVDR(int on) override;
    int IsNVDR() override;
    void SetMaxOrderValue(int value) override;
    int GetMaxOrderValue() override;
    void SetNoticeMessage(int on) override;
    int IsNoticeMessage() override;
    void SetResetPin(int on) override;
    int IsResetPin() override;
    void SetResetAllSetting(int on) override;
    int IsResetAllSetting() override;
    void SetMinimumOrderValue(int value) override;
    int GetMinimumOrderValue() override;

    CPrefData& Data() { return m_data; }

private:
    int m_bActive = 0;
    CPrefData m_data;
    zelmng::WindowChannel* m_pChannel;
};

// The process-wide object behind mcfg_GetIPreference.
CPreference& ProcessPreference();

}  // namespace jxcfg
