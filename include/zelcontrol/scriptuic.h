#pragma once

// The script control base: the interface through which the script screen runtime sees every
// control a builder-made screen's script creates or addresses (IVDPUIC), the container
// interface (IVDPContainer), the notices between children and their container window
// (UM_CHILDNOTIFY) and the common base class ncsCUICFoundation with its window-binding
// template ncsCUICBase<T>.
//
// Design units: controls keep positions and sizes as doubles; a pixel value is the design
// value times the container's scale factor of its axis, truncated toward zero.

#include <string>
#include <string_view>

#include "pal/wnd_defs.h"
#include "qb/export.h"
#include "zelcontrol/scriptbind.h"

namespace pal {
class CWnd;
}
namespace zelcore {
class IZelUnknown;
class IZelSite;
}  // namespace zelcore

namespace zelcontrol {

class IVDPContainer;
class IScriptPropertyManager;

inline constexpr pal::UINT UM_SCRIPTEVENT = 0x8064;
inline constexpr pal::UINT UM_CHILDNOTIFY = 0x8065;

// Codes of UM_CHILDNOTIFY (wParam).
enum ChildNotifyCode : int {
    CNC_REGISTER = 0,
    CNC_HOSTED_READY = 1,
    CNC_UNREGISTER = 2,
    CNC_FONT_CHANGED = 3,
    CNC_MODULE_MOVED = 4,
    CNC_REPAINT = 5,
    CNC_QUERY_SCALE = 6,  // lParam: two doubles (x, y) preset to 1.0
    CNC_SPLITTER = 7,
    CNC_DIALOG_OPEN = 8,
    CNC_DIALOG_CLOSE = 9,
};

class IVDPUIC;

// lParam of UM_CHILDNOTIFY codes 0, 1, 2, 3, 5, 8 and 9; lives on the sender's stack.
struct ChildNotifyInfo {
    IVDPUIC* sender = nullptr;
    bool accepted = false;
};

// lParam of code 7. `size` keeps the value 24 as a marker of the record; the record itself is
// pointer-sized in this process.
struct SplitterNotifyInfo {
    int size = 24;
    bool along_x = false;
    IVDPUIC* splitter = nullptr;
    pal::HWND first_pane = 0;
    pal::HWND second_pane = 0;
    int offset = 0;
};

// Layout modes of a container.
inline constexpr int kLayoutNone = 0;
inline constexpr int kLayoutRatio = 1;
inline constexpr int kLayoutZoom = 2;

class IVDPUIC {
public:
    virtual int Create(pal::HWND parent, int x, int y, int w, int h, pal::UINT flags) = 0;
    virtual void Destroy() = 0;
    virtual pal::HWND GetHandle() = 0;
    virtual pal::CWnd* GetWnd() = 0;
    virtual IVDPUIC* GetSelf() = 0;
    virtual IVDPContainer* GetContainer() = 0;
    virtual void SetContainer(IVDPContainer* container) = 0;
    // The design-mode flag a container hands the children that register with it.
    virtual void SetDesignMode(int design) = 0;
    virtual int IsContainer() = 0;
    virtual IVDPContainer* GetContainerInterface() = 0;
    virtual void Move(double x, double y) = 0;
    virtual void Resize(double w, double h) = 0;
    virtual void MoveAndResize(double x, double y, double w, double h) = 0;
    virtual void GetRect(double* left, double* top, double* width, double* height) = 0;
    virtual void Show(int show) = 0;
    virtual void SetZOrder(pal::HWND after, int mode) = 0;
    virtual void SetFocus() = 0;
    virtual void Redraw() = 0;
    virtual int GetPropertyText(std::string_view name, std::string* out) = 0;
    virtual int PutPropertyText(std::string_view name, std::string_view value) = 0;
    virtual void OnDesignEdit(std::string name, pal::WPARAM a, pal::LPARAM b) = 0;
    virtual void SetDesignOption(int mode, pal::WPARAM a, pal::LPARAM b) = 0;
    virtual void SetName(std::string_view name) = 0;
    virtual const std::string* GetName() = 0;
    virtual void put_PosLeft(int v) = 0;
    virtual int get_PosLeft() = 0;
    virtual void put_PosTop(int v) = 0;
    virtual int get_PosTop() = 0;
    virtual void put_Width(int v) = 0;
    virtual int get_Width() = 0;
    virtual void put_Height(int v) = 0;
    virtual int get_Height() = 0;
    virtual void put_Visible(int v) = 0;
    virtual int get_Visible() = 0;
    virtual void put_Enable(int v) = 0;
    virtual int get_Enable() = 0;
    virtual void put_Tabstop(int v) = 0;
    virtual int get_Tabstop() = 0;
    virtual void put_PaddingLeft(int v) = 0;
    virtual int get_PaddingLeft() = 0;
    virtual void put_PaddingTop(int v) = 0;
    virtual int get_PaddingTop() = 0;
    virtual void put_ResizeLeft(double v) = 0;
    virtual double get_ResizeLeft() = 0;
    virtual void put_ResizeTop(double v) = 0;
    virtual double get_ResizeTop() = 0;
    virtual void put_ResizeRight(double v) = 0;
    virtual double get_ResizeRight() = 0;
    virtual void put_ResizeBottom(double v) = 0;
    virtual double get_ResizeBottom() = 0;
    virtual void put_TextSizeDiff(int v) = 0;
    virtual int get_TextSizeDiff() = 0;
    virtual void put_TextBold(int v) = 0;
    virtual int get_TextBold() = 0;
    virtual void put_MessageUI(int mode) = 0;
    virtual int get_MessageUI() = 0;
    virtual zelcore::IZelUnknown* GetUnknown() = 0;
    virtual void SetHostSite(zelcore::IZelSite* site) = 0;
    virtual pal::LRESULT SendMessage(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) = 0;
    virtual int IsWindowless() = 0;
    virtual void NotifyContainer(int code, pal::WPARAM reserved) = 0;
    virtual ~IVDPUIC() = default;
    virtual int CreateControlWindow(pal::HWND parent, int x, int y, int w, int h, pal::UINT flags) = 0;
    virtual void LoadProperties(IScriptPropertyManager* properties) = 0;
    virtual void OnPropertiesLoaded(IScriptPropertyManager* properties) = 0;
};

// What a control needs of the container it lives in; the container base implements all of it.
class IVDPContainer {
public:
    virtual IVDPUIC* GetOwner() = 0;
    virtual int GetLayoutMode() = 0;
    // The scale factors (x, y).
    virtual const double* GetScale() = 0;
    virtual const pal::RECT* GetMarginRect() = 0;
    virtual void InitLayout(int width, int height, const pal::RECT* margin) = 0;
    virtual int SetLayoutMode(int mode) = 0;
    virtual void ResizeEx(int width, int height, pal::UINT flags) = 0;
    virtual int D2RX(int x) = 0;
    virtual int D2RY(int y) = 0;
    virtual int R2DX(int x) = 0;
    virtual int R2DY(int y) = 0;
    virtual void RecalcLayout() = 0;
    virtual void ApplyTextSize(int point_size, int width, int height, bool keep_shown) = 0;
    virtual void SetBoldAll(int bold, bool notify) = 0;

protected:
    ~IVDPContainer() = default;
};

// The common part of every script control.
class QB_EXPORT ncsCUICFoundation : public IVDPUIC {
public:
    ncsCUICFoundation() = default;
    // A control that registered with a container window unregisters from it (code 2) unless its
    // window's end already did: a control object can end before its window is destroyed, and
    // the container must not keep a pointer to it.
    ~ncsCUICFoundation() override;
    ncsCUICFoundation(const ncsCUICFoundation&) = delete;
    ncsCUICFoundation& operator=(const ncsCUICFoundation&) = delete;

