#pragma once

// The small progress box of a transfer of the user's settings ("User" folder) with the server.

#include <memory>
#include <string>

#include "pal/controls.h"
#include "pal/dialog.h"
#include "pal/timer.h"
#include "qb/export.h"

namespace zeldata {

// With the end of a transfer (progress 4), lParam tells how the settings transfer itself ended:
// 0 the pack went up whole or came down and replaced the "User" folder, this value when it ended
// without that (nothing to pack, a request not sent, a failed or unusable reply).
inline constexpr pal::LPARAM TI_TRANSFER_INCOMPLETE = 1;

// The transfer of the user's settings: download (1) at start, upload (0) at the end. When no
// step ends it (no PC server answers, so zeldata's own 30-second watch never reports), the
// dialog gives up with the time-out failure after kGiveUpMs: it never holds up the start or
// the close.
//
// Asked for by the user (the frame menu's "Save server" and "From Server"), the transfer runs
// whatever the automatic-saving preference says, and the download fetches the setting pack
// alone (no code-master check follows it); Outcome() tells the asker how it ended.
class QB_EXPORT CTransferDlg : public pal::CDialog {
public:
    enum class Outcome { Running, Done, Incomplete, TimedOut };

    explicit CTransferDlg(int direction = 1, bool asked = false, pal::CWnd* parent = nullptr);
    ~CTransferDlg() override;
    pal::BOOL OnInitDialog() override;
    std::string Step() const;
    Outcome Result() const { return outcome_; }
    static constexpr pal::UINT WM_TRANSFER = 0x7EF1;
    static constexpr pal::UINT kGiveUpMs = 60000;

protected:
    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override;

private:
    void Fail();
    void End(Outcome outcome);

    int direction_;
    bool asked_;
    Outcome outcome_ = Outcome::Running;
    std::unique_ptr<pal::Timer> give_up_;
    pal::CStatic* step_ = nullptr;
    std::unique_ptr<pal::CStatic> step_owner_;
};

}  // namespace zeldata
