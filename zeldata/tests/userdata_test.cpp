// Tick sizes, sign-on information, grade policy, code properties, colour setup and excluded codes.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "../src/datamgr.h"
#include "exclusion_stub.h"
#include "fixture.h"
#include "pal/profile.h"
#include "zeldata/ticodemgr.h"
#include "zeldata/userdata.h"

using namespace zeldata;
using zdtest::Root;

TEST(Tick, BandsColumnsAndExactSteps) {
    Root root;
    qbtest::WriteFile(root.data + "/smast.dat", "K0|0|plain|F|A\nK9|0|flat|T|A\n");
    struct Case {
        double price;
        double up;
        double down;
    };
    for (const Case& c :
         {Case{2, 0.02, 0.01}, Case{1.99, 0.01, 0.01}, Case{5, 0.05, 0.02}, Case{400, 2, 1}, Case{399, 1, 1},
          Case{150, 0.5, 0.5}, Case{100, 0.5, 0.25}, Case{1e20, 2, 2}, Case{INFINITY, 2, 2}}) {
        EXPECT_DOUBLE_EQ(Get_StkHogaUnit("K0", c.price), c.up) << c.price;
        EXPECT_DOUBLE_EQ(Get_StkHogaUnitByUpDown("K0", c.price, 0), c.down) << c.price;
    }
    EXPECT_DOUBLE_EQ(Get_StkHogaUnit("K9", 500), 0.01);
    EXPECT_DOUBLE_EQ(Get_StkHogaUnit("K0", NAN), 0);
    EXPECT_DOUBLE_EQ(Get_StkHogaUnitByFlag(150, 7, 0), 0.5);
    EXPECT_DOUBLE_EQ(Get_StkHogaUnitByFlag(150, 7, 1), 0.01);

    // Steps land exactly on the grid.
    EXPECT_EQ(Get_StkHogaCalcTick("K0", 1.99, 1), 2.00);
    EXPECT_EQ(Get_StkHogaCalcTick("K0", 4.98, 1), 5.00);
    EXPECT_EQ(Get_StkHogaCalcTick("K0", 4.98, 2), 5.05);
    EXPECT_EQ(Get_StkHogaCalcTick("K0", 5.00, -1), 4.98);
    EXPECT_EQ(Get_StkHogaCalcTick("K0", 0.02, -3), 0.0);
    EXPECT_EQ(Get_StkHogaCalcTick("K0", 1e15, -1), 1e15 - 2);  // beyond the grid, in plain steps
    EXPECT_EQ(Get_StkHogaCalc("K0", INFINITY, 0), INFINITY);
    EXPECT_EQ(Get_StkHogaCalcTick("K9", 500, 3), 500.03);
    EXPECT_EQ(Get_StkHogaCalcTick("", 1.99, 1), 1.99);
    EXPECT_EQ(Get_StkHogaCalc("K0", 0, 0), 0.0);
    EXPECT_EQ(Get_StkHogaCalc("", 7.77, 1), 7.77);
    EXPECT_EQ(Get_StkHogaCalc("K0", 9.95, 1), 10.00);
    EXPECT_EQ(Get_StkHogaCalc("K0", 10.00, 0), 9.95);
    // A walk of many ticks stays on the grid.
    double p = 1.0;
    for (int i = 0; i < 500; ++i)
        p = Get_StkHogaCalc("K0", p, 1);
    EXPECT_EQ(std::round(p * 100) / 100, p);
}

// A price off the hundredth grid is moved by the tick and nothing else: it keeps its own fraction
// (the band is still chosen by the price itself: 4.995 is below the 5.00 limit).
TEST(Tick, AnOffGridPriceKeepsItsFraction) {
    Root root;
    qbtest::WriteFile(root.data + "/smast.dat", "K0|0|plain|F|A\n");
    struct Case {
        double price;
        int ticks;  // for CalcTick; its sign is Calc's direction
        double want;
    };
    for (const Case& c :
         {Case{1.234, 1, 1.244}, Case{1.005, 1, 1.015}, Case{0.004, 1, 0.014}, Case{12.345, -1, 12.245},
          Case{4.995, 1, 5.015}, Case{1.234, 3, 1.264}, Case{0.004, -1, 0.0}}) {
        EXPECT_NEAR(Get_StkHogaCalcTick("K0", c.price, c.ticks), c.want, 1e-9) << c.price << " " << c.ticks;
        if (c.ticks == 1 || c.ticks == -1) {
            EXPECT_NEAR(Get_StkHogaCalc("K0", c.price, c.ticks > 0 ? 1 : 0), c.want, 1e-9) << c.price;
        }
    }
}

