// The script-bound tab control.

#include "script_tab.h"

#include <cstdint>

#include "../script/containerthunks.h"
#include "../script/scriptprops.h"
#include "pal/dc.h"
#include "propids.h"
#include "proptable.h"
#include "zelcontrol/scriptscreen.h"

namespace zelcontrol {

using namespace scriptctl;
using vdprte::FunctionPtr;

namespace {

// Binds a tab strip to the script engine and makes it a container for other script controls.
// Script calls go through the Tab functions, and property texts through the rows or the margin
// functions, into the same control. Messages come back two ways: OnChildNotify turns a selection
// change into event 6, while WindowProc lays out the children on a resize, offers mouse presses to
// windowless children and hands the children's script events to the parent. Windowless children
// sit in m_windowless, which is painted from OnPaintDone, searched on a press and cleared on
// WM_DESTROY.
int TabSetCurSel(buCTabCtrl* self, int index) {
    return self->SetCurSel(index);
}
int TabGetCurSel(buCTabCtrl* self) {
    return self->GetCurSel();
}
bool TabDeleteItem(buCTabCtrl* self, int index) {
    return self->DeleteItem(index) != 0;
}
bool TabDeleteAllItems(buCTabCtrl* self) {
    return self->DeleteAllItems() != 0;
}
int TabGetItemCount(buCTabCtrl* self) {
    return self->GetItemCount();
}
int TabInsertItem(buCTabCtrl* self, int index, const String& text) {
    return self->InsertItem(index, text.text());
}
void TabSetItemText(buCTabCtrl* self, int index, const String& text) {
    self->SetItemText(index, text.text());
}
String TabGetItemText(buCTabCtrl* self, int index) {
    // The qualified name calls the version of CTabCtrlEx directly, past any override.
    return String(self->CTabCtrlEx::GetItemText(index));
}
void TabPutItems(buCTabCtrl* self, const String& items) {
    self->PutItems(items.text());
}
String TabGetItems(buCTabCtrl* self) {
    return String(self->GetItems());
}
void TabPutFixedWidth(buCTabCtrl* self, bool on) {
    self->put_ItemFixedWidth(on ? 1 : 0);
}
bool TabGetFixedWidth(buCTabCtrl* self) {
    return self->get_ItemFixedWidth() != 0;
}
void TabPutSizeMode(buCTabCtrl* self, pal::UINT mode) {
    self->put_SizeMode(static_cast<int>(mode));
}
pal::UINT TabGetSizeMode(buCTabCtrl* self) {
    return static_cast<pal::UINT>(self->get_SizeMode());
}
// The colour functions are members of ITabCtrlEx, so the control is cast to that interface before
// the member pointer is applied.
template <void (ITabCtrlEx::*Op)(PimColor)>
void TabPutColor(buCTabCtrl* self, std::uint32_t color) {
    (static_cast<ITabCtrlEx*>(self)->*Op)(color);
}
template <PimColor (ITabCtrlEx::*Op)()>
std::uint32_t TabGetColor(buCTabCtrl* self) {
    return (static_cast<ITabCtrlEx*>(self)->*Op)();
}
// Index is a property index, 1028 to 1031 in the method table. The value goes through the same
// margin function as a property text does, so both ways of setting a margin stay in step.
template <int Index>
void TabPutMargin(buCTabCtrl* self, int value) {
    self->PutMarginPropertyText(Index, value);
}
template <int Index>
int TabGetMargin(buCTabCtrl* self) {
    // A margin can be read only as text here, so the text is fetched and parsed back: "12" gives
    // 12.
    std::string text;
    self->MarginPropertyText(Index, &text);
    return TextToInt(text);
}
// Op points into ncsCContainerBase, the second base of the control, so the cast picks that part of
// the object. One template then serves D2RX, D2RY, R2DX and R2DY.
template <class T, int (ncsCContainerBase::*Op)(int)>
int CtnConvert(T* self, int v) {
    return (static_cast<ncsCContainerBase*>(self)->*Op)(v);
}

}  // namespace

buCTabCtrl::buCTabCtrl() {
    // The owner is the control itself. It is set in the constructor so that it is in place before
    // there is a window or a child.
    SetOwner(this);
}

int buCTabCtrl::CreateControlWindow(pal::HWND parent, int x, int y, int w, int h, pal::UINT flags) {
    // Made on the builder's design surface: the children that register here are in design mode.
    if ((flags & kDesignFlag) != 0) SetDesignMode(1);
    // The style that CreateFramed works out is left unnamed and unused, since the strip's own
    // Create takes only a rectangle, a parent and an id. The rectangle needs edges, not sizes: x
    // 10 and w 200 give a right edge of 210.
    const int id = CreateFramed(parent, flags, kStyleTabStop, [&](pal::DWORD, pal::CWnd* wnd, int cid) {
        if (!CTabCtrlEx::Create(pal::RECT{x, y, x + w, y + h}, wnd, static_cast<pal::UINT>(cid)))
            return false;
        // The tab strip's own creation shows it: a control made hidden starts hidden, as
        // its Visible reads.
        if ((flags & kHiddenFlag) != 0) ShowWindow(pal::SW_HIDE);
        // Uses InsertTab and not InsertItem, so m_bItemsReplaced stays false and the script's
        // first insertion still replaces this tab. It must follow Create, because the tab goes
        // into the window.
        InsertTab(0, "Tab 1");
        return true;
    });
    return id;
}

void buCTabCtrl::LoadProperties(IScriptPropertyManager* properties) {
    // Without a property manager the margins keep the values they have.
    if (properties != nullptr) LoadMargin(properties);
}

// The index counts on the strip as it is after the clearing. After creation the strip holds "Tab
// 1"; InsertItem(0, "A") leaves only "A", and a following InsertItem(1, "B") gives "A", "B".
int buCTabCtrl::InsertItem(int index, const std::string& text) {
    if (!m_bItemsReplaced) {
        // The first insertion by the script replaces the tabs of the creation.
        DeleteAllItems();
        // Set once and not taken back, so later insertions add to the strip. PutItems does not set
        // it, so tabs put in that way are cleared too if the script then calls InsertItem for the
        // first time.
        m_bItemsReplaced = true;
    }
    return InsertTab(index, text.c_str());
}

void buCTabCtrl::SetItemText(int index, const std::string& text) {
    pal::TCITEM item;
    // Only the text is marked as valid, so the tab's other data stay as they are.
    item.mask = pal::TCIF_TEXT;
    // The item structure wants a writable pointer, which the const argument cannot give. A local
    // copy is enough because SendMessage returns only after the control has handled the message.
    std::string copy = text;
    item.pszText = copy.data();
    SendMessage(pal::TCM_SETITEMA, static_cast<pal::WPARAM>(index), reinterpret_cast<pal::LPARAM>(&item));
}

void buCTabCtrl::PutItems(const std::string& items) {
    // Keeps the text as it was given, for GetItems and the items property. Later insertions,
    // deletions and caption changes do not touch it, so it tells what was last put and not what
    // the strip shows now.
    m_strItems = items;
    put_Items(items.c_str());
}

void buCTabCtrl::OnPaintDone(pal::CDC* dc) {
    // Draws on the same device context as the strip, so the windowless children appear on top of
    // what is already painted there.
    m_windowless.Paint(dc);
}

pal::BOOL buCTabCtrl::OnChildNotify(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam,
                                    pal::LRESULT* result) {
    // A tab strip sends its notices to the parent window; here they come back to the control, so
    // that it can raise its own script event.
    if (message == pal::WM_NOTIFY) {
        const auto* nm = reinterpret_cast<const pal::NMHDR*>(lParam);
        if (nm != nullptr && nm->code == pal::TCN_SELCHANGE) {
            const int selection = GetCurSel();
            // With -1 no tab is selected and no event is fired, but the notice still counts as
            // handled below.
            if (selection != -1) {
                EventArg arg;
                arg.value = selection;
                Fire(6, {arg});
            }
            // The caller may pass no result pointer. TRUE ends the handling, so the base class
            // does not see a selection change.
            if (result != nullptr) *result = 0;
            return pal::TRUE;
        }
    }
    return CTabCtrlEx::OnChildNotify(message, wParam, lParam, result);
}

pal::LRESULT buCTabCtrl::WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) {
    switch (message) {
        case pal::WM_CREATE: {
            const pal::LRESULT r = ScriptBound::WindowProc(message, wParam, lParam);
            // -1 from WM_CREATE makes the window's creation fail, so it is passed on before the
            // style is touched.
            if (r == -1) return -1;
            // This style lets keyboard navigation with the Tab key step into the children of the
            // strip instead of treating the strip as a single stop.
            ModifyStyleEx(0, pal::WS_EX_CONTROLPARENT);
            return r;
        }
        case pal::WM_DESTROY: {
            // The base class handles the message first and its result is kept while the child
            // records are dropped. After Clear no windowless child of this control is painted or
            // offered a press.
            const pal::LRESULT r = ScriptBound::WindowProc(message, wParam, lParam);
            ForgetChildren();
            m_windowless.Clear();
            return r;
        }
        case pal::WM_SIZE: {
            const pal::LRESULT r = ScriptBound::WindowProc(message, wParam, lParam);
            const int cx = pal::LOWORD(lParam);
            const int cy = pal::HIWORD(lParam);
            // A minimised or collapsed window reports a size of zero. Leaving here keeps the last
            // layout, instead of squeezing the children to nothing.
            if (m_hWnd == 0 || cx <= 0 || cy <= 0) return r;
            const int mode = GetLayoutMode();
            // In ratio mode only the children are moved; the early return leaves the size of the
            // tabs as it is.
            if (mode == kLayoutRatio) {
                Layouter().ResizeByRatio(cx, cy);
                return r;
            }
            if (mode == kLayoutZoom) Layouter().Zoom(cx, cy);
            pal::RECT first{};
            // Fails when the strip has no tabs, and then there is no width to keep.
            if (GetItemRect(0, &first)) {
                // Zoom has already been given the new size when D2RY converts the stored height.
                // In the remaining modes the stored height is used as it is.
                const int height = mode == kLayoutZoom ? D2RY(GetTabHeightWord()) : GetTabHeightWord();
                // The item size is set as a pair, so the first tab's present width is passed back
                // in and only the height changes.
                SetItemSize(pal::CSize{first.right - first.left, height});
            }
            return r;
        }
        case pal::WM_LBUTTONDOWN:
        case pal::WM_LBUTTONDBLCLK:
        case pal::WM_RBUTTONDOWN:
            // The windowless child under the point takes it; the press still selects the tab.
            if (RouteWindowlessMouse(*this, m_windowless, message, wParam, lParam) ==
                WindowlessRoute::ContainerGone)
                return 0;
            // Any outcome but ContainerGone comes here. After ContainerGone the case returns at
            // once, without using a member or calling the base class.
            return ScriptBound::WindowProc(message, wParam, lParam);
        case UM_CHILDNOTIFY:
            // The shared handler gets this control's own child lists and its design mode, so
            // children placed on the strip are kept here and not with the screen.
            HandleScriptChildNotice(*this, *this, m_windowless, m_floating, GetHostSite(),
                                    static_cast<int>(wParam), lParam, GetDesignMode());
            return 0;
        case UM_SCRIPTEVENT: {
            // The children's script calls reach the screen as if they sat on it.
            pal::CWnd* parent = GetParent();
            // The parameters go on unchanged. Without a parent the call is dropped, and the
            // parent's answer is not passed back: the child gets 0 either way.
            if (parent != nullptr) parent->SendMessage(message, wParam, lParam);
            return 0;
        }
        default:
            return ScriptBound::WindowProc(message, wParam, lParam);
    }
}

