#pragma once

// The account editor as other libraries take it: zelCreateAccountEditor makes one (count 1, no
// window yet); the caller creates its window through GetWnd and gives it back through its
// unknown. Events to the parent: WM_USER+2001 100 / 101 / 116 when an account is accepted, 128
// when the account's data arrived; WM_USER+2002 127 for Shift+Tab.

#include <string>

#include "pal/wnd.h"
#include "qb/export.h"
#include "zelcontrol/zelcontrol.h"
#include "zeldrawing/colorset.h"

inline constexpr int CAEF_ACCOUNTTITLE = 1;
inline constexpr int CAEF_ACCOUNT = 2;
inline constexpr int CAEF_ACCOUNTNAME = 4;

namespace zelcontrol {

class IAccountEditor {
public:
    ZELCONTROL_INTERFACE_HEAD;
    virtual void SetBackColor(PimColor color) = 0;
    virtual PimColor GetBackColor() = 0;
    virtual void SetForeColor(PimColor color) = 0;
    virtual PimColor GetForeColor() = 0;
    virtual void SetField(int flags) = 0;
    virtual int GetField() = 0;
    virtual void SetEditorStyle(int style) = 0;
    virtual int GetEditorStyle() = 0;
    virtual void SetTitleAlign(int align) = 0;
    virtual int GetTitleAlign() = 0;
    virtual void SetFocusCtrl(int field) = 0;
    virtual void ShowDropDown(int field, pal::BOOL show) = 0;
    virtual void SetAccount(const char* number) = 0;
    virtual void GetAccount(std::string& text) = 0;
    virtual void SetAccountTitle(const char* text) = 0;
    virtual void GetAccountTitle(std::string& text) = 0;
    virtual void GetAccountName(std::string& text) = 0;
    virtual void SetComWait(bool on) = 0;
    virtual bool GetComWait() = 0;
    virtual void SetTextRequired(bool on) = 0;
    virtual bool GetTextRequired() = 0;
    virtual int GetCount(int field) = 0;
    virtual void GetCellText(int field, int row, int column, std::string& text) = 0;
    virtual void SetComErrMsg(bool on) = 0;
    virtual void SetInnerHorzGap(int gap) = 0;
    virtual int GetInnerHorzGap() = 0;
    virtual void SetInnerVertGap(int gap) = 0;
    virtual int GetInnerVertGap() = 0;
    virtual bool IsExistAccNOInGlobalCode() = 0;
    virtual bool IsExistForHTS(const char* number) = 0;
    virtual void SetAccountNameBackColor(PimColor color) = 0;
    virtual bool IsValidData(int& flags) = 0;
    virtual void SetListOption(int option) = 0;
    virtual int GetListOption() = 0;
    virtual void ResetAccountWidth() = 0;
    virtual int SetDefaultAccountWidth() = 0;
    virtual int SetAccountWidthByChar(int chars) = 0;
    virtual void GetSelectionStrings(std::string& reference, std::string& english, std::string& thai) = 0;

protected:
    ~IAccountEditor() = default;
};

}  // namespace zelcontrol

QB_EXPORT_C zelcontrol::IAccountEditor* zelCreateAccountEditor();
