#pragma once

// WexMain32: the flat request/subscribe API through which every screen reaches the hosts.
// All exports run on the thread that owns the process's ZuzezeDudaro object.
//
// Caller buffers of fixed size: a subject buffer holds WEX_SUBJECT_BUF bytes, a message or
// system-information buffer WEX_TEXT_BUF bytes, the sign-on record WEX_SIGNON_RP_LEN bytes;
// texts are cut to fit. getDN's text buffer holds WEX_TEXT_BUF bytes too; *pnLen only receives the
// length of the text written.

#include <cstdint>

#include "pal/com.h"
#include "qb/export.h"

inline constexpr int WEX_SUBJECT_BUF = 33;
inline constexpr int WEX_TEXT_BUF = 1024;
inline constexpr int WEX_SIGNON_RP_LEN = 7890;
inline constexpr int WEX_SESSION_HEADER_LEN = 45;

// Bits of the reply flag word WexGetRp gives: the host refused the request (the reply is its
// message, never data), and more of the answer follows in a further reply.
inline constexpr std::uint32_t WEX_RP_FAILED = 0x20000000u;
inline constexpr std::uint32_t WEX_RP_CONTINUES = 0x80000000u;

namespace wexexp {
// The main program's sink: slot 1 answers the number of the screen that holds a window.
class IWEXEXPORTSINK {
public:
    virtual void Reserved() = 0;
    virtual int GetScreenNumber(pal::HWND hWnd) = 0;

protected:
    ~IWEXEXPORTSINK() = default;
};
}  // namespace wexexp

QB_EXPORT_C int WexMainStart();
QB_EXPORT_C int ConnectPCWex(const char* pszServerKey, const char* pszProject);
QB_EXPORT_C void WexMainEnd();
QB_EXPORT_C int WexDisConnect();
QB_EXPORT_C int WexClose(pal::HWND hWnd, int nRecvType);
QB_EXPORT_C int WexRq(pal::HWND hWnd, const char* pszSubject, const void* pData, int nLen, int nUserFlag,
                      int nTimeOut, int bUseRP, int nRQFlag, int nRecvType);
QB_EXPORT_C int WexGetRpSize(int nMapID);
QB_EXPORT_C int WexGetRp(pal::HWND hWnd, int nMapID, char* pszSubject, void* pData, int nSize,
                         int* pnUserFlag, char* pszMsg, int nReserved, int* pnByteOrder);
QB_EXPORT_C int WexRqNgi(pal::HWND hWnd, const char* pszSubject, const void* pData, int nLen, int nRQFlags,
                         int nTimeOut, char* pSessionHeader, int bUseRP, int nValue);
QB_EXPORT_C int WexGetRpNgi(int nMapID, char* pszSubject, void* pData, int nSize, int* pnUserFlag,
                            int* pnByteOrder, char* pszMsg, int nReserved1, int nReserved2);
QB_EXPORT_C int WexSbExt(pal::HWND hWnd, const char* pszSubject, int nSbType, int nRecvType);
QB_EXPORT_C int WexSbc(pal::HWND hWnd, int nSbID);
QB_EXPORT_C int WexGetPb(pal::LPARAM lRecord, void* pData, int nSize);
QB_EXPORT_C int WexPublish(const char* pszSubject, const void* pData, int nLen);
QB_EXPORT_C int WexMSbExt(pal::HWND hWnd, const char* pszSubject, void* pData, int nLen, int nSbType,
                          int nRecvType);
QB_EXPORT_C int WexMSbc(pal::HWND hWnd, const char* pszSubject, void* pData, int nLen, int nRecvType);
QB_EXPORT_C int WexEncryptData(unsigned char* pOut, unsigned char* pIn, int nLen);
QB_EXPORT_C int WexDecryptData(unsigned char* pOut, unsigned char* pIn, int nLen);
QB_EXPORT_C int WexGetData(int nKey, pal::VARIANT* pVal1, pal::VARIANT* pVal2);
QB_EXPORT_C int WexSetData(int nKey, pal::VARIANT val1, pal::VARIANT val2);
QB_EXPORT_C int WexSetAppWnd(pal::HWND hWnd);
QB_EXPORT_C int GetScheduleQueInfo(int* pnDelay, int* pnSize);
QB_EXPORT_C int IsConnected();
QB_EXPORT_C const char* ds_format(const char* pszPicture, int nValue, int nSign, int nTail);
QB_EXPORT_C int getDN(char* pszDN, int* pnLen);
QB_EXPORT_C int GetWexSystemInfo(const char* pszItem, char* pszText);
QB_EXPORT_C int GetSignonRp(void* pRecord);
QB_EXPORT_C long GetHtsStartTime();
QB_EXPORT_C int WexSetSessionKey(const unsigned char* pKey, int nLen);
QB_EXPORT_C void WexLog(const char* pszFormat, ...) __attribute__((format(printf, 1, 2)));
QB_EXPORT_C void TRACED(const char* pszFormat, ...) __attribute__((format(printf, 1, 2)));
QB_EXPORT_C int WexGetPostPb(pal::LPARAM lKey, void* pData, int nSize, int* pnByteOrder);
QB_EXPORT_C int WexLogOff(std::int32_t nValue, const char* pszTitle);
QB_EXPORT_C int WexSignOff(std::int32_t nValue, const char* pszTitle, int bNoWait);
QB_EXPORT_C int WexGetSvrList(pal::VARIANT* pVal1, pal::VARIANT* pVal2);
QB_EXPORT_C void GetWexLastError(char* pszText);
QB_EXPORT_C void GetWexErrorMsg(int nErrCode, int nValidCode, char* pszText);
QB_EXPORT_C int WexRestartVadro(int* pnResult);
QB_EXPORT_C int WexRestartVadroConfirm();
QB_EXPORT_C void WexExportSinkSetting(const char* pszName, wexexp::IWEXEXPORTSINK* pSink);
