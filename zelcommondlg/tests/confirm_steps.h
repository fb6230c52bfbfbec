#pragma once

// Acting on an order confirmation while its entry runs it modally.

#include <gtest/gtest.h>
#include <QApplication>
#include <QTimer>

#include <functional>
#include <vector>

#include "orderconfirm.h"
#include "pal/controls/button.h"

namespace confirm_test {

// Steps run one after another inside a confirmation's modal loop, each on a timer tick while
// the dialog is up; a step that answers false runs again on the next tick. A dialog still up
// long after its last step (or a step that waits too long) is cancelled, so that a failing
// test ends.
class ConfirmSteps {
public:
    using Step = std::function<bool(COrderConfirm&)>;
    explicit ConfirmSteps(std::vector<Step> steps) : steps_(std::move(steps)) {
        QObject::connect(&timer_, &QTimer::timeout, [this] { Tick(); });
        timer_.start(10);
    }
    bool Done() const { return next_ == steps_.size(); }
    std::size_t Next() const { return next_; }

    static COrderConfirm* Find() {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* dlg = dynamic_cast<COrderConfirm*>(w); dlg != nullptr && dlg->isVisible()) return dlg;
        return nullptr;
    }

private:
    void Tick() {
        if (running_) return;
        COrderConfirm* dlg = Find();
        if (dlg == nullptr) return;
        if (++waited_ > kStepTicks) {
            ADD_FAILURE() << "the confirmation stayed open; cancelled";
            dlg->SendMessage(pal::WM_COMMAND, pal::IDCANCEL, 0);
            return;
        }
        if (Done()) return;
        running_ = true;
        if (steps_[next_](*dlg)) {
            ++next_;
            waited_ = 0;
        }
        running_ = false;
    }

    static constexpr int kStepTicks = 2000;  // 20 s of 10 ms ticks
    int waited_ = 0;

    std::vector<Step> steps_;
    std::size_t next_ = 0;
    bool running_ = false;
    QTimer timer_;
};

inline void Press(COrderConfirm& dlg, int id) {
    if (pal::CWnd* button = dlg.GetDlgItem(id)) button->SendMessage(pal::BM_CLICK, 0, 0);
}

}  // namespace confirm_test
