#pragma once

// The message box's template and its run: CXDialogTemplate builds one box from the arguments of
// XMessageBox (items in dialog units of the default font) and runs it as a dialog built in code;
// CXDialogItem is one control of the template.

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "pal/gdi.h"
#include "pal/types.h"
#include "zelcommondlg/zelcommondlg.h"

namespace zelcommondlg {

class XMessageBoxDialog;

class CXDialogItem {
public:
    enum Kind { kButton, kDefButton, kStatic, kCheckBox };
    CXDialogItem() = default;
    virtual ~CXDialogItem();

    // Takes the item's pixel rectangle (converted with the base units `bx`, `by`) and its text.
    void Init(int bx, int by, Kind kind, pal::UINT id, const pal::RECT& pixels, std::string_view text);

    pal::DWORD style = 0;
    pal::DWORD ex_style = 0;
    short x = 0, y = 0, cx = 0, cy = 0;  // dialog units
    pal::UINT id = 0;
    pal::BYTE class_atom = 0;  // 0x80 button, 0x82 static
    std::string text;
};

class CXDialogTemplate {
public:
    // Flags kept for the end of the box.
    static constexpr pal::DWORD kHasCheckNoAskToday = 0x01;
    static constexpr pal::DWORD kHasCheckNoNotify = 0x02;
    static constexpr pal::DWORD kHasCheckNoShow = 0x04;
    static constexpr pal::DWORD kSetHasCancel = 0x08;
    static constexpr pal::DWORD kSetIsConfirm = 0x10;
    static constexpr pal::DWORD kEscCancels = 0x20;
    static constexpr int kMaxItems = 20;

    CXDialogTemplate(pal::HWND owner, const char* text, const char* caption, pal::UINT style,
                     const XMSGBOXPARAMS& params);
    virtual ~CXDialogTemplate();
    CXDialogTemplate(const CXDialogTemplate&) = delete;
    CXDialogTemplate& operator=(const CXDialogTemplate&) = delete;

    // Runs the box modally over the owner and returns its result.
    int Display();

private:
    friend class XMessageBoxDialog;

    // Adds a push button with the caption of `row` (or `own`, a caller's caption) at (x, y);
    // returns the room it takes (its width + 6).
    int AddStandardButton(pal::UINT id, int row, const std::string* own, int x, int y);
    void AddItem(CXDialogItem::Kind kind, pal::UINT id, const pal::RECT& pixels, std::string_view text);
    std::string LoadText(const char* text_or_id) const;
    pal::HINSTANCE StringModule() const;
    void LoadIcon(const XMSGBOXPARAMS& params);
    int CaptionWidth(pal::CDC& dc, const std::string& caption) const;

    std::vector<std::unique_ptr<CXDialogItem>> items_;
    // The template's header.
    pal::DWORD style_ = 0;
    short cx_ = 0, cy_ = 0;  // dialog units
    int bx_ = 1, by_ = 1;    // dialog base units

    pal::HWND owner_ = 0;
    pal::HINSTANCE string_inst_ = nullptr;
    pal::HINSTANCE icon_inst_ = nullptr;
    XMessageBoxReport report_ = nullptr;
    pal::DWORD report_data_ = 0;
    pal::UINT help_id_ = 0;
    pal::UINT box_style_ = 0;
    pal::DWORD flags_ = 0;  // XMBF_*
    int timeout_ = 0;
    int disable_ = 0;
    int pos_x_ = 0, pos_y_ = 0;
    int result_ = -1;
    bool ended_ = false;
    pal::UINT next_static_id_ = 1001;
    pal::UINT default_id_ = 0;
    int default_index_ = 1;
    std::string message_;
    std::string caption_;
    std::string own_buttons_;
    std::array<std::string, 19> captions_;
    std::string saved_default_caption_;
    std::array<int, 19> caption_widths_{};
    pal::RECT text_rect_{};
    pal::HICON icon_ = nullptr;
    bool own_icon_ = false;  // made here (destroyed with the template)
    pal::CFont message_font_;
    pal::COLORREF text_color_ = pal::CLR_INVALID;
    pal::COLORREF back_color_ = pal::CLR_INVALID;
    pal::CBrush back_brush_;
    pal::DWORD set_flags_ = 0;
};

// The copy of a box that Ctrl+C puts on the clipboard (title, text and the captions of its
// buttons between dash lines), from the box's window.
std::string MessageBoxClipboardText(pal::HWND box);

// The count-down and disable ticks (1000 ms; tests shorten them).
void SetMessageBoxTickForTesting(pal::UINT ms);

}  // namespace zelcommondlg
