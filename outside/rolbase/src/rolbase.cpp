// The frame library's in-process store: information blocks, create contexts and the window
// bindings, one copy per process.

#include "rolbase/rolbase.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "pal/message.h"
#include "pal/wnd.h"

namespace {

// The settings gathered before a window is made. tbi_SetCREATECONTEXT copies some of them into a
// block; the others are read through the tbcx getters. The defaults here are repeated as fallbacks
// in the TBCX_FIELD lines, and both have to change together if an unknown handle is to read like a
// fresh context.
struct CreateContext {
    int main_code = 0;
    int sub_code = 0;
    pal::DWORD create_org = 0;
    int gcode_apply = 0;
    // Tells "no position given" apart from a rectangle that is all zeros.
    bool has_init_pos = false;
    pal::RECT init_pos{};
    int version_check = 0;
    int hold_pin = -1;
    int group_id = -1;
    int topmost = -1;
    int translucency = 0;
    int show_cmd = -1;
    pal::HWND sender = 0;
    int instance = 0;
    // Kept as a bare pointer: removing the context does not free what it points to.
    void* user_data = nullptr;
    PFMODE caller_frame_type = PFMODE_MDICHILD;
    int font_size = 9;
    bool bold = false;
    bool vectored = false;
    zelcore::IZelCompositeScreen* cmp_screen = nullptr;
};

// What the library knows about one window. A getter given an unknown handle mostly answers the
// default set here; the four flags that start as true are the exception and answer false.
struct Block {
    unsigned serial = 0;
    // One half of a two-way binding. The other half is Store::windows, and tbi_SetHwnd and
    // tbi_RemoveTBI keep the two in step.
    pal::HWND wnd = 0;
    int main_code = 0;
    int sub_code = 0;
    pal::SIZE basic_size{};
    pal::SIZE min_size{-1, -1};
    pal::SIZE max_size{-1, -1};
    pal::SIZE scr_size{};
    int message_ui = 0;
    int font_size = 9;
    bool vectored = false;
    bool bold = false;
    pal::BYTE font_style = 0;
    PFMODE frame_mode = PFMODE_MDICHILD;
    pal::DWORD frame_style = 0;
    pal::DWORD type = 0;
    int group_id = -1;
    pal::DWORD biz_op = 0;
    bool able_to_close = true;
    bool use_toolbar = true;
    bool use_index_tab = true;
    bool msg_visible = true;
    // This pointer and the two after it are not owned; removing the block leaves their objects
    // alone.
    zelcore::IZelScreen* screen = nullptr;
    zelcore::IZelCompositeScreen* cmp_screen = nullptr;
    zelcore::IZelEventFrameMediator* mediator = nullptr;
    // In the order they were added, without duplicates.
    std::vector<pal::HWND> listeners;
    HTBI host = 0;
    // Backs the pointer that tbi_GetScreenKey hands out, so the text outlives the call.
    std::string screen_key;
};

// One store per process. Calls come from the UI thread only, so there are no locks.
struct Store {
    // A std::map does not move its elements, so a Block pointer stays good while other blocks are
    // added or removed.
    std::map<HTBI, Block> blocks;
    std::map<pal::HWND, HTBI> windows;
    std::map<HCRECTX, CreateContext> contexts;
    // Shared by blocks and contexts, so a block and a context do not get the same number. It
    // starts above 0xFFFF because block_from_user_data takes smaller values for ordinary user
    // data.
    std::uint32_t next_handle = 0x10000;
    unsigned next_serial = 1;
};

Store& store() {
    static Store s;
    return s;
}

// The pointer is good until this block is removed; null means an unknown or removed handle.
Block* find_block(HTBI h) {
    auto it = store().blocks.find(h);
    return it == store().blocks.end() ? nullptr : &it->second;
}

CreateContext* find_context(HCRECTX ctx) {
    auto it = store().contexts.find(ctx);
    return it == store().contexts.end() ? nullptr : &it->second;
}

// Runs `fn` on the block when it exists and returns its result, else `fallback`.
template <typename Fn, typename R>
R with_block(HTBI h, R fallback, Fn fn) {
    // The result type comes from `fallback`, not from the lambda, which is why callers spell out
    // types such as pal::DWORD{0} or a cast null pointer.
    Block* b = find_block(h);
    return b != nullptr ? fn(*b) : fallback;
}

// The form for setters: with an unknown handle `fn` does not run and the call has no effect.
template <typename Fn>
void with_block(HTBI h, Fn fn) {
    if (Block* b = find_block(h)) fn(*b);
}

template <typename Fn, typename R>
R with_context(HCRECTX ctx, R fallback, Fn fn) {
    CreateContext* c = find_context(ctx);
    return c != nullptr ? fn(*c) : fallback;
}

template <typename Fn>
void with_context(HCRECTX ctx, Fn fn) {
    if (CreateContext* c = find_context(ctx)) fn(*c);
}

// The parent window of a window (the owner of a pop-up), as the window layer has it.
pal::HWND parent_window(pal::HWND wnd) {
    return pal::GetParent(wnd);
}

// A frame that keeps its block in its window's user data: values above 0xFFFF are block
// handles. Only windows of this process carry user data.
HTBI block_from_user_data(pal::HWND wnd) {
    if (pal::CWnd::FromHandle(wnd) == nullptr) return 0;
    const pal::LONG_PTR data = pal::GetWindowLongPtr(wnd, pal::GWL_USERDATA);
    // Handles come from a 32-bit counter, so a larger value cannot be one. Without the upper
    // bound, a cast keeping the low 32 bits would turn 0x100010000 into 0x10000, which may be a
    // real block.
    if (data <= 0xFFFF || data > 0xFFFFFFFF) return 0;
    const auto h = static_cast<HTBI>(data);
    // The number may name a block that has been removed, or may never have been a handle, so it
    // counts only if the store knows it.
    return find_block(h) != nullptr ? h : 0;
}

// The first window from `wnd` upwards whose block has all of `bits`.
pal::HWND find_upwards(pal::HWND wnd, pal::DWORD bits, HTBI* found) {
    // Starts at `wnd` itself, so a window that qualifies finds itself. Windows without a block are
    // passed over, not treated as the end of the search.
    for (pal::HWND w = wnd; w != 0; w = parent_window(w)) {
        const HTBI h = tbi_GetHTBI(w);
        // All the bits have to be set: when 0x21 is asked for, a type of 0x01 does not match but
        // 0x23 does.
        if (h != 0 && (tbi_GetTBIType(h, 0) & bits) == bits) {
            if (found != nullptr) *found = h;
            return w;
        }
    }
    return 0;
}

}  // namespace

