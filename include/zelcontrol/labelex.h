#pragma once

// The interface of the label (type 501), as the dialogs of other libraries reach it: made by
// zelCreateLabel (count 1, no window yet), its window made with the label window's Create,
// freed through GetUnknown()->Release().

#include <string>

#include "pal/types.h"
#include "qb/export.h"
#include "zelcontrol/zelcontrol.h"
#include "zeldrawing/colorset.h"

namespace zelcontrol {

class ILabelEx {
public:
    ZELCONTROL_INTERFACE_HEAD;
    virtual void SetBackColor(PimColor color) = 0;
    virtual PimColor GetBackColor() = 0;
    virtual void SetForeColor(PimColor color) = 0;
    virtual PimColor GetForeColor() = 0;
    virtual void SetBorderColorLeft(PimColor color) = 0;
    virtual PimColor GetBorderColorLeft() = 0;
    virtual void SetBorderColorTop(PimColor color) = 0;
    virtual PimColor GetBorderColorTop() = 0;
    virtual void SetBorderColorRight(PimColor color) = 0;
    virtual PimColor GetBorderColorRight() = 0;
    virtual void SetBorderColorBottom(PimColor color) = 0;
    virtual PimColor GetBorderColorBottom() = 0;
    virtual void SetBorderStyle(int style) = 0;
    virtual int GetBorderStyle() = 0;
    virtual void SetTextAlignment(int placement) = 0;
    virtual int GetTextAlign() = 0;
    virtual void SetIndent(int indent) = 0;
    virtual int GetIndent() = 0;
    virtual void SetText(const char* text) = 0;
    virtual const char* GetText() = 0;
    virtual void SetTooltip(const char* text, int flag) = 0;
    virtual void GetTooltip(std::string* text) = 0;
    virtual void SetBorderColor(PimColor color) = 0;
    virtual void SetCopyMenu(pal::BOOL on) = 0;
    virtual pal::BOOL GetCopyMenu() = 0;
    virtual void SetKeepCustomColors(pal::BOOL keep) = 0;
    virtual void SetColorSet(int colorset) = 0;

protected:
    ~ILabelEx() = default;
};

}  // namespace zelcontrol

QB_EXPORT_C zelcontrol::ILabelEx* zelCreateLabel();
