#pragma once

// Rolbase, the frame library: one screen information block (HTBI) per screen and per frame
// window, and the create contexts (HCRECTX) with which screens are made.
//
// Handles are 32-bit numbers from process-local tables, starting at 0x10000 and never reused.
// An unknown or removed handle is never an error: getters answer 0, "" or the default, setters
// do nothing. All calls run on the caller's UI thread; there are no locks.

#include <cstdint>
#include <string>

#include "pal/types.h"
#include "qb/export.h"

namespace zelcore {
class IZelScreen;
class IZelCompositeScreen;
class IZelEventFrameMediator;
}  // namespace zelcore

using HTBI = std::uint32_t;
using HCRECTX = std::uint32_t;

// Parent-frame mode of a screen. Other values are stored as given.
enum PFMODE : int {
    PFMODE_MDICHILD = 0,  // MDI child frame
    PFMODE_FLOATING = 1,  // floating top-level frame
    PFMODE_EMBEDDED = 2,  // embedded in a composite screen
};

// Type bits of a block.
inline constexpr pal::DWORD TBITYPE_FRAME = 0x02;
inline constexpr pal::DWORD TBITYPE_SCREEN = 0x21;

// ---- information blocks ----------------------------------------------------------------
// A new block has codes 0, sizes (0,0), limits (-1,-1), message UI 0, font size 9, not
// vectored, not bold, style 0, frame mode 0, type 0, group -1, business code 0, close flag 1,
// toolbar, index tab and message flags 1 and no mode listeners.
QB_EXPORT HTBI tbi_MakeTBI();
QB_EXPORT void tbi_RemoveTBI(HTBI h);

// The block bound to a window by tbi_SetHwnd; 0 for a null or unknown window.
QB_EXPORT HTBI tbi_GetHTBI(pal::HWND wnd);
// Binds window and block (a window has one block; a block one window). `reserved` is unused.
QB_EXPORT void tbi_SetHwnd(HTBI h, pal::HWND wnd, int reserved);
QB_EXPORT pal::HWND tbi_GetHwnd(HTBI h);
// The content window of a screen window: our screens draw in their own window.
QB_EXPORT pal::HWND tbi_GetContentHwnd(pal::HWND screen_wnd);

QB_EXPORT void tbi_SetMainTrCode(HTBI h, int code);
QB_EXPORT int tbi_GetMainTrCode(HTBI h);
QB_EXPORT void tbi_SetSubTrCode(HTBI h, int code);
QB_EXPORT int tbi_GetSubTrCode(HTBI h);

QB_EXPORT void tbi_SetBasicSize(HTBI h, pal::SIZE size);
QB_EXPORT pal::SIZE tbi_GetBasicSize(HTBI h);
QB_EXPORT void tbi_SetMinSize(HTBI h, pal::SIZE size);  // -1 in a component: no limit
QB_EXPORT pal::SIZE tbi_GetMinSize(HTBI h);
QB_EXPORT void tbi_SetMaxSize(HTBI h, pal::SIZE size);
QB_EXPORT pal::SIZE tbi_GetMaxSize(HTBI h);
QB_EXPORT void tbi_SetScrSize(HTBI h, pal::SIZE size);
QB_EXPORT pal::SIZE tbi_GetScrSize(HTBI h);  // (0,0) when never given

// Message-bar mode: 0 none, 1 bar, 2 box, 3 bar always.
QB_EXPORT void tbi_SetTRMessageUI(HTBI h, int mode);
QB_EXPORT int tbi_GetTRMessageUI(HTBI h);

QB_EXPORT void tbi_SetFontSize(HTBI h, int size);
QB_EXPORT int tbi_GetFontSize(HTBI h);
QB_EXPORT void tbi_SetVectored(HTBI h, bool vectored);
QB_EXPORT bool tbi_GetVectored(HTBI h);
QB_EXPORT void tbi_SetBold(HTBI h, bool bold);
QB_EXPORT bool tbi_GetBold(HTBI h);
QB_EXPORT void tbi_SetFontStyle(HTBI h, pal::BYTE style);
QB_EXPORT pal::BYTE tbi_GetFontStyle(HTBI h);  // 1 = style on