// ---- information blocks ----------------------------------------------------------------

HTBI tbi_MakeTBI() {
    Store& s = store();
    HTBI h = s.next_handle++;
    // operator[] creates the block with its defaults; no window is bound until tbi_SetHwnd is
    // called.
    Block& b = s.blocks[h];
    b.serial = s.next_serial++;
    return h;
}

void tbi_RemoveTBI(HTBI h) {
    Store& s = store();
    auto it = s.blocks.find(h);
    if (it == s.blocks.end()) return;
    if (it->second.wnd != 0) {
        auto w = s.windows.find(it->second.wnd);
        // The entry goes only if it still names this block, so that a binding made for another
        // block survives.
        if (w != s.windows.end() && w->second == h) s.windows.erase(w);
    }
    // Ends the life of the listener array and the key text too, so pointers from
    // tbi_GetPFMODEListener and tbi_GetScreenKey must not be used after this.
    s.blocks.erase(it);
}

HTBI tbi_GetHTBI(pal::HWND wnd) {
    if (wnd == 0) return 0;
    Store& s = store();
    auto it = s.windows.find(wnd);
    // A binding made by tbi_SetHwnd wins; the window's user data is asked only when there is none.
    return it != s.windows.end() ? it->second : block_from_user_data(wnd);
}

void tbi_SetHwnd(HTBI h, pal::HWND wnd, int /*reserved*/) {
    Store& s = store();
    auto it = s.blocks.find(h);
    if (it == s.blocks.end()) return;
    Block& b = it->second;
    // The old window is released first. Otherwise it would still lead to this block after the
    // block had moved to another window.
    if (b.wnd != 0) {
        auto old = s.windows.find(b.wnd);
        if (old != s.windows.end() && old->second == h) s.windows.erase(old);
    }
    b.wnd = wnd;
    // A null window just unbinds the block, and nothing is entered in the window map.
    if (wnd == 0) return;
    // A window belongs to one block: a previous owner forgets it.
    auto prev = s.windows.find(wnd);
    // Binding a block again to the window it already has finds no entry here, because the step
    // above has erased it.
    if (prev != s.windows.end() && prev->second != h) {
        auto other = s.blocks.find(prev->second);
        if (other != s.blocks.end()) other->second.wnd = 0;
    }
    s.windows[wnd] = h;
}

