#pragma once

// The road to the hosts as the code-master window uses it: requests with replies read back by
// map id, subscriptions and publications. The window's code calls nothing else of the
// request/subscribe API, so tests can put a scripted road in its place.

#include <string>

#include "pal/types.h"

namespace zeldata::serverdata {

inline constexpr pal::UINT WM_WEX_RP = 2025;
inline constexpr pal::UINT WM_WEX_PB = 2031;

// Reply status bits of the flag word.
inline constexpr unsigned kRpCont = 0x80000000u;
inline constexpr unsigned kRpErr = 0x20000000u;

// Reply read result when the API is not started.
inline constexpr int kRpNotStarted = -2;

inline constexpr int kSessionLen = 45;

class IRequestRoad {
public:
    virtual ~IRequestRoad() = default;
    // Sends a request whose reply comes back to `wnd` as WM_WEX_RP (wParam the request id,
    // lParam the map id). Returns the request id; below 10 means not sent.
    virtual int Rq(pal::HWND wnd, const char* subject, const void* body, int length, int headerFlags,
                   int timeout, char* session) = 0;
    // The same without a session record: `userFlag` goes into the request's flag word.
    virtual int RqPlain(pal::HWND wnd, const char* subject, const void* body, int length, int userFlag,
                        int timeout) = 0;
    // Drops every request still waiting for a reply to `wnd`.
    virtual void Close(pal::HWND wnd) = 0;
    // Reads a reply into `buffer` (at most `capacity` bytes): the number of data bytes, or -2
    // when the API is not started. `flags` gets the reply's flag word, `message` its text.
    virtual int GetRp(pal::HWND wnd, int mapId, void* buffer, int capacity, unsigned& flags,
                      std::string& message) = 0;
    // Subscribes `wnd` (receive type 0); returns the subscription id.
    virtual int Sb(pal::HWND wnd, const char* subject, int sbType) = 0;
    virtual int Sbc(pal::HWND wnd, int sbId) = 0;
    // Reads a publication (lParam of WM_WEX_PB); 0 or less when it cannot be read, including a
    // publication longer than `capacity`.
    virtual int GetPb(pal::LPARAM record, void* buffer, int capacity) = 0;
    // How many publications the record hands over: a subscription of type 2 gathers those that
    // arrive between two deliveries into one, all of the first one's length; 1 otherwise.
    virtual int PbCount(pal::LPARAM record) = 0;
};

// The road over the process's request/subscribe API (WexMain32).
IRequestRoad& WexMainRoad();

}  // namespace zeldata::serverdata
