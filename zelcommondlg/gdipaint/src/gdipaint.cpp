// The paint base: items in an image store, hot tracking and the item tooltip.

#include "ltd/gdipaint.h"

#include <cstring>

#include "pal/controls/tooltip.h"
#include "pal/text.h"
#include "pal/wnd_defs.h"
#include "zeldrawing/image.h"

namespace ltd {

namespace {

// The store keeps an item under its id but is addressed with the two halves exchanged (the
// number in the high word, the group in the low word).
pal::DWORD GdiPaintStoreKey(pal::DWORD id) {
    // Number 5 of group 2 has the id 0x00020005 and the key 0x00050002. Applying the function
    // twice gives the id back.
    return (id << 16) | (id >> 16);
}

// The length of `text` cut to at most `limit` bytes without splitting a two-byte character.
std::size_t GdiPaintCutLength(const char* text, std::size_t limit) {
    // With limit 3, one single-byte and two double-byte characters give 3; with limit 2 they give
    // 1, because the first pair would end at 3. A lead byte right before the terminator counts as
    // one byte, so the loop cannot step over the end.
    std::size_t length = 0;
    while (text[length] != '\0') {
        const std::size_t step =
            pal::IsCp949LeadByte(static_cast<unsigned char>(text[length])) && text[length + 1] != '\0' ? 2
                                                                                                       : 1;
        if (length + step > limit) break;
        length += step;
    }
    return length;
}

}  // namespace

// --- CBaseGdiSupport -------------------------------------------------------------------

void CBaseGdiSupport::SupportDeleter::operator()(ISupportImage* support) const {
    if (support == nullptr) return;
    // Release needs the living object, so it comes before the delete.
    support->Release();
    delete support;
}

CBaseGdiSupport::CBaseGdiSupport() = default;

CBaseGdiSupport::~CBaseGdiSupport() {
    // Also runs after the derived destructor has called it; the second call finds no store and
    // only resets the fields.
    ReleaseSupport();
}

void CBaseGdiSupport::CreateSupport(pal::HINSTANCE module) {
    // Without a module no store is made, and the item operations then do nothing. An existing
    // store is kept with the module it was given first.
    if (module == nullptr || m_pSupport) return;
    m_pSupport.reset(zeldrawing_ISupportGdiplus());
    if (m_pSupport) m_pSupport->SetInstance(module);
}

void CBaseGdiSupport::AddItem(pal::WORD number, pal::DWORD flags, pal::WORD group) {
    if (m_pSupport) m_pSupport->AddEmpty(flags, GdiPaintStoreKey(MakeItemId(number, group)));
}

pal::DWORD CBaseGdiSupport::HitTest(int x, int y) const {
    if (!m_pSupport) return 0;
    // The store answers with the item's id, not its key, so the result must not be converted; the
    // other methods convert it themselves.
    return m_pSupport->HitTest(pal::POINT{x, y}, kItemClickable);
}

void CBaseGdiSupport::SetItemState(pal::DWORD id, int state) {
    if (m_pSupport) m_pSupport->SetState(GdiPaintStoreKey(id), state, 0);
}

int CBaseGdiSupport::GetItemState(pal::DWORD id) const {
    return m_pSupport ? m_pSupport->GetState(GdiPaintStoreKey(id)) : 0;
}

pal::RECT CBaseGdiSupport::GetItemRect(pal::DWORD id) const {
    return m_pSupport ? m_pSupport->GetRect(GdiPaintStoreKey(id)) : pal::RECT{};
}

void CBaseGdiSupport::SetItemRect(pal::WORD number, pal::WORD group, const pal::RECT& rc) {
    if (m_pSupport) m_pSupport->SetRect(GdiPaintStoreKey(MakeItemId(number, group)), &rc);
}

void CBaseGdiSupport::ReleaseSupport() {
    m_pSupport.reset();
    // The pressed and hot ids name items of the store just freed, so they go with it.
    m_bPressed = 0;
    m_wPressedGroup = m_wPressedNumber = 0;
    m_wHotGroup = m_wHotNumber = 0;
}

// --- CBaseGdiPaint ---------------------------------------------------------------------

CBaseGdiPaint::CBaseGdiPaint() = default;

// The header only declares pal::CToolTipCtrl, so the destructor has to be defined here, where the
// type is complete.
CBaseGdiPaint::~CBaseGdiPaint() {
    ReleaseSupport();
    DestroyTipWindow();
    m_mapTips.clear();
    m_strTip.clear();
}

void CBaseGdiPaint::Setup(pal::HINSTANCE module, pal::HWND owner) {
    // Both initialisers come through here. Tips and items of an earlier initialisation are dropped
    // while the store and the tooltip are kept, so the host must add its items and tip texts after
    // this call, not before.
    CreateSupport(module);
    CreateTooltip(owner);
    m_mapTips.clear();
    if (m_pSupport) m_pSupport->FreeAll();
}

void CBaseGdiPaint::CreateTooltip(pal::HWND owner) {
    // Once there is a tooltip, a later call with another window changes nothing, the remembered
    // owner included.
    if (owner == 0 || m_tip.hwndTip != 0) return;
    m_hOwner = owner;
    CreateTipWindow(owner);
}

void CBaseGdiPaint::Initialize(pal::HINSTANCE module, pal::HWND owner) {
    Setup(module, owner);
}

void CBaseGdiPaint::InitializeImages(pal::HINSTANCE module) {
    Setup(module, 0);
}

void CBaseGdiPaint::OnHotItem(pal::DWORD id, const pal::POINT* /*point*/) {
    if (!m_pSupport) return;
    if (id != kNoHotItem) {
        auto it = m_mapTips.find(id);
        if (it != m_mapTips.end()) {
            ShowTip(m_hOwner, it->second.c_str());
            return;
        }
    }
    // Without a tool there is nothing to show a tip for; the next ShowTip registers the owner
    // again.
    if (m_tip.hwndTip != 0) SetTipTool(0);
}

void CBaseGdiPaint::AddTool(pal::HWND tool) {
    if (!m_pTipCtrl || tool == 0) return;
    pal::TOOLINFO ti;
    // The tool is identified by its window handle, and the tooltip subclasses that window to see
    // its mouse messages itself. SetTipTool and SetTipText must use the same hwnd and uId to reach
    // this tool.
    ti.uFlags = pal::TTF_IDISHWND | pal::TTF_SUBCLASS;
    ti.hwnd = tool;
    ti.uId = tool;
    // lpszText takes a writable buffer; this one only has to last until SendMessage returns.
    char empty[1] = {};
    ti.lpszText = empty;
    m_pTipCtrl->SendMessage(pal::TTM_ADDTOOL, 0, reinterpret_cast<pal::LPARAM>(&ti));
    m_pTipCtrl->SendMessage(pal::TTM_SETDELAYTIME, pal::TTDT_AUTOMATIC, 500);
    m_pTipCtrl->SendMessage(pal::TTM_SETMAXTIPWIDTH, 0, 0x7FFF);
}

pal::BOOL CBaseGdiPaint::CreateTipWindow(pal::HWND tool) {
    if (m_tip.hwndTip == 0) {
        auto tip = std::make_unique<pal::CToolTipCtrl>();
        // The members are set only after the window exists, so a failure leaves no tooltip behind
        // and a later call can try again.
        if (!tip->Create(nullptr, pal::TTS_ALWAYSTIP | pal::TTS_NOPREFIX)) return 0;
        m_pTipCtrl = std::move(tip);
        m_tip.hwndTip = m_pTipCtrl->m_hWnd;
    }
    AddTool(tool);
    m_tip.hwndTool = tool;
    return 1;
}

void CBaseGdiPaint::SetTipTool(pal::HWND tool) {
    if (tool == m_tip.hwndTool) return;
    if (m_pTipCtrl && m_tip.hwndTool != 0) {
        pal::TOOLINFO ti;
        ti.uFlags = pal::TTF_IDISHWND | pal::TTF_SUBCLASS;
        ti.hwnd = m_tip.hwndTool;
        ti.uId = m_tip.hwndTool;
        m_pTipCtrl->SendMessage(pal::TTM_DELTOOL, 0, reinterpret_cast<pal::LPARAM>(&ti));
    }
    AddTool(tool);
    m_tip.hwndTool = tool;
    // The newly added tool has an empty text, and the buffer must agree, or ShowTip would take an
    // equal text as already shown and not send it.
    m_tip.szText[0] = '\0';
}

void CBaseGdiPaint::SetTipText(const char* text) {
    const char* source = text != nullptr ? text : "";
    // At most 255 bytes, which leaves room for the terminator in the 256-byte buffer.
    const std::size_t length = GdiPaintCutLength(source, kTipTextMax);
    std::memcpy(m_tip.szText, source, length);
    m_tip.szText[length] = '\0';
    if (!m_pTipCtrl) return;
    pal::TOOLINFO ti;
    ti.uFlags = pal::TTF_IDISHWND | pal::TTF_SUBCLASS;
    ti.hwnd = m_tip.hwndTool;
    ti.uId = m_tip.hwndTool;
    ti.lpszText = m_tip.szText;
    m_pTipCtrl->SendMessage(pal::TTM_UPDATETIPTEXT, 0, reinterpret_cast<pal::LPARAM>(&ti));
    // An empty text alone is not relied on to remove a tip that is on screen.
    if (length == 0) m_pTipCtrl->SendMessage(pal::TTM_POP);
}

void CBaseGdiPaint::DestroyTipWindow() {
    // The window may be gone already, in which case only the object is left to free.
    if (m_pTipCtrl && m_pTipCtrl->IsWindow()) m_pTipCtrl->DestroyWindow();
    m_pTipCtrl.reset();
    m_tip.hwndTip = 0;
    m_tip.hwndTool = 0;
}

void CBaseGdiPaint::ShowTip(pal::HWND owner, const char* text) {
    if (owner == 0 || m_tip.hwndTip == 0) return;
    // Has to come before the comparison below, because changing the tool empties the buffer.
    SetTipTool(owner);
    m_strTip = text != nullptr ? text : "";
    if (m_strTip.empty()) {
        SetTipText(nullptr);
        return;
    }
    // The buffer holds the text as shown (cut), so compare in that form.
    const std::size_t length = GdiPaintCutLength(m_strTip.c_str(), kTipTextMax);
    // An unchanged text is not sent again. For a text of 300 single-byte characters the first 255
    // are compared with the buffer.
    if (m_strTip.compare(0, length, m_tip.szText) != 0 || m_tip.szText[length] != '\0')
        SetTipText(m_strTip.c_str());
}

// --- the host's mouse ------------------------------------------------------------------

void CBaseGdiPaint::HostButtonDown(pal::CWnd& host, pal::POINT point) {
    const pal::DWORD id = HitTest(point.x, point.y);
    // A press beside the items leaves the pressed state as it was.
    if (id == 0) return;
    m_wPressedGroup = pal::HIWORD(id);
    m_wPressedNumber = pal::LOWORD(id);
    m_bPressed = 1;
    SetItemState(id, kItemPressed);
    const pal::RECT rc = GetItemRect(id);
    host.InvalidateRect(&rc, pal::TRUE);
}

void CBaseGdiPaint::DropHot(pal::CWnd& host) {
    const pal::DWORD hot = GetHotItem();
    if (hot == 0) return;
    // This also takes the pressed look from an item that is both hot and pressed, which
    // HostButtonUp allows for by checking the state.
    SetItemState(hot, kItemNormal);
    const pal::RECT rc = GetItemRect(hot);
    host.InvalidateRect(&rc, pal::TRUE);
    m_wHotGroup = m_wHotNumber = 0;
}

void CBaseGdiPaint::HostMouseMove(pal::CWnd& host, pal::POINT point) {
    const pal::DWORD id = HitTest(point.x, point.y);
    if (id != 0) {
        // Moving within the hot item causes no repaint and no new tip call.
        if (id != GetHotItem()) {
            // Only one item can be hot, so the old one is reset and repainted before its id is
            // overwritten.
            DropHot(host);
            if (m_pSupport && m_pSupport->HasStyle(GdiPaintStoreKey(id), kItemClickable)) {
                m_wHotGroup = pal::HIWORD(id);
                m_wHotNumber = pal::LOWORD(id);
                SetItemState(id, kItemHot);
                const pal::RECT rc = GetItemRect(id);
                host.InvalidateRect(&rc, pal::TRUE);
                OnHotItem(id, &point);
            }
        }
    } else {
        OnHotItem(kNoHotItem, &point);
        DropHot(host);
    }
    pal::TRACKMOUSEEVENT tme;
    // A leave request is used up once it has fired, so each move asks again; without it the host
    // would get no leave message to pass to HostMouseLeave.
    tme.dwFlags = pal::TME_LEAVE;
    tme.hwndTrack = host.m_hWnd;
    pal::TrackMouseEvent(&tme);
}

void CBaseGdiPaint::HostButtonUp(pal::CWnd& host, pal::POINT point) {
    // Reported for each release, even when no item was pressed.
    OnMouseNotify(kMouseNotifyButtonUp, point.x, point.y);
    if (m_bPressed == 0) return;
    const pal::DWORD pressed = GetPressedItem();
    const pal::DWORD under = HitTest(point.x, point.y);
    // Cleared before OnItemClick, so a click handler already finds no item pressed.
    m_bPressed = 0;
    m_wPressedGroup = m_wPressedNumber = 0;
    // The released item no longer looks pressed: hot when the mouse is still on it.
    if (GetItemState(pressed) == kItemPressed) {
        SetItemState(pressed, pressed == GetHotItem() ? kItemHot : kItemNormal);
        const pal::RECT rc = GetItemRect(pressed);
        host.InvalidateRect(&rc, pal::TRUE);
    }
    // Press item 5, release over 6, and nothing is clicked. The call stands last, so nothing here
    // depends on what the handler does to the items.
    if (under == pressed) OnItemClick(pressed);
}

int CBaseGdiPaint::HostMouseLeave(pal::CWnd& host) {
    // The pressed item is kept, so coming back and releasing on it still counts as a click.
    DropHot(host);
    return 1;
}

}  // namespace ltd
