#pragma once

// Acting on the order confirmations of the dialog library while they run modally: steps run on
// timer ticks against the top-level dialog whose title they name.

#include <gtest/gtest.h>
#include <QApplication>
#include <QTimer>

#include <functional>
#include <string>
#include <vector>

#include "pal/controls/button.h"
#include "pal/msgbox.h"
#include "pal/wnd.h"
#include "zelcontrol/trading/pinpassword.h"

namespace orders_test {

// The visible top-level window titled `title`, or null.
inline pal::CWnd* FindDialog(const std::string& title) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* wnd = dynamic_cast<pal::CWnd*>(w);
            wnd != nullptr && wnd->isVisible() && wnd->GetWindowText() == title)
            return wnd;
    return nullptr;
}

// The confirmation's PIN entry (control 601).
inline CPinPassword* DialogPin(pal::CWnd& dlg) {
    return dynamic_cast<CPinPassword*>(dlg.GetDlgItem(601));
}

inline void PressDialog(pal::CWnd& dlg, int id) {
    if (pal::CWnd* button = dlg.GetDlgItem(id)) button->SendMessage(pal::BM_CLICK, 0, 0);
}

// Steps run one after another while the dialog titled `title` is up, one a tick; a step that
// answers false runs again on the next tick. A dialog still up long after its last step is
// cancelled, so that a failing test ends.
class DialogSteps {
public:
    using Step = std::function<bool(pal::CWnd&)>;
    DialogSteps(std::string title, std::vector<Step> steps)
        : title_(std::move(title)), steps_(std::move(steps)) {
        QObject::connect(&timer_, &QTimer::timeout, [this] { Tick(); });
        timer_.start(10);
    }
    bool Done() const { return next_ == steps_.size(); }

private:
    void Tick() {
        if (running_) return;
        pal::CWnd* dlg = FindDialog(title_);
        if (dlg == nullptr) return;
        if (++waited_ > 2000) {  // 20 s of 10 ms ticks
            ADD_FAILURE() << "the dialog \"" << title_ << "\" stayed open; cancelled";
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

    std::string title_;
    std::vector<Step> steps_;
    std::size_t next_ = 0;
    int waited_ = 0;
    bool running_ = false;
    QTimer timer_;
};

// A step that types `pin` (when not empty) and presses OK.
inline DialogSteps::Step TypePinAndConfirm(std::string pin) {
    return [pin](pal::CWnd& dlg) {
        if (!pin.empty()) {
            CPinPassword* field = DialogPin(dlg);
            EXPECT_NE(field, nullptr);
            if (field != nullptr) field->SetText(pin.c_str());
        }
        PressDialog(dlg, pal::IDOK);
        return true;
    };
}
inline DialogSteps::Step CancelDialog() {
    return [](pal::CWnd& dlg) {
        PressDialog(dlg, pal::IDCANCEL);
        return true;
    };
}

}  // namespace orders_test