    int Create(pal::HWND parent, int x, int y, int w, int h, pal::UINT flags) override;
    void Destroy() override;
    pal::HWND GetHandle() override;
    IVDPUIC* GetSelf() override { return this; }
    IVDPContainer* GetContainer() override { return m_pContainer; }
    void SetContainer(IVDPContainer* container) override { m_pContainer = container; }
    void SetDesignMode(int design) override { m_bDesignMode = design != 0 ? 1 : 0; }
    int GetDesignMode() const { return m_bDesignMode; }
    int IsContainer() override { return 0; }
    IVDPContainer* GetContainerInterface() override { return nullptr; }
    void Move(double x, double y) override;
    void Resize(double w, double h) override;
    void MoveAndResize(double x, double y, double w, double h) override;
    void GetRect(double* left, double* top, double* width, double* height) override;
    void Show(int show) override;
    void SetZOrder(pal::HWND after, int mode) override;
    void SetFocus() override;
    void Redraw() override;
    int GetPropertyText(std::string_view name, std::string* out) override;
    int PutPropertyText(std::string_view name, std::string_view value) override;
    void OnDesignEdit(std::string, pal::WPARAM, pal::LPARAM) override {}
    void SetDesignOption(int, pal::WPARAM, pal::LPARAM) override {}
    void SetName(std::string_view name) override;
    const std::string* GetName() override { return &m_strName; }
    void put_PosLeft(int v) override;
    int get_PosLeft() override { return static_cast<int>(m_dLeft); }
    void put_PosTop(int v) override;
    int get_PosTop() override { return static_cast<int>(m_dTop); }
    void put_Width(int v) override;
    int get_Width() override { return static_cast<int>(m_dWidth); }
    void put_Height(int v) override;
    int get_Height() override { return static_cast<int>(m_dHeight); }
    void put_Visible(int v) override;
    int get_Visible() override { return m_bVisible; }
    void put_Enable(int v) override;
    int get_Enable() override { return m_bEnable; }
    void put_Tabstop(int v) override;
    int get_Tabstop() override { return m_bTabstop; }
    void put_PaddingLeft(int v) override { m_nPaddingLeft = v; }
    int get_PaddingLeft() override { return m_nPaddingLeft; }
    void put_PaddingTop(int v) override { m_nPaddingTop = v; }
    int get_PaddingTop() override { return m_nPaddingTop; }
    void put_ResizeLeft(double v) override { m_dResizeLeft = v; }
    double get_ResizeLeft() override { return m_dResizeLeft; }
    void put_ResizeTop(double v) override { m_dResizeTop = v; }
    double get_ResizeTop() override { return m_dResizeTop; }
    void put_ResizeRight(double v) override { m_dResizeRight = v; }
    double get_ResizeRight() override { return m_dResizeRight; }
    void put_ResizeBottom(double v) override { m_dResizeBottom = v; }
    double get_ResizeBottom() override { return m_dResizeBottom; }
    void put_TextSizeDiff(int v) override;
    int get_TextSizeDiff() override { return m_nTextSizeDiff; }
    void put_TextBold(int v) override;
    int get_TextBold() override { return m_bTextBold; }
    void put_MessageUI(int) override {}
    int get_MessageUI() override { return 0; }
    void SetHostSite(zelcore::IZelSite* site) override { m_pHostSite = site; }
    zelcore::IZelSite* GetHostSite() const { return m_pHostSite; }
    pal::LRESULT SendMessage(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override;
    int IsWindowless() override { return 0; }
    void NotifyContainer(int code, pal::WPARAM reserved) override;
    int CreateControlWindow(pal::HWND, int, int, int, int, pal::UINT) override { return 0; }
    void LoadProperties(IScriptPropertyManager*) override {}
    void OnPropertiesLoaded(IScriptPropertyManager*) override {}

    // Creation from a property list (the script's CreateS).
    int CreateS(pal::HWND parent, std::string_view property_list);

    // Control arrays: set by the script factory for an element of an array.
    void SetArrayElement(unsigned short index) {
        m_bArrayElement = 1;
        m_nArrayIndex = index;
    }
    bool IsArrayElement() const { return m_bArrayElement != 0; }
    // A screen started as the top of its window tree handles Tab and Enter itself.
    void SetTopLevel(bool top) { m_bTopLevel = top; }
    bool IsTopLevel() const { return m_bTopLevel; }
    unsigned short GetArrayIndex() const { return m_nArrayIndex; }

protected:
    // The design size, without moving anything (a container that takes its size from its
    // window).
    void SetDesignSize(double w, double h) {
        m_dWidth = w;
        m_dHeight = h;
    }
    // Sends the register notice to `parent` once the window exists (the container windows
    // that announce themselves in WM_CREATE); the acknowledgement flag of the record.
    bool RegisterWithParent(pal::HWND parent);
    // The control announced its end itself (WM_DESTROY): no second notice at destruction.
    void ForgetRegistration() { m_hRegisteredWith = 0; }
    // The control's window when it exists and is live, else null.
    pal::CWnd* LiveWnd();
    // The standard creation of a control's window (see CreateControlWindow of the types): id
    // from NextControlId, child | clip siblings | clip children | tab stop, visible unless
    // flag bit 4; the register notice to the parent; to the top of the z-order. The window's
    // own Create is `create` (FALSE on failure). The id, or -1.
    template <class F>
    int CreateChildWindow(pal::HWND parent, pal::UINT flags, F&& create);

private:
    enum class Place { Move, Size, Both };
    void Position(Place place, const IVDPContainer* source);

    IVDPContainer* m_pContainer = nullptr;
    std::string m_strName;
    double m_dLeft = 0;
    double m_dTop = 0;
    double m_dWidth = 0;
    double m_dHeight = 0;
    int m_bVisible = 1;
    int m_nTextSizeDiff = 0;
    int m_bTextBold = 0;
    int m_nPaddingLeft = 0;
    int m_nPaddingTop = 0;
    double m_dResizeLeft = 0;
    double m_dResizeTop = 0;
    double m_dResizeRight = 0;
    double m_dResizeBottom = 0;
    int m_bEnable = 1;
    int m_bTabstop = 1;
    zelcore::IZelSite* m_pHostSite = nullptr;
    unsigned short m_bArrayElement = 0;
    unsigned short m_nArrayIndex = 0;
    pal::HWND m_hRegisteredWith = 0;  // the container window that took the register notice
    bool m_bTopLevel = false;
    int m_bDesignMode = 0;

    friend QB_EXPORT int SendRegisterNotice(ncsCUICFoundation* control, pal::HWND parent);
};

// Sends code 0 (register) naming the control to its parent window and remembers the parent,
// to which the control's end sends code 2; 0 when the parent is no live window.
QB_EXPORT int SendRegisterNotice(ncsCUICFoundation* control, pal::HWND parent);

// Binds the operations that need the concrete class: T is the control, also its window (a
// pal::CWnd) and its IZelUnknown.
template <class T>
class ncsCUICBase : public ncsCUICFoundation {
public:
    pal::CWnd* GetWnd() override { return static_cast<T*>(this); }
    zelcore::IZelUnknown* GetUnknown() override { return static_cast<T*>(this)->UnknownPart(); }
};

template <class F>
int ncsCUICFoundation::CreateChildWindow(pal::HWND parent, pal::UINT flags, F&& create) {
    constexpr pal::DWORD kStyle =
        pal::WS_CHILD | pal::WS_CLIPSIBLINGS | pal::WS_CLIPCHILDREN | pal::WS_TABSTOP;
    pal::DWORD style = kStyle;
    if ((flags & 4) != 0) {
        put_Visible(0);
    } else {
        style |= pal::WS_VISIBLE;
    }
    const int id = NextControlId();
    // Only a control whose window exists registers with its container: a failed creation gives
    // the script -1, and a registered child without a window would be kept, laid out and
    // notified by the container although it never becomes part of the screen.
    if (!create(style, id) || LiveWnd() == nullptr) return -1;
    SendRegisterNotice(this, parent);
    pal::SetWindowPos(GetHandle(), 0, 0, 0, 0, 0, pal::SWP_NOMOVE | pal::SWP_NOSIZE);
    return id;
}

}  // namespace zelcontrol
