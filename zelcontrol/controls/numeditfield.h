#pragma once

// The operations an editor built around one numeric edit forwards to it (the price editor, the
// volume editor): one body each, shared by those editors. Operations on the field do nothing
// (or answer 0) while it has no window unless said otherwise.

#include <string>

#include "numedit.h"
#include "qb/export.h"

namespace zelcontrol {

class QB_EXPORT NumericFieldOwner {
public:
    CNumericEditEx& Field() { return m_edit; }
    bool HasField() const { return m_edit.IsWindow() != 0; }

    void FieldSetText(const char* text);
    std::string FieldGetPlainTextString();
    int FieldGetPlainText(std::string& text);
    int FieldGetDisplayText(std::string& text);
    // The field's window text as given (no format).
    void FieldSetWindowText(const char* text);
    void FieldSetReadOnly(int read_only);
    int FieldGetReadOnly();
    void FieldSetMaximumText(const char* text);
    void FieldGetMaximumText(std::string& text);
    void FieldSetMinimumText(const char* text);
    void FieldGetMinimumText(std::string& text);
    void FieldSetDecimalPlaces(int places);
    int FieldGetDecimalPlaces();
    void FieldSetThousandsSeparator(int on);
    int FieldGetThousandsSeparator();
    int FieldGetOneCharSelect();
    void FieldSetOneCharSelect(int on);
    void FieldSetFullSelectionMode(int on);
    int FieldGetFullSelectionMode();
    void FieldSetSel(int start, int end);
    void FieldGetSel(int* start, int* end);
    void FieldSetWheelAsArrows(int on);
    void FieldSetNotifyChange(int on);
    void FieldSetInitialValueType(int type);
    int FieldGetInitialValueType();  // 1 without a window
    void FieldSetSelectAllOnClick(int on);
    void FieldSetTextRequired(int on);
    int FieldGetTextRequired();

protected:
    NumericFieldOwner() = default;
    ~NumericFieldOwner() = default;
    CNumericEditEx m_edit;
};

}  // namespace zelcontrol
