#pragma once

// The process-wide account list that the account editors of all screens share: the listed
// accounts (appended by callers) and the staff history (most recent first), with listeners told
// when an account's details arrive and five free option values. Reached through
// zelGetAccountInfo; used on the user-interface thread only.

#include <string>

#include "qb/export.h"

namespace zelcontrol {

// A listener of NotifyListeners: told the account number whose details arrived.
class IAccountListener {
public:
    virtual void OnAccountInfo(const char* account) = 0;

protected:
    ~IAccountListener() = default;
};

class IAccountInfo {
public:
    virtual int SetOptionA(int value) = 0;
    virtual int GetOptionA() = 0;
    virtual int SetOptionB(int value) = 0;
    virtual int GetOptionB() = 0;
    virtual int SetOptionC(int value) = 0;
    virtual int GetOptionC() = 0;
    virtual void SetStrOptionA(const char* text) = 0;
    virtual void GetStrOptionA(std::string& text) = 0;
    virtual bool AddAccount(const char* number, const char* qualifier, int to_history) = 0;
    virtual void SetAccountName(const char* number, const char* name) = 0;
    virtual void SetAccountExtra(const char* number, const char* text) = 0;
    virtual int GetAccountCount() = 0;
    virtual int GetRecordCount() = 0;
    virtual void GetAccountNoAt(int index, std::string& text) = 0;
    virtual void GetAccountQualifierAt(int index, std::string& text) = 0;
    virtual void GetAccountNameAt(int index, std::string& text) = 0;
    virtual void GetAccountExtraAt(int index, std::string& text) = 0;
    virtual bool IsListedAccountAt(int index) = 0;
    virtual void GetAccountNameByNo(const char* number, std::string& text) = 0;
    virtual void GetAccountExtraByNo(const char* number, std::string& text) = 0;
    virtual int ProbeAccount(const char* number) = 0;
    virtual bool IsHistoryAccount(const char* number) = 0;
    virtual bool HasAccount(const char* number) = 0;
    virtual bool HasAccountKey(const char* number, const char* qualifier) = 0;
    virtual void RemoveAll() = 0;
    virtual bool RemoveAccount(const char* number, const char* qualifier) = 0;
    virtual void RemoveHistory() = 0;
    virtual void SetStrOptionB(const char* text) = 0;
    virtual void GetStrOptionB(std::string& text) = 0;
    virtual bool AddListener(IAccountListener* listener) = 0;
    virtual bool RemoveListener(IAccountListener* listener) = 0;
    virtual bool NotifyListeners(const char* text) = 0;

protected:
    ~IAccountInfo() = default;
};

}  // namespace zelcontrol

// The account list of the process (made on first use, never released by callers).
QB_EXPORT_C zelcontrol::IAccountInfo* zelGetAccountInfo();
