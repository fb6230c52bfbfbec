// The script timer.

#include "timer.h"

#include <map>

#include "../script/scriptprops.h"
#include "pal/dc.h"
#include "pal/message.h"
#include "propids.h"
#include "proptable.h"
#include "zeldrawing/color.h"

namespace zelcontrol {

using namespace scriptctl;
using vdprte::FunctionPtr;

namespace {

constexpr pal::UINT kMarkerIcon = 0x90;

// The running timers by id; touched only on the thread that runs them (the UI thread).
std::map<pal::UINT_PTR, buCTimer*>& TimerMap() {
    // Made at first use, so it exists before the first timer is entered, whatever the start-up
    // order of other globals.
    static std::map<pal::UINT_PTR, buCTimer*> map;
    return map;
}

void TmrPutElapse(buCTimer* self, int ms) {
    self->put_Elapse(ms);
}
int TmrGetElapse(buCTimer* self) {
    return self->get_Elapse();
}
bool TmrStart(buCTimer* self) {
    return self->StartTimer();
}
void TmrStop(buCTimer* self) {
    self->StopTimer();
}

}  // namespace

buCTimer::~buCTimer() {
    // Takes the control out of the map; otherwise a later tick would find a pointer to a destroyed
    // object.
    StopTimer();
}

std::size_t buCTimer::RunningTimerCount() {
    return TimerMap().size();
}

int buCTimer::CreateControlWindow(pal::HWND parent, int x, int y, int w, int h, pal::UINT flags) {
    // Kept before the early return below, because OnTick needs the parent at run time, when no
    // window is made.
    m_hParent = parent;
    // At run time the timer has no window and is not registered with a container.
    if ((flags & 8) == 0) return 0;
    const int id = NextControlId();
    pal::DWORD style = kStyleNoTabStop;
    if ((flags & kHiddenFlag) != 0) {
        // The style bit and the foundation's visible state are cleared together, so that both say
        // hidden.
        style &= ~pal::WS_VISIBLE;
        ncsCUICFoundation::put_Visible(0);
    }
    if (parent == 0 || pal::CWnd::FromHandle(parent) == nullptr ||
        !CreateEx(0, nullptr, "", style, x, y, w, h, parent, static_cast<pal::UINT_PTR>(id)))
        return -1;
    // Only the stacking order changes; the flags make the zero position and size count for
    // nothing.
    SetWindowPos(pal::wndTop, 0, 0, 0, 0, pal::SWP_NOMOVE | pal::SWP_NOSIZE);
    return id;
}

void buCTimer::LoadProperties(IScriptPropertyManager* properties) {
    // Made with no size, wherever the builder placed it.
    if (properties != nullptr) properties->PutRect(pal::RECT{0, 0, 0, 0});
}

bool buCTimer::StartTimer() {
    // Must come before the cast to unsigned below: an interval of -1 would turn into 4294967295.
    if (m_nElapse < 1) return false;
    if (m_bRunning != 0) return true;
    // With no window given, the system picks the id and calls TimerProc from the message loop of
    // this thread, which therefore has to dispatch messages.
    const pal::UINT_PTR id = pal::SetTimer(0, 0, static_cast<pal::UINT>(m_nElapse), &buCTimer::TimerProc);
    if (id == 0) return false;
    // State and map change only after the system gave a timer, so a failed start leaves the
    // control stopped.
    m_nTimerId = id;
    m_bRunning = 1;
    TimerMap()[id] = this;
    return true;
}

void buCTimer::StopTimer() {
    // Makes repeated stops harmless, including the one in the destructor after a script has
    // stopped the timer.
    if (m_bRunning == 0) return;
    pal::KillTimer(0, m_nTimerId);
    // The id is the map's key, so the entry has to go before the id is cleared.
    TimerMap().erase(m_nTimerId);
    m_nTimerId = 0;
    m_bRunning = 0;
}

void buCTimer::TimerProc(pal::HWND, pal::UINT, pal::UINT_PTR id, pal::DWORD) {
    // The callback gets an id and no object, so the map leads back to the control. A tick still
    // queued when its timer was stopped finds no entry and is ignored. Nothing is touched after
    // OnTick, since the script's handler may stop this timer and remove the entry.
    const auto it = TimerMap().find(id);
    if (it != TimerMap().end() && it->second != nullptr) it->second->OnTick();
}

void buCTimer::OnTick() {
    // A timer whose parent is gone ticks without effect until it is stopped.
    FireScriptEvent(this, m_hParent, 0, 22);
}

pal::LRESULT buCTimer::WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) {
    if (message == pal::WM_PAINT) {
        // The design-time look: the face colour in a black frame, the timer's picture centred.
        PaintPlacedMarker(this, kMarkerIcon);
        return 0;
    }
    if (message == pal::WM_DESTROY) return CScriptWnd::WindowProc(message, wParam, lParam);  // no notice
    return ScriptBound::WindowProc(message, wParam, lParam);
}

PropertyTable<buCTimer> buCTimer::PropertyRows() {
    using Row = prop::Rows<buCTimer>;
    static const PropertyRow<buCTimer> rows[] = {

        // Takes effect at the next StartTimer.
        Row::Integer(
            kElapse, [](buCTimer& s) { return s.m_nElapse; }, [](buCTimer& s, int v) { s.m_nElapse = v; }),
    };
    return rows;
}

int buCTimer::GetPropertyText(std::string_view name, std::string* out) {
    if (ncsCUICFoundation::GetPropertyText(name, out) != 0) return 1;
    return ReadProperty(PropertyRows(), *this, name, out);
}

int buCTimer::PutPropertyText(std::string_view name, std::string_view value) {
    // The foundation comes first here, and a name it takes returns at once without the redraw
    // below.
    if (ncsCUICFoundation::PutPropertyText(name, value) != 0) return 1;
    const int known = WriteProperty(PropertyRows(), *this, name, value);
    Redraw();
    return known;
}

const ScriptTypeBinding& buCTimer::Binding() {
    using detail::Op;
    static const ScriptMethodPtr methods[] = {
        {10001, FunctionPtr(&ScriptSetProperty<buCTimer>)},
        {10008, Op<buCTimer>(&IVDPUIC::Destroy)},
        {10011, FunctionPtr(&ScriptCreateS<buCTimer>)},
        {10009, Op<buCTimer>(&IVDPUIC::Create)},
        {10012, FunctionPtr(&ScriptSetName<buCTimer>)},
        {1073, FunctionPtr(&TmrPutElapse)},
        {1074, FunctionPtr(&TmrGetElapse)},
        {11058, FunctionPtr(&TmrStart)},
        {11059, FunctionPtr(&TmrStop)},
    };
    static const ScriptPropertyDefault properties[] = {{kElapse, "0"}};
    static const int events[] = {22};
    // The property and event counts are written out as 1, so a new row in either array needs its
    // count changed too. Event 22 is the one OnTick fires.
    static const ScriptTypeBinding binding{
        static_cast<int>(std::size(methods)), methods, 1, properties, 1, events, "TimerCtrl"};
    return binding;
}

bool buCTimer::RegisterScriptType(HVDPRTE engine, const char* name) {
    return RegisterScriptBoundType<buCTimer>(engine, name, Binding(), false);
}

}  // namespace zelcontrol
