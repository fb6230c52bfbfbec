// The exports answer through the shared library.

#include <gtest/gtest.h>

#include "vdprte/vdprte.h"
#include "zeldata/accinfo.h"
#include "zeldata/codetable.h"
#include "zeldata/script.h"
#include "zeldata/ticodemgr.h"
#include "zeldata/userdata.h"

TEST(Exports, ManagersAnswer) {
    zeldata::IZelTiCodeMgr* mgr = zeldata::zelGetITiCodeMgr();
    ASSERT_NE(mgr, nullptr);
    EXPECT_EQ(mgr, zeldata::zelGetITiCodeMgr());
    EXPECT_EQ(mgr->GetSecurityKind("nothing"), 8);
    EXPECT_NE(zeldata::zelGetCodeTable("CT_TI_STOCK"), nullptr);
    EXPECT_EQ(zeldata::GetIAccInfo()->GetUserCategory(), 0);    // no PC client
    EXPECT_TRUE(zeldata::GetIVadroPolicy()->IsGradeAllowed());  // no PC client: grade "f"
    EXPECT_DOUBLE_EQ(Get_StkHogaUnit("", 3.0), 0.02);
    EXPECT_EQ(zeldata::ReleaseZelDataMgr(0), 1);
    EXPECT_NE(zeldata::zelGetITiCodeMgr(), nullptr);
}

// The engine finds the loaded library's registration by name and calls it for a new engine.
TEST(Exports, EnginesGetTheScriptTypes) {
    const HVDPRTE engine = br_RTECreate(0, 0, false);
    ASSERT_NE(engine, 0u);
    EXPECT_EQ(RegisterTypeToScriptEngine(engine, "zeldata"), -13);
    br_RTEseRelease(engine);
}