QB_EXPORT void tbi_SetFrameMode(HTBI h, PFMODE mode);
QB_EXPORT PFMODE tbi_GetFrameMode(HTBI h);
QB_EXPORT void tbi_SetFrameStyle(HTBI h, pal::DWORD style);
QB_EXPORT pal::DWORD tbi_GetFrameStyle(HTBI h);

// on = 1 ORs the bits in, 0 clears them. The second argument of the getter is unused.
QB_EXPORT void tbi_SetTBIType(HTBI h, pal::DWORD bits, int on);
QB_EXPORT pal::DWORD tbi_GetTBIType(HTBI h, int reserved);

QB_EXPORT void tbi_SetZelScreen(HTBI h, zelcore::IZelScreen* screen);
QB_EXPORT zelcore::IZelScreen* tbi_GetZelScreen(HTBI h);
QB_EXPORT void tbi_SetCmpScreen(HTBI h, zelcore::IZelCompositeScreen* cmp);
QB_EXPORT zelcore::IZelCompositeScreen* tbi_GetCmpScreen(HTBI h);
QB_EXPORT void tbi_SetFrameMediatorPtr(HTBI h, zelcore::IZelEventFrameMediator* mediator);
QB_EXPORT zelcore::IZelEventFrameMediator* tbi_GetFrameMediatorPtr(HTBI h);

QB_EXPORT void tbi_SetIsAbleToCloseFlag(HTBI h, int flag);
QB_EXPORT bool tbi_GetIsAbleToCloseFlag(HTBI h);
QB_EXPORT void tbi_SetUseTrToolbarFlag(HTBI h, int flag);
QB_EXPORT bool tbi_GetUseTrToolbarFlag(HTBI h);
QB_EXPORT void tbi_SetUseTrIndexTabFlag(HTBI h, int flag);
QB_EXPORT bool tbi_GetUseTrIndexTabFlag(HTBI h);
QB_EXPORT void tbi_SetTrMsgVisibleFlag(HTBI h, int flag);
QB_EXPORT bool tbi_GetTrMsgVisibleFlag(HTBI h);

// Windows told of parent-mode changes (message 0x52F). With one listener the value of
// tbi_GetPFMODEListener is that listener's window handle itself; with more it is the address
// of an array of tbi_GetPFMODEListenerCount handles, valid until the list changes.
QB_EXPORT void tbi_AddPFMODEListener(HTBI h, pal::HWND wnd);
QB_EXPORT void tbi_RemovePFMODEListener(HTBI h, pal::HWND wnd);
QB_EXPORT int tbi_GetPFMODEListenerCount(HTBI h);
QB_EXPORT pal::LONG_PTR tbi_GetPFMODEListener(HTBI h);

// Copies the context's values into the block; the context may be removed afterwards.
QB_EXPORT void tbi_SetCREATECONTEXT(HTBI h, HCRECTX ctx);
QB_EXPORT void tbi_SetHtbiHost(HTBI h, HTBI host);
QB_EXPORT HTBI tbi_GetHtbiHost(HTBI h);
// "<sub screen number>-<block serial>", unique per open screen; "" for an unknown block. The
// text stays valid while the block exists.
QB_EXPORT const char* tbi_GetScreenKey(HTBI h);
QB_EXPORT void tbi_SetGroupId(HTBI h, int group);
QB_EXPORT int tbi_GetGroupId(HTBI h);  // 0..10, -1 none
QB_EXPORT void tbi_SetBizOpCode(HTBI h, pal::DWORD code);
QB_EXPORT pal::DWORD tbi_GetBizOpCode(HTBI h);

// ---- create contexts -------------------------------------------------------------------
// A new context holds 0 in every field except hold-pin, group id, topmost and show command
// (-1), font size (9) and no initial position.
QB_EXPORT HCRECTX tbcx_MakeTRCREATECONTEXT();
QB_EXPORT void tbcx_RemoveTRCREATECONTEXT(HCRECTX ctx);

