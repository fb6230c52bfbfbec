/*
 * Free function templates whose addresses a script binding can store, instantiated once per
 * control type T. They convert between the script's types (bool, unsigned, String) and the int and
 * C string forms that the control's members use, then forward the call. No state is kept here and
 * self is not checked, so it must point to a live control. For flags, a written bool becomes 1 or
 * 0, and a non-zero reading becomes true.
 */
#pragma once

// The script members that the price and the volume editors bind alike (both editors are on the
// numeric field and answer these with the same members).

#include <cstdio>
#include <cstdlib>

#include "../script/frame.h"

namespace zelcontrol::scriptctl {

template <class T>
void NumFieldPutForeColor(T* self, std::uint32_t color) {
    self->SetForeColor(color);
}

template <class T>
void NumFieldPutBackColor(T* self, std::uint32_t color) {
    self->SetBackColor(color);
}

template <class T>
void NumFieldPutEditBackColor(T* self, std::uint32_t color) {
    self->SetEditBackColor(color);
}

template <class T>
void NumFieldPutTextAlign(T* self, pal::UINT align) {
    // The cast checks no range, so a number that is no alignment reaches SetTextAlign unchanged.
    self->SetTextAlign(static_cast<int>(align));
}

template <class T>
pal::UINT NumFieldGetTextAlign(T* self) {
    return static_cast<pal::UINT>(self->GetTextAlign());
}

template <class T>
void NumFieldPutSpinStyle(T* self, pal::UINT style) {
    self->SetSpinStyle(static_cast<int>(style));
}

template <class T>
pal::UINT NumFieldGetSpinStyle(T* self) {
    return static_cast<pal::UINT>(self->GetSpinStyle());
}

template <class T>
void NumFieldPutEditorStyle(T* self, pal::UINT style) {
    self->SetEditorStyle(static_cast<int>(style));
}

template <class T>
pal::UINT NumFieldGetEditorStyle(T* self) {
    return static_cast<pal::UINT>(self->GetEditorStyle());
}

template <class T>
void NumFieldPutSeparator(T* self, bool on) {
    self->SetThousandsSeparator(on ? 1 : 0);
}

template <class T>
bool NumFieldGetSeparator(T* self) {
    return self->GetThousandsSeparator() != 0;
}

template <class T>
void NumFieldPutFullSelection(T* self, bool on) {
    self->SetFullSelectionMode(on ? 1 : 0);
}

template <class T>
bool NumFieldGetFullSelection(T* self) {
    return self->GetFullSelectionMode() != 0;
}

template <class T>
void NumFieldPutOneChar(T* self, bool on) {
    self->SetOneCharSelect(on ? 1 : 0);
}

template <class T>
bool NumFieldGetOneChar(T* self) {
    return self->GetOneCharSelect() != 0;
}

template <class T>
void NumFieldSetSel(T* self, int start, int end) {
    self->SetSel(start, end);
}

template <class T>
void NumFieldGetSel(T* self, int& start, int& end) {
    // One call fills both ends; the script's references are passed on as the two out pointers.
    self->GetSel(&start, &end);
}

template <class T>
void NumFieldPutReadOnly(T* self, bool on) {
    self->SetReadOnly(on ? 1 : 0);
}

template <class T>
bool NumFieldGetReadOnly(T* self) {
    return self->GetReadOnly() != 0;
}

template <class T>
void NumFieldPutTextRequired(T* self, bool on) {
    self->SetTextRequired(on ? 1 : 0);
}

template <class T>
bool NumFieldGetTextRequired(T* self) {
    return self->GetTextRequired() != 0;
}

template <class T>
void NumFieldPutText(T* self, const String& text) {
    // The text travels as a C string, so anything behind an embedded NUL is cut off.
    self->PutEditText(text.text().c_str());
}

template <class T>
String NumFieldGetText(T* self) {
    return String(self->PlainText());
}

template <class T>
String NumFieldGetDisplayText(T* self) {
    std::string text;
    self->GetDisplayText(text);
    // If the control leaves the local string untouched, the script gets an empty text.
    return String(text);
}

template <class T>
void NumFieldPutMaximum(T* self, const String& text) {
    // The limit stays text on its way to the control: "0.50" arrives with both decimals, with no
    // rounding through a double.
    self->SetMaximumText(text.text().c_str());
}

template <class T>
String NumFieldGetMaximum(T* self) {
    std::string text;
    self->GetMaximumText(text);
    return String(text);
}

template <class T>
void NumFieldPutMinimum(T* self, const String& text) {
    self->SetMinimumText(text.text().c_str());
}

template <class T>
String NumFieldGetMinimum(T* self) {
    std::string text;
    self->GetMinimumText(text);
    return String(text);
}

template <class T>
void NumFieldPutAutoFocus(T* self, bool on) {
    self->SetAutoFocus(on ? 1 : 0);
}

template <class T>
bool NumFieldGetAutoFocus(T* self) {
    return self->GetAutoFocus() != 0;
}

template <class T>
void NumFieldPutTabstop(T* self, bool on) {
    // The bool is passed as 1 or 0, the same values the kTabstop row of the property table writes.
    self->put_Tabstop(on ? 1 : 0);
}

}  // namespace zelcontrol::scriptctl