pal::HWND tbi_GetHwnd(HTBI h) {
    return with_block(h, pal::HWND{0}, [](Block& b) { return b.wnd; });
}

// Hands the argument back without looking it up, so it answers the same for a window that has no
// block.
pal::HWND tbi_GetContentHwnd(pal::HWND screen_wnd) {
    return screen_wnd;
}

void tbi_SetMainTrCode(HTBI h, int code) {
    with_block(h, [&](Block& b) { b.main_code = code; });
}
int tbi_GetMainTrCode(HTBI h) {
    return with_block(h, 0, [](Block& b) { return b.main_code; });
}
void tbi_SetSubTrCode(HTBI h, int code) {
    with_block(h, [&](Block& b) { b.sub_code = code; });
}
int tbi_GetSubTrCode(HTBI h) {
    return with_block(h, 0, [](Block& b) { return b.sub_code; });
}

void tbi_SetBasicSize(HTBI h, pal::SIZE size) {
    with_block(h, [&](Block& b) { b.basic_size = size; });
}
pal::SIZE tbi_GetBasicSize(HTBI h) {
    return with_block(h, pal::SIZE{}, [](Block& b) { return b.basic_size; });
}
void tbi_SetMinSize(HTBI h, pal::SIZE size) {
    with_block(h, [&](Block& b) { b.min_size = size; });
}
// An unknown handle answers -1 by -1, the same as a block whose minimum was not set, so callers
// cannot tell the two apart.
pal::SIZE tbi_GetMinSize(HTBI h) {
    return with_block(h, pal::SIZE{-1, -1}, [](Block& b) { return b.min_size; });
}
void tbi_SetMaxSize(HTBI h, pal::SIZE size) {
    with_block(h, [&](Block& b) { b.max_size = size; });
}
pal::SIZE tbi_GetMaxSize(HTBI h) {
    return with_block(h, pal::SIZE{-1, -1}, [](Block& b) { return b.max_size; });
}
void tbi_SetScrSize(HTBI h, pal::SIZE size) {
    with_block(h, [&](Block& b) { b.scr_size = size; });
}
pal::SIZE tbi_GetScrSize(HTBI h) {
    return with_block(h, pal::SIZE{}, [](Block& b) { return b.scr_size; });
}

void tbi_SetTRMessageUI(HTBI h, int mode) {
    with_block(h, [&](Block& b) { b.message_ui = mode; });
}
int tbi_GetTRMessageUI(HTBI h) {
    return with_block(h, 0, [](Block& b) { return b.message_ui; });
}

void tbi_SetFontSize(HTBI h, int size) {
    with_block(h, [&](Block& b) { b.font_size = size; });
}
int tbi_GetFontSize(HTBI h) {
    // The 9 repeats the default in Block; change both together.
    return with_block(h, 9, [](Block& b) { return b.font_size; });
}
void tbi_SetVectored(HTBI h, bool vectored) {
    with_block(h, [&](Block& b) { b.vectored = vectored; });
}
bool tbi_GetVectored(HTBI h) {
    return with_block(h, false, [](Block& b) { return b.vectored; });
}
void tbi_SetBold(HTBI h, bool bold) {
    with_block(h, [&](Block& b) { b.bold = bold; });
}
bool tbi_GetBold(HTBI h) {
    return with_block(h, false, [](Block& b) { return b.bold; });
}
void tbi_SetFontStyle(HTBI h, pal::BYTE style) {
    with_block(h, [&](Block& b) { b.font_style = style; });
}
pal::BYTE tbi_GetFontStyle(HTBI h) {
    return with_block(h, pal::BYTE{0}, [](Block& b) { return b.font_style; });
}