PropertyTable<buCTabCtrl> buCTabCtrl::PropertyRows() {
    using Row = prop::Rows<buCTabCtrl>;
    // The letters of the colour functions do not follow the order of the rows: A is the back
    // colour, B the fore colour, C the selected fore colour, D the selected back colour and E the
    // after-back colour. Binding pairs its method ids with the same letters, so a change here must
    // be made there as well.
    static const PropertyRow<buCTabCtrl> rows[] = {

        Row::Text(
            kItems, [](buCTabCtrl& s) { return s.m_strItems; },
            [](buCTabCtrl& s, std::string_view v) { s.PutItems(std::string(v)); }),
        Row::Enumeration<0, 0>(
            kItemFixedWidth, [](buCTabCtrl& s) { return s.get_ItemFixedWidth(); },
            [](buCTabCtrl& s, int v) { s.put_ItemFixedWidth(v); }),
        Row::Enumeration<1021, 0>(
            kSizeMode, [](buCTabCtrl& s) { return s.get_SizeMode(); },
            [](buCTabCtrl& s, int v) { s.put_SizeMode(v); }),
        Row::Colour(
            kAfterBackColor, [](buCTabCtrl& s) { return s.GetColorE(); },
            [](buCTabCtrl& s, std::uint32_t v) { s.SetColorE(v); }),
        Row::Colour(
            kSelectBackColor, [](buCTabCtrl& s) { return s.GetColorD(); },
            [](buCTabCtrl& s, std::uint32_t v) { s.SetColorD(v); }),
        Row::Colour(
            kSelectForeColor, [](buCTabCtrl& s) { return s.GetColorC(); },
            [](buCTabCtrl& s, std::uint32_t v) { s.SetColorC(v); }),
        Row::Colour(
            kBackColor, [](buCTabCtrl& s) { return s.GetColorA(); },
            [](buCTabCtrl& s, std::uint32_t v) { s.SetColorA(v); }),
        Row::Colour(
            kForeColor, [](buCTabCtrl& s) { return s.GetColorB(); },
            [](buCTabCtrl& s, std::uint32_t v) { s.SetColorB(v); }),
    };
    return rows;
}

