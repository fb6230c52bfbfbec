// The factory of request objects. The library keeps no application object: there is no module
// resource handle to remember, as its dialogs are built in code.

#include <cstring>
#include <new>

#include "internal.h"

namespace zelCoreCom {

ICoreComm* GetICoreComm(const char* pszClassName) {
    using namespace detail;
    if (pszClassName == nullptr) return nullptr;
    struct Entry {
        const char* name;
        ICoreComm* (*make)();
    };
    // The class names in the order they are tried.
    static constexpr Entry kClasses[] = {
        {"doYesugum", &NewYesugum},
        {"doOrigin", &NewOrigin},
        {"doContract", &NewContract},
        {"doNoContract", &NewNoContract},
        {"doOnlyContract", &NewOnlyContract},
        {"doPortfolio", &NewPortfolio},
        {"doBuyEnable", &NewBuyEnable},
        {"doSellEnable", &NewSellEnable},
        {"doNewNoContract", &NewNewNoContract},
        {"doResContract", &NewResContract},
        {"doResOrigin", &NewResOrigin},
        {"doBondNoContract", &NewBondNoContract},
        {"doAccInfo", &NewAccInfo},
        {"doStockPortfolio", &NewStockPortfolio},
        {"doStockOrderEst", &NewStockOrderEst},
    };
    for (const Entry& e : kClasses) {
        if (std::strcmp(e.name, pszClassName) != 0) continue;
        try {
            ICoreComm* object = e.make();
            object->Reset();
            return object;
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
    }
    return nullptr;
}

}  // namespace zelCoreCom