TEST(AccInfo, NoRecordAndCustomerRecord) {
    Root root(false);
    IAccInfo* info = GetIAccInfo();
    EXPECT_EQ(info->GetUserCategory(), 0);
    EXPECT_EQ(info->GetUserType(), 0);
    EXPECT_EQ(UsertypeIs(NC_USERTYPE_CUSTOMER), 0);
    EXPECT_EQ(UsertypeIs(NC_USERTYPE_STAFF), 0);
    EXPECT_EQ(info->GetGradeChar(), ' ');
    EXPECT_EQ(GetBusinessDate(), "");

    root.wex.records.push_back(zdtest::MakeSignOn("user1", 1, 'c', "C123", {"1111111", "2222222"}));
    EXPECT_EQ(info->GetUserCategory(), NC_USERTYPE_CUSTOMER);
    EXPECT_EQ(info->GetUserLevel(), 2);
    EXPECT_EQ(GetBusinessDate(), "20240102");
    EXPECT_EQ(GetAccountCount(), 2);
    EXPECT_EQ(GetSignOnAccCount(), 1);
    std::string text;
    EXPECT_TRUE(info->GetUserId(text));
    EXPECT_EQ(text.size(), 45u);
    EXPECT_TRUE(info->GetCustomerNoShort(text));
    EXPECT_EQ(text, "C123         ");
    EXPECT_EQ(info->GetFirstAccountNo(), "1111111");
    EXPECT_TRUE(info->IsMyAccount("2222222"));
    EXPECT_FALSE(info->IsMyAccount("3333333"));
    ZelAccountRecord rec;
    std::memset(&rec, 'z', sizeof rec);
    info->GetAccountOfUser(&rec, "9999999");
    EXPECT_EQ(std::string(rec.accountNo, 7), "       ");
    EXPECT_EQ(rec.unused[0], 'z');  // bytes 81 on stay as they were
    info->GetAccountOfUser(&rec, "2222222");
    EXPECT_EQ(std::string(rec.accountNo, 7), "2222222");
    EXPECT_EQ(rec.accountKind, 'K');
    EXPECT_EQ(IsSignOnUserId("user1"), 1);
    EXPECT_EQ(IsSignOnUserId("other"), 0);
    EXPECT_EQ(RemoveAllSignOnAcc(), 1);
    EXPECT_EQ(root.wex.set_keys, std::vector<int>{41});

    std::uint8_t field[10];
    SetStrE2EData(field, 10, "abc", 0xFFFFFFFFu);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(field), 10), "abc       ");
}

TEST(AccInfo, StaffLevelsAndEmptyAccountList) {
    Root root(false);
    root.wex.records.push_back(zdtest::MakeSignOn("staff", 15, 'a', "", {}));
    EXPECT_EQ(GetIAccInfo()->GetUserCategory(), NC_USERTYPE_STAFF);
    EXPECT_EQ(GetIAccInfo()->GetUserLevel(), 4);
    std::vector<std::string> list{"x"};
    EXPECT_TRUE(GetIAccInfo()->GetAccountNoList(list));
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(GetIAccInfo()->GetFirstAccountNo(), "       ");
    root.wex.records[0] = zdtest::MakeSignOn("staff", 2, 'a', "", {});
    EXPECT_EQ(GetIAccInfo()->GetUserLevel(), 0);
}