int buCTabCtrl::GetPropertyText(std::string_view name, std::string* out) {
    if (ncsCUICFoundation::GetPropertyText(name, out) != 0) return 1;
    // The margins have no rows. A name that no row takes is turned into its property index and
    // offered to the margin function.
    if (ReadProperty(PropertyRows(), *this, name, out) == 0) MarginPropertyText(GetPropertyIndex(name), out);
    // Only the common properties answer 1, so the result does not tell whether a name was known;
    // for the control's own names the text in out is what counts.
    return 0;  // also for its own names
}

int buCTabCtrl::PutPropertyText(std::string_view name, std::string_view value) {
    if (ncsCUICFoundation::PutPropertyText(name, value) != 0) return 1;
    // Same order as in reading: common properties, rows, then margins. A margin's text is parsed
    // to a number first.
    if (WriteProperty(PropertyRows(), *this, name, value) == 0)
        PutMarginPropertyText(GetPropertyIndex(name), TextToInt(value));
    // Runs for each name the common properties did not take, whether or not it changed something.
    Redraw();
    return 0;  // also for its own names
}

const ScriptTypeBinding& buCTabCtrl::Binding() {
    // Ids 1046 to 1053 are setter and getter in turn for the margin indexes 1028 to 1031, so 1050
    // sets index 1030 and 1051 reads it.
    static const ScriptMethodPtr methods[] = {
        {1044, FunctionPtr(&ScriptPutTabstop<buCTabCtrl>)},
        {1045, FunctionPtr(&ScriptGetTabstop<buCTabCtrl>)},
        {10013, FunctionPtr(&CtnSetLayoutMode<buCTabCtrl>)},
        {10014, FunctionPtr(&CtnGetLayoutMode<buCTabCtrl>)},
        {10015, FunctionPtr(&CtnResizeEx<buCTabCtrl>)},
        {10016, FunctionPtr(&CtnConvert<buCTabCtrl, &ncsCContainerBase::D2RX>)},
        {10017, FunctionPtr(&CtnConvert<buCTabCtrl, &ncsCContainerBase::D2RY>)},
        {10018, FunctionPtr(&CtnConvert<buCTabCtrl, &ncsCContainerBase::R2DX>)},
        {10019, FunctionPtr(&CtnConvert<buCTabCtrl, &ncsCContainerBase::R2DY>)},
        {11000, FunctionPtr(&TabSetCurSel)},
        {11001, FunctionPtr(&TabGetCurSel)},
        {11003, FunctionPtr(&TabDeleteItem)},
        {11004, FunctionPtr(&TabDeleteAllItems)},
        {11056, FunctionPtr(&TabGetItemCount)},
        {11002, FunctionPtr(&TabInsertItem)},
        {11009, FunctionPtr(&TabSetItemText)},
        {11010, FunctionPtr(&TabGetItemText)},
        {1081, FunctionPtr(&TabPutItems)},
        {1082, FunctionPtr(&TabGetItems)},
        {1058, FunctionPtr(&TabPutFixedWidth)},
        {1059, FunctionPtr(&TabGetFixedWidth)},
        {1189, FunctionPtr(&TabPutSizeMode)},
        {1190, FunctionPtr(&TabGetSizeMode)},
        {1016, FunctionPtr(&TabPutColor<&ITabCtrlEx::SetColorB>)},
        {1017, FunctionPtr(&TabGetColor<&ITabCtrlEx::GetColorB>)},
        {1018, FunctionPtr(&TabPutColor<&ITabCtrlEx::SetColorA>)},
        {1019, FunctionPtr(&TabGetColor<&ITabCtrlEx::GetColorA>)},
        {1020, FunctionPtr(&TabPutColor<&ITabCtrlEx::SetColorE>)},
        {1021, FunctionPtr(&TabGetColor<&ITabCtrlEx::GetColorE>)},
        {1219, FunctionPtr(&TabPutColor<&ITabCtrlEx::SetColorD>)},
        {1220, FunctionPtr(&TabGetColor<&ITabCtrlEx::GetColorD>)},
        {1221, FunctionPtr(&TabPutColor<&ITabCtrlEx::SetColorC>)},
        {1222, FunctionPtr(&TabGetColor<&ITabCtrlEx::GetColorC>)},
        {1046, FunctionPtr(&TabPutMargin<1028>)},
        {1047, FunctionPtr(&TabGetMargin<1028>)},
        {1048, FunctionPtr(&TabPutMargin<1029>)},
        {1049, FunctionPtr(&TabGetMargin<1029>)},
        {1050, FunctionPtr(&TabPutMargin<1030>)},
        {1051, FunctionPtr(&TabGetMargin<1030>)},
        {1052, FunctionPtr(&TabPutMargin<1031>)},
        {1053, FunctionPtr(&TabGetMargin<1031>)},
    };
    // "Tab 1" is also the caption that CreateControlWindow inserts; the two must be changed
    // together, or a new control would not show its default. The back colour starts from the same
    // base colour 7 as the after-back colour, with two small shifts.
    static const ScriptPropertyDefault properties[] = {
        {kItems, "Tab 1"},
        {kItemFixedWidth, "false"},
        {kSizeMode, "CTCSM_NORMAL"},
        {kAfterBackColor, MakeColorDefaultText(7, 0, 0)},
        {kSelectBackColor, MakeColorDefaultText(7, 0, 0)},
        {kSelectForeColor, MakeColorDefaultText(11, 0, 0)},
        {kBackColor, MakeColorDefaultText(7, -0.1f, -0.05f)},
        {kForeColor, MakeColorDefaultText(11, 0, 0)},
        {1028, "0"},
        {1029, "0"},
        {1030, "0"},
        {1031, "0"},
        {1070, "true"},
    };
    // Must list the number that OnChildNotify fires.
    static const int events[] = {6};
    // Holds pointers into the static tables above, so they have to live as long as the binding.
    // The method and property counts follow their arrays; the event count is written by hand.
    static const ScriptTypeBinding binding{static_cast<int>(std::size(methods)),
                                           methods,
                                           static_cast<int>(std::size(properties)),
                                           properties,
                                           1,
                                           events,
                                           "TabCtrl"};
    return binding;
}

bool buCTabCtrl::RegisterScriptType(HVDPRTE engine, const char* name) {
    return RegisterScriptBoundType<buCTabCtrl>(engine, name, Binding());
}

}  // namespace zelcontrol
