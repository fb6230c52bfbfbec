#pragma once

// What stands in for the system screen saver of a staff machine: this desktop has no screen
// saver the program could set, so the frame watches the program's own input instead, and after
// the set number of minutes without a key or mouse event it gets SC_SCREENSAVE and locks the
// screen.

#include <QObject>

#include <cstdint>
#include <functional>

#include "pal/timer.h"

namespace qbmain {

class CIdleWatch : public QObject {
public:
    explicit CIdleWatch(std::function<void()> on_idle);
    ~CIdleWatch() override;

    // Starts watching (input of the whole application restarts the wait); 0 stops.
    void Start(std::uint32_t idle_ms);
    void Stop();
    bool Active() const { return idle_ms_ != 0; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void()> on_idle_;
    std::uint32_t idle_ms_ = 0;
    pal::Timer timer_;
};

}  // namespace qbmain