// The grade check starts from "a" and staff, and a failed inquiry gives "f": both pass, so a user
// whose grade cannot be read keeps the screens. Only a customer's letter above "i" is refused.
TEST(VadroPolicy, GradeCheckStartsOpenAndRefusesLettersAboveI) {
    Root root(false);
    IVadroPolicy* policy = GetIVadroPolicy();
    struct Case {
        const char* what;
        const char* type;    // key 34; null: unanswered
        const char* grade;   // key 12; null: unanswered
        const char* signOn;  // key 59; null: unanswered
        char letter;
        char staff;
        bool allowed;
    };
    const Case cases[] = {
        {"no answer for the user type", nullptr, nullptr, nullptr, 'f', 1, true},
        {"customer, grade unknown", "1", nullptr, nullptr, 'f', 0, true},
        {"customer, grade from the sign-on record", "1", nullptr, "c", 'c', 0, true},
        {"customer j", "1", "j", nullptr, 'j', 0, false},
        {"customer i", "1", "i", nullptr, 'i', 0, true},
        {"customer v counts as a", "1", "v", nullptr, 'a', 0, true},
        {"customer A (capital)", "1", "A", nullptr, 'A', 0, true},
        {"staff without a grade", "3", nullptr, nullptr, 'f', 1, true},
        {"staff z", "3", nullptr, "z", 'z', 1, true},
        {"another user type", "2", "j", "j", 'a', 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        root.wex.values.clear();
        if (c.type != nullptr) root.wex.values[34] = WexValue::FromText(c.type);
        if (c.grade != nullptr) root.wex.values[12] = WexValue::FromText(c.grade);
        if (c.signOn != nullptr) root.wex.values[59] = WexValue::FromText(c.signOn);
        char letter = 0, staff = 0;
        policy->GetGrade(letter, staff);
        EXPECT_EQ(letter, c.letter);
        EXPECT_EQ(staff, c.staff);
        EXPECT_EQ(policy->IsGradeAllowed(), c.allowed);
    }
    // No PC client at all: the same as a failed inquiry.
    zeldata::SetWexDataSource(nullptr);
    EXPECT_TRUE(policy->IsGradeAllowed());
    zeldata::SetWexDataSource(&root.wex);
}

// The show-spam option is read from "tr7001.ini" when the policy is made (on when the file has
// none) and written back there when the process ends.
TEST(VadroPolicy, ShowSpamComesFromItsFileAndGoesBackAtExit) {
    Root root(false);
    const std::string ini = root.trade + "/tr7001.ini";
    qbtest::InFreshProcess([] {
        EXPECT_TRUE(GetIVadroPolicy()->GetShowSpam());
        GetIVadroPolicy()->SetShowSpam(0);
    });
    EXPECT_EQ(pal::Profile::Get("SETUP7001", "BSHOWSPAM", "", ini), "0");
    qbtest::InFreshProcess([] { EXPECT_FALSE(GetIVadroPolicy()->GetShowSpam()); });
}

TEST(CodeProperty, TakeOverParseAndSave) {
    Root root(false);
    root.SetFolders();
    qbtest::WriteFile(root.user + "/tr7059.dat",
                      "ITEM;OUT;1;2;3;\nBEGIN_CODE_PROP\n// comment\nITEM;B;10;20;30;\nITEM;B;99;99;99;\n"
                      "ITEM;C;1;2;;\nITEM;A;5;6\nEND_CODE_PROP\n");
    IVDCodeProperty* prop = zelGetIVDCodeProperty();
    pal::LONG colour = 0, v2 = 0;
    int v3 = 0;
    EXPECT_TRUE(prop->Get("B", &colour, &v2, &v3));
    EXPECT_EQ(colour, 10);
    EXPECT_FALSE(prop->Get("OUT", &colour, &v2, &v3));
    EXPECT_FALSE(prop->Get("C", &colour, &v2, &v3));
    EXPECT_FALSE(prop->Get("A", &colour, &v2, &v3));
    EXPECT_EQ(pal::Profile::Get("CODE_PROP", "VERSION", "", root.user + "/scr2004_option.ini"), "1");
    const std::string file = root.user + "/port/CodeProp.dat";
    EXPECT_EQ(qbtest::ReadFile(file), "BEGIN_CODE_PROP\nITEM;B;10;20;30;\nEND_CODE_PROP\n");
    prop->Set("AA", 1, 2, 3);
    EXPECT_EQ(qbtest::ReadFile(file), "BEGIN_CODE_PROP\nITEM;AA;1;2;3;\nITEM;B;10;20;30;\nEND_CODE_PROP\n");
    prop->RemoveAll();
    ReleaseZelDataMgr(0);
    EXPECT_EQ(qbtest::ReadFile(file), "BEGIN_CODE_PROP\nEND_CODE_PROP\n");
}

TEST(CodeProperty, NoFoldersMeansNoSave) {
    Root root(false);
    IVDCodeProperty* prop = zelGetIVDCodeProperty();
    EXPECT_EQ(prop->Load(), 0);
    EXPECT_EQ(prop->Set("A", 1, 2, 3), 1);
    EXPECT_EQ(prop->Save(), 0);
}

TEST(SetupMgr, DefaultsAndSave) {
    Root root(false);
    root.SetFolders();
    const std::string ini = root.user + "/uvdset.ini";
    qbtest::WriteFile(ini, "[VADRO MKCOLOR]\nMKCOLOR_VALUE3=abc\n");
    IVDSetupMgr* setup = zelGetIVDSetupMgr();
    EXPECT_EQ(setup->GetColorCount(), 8);
    EXPECT_EQ(setup->GetColor(1), 128);
    EXPECT_EQ(setup->GetColor(2), 0);
    EXPECT_EQ(setup->GetColor(7), 35722);
    EXPECT_EQ(setup->GetApplyCodeProp(), 1);
    setup->SetColor(0, 77);
    ReleaseZelDataMgr(0);  // destroyed without saving
    EXPECT_EQ(pal::Profile::Get("VADRO MKCOLOR", "MKCOLOR_VALUE1", "none", ini), "none");
    setup = zelGetIVDSetupMgr();
    setup->SetColor(0, 77);
    EXPECT_EQ(setup->Save(), 1);
    EXPECT_EQ(pal::Profile::Get("VADRO MKCOLOR", "MKCOLOR_VALUE1", "none", ini), "77");
}

TEST(CodeFilter, FileFormatAndMoreThan600Codes) {
    Root root(false);
    const std::string file = root.user + "/EXCLUSION/exclustionJong.dat";
    std::string body;
    for (int i = 0; i < 700; ++i)
        body += "C" + std::to_string(i) + "$";
    qbtest::WriteFile(file, "HEAD:7:700:\nBODY$" + body);
    IVDCodeFilter* filter = zelGetIVDCodeFilter();
    EXPECT_EQ(filter->GetCount(), 700);
    EXPECT_TRUE(filter->IsExcluded("  C5 "));
    EXPECT_FALSE(filter->IsExcluded("C700"));
    // Without the dialog library both dialog operations answer 0.
    EXPECT_EQ(filter->EditWithDialog(0, 0, nullptr), 0);
    EXPECT_EQ(filter->EditCandidatesWithDialog(0), 0);
    for (int i = 0; i < 600; ++i)
        ASSERT_TRUE(filter->AddCandidate(("X" + std::to_string(i)).c_str()));
    EXPECT_FALSE(filter->AddCandidate("X600"));
    EXPECT_FALSE(filter->AddCandidate("   "));
    ReleaseZelDataMgr(0);
    EXPECT_EQ(qbtest::ReadFile(file), "HEAD:7:700:\nBODY$" + body);
    EXPECT_FALSE(std::filesystem::exists(file + ".tmp"));

    // A code stored twice is read, kept and written back twice.
    qbtest::WriteFile(file, "HEAD:1:3:\nBODY$A1$A1$B2$");
    filter = zelGetIVDCodeFilter();
    EXPECT_EQ(filter->GetCount(), 3);
    EXPECT_STREQ(filter->GetCode(1), "A1");
    ReleaseZelDataMgr(0);
    EXPECT_EQ(qbtest::ReadFile(file), "HEAD:1:3:\nBODY$A1$A1$B2$");
}

// The dialog is offered the first 600 codes, each cut to 12 bytes; an accepted answer of at most
// 600 codes becomes the list (trailing blanks trimmed, empty slots dropped), and the codes it was
// never shown stay on it; a declined dialog or a longer answer changes nothing. The candidates
// dialog offers the candidates and answers 1 whatever the dialog said.
TEST(CodeFilter, TheDialogEditsTheCodesItWasShown) {
    Root root(false);
    std::filesystem::copy_file(ZD_COMMONDLG_STUB, root.trade + "/vdCommonDlg.so");
    const std::string file = root.user + "/EXCLUSION/exclustionJong.dat";
    std::string body = "ABCDEFGHIJKLMNO$";
    for (int i = 1; i < 700; ++i)
        body += "C" + std::to_string(i) + "$";
    qbtest::WriteFile(file, "HEAD:3:700:\nBODY$" + body);
    IVDCodeFilter* filter = zelGetIVDCodeFilter();
    auto script = std::make_unique<ExclusionDialogScript>();
    const auto first = reinterpret_cast<pal::LPARAM>(script.get());
    auto answer = [&](int result, std::vector<std::string> codes, int count) {
        script->result = result;
        script->answerCount = count;
        for (std::size_t i = 0; i < codes.size(); ++i)
            std::strncpy(script->answer[i], codes[i].c_str(), kExclusionBytes - 1);
    };

    answer(0, {"NEW"}, 1);
    EXPECT_EQ(filter->EditWithDialog(first, 0, nullptr), 0);
    EXPECT_EQ(script->codeCount, 600);
    EXPECT_STREQ(script->codes[0], "ABCDEFGHIJKL");
    EXPECT_STREQ(script->codes[599], "C599");
    answer(1, {"NEW"}, 601);
    EXPECT_EQ(filter->EditWithDialog(first, 0, nullptr), 1);
    EXPECT_EQ(filter->GetCount(), 700);
    EXPECT_FALSE(filter->IsExcluded("NEW"));

    answer(1, {"NEW  ", "", "C650"}, 3);
    EXPECT_EQ(filter->EditWithDialog(first, 0, nullptr), 1);
    EXPECT_EQ(filter->GetCount(), 102);  // NEW, C650, and C600 to C699 as stored: C650 twice
    EXPECT_STREQ(filter->GetCode(0), "NEW");
    EXPECT_STREQ(filter->GetCode(1), "C650");
    EXPECT_STREQ(filter->GetCode(2), "C600");
    EXPECT_STREQ(filter->GetCode(52), "C650");
    EXPECT_FALSE(filter->IsExcluded("C1"));
    EXPECT_TRUE(filter->IsExcluded("C699"));

    ASSERT_TRUE(filter->AddCandidate(" K1 "));
    ASSERT_TRUE(filter->AddCandidate("K2"));
    answer(0, {}, -1);
    EXPECT_EQ(filter->EditCandidatesWithDialog(first), 1);
    EXPECT_EQ(script->candidateCount, 2);
    EXPECT_STREQ(script->candidates[0], "K1");
    EXPECT_EQ(filter->GetCount(), 102);
    ReleaseZelDataMgr(0);
    EXPECT_EQ(qbtest::ReadFile(file).substr(0, 18), "HEAD:3:102:\nBODY$N");
}

// Ending the list writes the file, an empty list as its head line; Delete without bit 0 writes
// it and leaves the object to the data manager.
TEST(CodeFilter, EmptyListWrittenOnDeletion) {
    for (const bool deleteWithoutFreeing : {false, true}) {
        SCOPED_TRACE(deleteWithoutFreeing ? "Delete(0)" : "data manager released");
        Root root(false);
        const std::string file = root.user + "/EXCLUSION/exclustionJong.dat";
        std::filesystem::remove(file);
        IVDCodeFilter* filter = zelGetIVDCodeFilter();
        if (deleteWithoutFreeing) {
            filter->Delete(0);
            EXPECT_EQ(qbtest::ReadFile(file), "HEAD:0:0:\nBODY$");
            EXPECT_EQ(filter->GetCount(), 0);
            EXPECT_EQ(zelGetIVDCodeFilter(), filter);
        }
        ReleaseZelDataMgr(0);
        EXPECT_EQ(qbtest::ReadFile(file), "HEAD:0:0:\nBODY$");
    }
}