void tbi_SetFrameMode(HTBI h, PFMODE mode) {
    // Stored without a range check, so a value outside the named modes comes back as it was given.
    with_block(h, [&](Block& b) { b.frame_mode = mode; });
}
PFMODE tbi_GetFrameMode(HTBI h) {
    return with_block(h, PFMODE_MDICHILD, [](Block& b) { return b.frame_mode; });
}
void tbi_SetFrameStyle(HTBI h, pal::DWORD style) {
    with_block(h, [&](Block& b) { b.frame_style = style; });
}
pal::DWORD tbi_GetFrameStyle(HTBI h) {
    return with_block(h, pal::DWORD{0}, [](Block& b) { return b.frame_style; });
}

// Changes just the bits passed in and keeps the others. Starting from 0x21, setting 0x02 gives
// 0x23, and clearing 0x20 then gives 0x03.
void tbi_SetTBIType(HTBI h, pal::DWORD bits, int on) {
    with_block(h, [&](Block& b) {
        if (on != 0)
            b.type |= bits;
        else
            b.type &= ~bits;
    });
}
pal::DWORD tbi_GetTBIType(HTBI h, int /*reserved*/) {
    return with_block(h, pal::DWORD{0}, [](Block& b) { return b.type; });
}

void tbi_SetZelScreen(HTBI h, zelcore::IZelScreen* screen) {
    with_block(h, [&](Block& b) { b.screen = screen; });
}
zelcore::IZelScreen* tbi_GetZelScreen(HTBI h) {
    return with_block(h, static_cast<zelcore::IZelScreen*>(nullptr), [](Block& b) { return b.screen; });
}
void tbi_SetCmpScreen(HTBI h, zelcore::IZelCompositeScreen* cmp) {
    with_block(h, [&](Block& b) { b.cmp_screen = cmp; });
}
zelcore::IZelCompositeScreen* tbi_GetCmpScreen(HTBI h) {
    return with_block(h, static_cast<zelcore::IZelCompositeScreen*>(nullptr),
                      [](Block& b) { return b.cmp_screen; });
}
void tbi_SetFrameMediatorPtr(HTBI h, zelcore::IZelEventFrameMediator* mediator) {
    with_block(h, [&](Block& b) { b.mediator = mediator; });
}
zelcore::IZelEventFrameMediator* tbi_GetFrameMediatorPtr(HTBI h) {
    return with_block(h, static_cast<zelcore::IZelEventFrameMediator*>(nullptr),
                      [](Block& b) { return b.mediator; });
}

void tbi_SetIsAbleToCloseFlag(HTBI h, int flag) {
    with_block(h, [&](Block& b) { b.able_to_close = flag != 0; });
}
bool tbi_GetIsAbleToCloseFlag(HTBI h) {
    // False for an unknown handle, although a new block starts with true. The three flag getters
    // below do the same.
    return with_block(h, false, [](Block& b) { return b.able_to_close; });
}
void tbi_SetUseTrToolbarFlag(HTBI h, int flag) {
    with_block(h, [&](Block& b) { b.use_toolbar = flag != 0; });
}
bool tbi_GetUseTrToolbarFlag(HTBI h) {
    return with_block(h, false, [](Block& b) { return b.use_toolbar; });
}
void tbi_SetUseTrIndexTabFlag(HTBI h, int flag) {
    with_block(h, [&](Block& b) { b.use_index_tab = flag != 0; });
}
bool tbi_GetUseTrIndexTabFlag(HTBI h) {
    return with_block(h, false, [](Block& b) { return b.use_index_tab; });
}
void tbi_SetTrMsgVisibleFlag(HTBI h, int flag) {
    with_block(h, [&](Block& b) { b.msg_visible = flag != 0; });
}
bool tbi_GetTrMsgVisibleFlag(HTBI h) {
    return with_block(h, false, [](Block& b) { return b.msg_visible; });
}

