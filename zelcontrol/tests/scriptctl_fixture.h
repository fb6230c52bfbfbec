#pragma once

// A container window for the script-bound controls: answers the scale query, records the
// container notices and the script calls, and answers a call with a preset result.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "pal/com/variant.h"
#include "paltest/guitest.h"
#include "zelcontrol/scriptbind.h"
#include "zelcontrol/scriptcontainer.h"
#include "zelcontrol/scriptinfo.h"
#include "zelcontrol/scriptuic.h"

namespace scriptctl_test {

using namespace zelcontrol;

struct Call {
    std::string function;
    pal::WPARAM wParam = 0;
    int move_focus = 0;
    int array_element = 0;
    int array_index = 0;
    std::vector<pal::VARIANT> args;  // copies (handles: the address only)
    pal::HWND handle_arg = 0;        // what a handle reference argument pointed at
    bool null_handle = false;
};

class Container : public paltest::HostWindow {
public:
    Container() : HostWindow(400, 300) {}
    std::vector<std::pair<int, IVDPUIC*>> notices;
    std::vector<Call> calls;
    // The result the next calls get: VT_EMPTY for none.
    pal::VARIANT result{};

    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override {
        if (message == UM_CHILDNOTIFY) {
            if (wParam == CNC_QUERY_SCALE) return 0;
            if (wParam == CNC_SPLITTER) {
                splitter = *reinterpret_cast<SplitterNotifyInfo*>(lParam);
                notices.emplace_back(CNC_SPLITTER, splitter.splitter);
                return 0;
            }
            notices.emplace_back(static_cast<int>(wParam),
                                 reinterpret_cast<ChildNotifyInfo*>(lParam)->sender);
            return 0;
        }
        if (message == UM_SCRIPTEVENT) {
            auto* info = reinterpret_cast<ScriptCallInfo*>(lParam);
            Call call;
            call.function = info->szFunction;
            call.wParam = wParam;
            call.move_focus = info->nMoveFocus;
            call.array_element = info->nArrayElement;
            call.array_index = info->nArrayIndex;
            for (pal::UINT i = 0; i < info->args.cArgs; ++i) {
                const pal::VARIANT& v = info->args.rgvarg[i];
                call.args.push_back(v);
                if (v.vt == pal::VT_PTR) {
                    call.null_handle = v.byref == nullptr;
                    if (v.byref != nullptr) call.handle_arg = *static_cast<pal::HWND*>(v.byref);
                }
            }
            calls.push_back(std::move(call));
            if (result.vt != pal::VT_EMPTY) info->pResult = new pal::VARIANT(result);
            return 0;
        }
        return HostWindow::WindowProc(message, wParam, lParam);
    }

    int Count(int code) const {
        int n = 0;
        for (const auto& notice : notices)
            n += notice.first == code ? 1 : 0;
        return n;
    }

    SplitterNotifyInfo splitter{};
};

// The text a property reads as (empty when it has none).
inline std::string Read(IVDPUIC& control, const char* name) {
    std::string text;
    control.GetPropertyText(name, &text);
    return text;
}

// Puts each default of a type's property table and reads it back; `reads` gives the text a
// default reads back as where it differs (empty: the property has no text reading).
template <class T>
void ExpectDefaultsRoundTrip(T& control, const std::vector<std::pair<std::string, std::string>>& reads = {}) {
    const ScriptTypeBinding& binding = T::Binding();
    for (int i = 0; i < binding.property_count; ++i) {
        const ScriptPropertyDefault& def = binding.properties[i];
        const ScriptPropertyRecord* record = GetPropertyDef(def.property_id);
        ASSERT_NE(record, nullptr) << def.property_id;
        EXPECT_EQ(control.PutPropertyText(record->name, def.text), 1) << record->name;
        std::string expected = def.text;
        bool readable = true;
        for (const auto& [name, text] : reads) {
            if (name != record->name) continue;
            expected = text;
            readable = !text.empty();  // an empty reading: no text reading at all
        }
        std::string text;
        EXPECT_EQ(control.GetPropertyText(record->name, &text), readable ? 1 : 0) << record->name;
        EXPECT_EQ(text, expected) << binding.type_name << "." << record->name;
    }
}

}  // namespace scriptctl_test
