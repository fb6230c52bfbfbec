#pragma once

// The outside component the sign-off runs once the connection is closed: a dual interface whose
// two calls are fixed by their places in its table (counting IUnknown's three and IDispatch's
// four first): place 21 answers whether the component has something to end, and when it
// answers 1, place 13 is called with -1. The places between are kept so that the order holds.

#include "pal/com.h"
#include "pal/com/dispatch.h"

inline constexpr pal::CLSID CLSID_SignOffOutside =
    pal::com::MakeGuid("{8FB38656-E624-40BC-A48E-4E738632430B}");

class ISignOffOutside : public pal::IDispatch {
public:
    static constexpr pal::IID kIid = pal::com::MakeGuid("{DCCA89F6-31AB-4F61-86C8-6A9D98879A56}");

    virtual pal::HRESULT Reserved7() = 0;
    virtual pal::HRESULT Reserved8() = 0;
    virtual pal::HRESULT Reserved9() = 0;
    virtual pal::HRESULT Reserved10() = 0;
    virtual pal::HRESULT Reserved11() = 0;
    virtual pal::HRESULT Reserved12() = 0;
    // Place 13: ends what the component holds for the session; the sign-off passes -1.
    virtual pal::HRESULT EndSession(pal::LONG* value) = 0;
    virtual pal::HRESULT Reserved14() = 0;
    virtual pal::HRESULT Reserved15() = 0;
    virtual pal::HRESULT Reserved16() = 0;
    virtual pal::HRESULT Reserved17() = 0;
    virtual pal::HRESULT Reserved18() = 0;
    virtual pal::HRESULT Reserved19() = 0;
    virtual pal::HRESULT Reserved20() = 0;
    // Place 21: 1 when the component holds a session to end.
    virtual pal::HRESULT HasSession(pal::SHORT* result) = 0;
};
