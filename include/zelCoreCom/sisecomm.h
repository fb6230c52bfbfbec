#pragma once

// The market-data object: doElwMarketeye takes up to 200 codes, asks "market.eye" for their
// current values, then keeps them live from four bulk subscriptions.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "pal/types.h"
#include "qb/export.h"
#include "zelCoreCom/corecomm.h"

namespace zelCoreCom {

struct MarketEyeItem {
    int nPosition = 0;
    std::string strCode;
    std::string strName;
    int nChange = 0;
    int nChangeRate = 0;  // hundredths of a percent
    int nPrice = 0;
    int nOpen = 0;
    int nHigh = 0;
    int nLow = 0;
    int nQuote1 = 0;
    int nQuote2 = 0;
    int nValue800000 = 0;
    int nQuantity = 0;
    int nValue400000 = 0;
    std::int64_t nAmount = 0;
    bool bExpected = false;
    std::string strIssuer;
    std::string strElwText9;
    std::string strCallPut;
    int nMaster1 = 0;
    int nMaster2 = 0;
    int nMaster3 = 0;
    int nMaster4 = 0;
    int nMaster5 = 0;
    std::int64_t nMasterAmount = 0;
    double dMasterReal = 0;
    int nElw1 = 0;
    int nElw3 = 0;
    int nElw4 = 0;
    int nElw5 = 0;
    int nElw6 = 0;
    int nElw7 = 0;
    int nElw8 = 0;
    int nElw9 = 0;  // moneyness, hundredths of a percent
    char cInTheMoney = ' ';
    std::string strMoneyness;
    int nElw10 = 0;
    int nElw11 = 0;
    int nElw12 = 0;
    int nElw13 = 0;
    int nElw14 = 0;
    std::int64_t nLastAmount = 0;
    int nLastNumber = 0;
    std::string strUnderlying;
    int nKind = 0;  // 1 ELW, 2 stock, 3 index
};

struct MarketEyeResult {
    std::vector<MarketEyeItem*> items;  // owned by the object, in request order
    bool bExpectedSwitch = true;
    std::map<std::string, int> codeIndex;
};

class ISiseComm {
public:
    virtual int Request(const char* pszParams, pal::HWND hWnd) = 0;
    virtual bool OnReply(pal::HWND hWnd, int nMapId, std::string& strMessage) = 0;
    virtual bool GetResult(void** ppResult) = 0;
    virtual int RequestNext(pal::HWND hWnd) = 0;
    virtual int GetRequestId() = 0;
    virtual bool HasNext() = 0;
    virtual bool IsCompleted() = 0;
    virtual bool OnPublish(int nSubscriptionId, pal::LPARAM lDeliveryRecord) = 0;
    virtual bool GetItemList(std::vector<ItemListEntry>& list) = 0;
    virtual void Unsubscribe(pal::HWND hWnd) = 0;
    virtual void Release() = 0;
    virtual void Reset() = 0;
    virtual void SetUserValue(IOrderListSink* pListener) = 0;
    virtual bool DoCommand(const char* pszCommand, int a, int b) = 0;
    virtual ~ISiseComm() = default;
};

// A new "doElwMarketeye" object (null for any other name); the caller ends it with Release.
QB_EXPORT ISiseComm* GetISiseComm(const char* pszClassName);

}  // namespace zelCoreCom