QB_EXPORT void tbcx_SetMainTrCode(HCRECTX ctx, int code);
QB_EXPORT int tbcx_GetMainTrCode(HCRECTX ctx);
QB_EXPORT void tbcx_SetSubTrCode(HCRECTX ctx, int code);
QB_EXPORT int tbcx_GetSubTrCode(HCRECTX ctx);
// Bit 0: global code applied; 256: opened by a tab change. Readers also take its bytes.
QB_EXPORT void tbcx_SetCreateOrg(HCRECTX ctx, pal::DWORD origin);
QB_EXPORT pal::DWORD tbcx_GetCreateOrg(HCRECTX ctx);
QB_EXPORT void tbcx_SetGCodeApply(HCRECTX ctx, int apply);
QB_EXPORT int tbcx_GetGCodeApply(HCRECTX ctx);
// Null: no initial position.
QB_EXPORT void tbcx_SetInitPos(HCRECTX ctx, const pal::RECT* rect);
QB_EXPORT bool tbcx_GetInitPos(HCRECTX ctx, pal::RECT* rect);
QB_EXPORT void tbcx_SetVersionCheck(HCRECTX ctx, int check);
QB_EXPORT int tbcx_GetVersionCheck(HCRECTX ctx);
QB_EXPORT void tbcx_SetHoldPin(HCRECTX ctx, int state);
QB_EXPORT int tbcx_GetHoldPin(HCRECTX ctx);
QB_EXPORT void tbcx_SetGroupId(HCRECTX ctx, int group);
QB_EXPORT int tbcx_GetGroupId(HCRECTX ctx);
QB_EXPORT void tbcx_SetTopmost(HCRECTX ctx, int topmost);
QB_EXPORT int tbcx_GetTopmost(HCRECTX ctx);
QB_EXPORT void tbcx_SetTranslucency(HCRECTX ctx, int value);
QB_EXPORT int tbcx_GetTranslucency(HCRECTX ctx);
QB_EXPORT void tbcx_SetShowCmd(HCRECTX ctx, int cmd);
QB_EXPORT int tbcx_GetShowCmd(HCRECTX ctx);
QB_EXPORT void tbcx_SetSenderWnd(HCRECTX ctx, pal::HWND wnd);
QB_EXPORT pal::HWND tbcx_GetSenderWnd(HCRECTX ctx);
QB_EXPORT void tbcx_SetInstance(HCRECTX ctx, int instance);
QB_EXPORT int tbcx_GetInstance(HCRECTX ctx);
// The caller's parent window object, kept as an opaque value.
QB_EXPORT void tbcx_SetUserData(HCRECTX ctx, void* data);
QB_EXPORT void* tbcx_GetUserData(HCRECTX ctx);
QB_EXPORT void tbcx_SetCallerFrameType(HCRECTX ctx, PFMODE mode);
QB_EXPORT PFMODE tbcx_GetCallerFrameType(HCRECTX ctx);
QB_EXPORT void tbcx_SetFontSize(HCRECTX ctx, int size);
QB_EXPORT int tbcx_GetFontSize(HCRECTX ctx);
QB_EXPORT void tbcx_SetBold(HCRECTX ctx, bool bold);
QB_EXPORT bool tbcx_GetBold(HCRECTX ctx);
QB_EXPORT void tbcx_SetVectored(HCRECTX ctx, bool vectored);
QB_EXPORT bool tbcx_GetVectored(HCRECTX ctx);
QB_EXPORT void tbcx_SetCmpScreen(HCRECTX ctx, zelcore::IZelCompositeScreen* cmp);
QB_EXPORT zelcore::IZelCompositeScreen* tbcx_GetCmpScreen(HCRECTX ctx);

// ---- look-ups from a window -------------------------------------------------------------
// They walk from the window up through its parent windows and look at the block bound to
// each (tbi_SetHwnd).
namespace rolbase {

// The screen that holds `wnd` (the first window from `wnd` upwards whose block carries the
// screen type bits 0x21): 0 when found, with its block and window written to the outs that are
// given; nonzero otherwise (outs untouched).
QB_EXPORT int GetScreenFromChild(pal::HWND wnd, HTBI* htbi, pal::HWND* screen_wnd);
// As GetScreenFromChild, for a control window inside a screen: nonzero when found. Both outs
// are optional.
QB_EXPORT pal::BOOL GetScreenFromRootContainer(pal::HWND wnd, HTBI* htbi, pal::HWND* screen_wnd);
// The frame window that holds a screen window: the first parent whose block has the frame
// type bit 2; 0 when none.
QB_EXPORT pal::HWND tbc_GetTrFrameDynamic(pal::HWND screen_wnd);
// The screen key (tbi_GetScreenKey) of the screen that holds `wnd`; "" when none. The text
// lives as long as the screen's block.
QB_EXPORT const char* ltscreen_get_screenkey(pal::HWND wnd);

}  // namespace rolbase

