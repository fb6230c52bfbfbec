// The composite's script types.

#include "script.h"

#include <cstring>

#include "host.h"
#include "pal/com/variant.h"
#include "pal/message.h"

namespace zelcomposite {

namespace {

using vdprte::FunctionPtr;
using String = ::String;

// Gives scripts three object types, CmpScreen, CmpTab and CmpTR, that work on a screen host and
// its layout nodes. RegisterCompositeScriptTypes enters plain functions into the engine, each
// taking its record as first argument and reaching the window and nodes through it. Tab and tr
// records are made on first request and owned by their node, so their reference counts never free
// them. The way back into a script is FireTabEvent: it finds the handler stored by AddEvent,
// prepares a context and has RunScriptContext keep messages running until the call is over.
constexpr int kThisCall = 2;
constexpr int kBehaviourAddRef = 35;
constexpr int kBehaviourRelease = 36;

// The engine is given the addresses of these three, so they have to be objects that live as long
// as the library, not mere compile-time values.
const std::uint32_t kChildTypeTab = kNodeTab;
const std::uint32_t kChildTypeSplitter = 2;
const std::uint32_t kChildTypeTr = kNodeTr;

// Hands a record to an &out handle with a reference taken for it. The engine keeps such a handle
// in a slot of its stack, which is 4-aligned only, so the pointer is copied in, not stored in place.
template <class Record>
void PutHandle(void* out, Record* record) {
    // The reference is for the script's handle, which releases it later. A null record is stored
    // as a null handle.
    if (record != nullptr) ++record->refs;
    std::memcpy(out, &record, sizeof record);
}

// ---- CmpTR ---------------------------------------------------------------------------------

std::uint32_t TrAddRef(CmpTRRecord* self) {
    // Counting only: reaching 0 in TrRelease deletes nothing, because the record belongs to the
    // node's `script` member and goes with the node.
    return static_cast<std::uint32_t>(++self->refs);
}
std::uint32_t TrRelease(CmpTRRecord* self) {
    return static_cast<std::uint32_t>(--self->refs);
}
int TrScreenNo(CmpTRRecord* self) {
    return self->node->number;
}
String TrTabName(CmpTRRecord* self) {
    // The layout reader puts the element's own number and name first, so that name wins over a
    // later alias with the same number.
    for (const auto& [number, name] : self->node->aliases)
        if (number == self->node->number) return String(name);
    return String();
}
bool TrAddEvent(CmpTRRecord* self, const String& event, const String& function) {
    // The first handler for an event stays: a second AddEvent for the same name changes nothing
    // and returns false.
    return self->events.emplace(event.text(), function.text()).second;
}

// ---- CmpTab --------------------------------------------------------------------------------

std::uint32_t TabAddRef(CmpTabRecord* self) {
    return static_cast<std::uint32_t>(++self->refs);
}
std::uint32_t TabRelease(CmpTabRecord* self) {
    return static_cast<std::uint32_t>(--self->refs);
}
int TabChildCount(CmpTabRecord* self) {
    pal::CTabCtrl* tab = self->host->TabWindow(self->node);
    // Without a window for the tab there are no items to count, so a script's loop over the
    // children does not start.
    return tab != nullptr ? tab->GetItemCount() : 0;
}
int TabActive(CmpTabRecord* self) {
    return self->node->type == kNodeTab ? self->node->active : -1;
}
// Returns 0 with the handle filled, or -1. With a bad index the script's handle is left as it was.
int TabGetChild(CmpTabRecord* self, int index, CmpTRRecord** out) {
    STRNODE* tr = self->host->TrOfTab(self->node, index);
    if (tr == nullptr || out == nullptr) return -1;
    CmpTRRecord* record = TrRecordOf(self->host, tr);
    PutHandle(out, record);
    return record != nullptr ? 0 : -1;
}
int TabFindIndex(CmpTabRecord* self, int screen) {
    pal::CTabCtrl* tab = self->host->TabWindow(self->node);
    // Goes by the items of the tab window, so the result is an index that Activate and GetChild
    // accept. Only a tr's own number is compared, not those of its aliases.
    for (int i = 0; tab != nullptr && i < tab->GetItemCount(); ++i)
        if (STRNODE* tr = self->host->TrOfTab(self->node, i); tr != nullptr && tr->number == screen) return i;
    return -1;
}
CmpTRRecord* TabFindTR(CmpTabRecord* self, int screen) {
    const int index = TabFindIndex(self, screen);
    if (index < 0) return nullptr;
    CmpTRRecord* record = TrRecordOf(self->host, self->host->TrOfTab(self->node, index));
    // A returned handle must carry a reference of its own, which the script gives back through
    // TrRelease.
    if (record != nullptr) ++record->refs;
    return record;
}
// Selects a tab as a user's click would and returns the index that was active before, or -1 when
// the window or the tr is missing.
int TabActivate2(CmpTabRecord* self, int index, bool gcode) {
    pal::CTabCtrl* tab = self->host->TabWindow(self->node);
    STRNODE* tr = self->host->TrOfTab(self->node, index);
    if (tab == nullptr || tr == nullptr) return -1;
    // Read before the notification goes out, since handling it may change `active`.
    const int previous = self->node->active;
    tab->SetCurSel(index);
    // The low byte is 3 and bit 8 carries `gcode`: 3 without it, 259 with it.
    tr->activation = 3 | ((gcode ? 1 : 0) << 8);
    pal::NMHDR header;
    header.hwndFrom = tab->m_hWnd;
    header.idFrom = CZelScreenHost::kTabCtrlId;
    header.code = pal::TCN_SELCHANGE;
    // SetCurSel sends no TCN_SELCHANGE itself, so the host is notified by hand. SendMessage
    // returns only when the message is handled; so the header may lie on the stack, and
    // `activation` holds its special value just for that time before 2, the starting value, is put
    // back.
    self->host->SendMessage(pal::WM_NOTIFY, CZelScreenHost::kTabCtrlId,
                            reinterpret_cast<pal::LPARAM>(&header));
    tr->activation = 2;
    return previous;
}
int TabActivate(CmpTabRecord* self, int index) {
    return TabActivate2(self, index, false);
}

// ---- CmpScreen -----------------------------------------------------------------------------

std::uint32_t ScreenAddRef(CmpScreenRecord* self) {
    return static_cast<std::uint32_t>(++self->refs);
}
std::uint32_t ScreenRelease(CmpScreenRecord* self) {
    return static_cast<std::uint32_t>(--self->refs);
}
int ScreenChildCount(CmpScreenRecord* self) {
    return self->node_count;
}
int ScreenNumber(CmpScreenRecord* self) {
    return self->main_screen;
}
// Indexes count the host's flat node list, with tabs and trs mixed in the order of the layout
// file. Null outside the range is also what ends the loops of the two Find functions.
SLAYOUTNODE* NodeAt(CmpScreenRecord* self, int index) {
    const LayoutNodes& nodes = self->host->Nodes();
    if (index < 0 || index >= static_cast<int>(nodes.size())) return nullptr;
    return nodes[static_cast<std::size_t>(index)].get();
}
int ScreenChildType(CmpScreenRecord* self, int index) {
    SLAYOUTNODE* node = NodeAt(self, index);
    return node != nullptr ? node->type : 0;
}
// Returns the index found, so a script goes on searching from that index plus 1. A negative start
// counts as 0. When nothing is found the result is -1 and `out` is not touched.
int ScreenFindTab(CmpScreenRecord* self, int from, CmpTabRecord** out) {
    for (int i = from < 0 ? 0 : from; SLAYOUTNODE* node = NodeAt(self, i); ++i) {
        if (node->type != kNodeTab) continue;
        if (out != nullptr) PutHandle(out, TabRecordOf(self->host, static_cast<STABNODE*>(node)));
        return i;
    }
    return -1;
}
int ScreenFindTR(CmpScreenRecord* self, int from, int screen, CmpTRRecord** out) {
    for (int i = from < 0 ? 0 : from; SLAYOUTNODE* node = NodeAt(self, i); ++i) {
        // The type test has to come first: only a node of type kNodeTr may be cast to STRNODE.
        if (node->type != kNodeTr || static_cast<STRNODE*>(node)->number != screen) continue;
        if (out != nullptr) PutHandle(out, TrRecordOf(self->host, static_cast<STRNODE*>(node)));
        return i;
    }
    return -1;
}
// The script declares the parameter as "? &out", for which the engine passes the variable's
// address and its type id. The variable has to be a handle of the type that fits the node;
// otherwise the result is -1 and nothing is written, as a CmpTR pointer in a CmpTab handle would
// be used as the wrong record.
int ScreenGetChild(CmpScreenRecord* self, int index, void* ref, int type_id) {
    asIScriptContext* ctx = asGetActiveContext();
    SLAYOUTNODE* node = NodeAt(self, index);
    if (ctx == nullptr || ref == nullptr || node == nullptr ||
        (type_id & AngelScript::asTYPEID_OBJHANDLE) == 0)
        return -1;
    AngelScript::asITypeInfo* type = ctx->GetEngine()->GetTypeInfoById(type_id);
    const std::string name = type != nullptr && type->GetName() != nullptr ? type->GetName() : "";
    if (node->type == kNodeTab && name == "CmpTab") {
        PutHandle(ref, TabRecordOf(self->host, static_cast<STABNODE*>(node)));
        return 0;
    }
    if (node->type == kNodeTr && name == "CmpTR") {
        CmpTRRecord* record = TrRecordOf(self->host, static_cast<STRNODE*>(node));
        if (record == nullptr) return -1;
        PutHandle(ref, record);
        return 0;
    }
    return -1;
}
String ScreenGetUserData(CmpScreenRecord* self, int id) {
    auto it = self->user_data.find(id);
    // An unknown id reads as empty text and makes no entry in the map.
    return it != self->user_data.end() ? String(it->second) : String();
}
bool ScreenSetUserData(CmpScreenRecord* self, int id, const String& data) {
    self->user_data[id] = data.text();
    // Set on each call, even when the new text equals the old one.
    self->modified = true;
    return true;
}
pal::CWnd* FrameOf(CmpScreenRecord* self) {
    const pal::HWND frame = tbc_GetFrameHwnd(self->host->m_hWnd);
    // When there is no frame, the host's own window stands in, so the name functions still have a
    // window to work on.
    return pal::CWnd::FromHandle(frame != 0 ? frame : self->host->m_hWnd);
}
String ScreenGetName(CmpScreenRecord* self) {
    pal::CWnd* frame = FrameOf(self);
    // The name is cut to its first 260 bytes.
    return String(frame != nullptr ? frame->GetWindowText().substr(0, 260) : std::string());
}
void ScreenSetName(CmpScreenRecord* self, const String& name) {
    if (pal::CWnd* frame = FrameOf(self)) frame->SetWindowText(name.text().c_str());
}

struct MethodRow {
    const char* type;
    const char* decl;
    asUPtr fn;
};

}  // namespace

// Makes the record at the first request and returns the same one afterwards, so handles to one tab
// are equal. The cast back is valid because this function is what fills `script` for tab nodes.
CmpTabRecord* TabRecordOf(CZelScreenHost* host, STABNODE* node) {
    if (node == nullptr) return nullptr;
    if (!node->script) {
        auto record = std::make_unique<CmpTabRecord>();
        record->node = node;
        record->host = host;
        node->script = std::move(record);
    }
    return static_cast<CmpTabRecord*>(node->script.get());
}

CmpTRRecord* TrRecordOf(CZelScreenHost* host, STRNODE* node) {
    if (node == nullptr) return nullptr;
    if (!node->script) {
        auto record = std::make_unique<CmpTRRecord>();
        record->node = node;
        record->host = host;
        // The script that asks first is the one whose handlers the record calls.
        if (asIScriptContext* ctx = asGetActiveContext()) {
            // The engine's user data holds the handle that the br_ functions expect, stored as a
            // pointer.
            record->engine =
                static_cast<HVDPRTE>(reinterpret_cast<std::uintptr_t>(ctx->GetEngine()->GetUserData()));
            if (ctx->GetFunction() != nullptr && ctx->GetFunction()->GetModuleName() != nullptr)
                record->module = ctx->GetFunction()->GetModuleName();
        }
        node->script = std::move(record);
    }
    return static_cast<CmpTRRecord*>(node->script.get());
}

namespace {

// The hidden window whose modal loop pumps the thread's messages while a script call is
// suspended; the engine tells nobody when the call is over, so a timer looks.
class CScriptLoopWnd : public pal::CWnd {
public:
    explicit CScriptLoopWnd(HVDPRTECTX context) : context_(context) {}
    ~CScriptLoopWnd() override { DestroyWindow(); }

protected:
    // Looks at the script on each timer tick and ends the modal loop once the context is no longer
    // suspended. The message still goes on to the base class.
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override {
        if (message == pal::WM_TIMER && wParam == kScriptLoopTimer &&
            br_RTEscGetState(context_) != VDPRTE_EXEC_SUSPENDED)
            pal::EndModalLoop(m_hWnd, 0);
        return pal::CWnd::WindowProc(message, wParam, lParam);
    }

public:
    static constexpr pal::UINT_PTR kScriptLoopTimer = 1;

private:
    HVDPRTECTX context_;
};

}  // namespace

// Waits until a suspended call is over and returns its final state, or -1 if the wait could not
// start or WM_QUIT broke it off. A context that is not suspended returns its state at once. The
// added reference keeps the context alive while messages run, as their handlers may release it.
int RunScriptContext(HVDPRTECTX context) {
    br_RTEscAddRef(context);
    br_RTEscSetLooping(context, true);
    bool quit = false;
    if (br_RTEscGetState(context) == VDPRTE_EXEC_SUSPENDED) {
        CScriptLoopWnd loop(context);
        // A popup of no size that is never shown; it serves only to own the timer and the loop.
        // The check runs every 10 ms.
        if (!loop.CreateEx(0, nullptr, "", pal::WS_POPUP, pal::RECT{0, 0, 0, 0}, nullptr, 0) ||
            pal::SetTimer(loop.m_hWnd, CScriptLoopWnd::kScriptLoopTimer, 10) == 0) {
            quit = true;
        } else {
            // WM_QUIT ends the loop early; the loop posts it again for the loop outside.
            quit = pal::RunModalLoop(loop.m_hWnd) == pal::kModalLoopQuit &&
                   br_RTEscGetState(context) == VDPRTE_EXEC_SUSPENDED;
            pal::KillTimer(loop.m_hWnd, CScriptLoopWnd::kScriptLoopTimer);
        }
    }
    const int state = quit ? -1 : br_RTEscGetState(context);
    br_RTEscSetLooping(context, false);
    br_RTEscRelease(context);
    return state;
}

// Calls the script's "OnTabActivate" handler with the direction and both tab indexes. True means
// that the handler ran to its end; only then is `returned` written. Without a record, handler,
// engine or matching script function it returns false and no script runs.
bool FireTabEvent(CmpTRRecord* record, bool activated, int previous, int current, bool* returned) {
    if (record == nullptr) return false;
    auto it = record->events.find("OnTabActivate");
    if (it == record->events.end() || record->engine == 0) return false;
    int type = -1;
    const int fn =
        br_RTEseGetScriptFunctionIDByName(record->engine, record->module.c_str(), it->second.c_str(), &type);
    // A context is made only for a function that was found, so the early return below leaves none
    // behind.
    const HVDPRTECTX ctx = fn >= 0 ? br_RTEseCreateContext(record->engine) : 0;
    if (fn < 0 || ctx == 0) return false;
    br_RTEscPrepare_NEW(ctx, fn, nullptr, 0);
    br_RTEscSetArgByte(ctx, 0, activated ? 1 : 0);
    br_RTEscSetArgDWord(ctx, 1, static_cast<pal::DWORD>(previous));
    br_RTEscSetArgDWord(ctx, 2, static_cast<pal::DWORD>(current));
    pal::VARIANT result;
    // The engine writes the handler's result into this local variable, so it has to be detached
    // before the function returns.
    br_RTEscSetReturnVar(ctx, type, &result);
    // Automatic release is turned off because the context's state is still read after Execute; the
    // release further down gives it back.
    br_RTEscSetAutoRelease(ctx, false);
    if (br_RTEscExecute(ctx) == VDPRTE_EXEC_KEPT) {
        br_RTEscSetAutoRelease(ctx, true);
        br_RTEscSetReturnVar(ctx, type, nullptr);
    }
    const int state = RunScriptContext(ctx);
    // Detached whatever the outcome, before `result` is read and cleared and goes out of scope.
    br_RTEscSetReturnVar(ctx, type, nullptr);
    br_RTEscRelease(ctx);
    if (state == 2 || state == 5 || state == -1 || state == VDPRTE_EXEC_EXCEPTION) {
        pal::VariantClear(&result);
        return false;
    }
    // Only a boolean counts: a handler that returns another type, or nothing, gives false.
    if (returned != nullptr) *returned = result.vt == pal::VT_BOOL && result.boolVal != 0;
    pal::VariantClear(&result);
    return true;
}

int RegisterCompositeScriptTypes(HVDPRTE engine) {
    // Registering this placeholder type doubles as the test for an earlier call: the second time
    // the engine answers -13, and nothing below is registered again.
    if (br_RTEseRegisterObjectType(engine, "_TempZelCmp", 0, 0, 4) == -13) return -13;
    br_RTEseRegisterGlobalProperty(engine, "const uint CCS_CHILDTYPE_TAB",
                                   const_cast<std::uint32_t*>(&kChildTypeTab));
    br_RTEseRegisterGlobalProperty(engine, "const uint CCS_CHILDTYPE_SPLITTER",
                                   const_cast<std::uint32_t*>(&kChildTypeSplitter));
    br_RTEseRegisterGlobalProperty(engine, "const uint CCS_CHILDTYPE_TR",
                                   const_cast<std::uint32_t*>(&kChildTypeTr));

    // All three types are registered before the methods, because the declarations below name them,
    // such as CmpTR@ in CmpTab's GetChild, and the engine must know a type to parse them.
    br_RTEseRegisterObjectType(engine, "CmpTR", static_cast<int>(sizeof(CmpTRRecord)), 3, 4);
    br_RTEseRegisterObjectBehaviour(engine, "CmpTR", kBehaviourAddRef, "uint f()", FunctionPtr(&TrAddRef),
                                    kThisCall);
    br_RTEseRegisterObjectBehaviour(engine, "CmpTR", kBehaviourRelease, "uint f()", FunctionPtr(&TrRelease),
                                    kThisCall);
    br_RTEseRegisterObjectType(engine, "CmpTab", static_cast<int>(sizeof(CmpTabRecord)), 3, 4);
    br_RTEseRegisterObjectBehaviour(engine, "CmpTab", kBehaviourAddRef, "uint f()", FunctionPtr(&TabAddRef),
                                    kThisCall);
    br_RTEseRegisterObjectBehaviour(engine, "CmpTab", kBehaviourRelease, "uint f()", FunctionPtr(&TabRelease),
                                    kThisCall);
    br_RTEseRegisterObjectType(engine, "CmpScreen", static_cast<int>(sizeof(CmpScreenRecord)), 3, 4);
    br_RTEseRegisterObjectBehaviour(engine, "CmpScreen", kBehaviourAddRef, "uint f()",
                                    FunctionPtr(&ScreenAddRef), kThisCall);
    br_RTEseRegisterObjectBehaviour(engine, "CmpScreen", kBehaviourRelease, "uint f()",
                                    FunctionPtr(&ScreenRelease), kThisCall);

    // Each declaration has to match its function in parameter order and types after the leading
    // record pointer, since the engine calls by the declaration and the compiler does not compare
    // them. The two Activate rows are overloads, told apart by their parameters.
    const MethodRow rows[] = {
        {"CmpTR", "int get_ScreenNO()", FunctionPtr(&TrScreenNo)},
        {"CmpTR", "String get_ScreenTabName()", FunctionPtr(&TrTabName)},
        {"CmpTR", "bool AddEvent(const String &in strEventName, const String &in strFuncName)",
         FunctionPtr(&TrAddEvent)},
        {"CmpTab", "int get_ChildCount()", FunctionPtr(&TabChildCount)},
        {"CmpTab", "int get_ActiveTab()", FunctionPtr(&TabActive)},
        {"CmpTab", "int GetChild(int nIndex, CmpTR@ &out hCmpTR)", FunctionPtr(&TabGetChild)},
        {"CmpTab", "CmpTR @FindCmpTR(int nScreenNO)", FunctionPtr(&TabFindTR)},
        {"CmpTab", "int FindCmpTRIndex(int nScreenNO)", FunctionPtr(&TabFindIndex)},
        {"CmpTab", "int Activate(int nTabIndex)", FunctionPtr(&TabActivate)},
        {"CmpTab", "int Activate(int nTabIndex, bool fGCodeApply)", FunctionPtr(&TabActivate2)},
        {"CmpScreen", "int get_ChildCount()", FunctionPtr(&ScreenChildCount)},
        {"CmpScreen", "int get_CmpScreenNO()", FunctionPtr(&ScreenNumber)},
        {"CmpScreen", "int GetChildType(int nIndex)", FunctionPtr(&ScreenChildType)},
        {"CmpScreen", "int FindCmpTab(int nFromIndex, CmpTab@ &out hCmpTab)", FunctionPtr(&ScreenFindTab)},
        {"CmpScreen", "int FindCmpTR(int nFromIndex, int nScreenNO, CmpTR@ &out hCmpTR)",
         FunctionPtr(&ScreenFindTR)},
        {"CmpScreen", "int GetChild(int nIndex, ? &out oChild)", FunctionPtr(&ScreenGetChild)},
        {"CmpScreen", "String GetCmpUserData(int nID)", FunctionPtr(&ScreenGetUserData)},
        {"CmpScreen", "bool SetCmpUserData(int nID, String strData)", FunctionPtr(&ScreenSetUserData)},
        {"CmpScreen", "String get_ScreenName()", FunctionPtr(&ScreenGetName)},
        {"CmpScreen", "void set_ScreenName(const String &in strScreenName)", FunctionPtr(&ScreenSetName)},
    };
    for (const MethodRow& row : rows)
        br_RTEseRegisterObjectMethod(engine, row.type, row.decl, row.fn, kThisCall);
    return 0;
}

}  // namespace zelcomposite
