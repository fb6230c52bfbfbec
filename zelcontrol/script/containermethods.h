#pragma once

// What the two script container windows, the screen and the Control, offer alike: the script
// methods they share (one set of entries over the type of self), the back colour property and
// the reading and writing of their properties around the container base's margin.

#include <angelscript.h>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "../scriptctl/proptable.h"
#include "containerthunks.h"
#include "pal/types.h"
#include "scriptmodule.h"
#include "vdprte/scripttypes.h"
#include "zelcontrol/scriptfactory.h"
#include "zelcontrol/scriptscreen.h"

namespace zelcontrol {

// The site whose wait cursor the script's BeginWaitCursor and EndWaitCursor work: the screen's
// own site, the Control's host site.
inline zelcore::IZelSite* WaitCursorSite(buCScreen* self) {
    return self->GetSite();
}
inline zelcore::IZelSite* WaitCursorSite(buCControl* self) {
    return self->GetHostSite();
}

template <class T>
int ContainerScriptOnInitialUpdate(T* self) {
    return self->OnInitialUpdate();
}
template <class T>
void ContainerScriptPutText(T* self, const String& text) {
    self->PutPropertyText("Text", text.text());
}
template <class T>
String ContainerScriptGetText(T* self) {
    return String(self->GetWindowText());
}
template <class T>
int ContainerScriptD2RX(T* self, int v) {
    return self->D2RX(v);
}
template <class T>
int ContainerScriptD2RY(T* self, int v) {
    return self->D2RY(v);
}
template <class T>
int ContainerScriptR2DX(T* self, int v) {
    return self->R2DX(v);
}
template <class T>
int ContainerScriptR2DY(T* self, int v) {
    return self->R2DY(v);
}
template <class T>
void ContainerScriptPutBackColor(T* self, std::uint32_t color) {
    self->SetBackColor(color);
}
template <class T>
std::uint32_t ContainerScriptGetBackColor(T* self) {
    return self->GetBackColor();
}
// The sides of the margin: 0 left, 1 top, 2 right, 3 bottom.
template <class T, int Side>
void ContainerScriptPutIndent(T* self, int v) {
    auto* margin = const_cast<pal::RECT*>(self->GetMarginRect());
    (Side == 0 ? margin->left : Side == 1 ? margin->top : Side == 2 ? margin->right : margin->bottom) = v;
}
template <class T, int Side>
int ContainerScriptGetIndent(T* self) {
    const pal::RECT* margin = self->GetMarginRect();
    return Side == 0 ? margin->left : Side == 1 ? margin->top : Side == 2 ? margin->right : margin->bottom;
}
template <class T>
void ContainerScriptBeginWaitCursor(T* self) {
    if (zelcore::IZelSite* site = WaitCursorSite(self)) site->BeginWaitCursor();
}
// The site's BeginWaitCursor takes no arguments (the site interface as the hosts implement it):
// each host picks the time-out of its own wait cursor (the frames' sites 32 seconds), so the
// seconds the script gives have nowhere to go.
template <class T>
void ContainerScriptBeginWaitCursorFor(T* self, int /*seconds*/) {
    if (zelcore::IZelSite* site = WaitCursorSite(self)) site->BeginWaitCursor();
}
template <class T>
void ContainerScriptEndWaitCursor(T* self) {
    if (zelcore::IZelSite* site = WaitCursorSite(self)) site->EndWaitCursor();
}
template <class T>
int ContainerScriptGetScreenNO(T* self) {
    return self->GetScreenNO();
}
template <class T>
void* ContainerScriptGetCmpScreen(T* self) {
    void* object = self->GetCmpScreen();
    // The engine releases the handle the method returns: it gets a reference of its own.
    if (object != nullptr) {
        if (asIScriptContext* ctx = asGetActiveContext()) {
            asIScriptEngine* engine = ctx->GetEngine();
            if (asITypeInfo* type = engine->GetTypeInfoByName("CmpScreen"))
                engine->AddRefScriptObject(object, type);
        }
    }
    return object;
}

// The methods the screen and the Control share, by method id.
template <class T>
std::span<const ScriptMethodPtr> SharedContainerMethods() {
    using vdprte::FunctionPtr;
    static const ScriptMethodPtr rows[] = {
        {10014, FunctionPtr(&CtnGetLayoutMode<T>)},
        {10013, FunctionPtr(&CtnSetLayoutMode<T>)},
        {10015, FunctionPtr(&CtnResizeEx<T>)},
        {10016, FunctionPtr(&ContainerScriptD2RX<T>)},
        {10017, FunctionPtr(&ContainerScriptD2RY<T>)},
        {10018, FunctionPtr(&ContainerScriptR2DX<T>)},
        {10019, FunctionPtr(&ContainerScriptR2DY<T>)},
        {1000, FunctionPtr(&ContainerScriptPutText<T>)},
        {1001, FunctionPtr(&ContainerScriptGetText<T>)},
        {1046, FunctionPtr(&ContainerScriptPutIndent<T, 0>)},
        {1047, FunctionPtr(&ContainerScriptGetIndent<T, 0>)},
        {1048, FunctionPtr(&ContainerScriptPutIndent<T, 1>)},
        {1049, FunctionPtr(&ContainerScriptGetIndent<T, 1>)},
        {1050, FunctionPtr(&ContainerScriptPutIndent<T, 2>)},
        {1051, FunctionPtr(&ContainerScriptGetIndent<T, 2>)},
        {1052, FunctionPtr(&ContainerScriptPutIndent<T, 3>)},
        {1053, FunctionPtr(&ContainerScriptGetIndent<T, 3>)},
        {11006, FunctionPtr(&ContainerScriptOnInitialUpdate<T>)},
        {1018, FunctionPtr(&ContainerScriptPutBackColor<T>)},
        {1019, FunctionPtr(&ContainerScriptGetBackColor<T>)},
        {11194, FunctionPtr(&ContainerScriptBeginWaitCursor<T>)},
        {11262, FunctionPtr(&ContainerScriptBeginWaitCursorFor<T>)},
        {11195, FunctionPtr(&ContainerScriptEndWaitCursor<T>)},
        {11205, FunctionPtr(&ContainerScriptGetScreenNO<T>)},
        {11234, FunctionPtr(&ContainerScriptGetCmpScreen<T>)},
    };
    return rows;
}

// The shared method of that id; a type's binding lists the shared ones among its own in its
// order. An id that is not shared is a mistake of the caller: its entry is empty.
template <class T>
ScriptMethodPtr SharedContainerMethod(int id) {
    for (const ScriptMethodPtr& row : SharedContainerMethods<T>())
        if (row.id == id) return row;
    return {id, asUPtr()};
}

// The back colour, a property the screen and the Control share.
template <class T>
PropertyRow<T> SharedContainerBackColorRow() {
    return prop::Rows<T>::Colour(
        scriptctl::kBackColor, [](T& s) { return s.GetBackColor(); },
        [](T& s, std::uint32_t v) { s.SetBackColor(v); });
}

// The reading of a container window's properties: the common ones, the margin, then its table.
template <class T>
int ReadContainerProperty(PropertyTable<T> table, T& self, std::string_view name, std::string* out) {
    if (self.ncsCUICFoundation::GetPropertyText(name, out) != 0) return 1;
    if (self.MarginPropertyText(GetPropertyIndex(name), out)) return 1;
    return ReadProperty(table, self, name, out);
}

// The writing: the common ones, the margin (the leading number of the text), then its table;
// every writing but a common one redraws.
template <class T>
int WriteContainerProperty(PropertyTable<T> table, T& self, std::string_view name, std::string_view value) {
    if (self.ncsCUICFoundation::PutPropertyText(name, value) != 0) return 1;
    if (self.PutMarginPropertyText(GetPropertyIndex(name), scriptctl::TextToInt(value))) {
        self.Redraw();
        return 1;
    }
    const int known = WriteProperty(table, self, name, value);
    self.Redraw();
    return known;
}

}  // namespace zelcontrol