void tbi_AddPFMODEListener(HTBI h, pal::HWND wnd) {
    if (wnd == 0) return;
    with_block(h, [&](Block& b) {
        // A window is listed once, however often it is added, so a single removal is enough to
        // take it out.
        if (std::find(b.listeners.begin(), b.listeners.end(), wnd) == b.listeners.end())
            b.listeners.push_back(wnd);
    });
}
void tbi_RemovePFMODEListener(HTBI h, pal::HWND wnd) {
    with_block(h, [&](Block& b) { std::erase(b.listeners, wnd); });
}
int tbi_GetPFMODEListenerCount(HTBI h) {
    return with_block(h, 0, [](Block& b) { return static_cast<int>(b.listeners.size()); });
}
// The meaning of the result depends on tbi_GetPFMODEListenerCount: 0 for no listeners, the window
// handle itself for one, and the address of an array of handles for more. Callers need the count
// before they interpret the value.
pal::LONG_PTR tbi_GetPFMODEListener(HTBI h) {
    return with_block(h, pal::LONG_PTR{0}, [](Block& b) -> pal::LONG_PTR {
        if (b.listeners.empty()) return 0;
        if (b.listeners.size() == 1) return static_cast<pal::LONG_PTR>(b.listeners.front());
        // Points into the block's own vector, so adding or removing a listener, or removing the
        // block, can make the address stale.
        return reinterpret_cast<pal::LONG_PTR>(b.listeners.data());
    });
}

// Both handles have to exist, or the block stays as it was. The values are copied, so the context
// may be removed afterwards, and later changes to it do not reach the block.
void tbi_SetCREATECONTEXT(HTBI h, HCRECTX ctx) {
    Store& s = store();
    auto bi = s.blocks.find(h);
    auto ci = s.contexts.find(ctx);
    if (bi == s.blocks.end() || ci == s.contexts.end()) return;
    Block& b = bi->second;
    const CreateContext& c = ci->second;
    b.main_code = c.main_code;
    b.sub_code = c.sub_code;
    b.font_size = c.font_size;
    b.bold = c.bold;
    b.vectored = c.vectored;
    b.cmp_screen = c.cmp_screen;
    b.group_id = c.group_id;
    // The caller's frame type becomes the block's starting frame mode; for a context where it was
    // not set, that is PFMODE_MDICHILD.
    b.frame_mode = c.caller_frame_type;
}

void tbi_SetHtbiHost(HTBI h, HTBI host) {
    with_block(h, [&](Block& b) { b.host = host; });
}
HTBI tbi_GetHtbiHost(HTBI h) {
    return with_block(h, HTBI{0}, [](Block& b) { return b.host; });
}

const char* tbi_GetScreenKey(HTBI h) {
    return with_block(h, "", [](Block& b) -> const char* {
        // Code 3101 in the block with serial 5 gives "3101-5". The serial keeps keys apart when
        // two blocks show the same code. The text is rebuilt on each call, so a change of code
        // shows at once, and an earlier pointer should not be kept across calls.
        b.screen_key = std::to_string(b.sub_code) + "-" + std::to_string(b.serial);
        return b.screen_key.c_str();
    });
}

void tbi_SetGroupId(HTBI h, int group) {
    with_block(h, [&](Block& b) { b.group_id = group; });
}
int tbi_GetGroupId(HTBI h) {
    return with_block(h, -1, [](Block& b) { return b.group_id; });
}
void tbi_SetBizOpCode(HTBI h, pal::DWORD code) {
    with_block(h, [&](Block& b) { b.biz_op = code; });
}
pal::DWORD tbi_GetBizOpCode(HTBI h) {
    return with_block(h, pal::DWORD{0}, [](Block& b) { return b.biz_op; });
}

// ---- create contexts -------------------------------------------------------------------

HCRECTX tbcx_MakeTRCREATECONTEXT() {
    Store& s = store();
    // Draws from the same counter as tbi_MakeTBI, so blocks and contexts made in turn get
    // consecutive numbers.
    HCRECTX ctx = s.next_handle++;
    s.contexts[ctx] = CreateContext{};
    return ctx;
}

void tbcx_RemoveTRCREATECONTEXT(HCRECTX ctx) {
    Store& s = store();
    s.contexts.erase(ctx);
}

// Makes one setter and one getter for a field of CreateContext. The cast gives the fallback the
// field's own type, which then becomes the return type of with_context; a plain 0 would make it
// int.
#define TBCX_FIELD(Name, Type, member, fallback)                                                          \
    void tbcx_Set##Name(HCRECTX ctx, Type value) {                                                        \
        with_context(ctx, [&](CreateContext& c) { c.member = value; });                                   \
    }                                                                                                     \
    Type tbcx_Get##Name(HCRECTX ctx) {                                                                    \
        return with_context(ctx, static_cast<Type>(fallback), [](CreateContext& c) { return c.member; }); \
    }

