#pragma once

// The script timer (TimerCtrl): a thread timer without a window that runs the screen's
// "<name>_OnTimer()" at each tick. Only in design mode does it have a (small, painted) window.

#include "../script/frame.h"

namespace zelcontrol {

class QB_EXPORT buCTimer : public scriptctl::ScriptBound<buCTimer, scriptctl::CScriptWnd> {
public:
    buCTimer() = default;
    ~buCTimer() override;

    int CreateControlWindow(pal::HWND parent, int x, int y, int w, int h, pal::UINT flags) override;
    void LoadProperties(IScriptPropertyManager* properties) override;
    int GetPropertyText(std::string_view name, std::string* out) override;
    int PutPropertyText(std::string_view name, std::string_view value) override;
    static PropertyTable<buCTimer> PropertyRows();

    void put_Elapse(int ms) { m_nElapse = ms; }
    int get_Elapse() const { return m_nElapse; }
    // Starts the thread timer: false for an interval below 1 or when the system gives none;
    // true when it runs already (with its first interval).
    bool StartTimer();
    void StopTimer();
    bool IsRunning() const { return m_bRunning != 0; }
    pal::UINT_PTR TimerId() const { return m_nTimerId; }

    // The number of running timers of the process (the map from timer id to control).
    static std::size_t RunningTimerCount();

    static const ScriptTypeBinding& Binding();
    static bool RegisterScriptType(HVDPRTE engine, const char* name);

protected:
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override;

private:
    static void TimerProc(pal::HWND hwnd, pal::UINT message, pal::UINT_PTR id, pal::DWORD tick);
    void OnTick();

    int m_nElapse = 0;
    pal::HWND m_hParent = 0;
    pal::UINT_PTR m_nTimerId = 0;
    int m_bRunning = 0;
};

}  // namespace zelcontrol
