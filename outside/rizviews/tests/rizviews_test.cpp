// The three list views as the tab screens meet them: registered from the built library, made by
// ProgID inside the control-host window, driven through their interfaces and heard through the
// connection point of their events.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "pal/com/axhost.h"
#include "pal/com/bstr.h"
#include "pal/com/class_registry.h"
#include "pal/com/connection.h"
#include "pal/com/unknown.h"
#include "paltest/guitest.h"
#include "rizviews.h"

namespace {

// A sink keeping each event as "id:arg,arg".
class RecordingEvents final : public pal::com::ComObject<rizviews::IViewEvents> {
public:
    // Kept in order of arrival and compared as a whole list, so a missing, extra or swapped event
    // fails the test.
    std::vector<std::string> heard;
    pal::HRESULT QueryInterface(pal::REFIID iid, void** object) override {
        // The sink's IDispatch is answered here; every other id, and a null out pointer, goes to
        // the base.
        if (object != nullptr && iid == pal::IDispatch::kIid) {
            *object = static_cast<pal::IDispatch*>(this);
            // The pointer handed out carries its own reference, which the caller must release.
            AddRef();
            return pal::S_OK;
        }
        return ComObject::QueryInterface(iid, object);
    }
    pal::HRESULT GetTypeInfoCount(pal::UINT* count) override {
        if (count != nullptr) *count = 0;
        return pal::S_OK;
    }
    pal::HRESULT GetTypeInfo(pal::UINT, pal::LCID, pal::ITypeInfo**) override { return pal::E_NOTIMPL; }
    // No names are resolved, so a source can reach this sink only by event number through Invoke.
    pal::HRESULT GetIDsOfNames(pal::REFIID, pal::LPOLESTR*, pal::UINT, pal::LCID, pal::DISPID*) override {
        return pal::DISP_E_UNKNOWNNAME;
    }
    pal::HRESULT Invoke(pal::DISPID id, pal::REFIID, pal::LCID, pal::WORD, pal::DISPPARAMS* params,
                        pal::VARIANT*, pal::EXCEPINFO*, pal::UINT*) override {
        std::string text = std::to_string(id) + ":";
        // DISPPARAMS holds its arguments last first, so counting down restores the declared order:
        // with cArgs 3 it reads rgvarg[2], [1], [0]. The index is i - 1 because the unsigned
        // counter must stop at 0. Null params leave just "id:".
        for (pal::UINT i = params != nullptr ? params->cArgs : 0; i > 0; --i) {
            const pal::VARIANT& v = params->rgvarg[i - 1];
            // An argument of a type not listed here adds no text but keeps its comma, so its place
            // still shows.
            if (v.vt == pal::VT_BSTR) text += pal::com::BstrToCp949(v.bstrVal);
            if (v.vt == pal::VT_I4) text += std::to_string(v.lVal);
            // VARIANT_TRUE is -1, hence the test against 0 rather than 1.
            if (v.vt == pal::VT_BOOL) text += v.boolVal != 0 ? "true" : "false";
            if (i > 1) text += ",";
        }
        heard.push_back(text);
        return pal::S_OK;
    }
};

// A parent that keeps the loading notices of the view it holds.
class ViewParent : public paltest::HostWindow {
public:
    ViewParent() : HostWindow(400, 300) {}
    // The wParam of each notice in order; one complete load leaves 1, then 0.
    std::vector<int> loading;
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override {
        if (message == rizviews::kMsgViewLoading) {
            loading.push_back(static_cast<int>(wParam));
            return 0;
        }
        return HostWindow::WindowProc(message, wParam, lParam);
    }
};

// What the view reports through its state dispid: "layout|code|rows|exports|refreshes|...".
std::string ReportedState(pal::IUnknown* view) {
    pal::com::ComPtr<pal::IDispatch> dispatch;
    // The text returned on failure matches no expected state, so the caller's comparison fails
    // instead of a null pointer being called.
    if (view->QueryInterface(pal::IDispatch::kIid, reinterpret_cast<void**>(dispatch.put())) != pal::S_OK)
        return "<no dispatch>";
    pal::VARIANT result;
    pal::DISPPARAMS none;
    dispatch->Invoke(rizviews::kDispIdState, pal::GUID_NULL, 0, pal::DISPATCH_METHOD, &none, &result, nullptr,
                     nullptr);
    // The text is copied out before VariantClear frees the BSTR; a result that is not a string
    // reads as "".
    std::string text = result.vt == pal::VT_BSTR ? pal::com::BstrToCp949(result.bstrVal) : "";
    pal::VariantClear(&result);
    // Cuts before the second bar: in "ZELTAB_TIME_03|005930|..." the bars are at 14 and 21, so 21
    // characters stay. With fewer than two bars the search ends in npos and the whole text is
    // returned.
    return text.substr(0, text.find('|', text.find('|') + 1));  // layout and code
}

TEST(RizViews, MadeByProgIdDrivenAndHeard) {
    paltest::GuiApp();
    // Has to come before the loop, which looks the ProgIDs up and creates the controls from them.
    ASSERT_TRUE(pal::SUCCEEDED(pal::com::RegisterServerLibrary(RIZVIEWS_LIBRARY)));
    // Passed with its "SCODE=" prefix, while the views report the bare "005930". The lambdas below
    // hold it by reference, so it must outlive the table.
    const pal::com::Bstr code("SCODE=005930");
    struct Case {
        const char* prog_id;
        pal::CLSID clsid;
        pal::IID iid;
        // Sets the layout or an option, then the symbol; answers the state the view reports.
        std::function<pal::HRESULT(pal::IUnknown*)> drive;
        const char* state;
    };
    const Case cases[] = {
        {rizviews::kHogaListProgId, rizviews::kHogaListClass, rizviews::ISHogaList2::kIid,
         [&](pal::IUnknown* view) {
             // The cast is valid only because the loop obtained the pointer with this row's iid;
             // the iid and the cast type must be changed together.
             auto* list = static_cast<rizviews::ISHogaList2*>(view);
             const pal::com::Bstr layout("ZELTAB_TIME_03");
             const pal::HRESULT hr = list->SetLayoutName(layout.get());
             // A failed layout call is returned at once, so a later success of SetCode cannot hide
             // it.
             return pal::FAILED(hr) ? hr : list->SetCode(code.get());
         },
         "ZELTAB_TIME_03|005930"},
        {rizviews::kWeekListProgId, rizviews::kWeekListClass, rizviews::ISWeekList::kIid,
         [&](pal::IUnknown* view) {
             auto* list = static_cast<rizviews::ISWeekList*>(view);
             const pal::com::Bstr layout("ZELTAB_DAILY_02");
             const pal::HRESULT hr = list->SetLayoutName(layout.get());
             return pal::FAILED(hr) ? hr : list->SetCode(code.get());
         },
         "ZELTAB_DAILY_02|005930"},
        {rizviews::kMemberProgId, rizviews::kMemberClass, rizviews::INewStockMember::kIid,
         [&](pal::IUnknown* view) {
             auto* member = static_cast<rizviews::INewStockMember*>(view);
             // This row sets an option and no layout, so its expected state begins with the bar.
             const pal::HRESULT hr = member->SetShowTitle(pal::VARIANT_TRUE);
             return pal::FAILED(hr) ? hr : member->SetCode(code.get());
         },
         "|005930"},
    };
    for (const Case& c : cases) {
        // The rows share the same checks; the trace names the ProgID in a failure message.
        SCOPED_TRACE(c.prog_id);
        pal::CLSID clsid{};
        ASSERT_EQ(pal::CLSIDFromProgID(c.prog_id, &clsid), pal::S_OK);
        EXPECT_EQ(clsid, c.clsid);

        // Made anew for each row, so the loading list starts empty, and declared before the host
        // so that it is destroyed after it.
        ViewParent parent;
        pal::com::CAxWindow host;
        // The left and top of this rectangle, 10 and 20, enter the click coordinates expected
        // below.
        ASSERT_TRUE(host.CreateHost(&parent, pal::RECT{10, 20, 310, 220}, c.prog_id, 0x56000000, 3012));
        pal::com::ComPtr<pal::IUnknown> view;
        ASSERT_EQ(host.QueryControl(c.iid, reinterpret_cast<void**>(view.put())), pal::S_OK);
        ASSERT_NE(host.ControlWindow(), nullptr);

        pal::com::ComPtr<pal::IConnectionPointContainer> points;
        ASSERT_EQ(
            view->QueryInterface(pal::IID_IConnectionPointContainer, reinterpret_cast<void**>(points.put())),
            pal::S_OK);
        pal::com::ComPtr<pal::IConnectionPoint> point;
        ASSERT_EQ(points->FindConnectionPoint(rizviews::IViewEvents::kIid, point.put()), pal::S_OK);
        pal::com::ComPtr<RecordingEvents> events = pal::com::MakeObject<RecordingEvents>();
        pal::DWORD cookie = 0;
        // The sink must be connected before the view is driven, or the load events would be
        // missed. The cookie is what Unadvise needs later.
        ASSERT_EQ(point->Advise(events.get(), &cookie), pal::S_OK);

        // The symbol's load (no host here: it ends at once) is told to the parent and the sinks.
        ASSERT_EQ(c.drive(view.get()), pal::S_OK);
        EXPECT_EQ(ReportedState(view.get()), c.state);
        // An exact match: the layout or option call before the symbol must not add a loading
        // notice of its own.
        EXPECT_EQ(parent.loading, (std::vector<int>{1, 0}));
        EXPECT_EQ(events->heard, (std::vector<std::string>{"4:true", "4:false"}));

        // A right click comes as event 33 with the point in the parent's client coordinates.
        events->heard.clear();
        // lParam packs y in the high word and x in the low one: (30, 12) in the control, plus the
        // host's offset (10, 20), gives the expected (40, 32).
        host.ControlWindow()->SendMessage(pal::WM_RBUTTONDOWN, 0, (12 << 16) | 30);
        EXPECT_EQ(events->heard, (std::vector<std::string>{"33:OnRButtonDown,40,32"}));

        // An unadvised sink hears nothing more.
        EXPECT_EQ(point->Unadvise(cookie), pal::S_OK);
        host.ControlWindow()->SendMessage(pal::WM_RBUTTONDOWN, 0, (12 << 16) | 30);
        // The list was not cleared after the first click, so a size of 1 means the second one
        // added nothing.
        EXPECT_EQ(events->heard.size(), 1u);
        host.DestroyWindow();
    }
}

}  // namespace
