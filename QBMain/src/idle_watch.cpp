// The idle watch of a staff machine.

#include "idle_watch.h"

#include <QCoreApplication>
#include <QEvent>

namespace qbmain {

// Runs a callback after a stretch without key, button, move or wheel events, by filtering the
// application's events and restarting one timer on each such input. A nonzero idle_ms_ marks the
// watch as running.
CIdleWatch::CIdleWatch(std::function<void()> on_idle)
    : on_idle_(std::move(on_idle)), timer_([this] {
          // Once per idle spell: the next input starts the wait again.
          if (on_idle_) on_idle_();
      }) {}

CIdleWatch::~CIdleWatch() {
    Stop();
}

void CIdleWatch::Start(std::uint32_t idle_ms) {
    if (idle_ms == 0) {
        Stop();
        return;
    }
    // Only a start from the stopped state installs the filter; a later call just changes the wait.
    if (idle_ms_ == 0 && QCoreApplication::instance() != nullptr)
        QCoreApplication::instance()->installEventFilter(this);
    idle_ms_ = idle_ms;
    timer_.Start(idle_ms_, true);
}

void CIdleWatch::Stop() {
    // Tested before idle_ms_ is cleared below, or the filter would stay installed.
    if (idle_ms_ != 0 && QCoreApplication::instance() != nullptr)
        QCoreApplication::instance()->removeEventFilter(this);
    idle_ms_ = 0;
    timer_.Stop();
}

bool CIdleWatch::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::MouseButtonPress:
        case QEvent::MouseMove:
        case QEvent::Wheel:
            if (idle_ms_ != 0) timer_.Start(idle_ms_, true);
            break;
        default:
            break;
    }
    // QObject's version returns false, so the input still reaches its target.
    return QObject::eventFilter(watched, event);
}

}  // namespace qbmain