// The last argument of each line is what the getter answers for an unknown context, and it equals
// the member's default in CreateContext.
TBCX_FIELD(MainTrCode, int, main_code, 0)
TBCX_FIELD(SubTrCode, int, sub_code, 0)
TBCX_FIELD(CreateOrg, pal::DWORD, create_org, 0)
TBCX_FIELD(GCodeApply, int, gcode_apply, 0)
TBCX_FIELD(VersionCheck, int, version_check, 0)
TBCX_FIELD(HoldPin, int, hold_pin, -1)
TBCX_FIELD(GroupId, int, group_id, -1)
TBCX_FIELD(Topmost, int, topmost, -1)
TBCX_FIELD(Translucency, int, translucency, 0)
TBCX_FIELD(ShowCmd, int, show_cmd, -1)
TBCX_FIELD(SenderWnd, pal::HWND, sender, 0)
TBCX_FIELD(Instance, int, instance, 0)
TBCX_FIELD(UserData, void*, user_data, nullptr)
TBCX_FIELD(CallerFrameType, PFMODE, caller_frame_type, PFMODE_MDICHILD)
TBCX_FIELD(FontSize, int, font_size, 9)
TBCX_FIELD(Bold, bool, bold, false)
TBCX_FIELD(Vectored, bool, vectored, false)
TBCX_FIELD(CmpScreen, zelcore::IZelCompositeScreen*, cmp_screen, nullptr)

#undef TBCX_FIELD

void tbcx_SetInitPos(HCRECTX ctx, const pal::RECT* rect) {
    // Null withdraws a position given earlier and resets the stored rectangle. Otherwise the
    // rectangle is copied, so the caller's may go away.
    with_context(ctx, [&](CreateContext& c) {
        c.has_init_pos = rect != nullptr;
        c.init_pos = rect != nullptr ? *rect : pal::RECT{};
    });
}

bool tbcx_GetInitPos(HCRECTX ctx, pal::RECT* rect) {
    // `rect` may be null to ask only whether a position was given. It is written just when there
    // is one, so a caller's own default survives a false answer.
    return with_context(ctx, false, [&](CreateContext& c) {
        if (c.has_init_pos && rect != nullptr) *rect = c.init_pos;
        return c.has_init_pos;
    });
}

// ---- look-ups from a window -------------------------------------------------------------

namespace rolbase {

// Returns 0 on success and 1 when neither `wnd` nor a window above it is a screen. Either out may
// be null, and both keep their values on failure.
int GetScreenFromChild(pal::HWND wnd, HTBI* htbi, pal::HWND* screen_wnd) {
    HTBI found = 0;
    const pal::HWND screen = find_upwards(wnd, TBITYPE_SCREEN, &found);
    if (screen == 0) return 1;
    if (htbi != nullptr) *htbi = found;
    if (screen_wnd != nullptr) *screen_wnd = screen;
    return 0;
}

pal::BOOL GetScreenFromRootContainer(pal::HWND wnd, HTBI* htbi, pal::HWND* screen_wnd) {
    // The same search with the sense of the answer turned round: TRUE stands for the 0 of
    // GetScreenFromChild.
    return GetScreenFromChild(wnd, htbi, screen_wnd) == 0 ? pal::TRUE : pal::FALSE;
}

pal::HWND tbc_GetTrFrameDynamic(pal::HWND screen_wnd) {
    const pal::HWND parent = parent_window(screen_wnd);
    // Starts at the parent, so a frame does not find itself. The null check here repeats what the
    // loop in find_upwards would do with 0.
    return parent != 0 ? find_upwards(parent, TBITYPE_FRAME, nullptr) : 0;
}

// Accepts any window inside the screen. The pointer belongs to the screen's block and follows the
// rules of tbi_GetScreenKey; without a screen the answer is an empty literal, not null.
const char* ltscreen_get_screenkey(pal::HWND wnd) {
    HTBI h = 0;
    if (GetScreenFromChild(wnd, &h, nullptr) != 0) return "";
    return tbi_GetScreenKey(h);
}

}  // namespace rolbase
