#pragma once

// The communication window: one hidden window per process through which objects without a
// window of their own send requests and hold subscriptions. Each request or subscription comes
// with a sink, which gets the WM_WEX_RP or WM_WEX_PB of its id and reads the reply or
// publication itself. The window ends itself when nothing is pending; zel_GetICommWnd makes
// it again. Note the order of the request operations: the length comes before the data.

#include "pal/types.h"
#include "qb/export.h"

class ICommWndSink {
public:
    virtual ~ICommWndSink() = default;
    // The wParam and lParam of WM_WEX_RP. A map id of 0 tells of a request that failed without
    // its reply (its reply could not be read, or the PC server has gone): reading it fails.
    virtual bool OnReply(int nRequestId, int nMapId) = 0;
    // The wParam and lParam of WM_WEX_PB (the delivery record is an LPARAM).
    virtual bool OnPublish(int nSubscriptionId, pal::LPARAM lDeliveryRecord) = 0;
};

class ICommWnd {
public:
    virtual ~ICommWnd() = default;
    virtual bool Request(ICommWndSink* pSink, const char* pszSubject, int nLength, const void* pData,
                         int* pnRequestId) = 0;
    // false, with 0 stored, when the subscription failed.
    virtual bool Subscribe(ICommWndSink* pSink, const char* pszSubject, int nSubscriptionType,
                           int* pnSubscriptionId) = 0;
    virtual bool Unsubscribe(ICommWndSink* pSink, int nSubscriptionId) = 0;
    virtual pal::HWND GetSafeHwnd() = 0;
    // Queues a message box that the window shows later from its own message loop.
    virtual void PostMessageBox(pal::HWND hOwner, const char* pszText, const char* pszCaption) = 0;
    virtual void Close() = 0;
    virtual bool RequestFlag(ICommWndSink* pSink, const char* pszSubject, int nLength, const void* pData,
                             int nUserFlag, int* pnRequestId) = 0;
    virtual bool AddRequest(ICommWndSink* pSink, int nRequestId) = 0;
    virtual bool RequestFull(ICommWndSink* pSink, const char* pszSubject, int nLength, const void* pData,
                             int nUserFlag, int nTimeout, int nUseReply, int* pnRequestId) = 0;
    virtual void AttachRequest(ICommWndSink* pSink, int nRequestId) = 0;
    virtual bool RequestNgi(ICommWndSink* pSink, const char* pszSubject, int nLength, const void* pData,
                            int nContinuation, int* pnRequestId, int nScreenNumber) = 0;
};

// The process's communication window, its window made again when absent.
QB_EXPORT_C ICommWnd* zel_GetICommWnd();