using rolbase::GetScreenFromChild;
using rolbase::GetScreenFromRootContainer;
using rolbase::tbc_GetTrFrameDynamic;

// ---- frame functions of the main program ------------------------------------------------
// Messages to a screen window: UM_SCREENCOMMAND (0x7FFF) with a code in wParam (1 activate,
// lParam → ScreenActivate; 2 apply global codes; 3 put global codes; 4 print).
inline constexpr pal::UINT ROLBASE_UM_SCREENCOMMAND = 0x7FFF;
struct ScreenActivate {
    int size = 12;
    int screen = 0;
    int origin = 0;
};
static_assert(sizeof(ScreenActivate) == 12);

// The frame window that holds a window (the window itself when it is a frame); 0 when none.
QB_EXPORT pal::HWND tbc_GetFrameHwnd(pal::HWND wnd);
// 1 a frame inside the MDI area and visible, 2 a floating frame (frame mode 1), 3 hidden or
// minimised; 0 when the window has no frame.
QB_EXPORT int tbc_FrameStatus(pal::HWND wnd);
// Lets the screen put its codes into the global store (code 3), or read them (code 2).
QB_EXPORT void tbc_InitGlobalCodeFrom(pal::HWND screen_wnd);
QB_EXPORT void tbc_ApplyGlobalCodeTo(pal::HWND screen_wnd);
// Activates a child screen of a screen by number (code 1 with a ScreenActivate record).
QB_EXPORT void tbc_ActivateSubTr2(pal::HWND wnd, int screen, int origin, int flag);
// Whether the window shows its wait cursor: the count kept by the frame library's wait
// cursors (SetWaitCursorCount) is above 0.
QB_EXPORT pal::BOOL tbc_GetWaitCursorState(pal::HWND wnd);
// Prints the screen that holds the window (code 4 to its screen window); 0 when none.
QB_EXPORT int tbc_PrintOut(pal::HWND wnd, int flags);
// The screen that holds a window: TRUE when found (outs stay 0 otherwise; a null window finds
// nothing).
QB_EXPORT pal::BOOL Quillbarrow_GetScreenFromChild(pal::HWND wnd, HTBI* htbi, pal::HWND* screen_wnd);
// The sub screen number of the screen that holds the window; 0 for none or a null window.
QB_EXPORT int Quillbarrow_GetScreenNumFromChild(pal::HWND wnd);

namespace rolbase {
// The wait-cursor nesting count of a window, kept for tbc_GetWaitCursorState.
QB_EXPORT void SetWaitCursorCount(pal::HWND wnd, int count);
}  // namespace rolbase

// ---- pop-ups that follow the main frame ----------------------------------------------------
// Registers (`on` 1) or removes (0) a pop-up window that is hidden and shown with the main
// frame. `reserved` is unused; the answer carries nothing.
QB_EXPORT int apc_RegisterPopup(pal::HWND wnd, int reserved, int on);
// Whether the window is a registered pop-up.
QB_EXPORT bool apc_IsPopupRegistered(pal::HWND wnd);

// ---- screen size and symbol in the frame (the tab screens) ------------------------------
// Sizes the screen window to its block's basic size (nothing without a block or a size).
QB_EXPORT void tbc_ResizeToBasic(pal::HWND screen_wnd);
// The frame that holds the window shows the symbol after its title ("<title> <code>"; an empty
// code shows the title alone). Nothing when the window has no frame.
QB_EXPORT void QB_SetScreenSymbol(pal::HWND wnd, const char* code);
// Ours, for tests: the symbol the frame of the window shows, "" when none.
QB_EXPORT std::string QB_GetScreenSymbol(pal::HWND wnd);
