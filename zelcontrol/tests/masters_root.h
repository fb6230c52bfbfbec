#pragma once

// The installation root of the tests that need code tables: zeldata's fabricated masters (stocks
// "A000000"..., ELWs "J000000"...) in its system data.

#include "master_gen.h"
#include "zelcore_testing.h"

namespace zctest {

// Stock 0 is of kind 0, stock 1 of kind 2, stock 8 of kind 9.
inline void WriteFabricatedMasters(InstallRoot& root) {
    zdtest::WriteMasters(root.SystemData(), {60, 10});
}

}  // namespace zctest
