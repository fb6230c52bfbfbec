// The operations an editor forwards to its numeric edit.

#include "numeditfield.h"

namespace zelcontrol {

// Without a window the text is dropped, not kept for later, so an owner has to set it again once
// the field exists.
void NumericFieldOwner::FieldSetText(const char* text) {
    if (HasField()) m_edit.SetText(text);
}

// Gives an empty string without a window, because the local text is then left as constructed.
std::string NumericFieldOwner::FieldGetPlainTextString() {
    std::string text;
    FieldGetPlainText(text);
    return text;
}

// The result is 0 in both cases and says nothing about success. Without a window the caller's
// string keeps its old content.
int NumericFieldOwner::FieldGetPlainText(std::string& text) {
    if (HasField()) m_edit.GetPlainText(text);
    return 0;
}

int NumericFieldOwner::FieldGetDisplayText(std::string& text) {
    return HasField() ? m_edit.GetText(text) : 0;
}

// The qualified name calls CWnd's version directly, so neither the mask nor the limits touch the
// text.
void NumericFieldOwner::FieldSetWindowText(const char* text) {
    if (HasField()) m_edit.pal::CWnd::SetWindowText(text);
}

void NumericFieldOwner::FieldSetReadOnly(int read_only) {
    if (HasField()) m_edit.SetReadOnly(read_only);
}

int NumericFieldOwner::FieldGetReadOnly() {
    return HasField() ? m_edit.GetReadOnly() : 0;
}

// A null pointer may be passed on: the edit turns it into an empty limit.
void NumericFieldOwner::FieldSetMaximumText(const char* text) {
    if (HasField()) m_edit.SetMaximumText(text);
}

void NumericFieldOwner::FieldGetMaximumText(std::string& text) {
    if (HasField()) m_edit.GetMaximumText(text);
}

void NumericFieldOwner::FieldSetMinimumText(const char* text) {
    if (HasField()) m_edit.SetMinimumText(text);
}

void NumericFieldOwner::FieldGetMinimumText(std::string& text) {
    if (HasField()) m_edit.GetMinimumText(text);
}

// With a window this also refits the shown text to the new mask; without one the setting is lost.
void NumericFieldOwner::FieldSetDecimalPlaces(int places) {
    if (HasField()) m_edit.SetDecimalPlaces(places);
}

int NumericFieldOwner::FieldGetDecimalPlaces() {
    return HasField() ? m_edit.GetDecimalPlaces() : 0;
}

void NumericFieldOwner::FieldSetThousandsSeparator(int on) {
    if (HasField()) m_edit.SetThousandsSeparator(on);
}

int NumericFieldOwner::FieldGetThousandsSeparator() {
    return HasField() ? m_edit.GetThousandsSeparator() : 0;
}

int NumericFieldOwner::FieldGetOneCharSelect() {
    return HasField() ? m_edit.GetOneCharSelect() : 0;
}

void NumericFieldOwner::FieldSetOneCharSelect(int on) {
    if (HasField()) m_edit.SetOneCharSelect(on);
}

void NumericFieldOwner::FieldSetFullSelectionMode(int on) {
    if (HasField()) m_edit.SetFullSelectionMode(on);
}

int NumericFieldOwner::FieldGetFullSelectionMode() {
    return HasField() ? m_edit.GetFullSelectionMode() : 0;
}

void NumericFieldOwner::FieldSetSel(int start, int end) {
    if (HasField()) m_edit.SetSel(start, end);
}

// Neither output is written without a window, so callers should initialise both before the call.
void NumericFieldOwner::FieldGetSel(int* start, int* end) {
    if (HasField()) m_edit.GetSel(start, end);
}

void NumericFieldOwner::FieldSetWheelAsArrows(int on) {
    if (HasField()) m_edit.SetWheelAsArrows(on);
}

void NumericFieldOwner::FieldSetNotifyChange(int on) {
    if (HasField()) m_edit.SetNotifyChange(on);
}

void NumericFieldOwner::FieldSetInitialValueType(int type) {
    if (HasField()) m_edit.SetInitialValueType(type);
}

// The fallback differs from the 0 of the other int getters here.
int NumericFieldOwner::FieldGetInitialValueType() {
    return HasField() ? m_edit.GetInitialValueType() : 1;
}

void NumericFieldOwner::FieldSetSelectAllOnClick(int on) {
    if (HasField()) m_edit.SetSelectAllOnClick(on);
}

void NumericFieldOwner::FieldSetTextRequired(int on) {
    if (HasField()) m_edit.SetTextRequired(on);
}

int NumericFieldOwner::FieldGetTextRequired() {
    return HasField() ? m_edit.GetTextRequired() : 0;
}

}  // namespace zelcontrol
