#pragma once

// CBlockRequestImpl: sends one request for a small wait window and waits for its reply inside
// that window's modal loop (the owner disabled, the thread's other windows served meanwhile);
// Request returns how it ended.

#include <algorithm>
#include <cstring>

#include "internal.h"
#include "pal/dialog.h"
#include "pal/gdi.h"
#include "pal/message.h"
#include "pal/wnd.h"
#include "wexmain32/wexmain32.h"

namespace zelcommondlg {

// The reply notice of the request API (request id in wParam, map id in lParam).
inline constexpr pal::UINT kBlockRequestReplyMessage = 2025;

enum BlockRequestResult : int {
    kBlockRequestOk = 0,
    kBlockRequestFailed = 1,
    kBlockRequestTimedOut = 2,
    kBlockRequestHostMessage = 3,
};

template <class Input, class Output>
class CBlockRequestImpl : public pal::CDialog {
public:
    // `headerCode`: up to 5 characters at the start of the user-session header (null: none);
    // `headerValue`: its bytes 9 to 12; bit 0 of `replyFlag` asks for a reply (flag bit 13).
    CBlockRequestImpl(const char* subject, const char* headerCode, pal::DWORD headerValue,
                      pal::DWORD replyFlag, int timeoutSeconds = 10)
        : subject_(subject),
          header_code_(headerCode),
          header_value_(headerValue),
          reply_flag_(replyFlag),
          timeout_(timeoutSeconds) {
        // An empty popup of 9 by 9 dialog units, disabled, without a caption.
        m_template.style = pal::WS_POPUP | pal::WS_DISABLED;
        m_template.ex_style = 0;
        m_template.rect = pal::RECT{0, 0, 9, 9};
        m_template.dialog_units = true;
    }

    // Sends the request and waits; the result code (BlockRequestResult). The reply, its size and
    // the host's message stay in the fields afterwards.
    int Request(const Input* input) {
        input_ = input;
        second_flag_ = 0;
        std::memset(&output_, 0, sizeof output_);
        reply_size_ = 0;
        result_ = kBlockRequestFailed;
        std::memset(message_, 0, sizeof message_);
        m_pParentWnd = pal::CWnd::GetActiveWindow();
        DoModal();
        return result_;
    }

    const Output& output() const { return output_; }
    int reply_size() const { return reply_size_; }
    const char* message() const { return message_; }
    int request_id() const { return request_id_; }

    pal::BOOL OnInitDialog() override {
        PlaceOverOwner();
        char header[45] = {};
        if (header_code_ != nullptr) std::memcpy(header, header_code_, strnlen(header_code_, 5));
        std::memcpy(header + 9, &header_value_, sizeof header_value_);
        const int flags = ((reply_flag_ & 1) ? 0x2000 : 0) | (second_flag_ != 0 ? 0x40 : 0);
        request_id_ = WexRqNgi(m_hWnd, subject_, input_, static_cast<int>(sizeof(Input)), flags, timeout_,
                               header, 1, 0);
        if (request_id_ < 10) {
            EndDialog(pal::IDCANCEL);  // refused at once: failed
            return pal::TRUE;
        }
        // The PC client raises every time-out to its own minimum and then answers with its own
        // text: the wait keeps the caller's time-out itself.
        SetTimer(kTimeoutTimer, static_cast<pal::UINT>(std::max(timeout_, 1)) * 1000u, nullptr);
        return pal::TRUE;
    }

    void OnTimer(pal::UINT_PTR nIDEvent) override {
        if (nIDEvent != kTimeoutTimer) return pal::CDialog::OnTimer(nIDEvent);
        KillTimer(kTimeoutTimer);
        // The request is given up: a reply that still comes finds no window waiting for it.
        WexClose(m_hWnd, 0);
        result_ = kBlockRequestTimedOut;
        EndDialog(pal::IDCANCEL);
    }

    pal::LRESULT WindowProc(pal::UINT message, pal::WPARAM wParam, pal::LPARAM lParam) override {
        if (message != kBlockRequestReplyMessage) return pal::CDialog::WindowProc(message, wParam, lParam);
        const auto id = static_cast<int>(wParam);
        if (id == 0) {
            result_ = kBlockRequestTimedOut;
        } else if (id >= 10) {
            char subject[WEX_SUBJECT_BUF] = {};
            // The platform writes a message of up to its whole text buffer (the host's text and
            // the subject in brackets): it is received there and the field keeps what fits.
            char message[WEX_TEXT_BUF] = {};
            int flag = 0, second = 0;
            const int size = WexGetRp(m_hWnd, static_cast<int>(lParam), subject, &output_,
                                      static_cast<int>(sizeof output_), &flag, message, 0, &second);
            const std::size_t kept = strnlen(message, sizeof message_ - 1);
            std::memcpy(message_, message, kept);
            message_[kept] = '\0';
            if (size >= 0) {
                if (static_cast<unsigned>(flag) & 0x20000000u) {
                    result_ = kBlockRequestHostMessage;
                } else {
                    result_ = kBlockRequestOk;
                    reply_size_ = size;
                }
            }
        }
        KillTimer(kTimeoutTimer);
        EndDialog(pal::IDOK);
        return 0;
    }

private:
    static constexpr pal::UINT_PTR kTimeoutTimer = 1;

    // Centred over the owner (or the screen), kept on the screen.
    void PlaceOverOwner() { PlaceOver(*this, m_pParentWnd); }

    const char* subject_;
    const char* header_code_;
    pal::DWORD header_value_;
    pal::DWORD reply_flag_;
    int timeout_;
    const Input* input_ = nullptr;
    pal::DWORD second_flag_ = 0;
    int request_id_ = 0;
    Output output_{};
    int reply_size_ = 0;
    int result_ = kBlockRequestFailed;
    char message_[256] = {};
};

}  // namespace zelcommondlg
