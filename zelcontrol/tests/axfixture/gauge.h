/*
 * Fixes the COM identities that the test control library and its tests must agree on: class,
 * interface and library ids, ProgIDs, and the numbers of members and events. A change here takes
 * effect only once both sides are rebuilt, since the values are compiled into each.
 */
#pragma once

// The test control library's names, shared by the library and the tests.

#include "pal/com/guid.h"

namespace axfixture {

// Being constexpr, these ids are computed during compilation, so static initialisers elsewhere can
// use them in whatever order they run. They differ only in the first group, where a new id needs
// an unused value.
inline constexpr pal::GUID kLibId = pal::com::MakeGuid("{5D3A1E60-7B42-4C19-8F2E-1A9B6C3D7E01}");
inline constexpr pal::CLSID kGaugeClass = pal::com::MakeGuid("{5D3A1E61-7B42-4C19-8F2E-1A9B6C3D7E01}");
inline constexpr pal::CLSID kGaugeBagClass = pal::com::MakeGuid("{5D3A1E62-7B42-4C19-8F2E-1A9B6C3D7E01}");
inline constexpr pal::IID kIGauge = pal::com::MakeGuid("{5D3A1E63-7B42-4C19-8F2E-1A9B6C3D7E01}");
inline constexpr pal::IID kGaugeEvents = pal::com::MakeGuid("{5D3A1E64-7B42-4C19-8F2E-1A9B6C3D7E01}");
inline constexpr pal::IID kINeedle = pal::com::MakeGuid("{5D3A1E65-7B42-4C19-8F2E-1A9B6C3D7E01}");

inline constexpr pal::IID kIGaugeBag = pal::com::MakeGuid("{5D3A1E67-7B42-4C19-8F2E-1A9B6C3D7E01}");
inline constexpr pal::IID kIInet = pal::com::MakeGuid("{5D3A1E68-7B42-4C19-8F2E-1A9B6C3D7E01}");
inline constexpr pal::CLSID kInetClass = pal::com::MakeGuid("{5D3A1E69-7B42-4C19-8F2E-1A9B6C3D7E01}");
inline constexpr pal::CLSID kDialClass = pal::com::MakeGuid("{5D3A1E6A-7B42-4C19-8F2E-1A9B6C3D7E01}");
inline constexpr pal::IID kIDial = pal::com::MakeGuid("{5D3A1E6B-7B42-4C19-8F2E-1A9B6C3D7E01}");
// ProgIDs are the text route to a class, and the trailing .1 is part of the string to match.
inline constexpr const char* kDialProgId = "ZelTest.Dial.1";
inline constexpr const char* kInetProgId = "ZelTest.Inet.1";
inline constexpr const char* kGaugeProgId = "ZelTest.Gauge.1";
inline constexpr const char* kGaugeBagProgId = "ZelTest.GaugeBag.1";

// Member ids of IGauge.
enum GaugeId : int {
    // COM automation keeps id 0 for the default member, so numbering from 1 leaves even kIdValue
    // an ordinary member. Event ids overlap these: 1 is kIdCaption here but kEvClick there.
    kIdCaption = 1,
    kIdBackColor = 2,
    kIdStyle = 3,
    kIdFont = 4,
    kIdFontWidth = 5,
    kIdValue = 6,
    kIdCombine = 7,
    kIdSetTag = 8,
    kIdNeedle = 9,
    kIdFire = 10,
    kIdFail = 11,
    kIdIsOn = 12,
    kIdWidth = 13,
    kIdLastCall = 14,
};

// Event ids of the source interface.
enum GaugeEventId : int { kEvClick = 1, kEvChange = 2, kEvMove = 3, kEvTriple = 4 };

}  // namespace axfixture
