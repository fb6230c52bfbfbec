// The shared parts of the financial cells.

#include "fincell.h"

#include <cstdint>

#include "pal/controls.h"
#include "pal/dc.h"
#include "pal/msgbox.h"
#include "pal/wnd.h"
#include "zelLang/zelLang.h"
#include "zelTab/zeltab.h"
#include "zelcontrol/buttonex.h"
#include "zelcontrol/codeeditor.h"
#include "zelcontrol/codehistorymgr.h"
#include "zelcontrol/codeitem.h"
#include "zelcontrol/labelex.h"
#include "zeldrawing/color.h"
#include "zeldrawing/font.h"
#include "zelutil/coreutil.h"
#include "zelutil/syspath.h"

// Makes, reads, places and releases the controls the financial cells have in common, in free
// functions that keep no state between calls. An editor made here belongs to the caller until it
// goes to ReleaseFinCodeEditor, which also cleans up when the editor's window cannot be made.
// FinEditorWnd gives null both for an absent editor and for one whose window is gone, so a caller
// tests a single pointer before a window call. PlaceFinToolStart returns the x from which the cell
// lays out the rest of its row.
zelcontrol::IZelCodeEditor* CreateFinCodeEditor(pal::CWnd* cell, int style) {
    zelcontrol::IZelCodeEditor* editor = zelCreateCodeEditor();
    if (editor == nullptr) return nullptr;
    const pal::RECT empty{0, 0, 0, 0};
    if (!editor->CreateEditor(&empty, cell->m_hWnd, kFinCodeEditorId, style, 0, 0, 0, 2, 9)) {
        ReleaseFinCodeEditor(editor);
        return nullptr;
    }
    editor->SetLayoutWidth(kFinCodeEditorLayoutWidth);
    return editor;
}

void ReleaseFinCodeEditor(zelcontrol::IZelCodeEditor*& editor) {
    zelcontrol::IZelCodeEditor* e = editor;
    // The caller's pointer is cleared before the window goes, so a message handled during
    // DestroyWindow finds no editor, and a second call ends at the null test.
    editor = nullptr;
    if (e == nullptr) return;
    if (pal::CWnd* wnd = e->GetContainer(); wnd != nullptr && wnd->IsWindow()) wnd->DestroyWindow();
    e->GetUnknown()->Release();
}

pal::CWnd* FinEditorWnd(zelcontrol::IZelCodeEditor* editor) {
    pal::CWnd* wnd = editor != nullptr ? editor->GetContainer() : nullptr;
    return wnd != nullptr && wnd->IsWindow() ? wnd : nullptr;
}

std::string FinEditorCode(zelcontrol::IZelCodeEditor* editor, bool both_ends) {
    const char* code = editor != nullptr ? editor->GetCode() : nullptr;
    std::string text = code != nullptr ? code : "";
    if (both_ends)
        _ttrimString(text, " \t\r\n");
    else
        _ttrimRight(text, " ");
    return text;
}

std::string FinHistoryCode(ITrWnd* host) {
    int table = 0;
    const char* recent = zelGetCodeHistoryMgr()->GetRecentCode(CCES_STOCK, 0, &table);
    const std::string code = recent != nullptr ? recent : "";
    if (!code.empty() && host != nullptr) {
        CodeEditItem item;
        item.code = code;
        host->OnGlobalCode(&item, 2);
    }
    return code;
}

zelcontrol::ILabelEx* CreateFinLabel(pal::CWnd* parent, pal::UINT id, const char* text, pal::DWORD style,
                                     int font, int align) {
    zelcontrol::ILabelEx* label = zelCreateLabel();
    if (label == nullptr) return nullptr;
    auto* wnd = dynamic_cast<pal::CStatic*>(label->GetWnd());
    if (wnd == nullptr || !wnd->Create(text, 0x56000000 | style, pal::RECT{}, parent, id)) {
        label->GetUnknown()->Release();
        return nullptr;
    }
    SetFinFont(wnd, font);
    label->SetBorderStyle(0);
    label->SetTextAlignment(align);
    return label;
}

void SetFinFont(pal::CWnd* wnd, int kind) {
    if (wnd == nullptr || !wnd->IsWindow()) return;
    // A kind without a font sends 0, which WM_SETFONT takes as the system font.
    pal::CFont* font = zelGetCFont(kind);
    wnd->SendMessage(pal::WM_SETFONT,
                     font != nullptr ? reinterpret_cast<pal::WPARAM>(font->GetSafeHandle()) : 0, 1);
}

int FinTextWidth(pal::CWnd* wnd, const std::string& text) {
    pal::CDC* dc = wnd->GetDC();
    if (dc == nullptr) return 0;
    const pal::SIZE size = zelGetFontStringSize2(dc->GetSafeHdc(), zelGetFont(4), text.c_str(), 1);
    wnd->ReleaseDC(dc);
    return size.cx;
}

int PlaceFinToolStart(pal::CWnd* cell, zelcontrol::IZelCodeEditor* editor, bool standalone,
                      zelcontrol::IButtonEx* refresh, int y, int h, int gap) {
    int x = 1;
    if (standalone) {
        if (pal::CWnd* wnd = FinEditorWnd(editor)) {
            wnd->MoveWindow(1, y, 149, h);
            x = 150;
        }
    }
    if (refresh != nullptr) {
        // The - 1 makes the margin equal to `gap` when no editor was placed: with gap 3 and x = 1
        // the button starts at 3. Behind an editor x is 150, so it starts at 152; a caption 40
        // wide makes it 48 wide and the function returns 200.
        const int left = x + gap - 1;
        const int width = FinTextWidth(cell, EXLC("Refresh")) + 8;
        refresh->GetWnd()->MoveWindow(left, y, width, h);
        x = left + width;
    }
    return x;
}

void PaintFinBackground(pal::CWnd* cell) {
    // The paint DC must be made even for a plain fill: it validates the update region, without
    // which WM_PAINT would keep coming.
    pal::CPaintDC dc(cell);
    pal::RECT client{};
    cell->GetClientRect(&client);
    dc.FillSolidRect(&client, zelGetColor2(0, 0));
}

void ShowFinHostError(pal::CWnd* cell, const char* text) {
    pal::MessageBox(cell->m_hWnd, text != nullptr ? text : "", zelGetProductName(), pal::MB_OK);
}
