#pragma once

// The server's hidden command window "__WEX_SERVER_SEND_PROC_HWND_": client processes of the
// machine hand it their commands with WM_COPYDATA; it also runs the exit timer and receives
// the notice that a client process has ended. Only processes of the same user reach it
// (pal's message layer checks the peer).

#include <cstdint>

#include "pal/message.h"

class CWexSocket;

class CCmdWnd : public pal::MessageTarget {
public:
    explicit CCmdWnd(CWexSocket& owner) : m_owner(owner) {}
    ~CCmdWnd() override { DestroyHandle(); }

    // Creates the window on the calling thread; 0 on failure.
    pal::HWND Create();

    pal::LRESULT WindowProc(pal::UINT msg, pal::WPARAM wParam, pal::LPARAM lParam) override;

private:
    pal::LRESULT OnCopyData(pal::WPARAM wParam, const pal::COPYDATASTRUCT* pcds);

    CWexSocket& m_owner;
};
