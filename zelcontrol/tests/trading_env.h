#pragma once

// The trading data's test set-up: a user folder of its own, today fixed, and code tables made
// from zeldata's fabricated masters (stocks "A000000"... with CP949 names, ELWs "J000000"...,
// indices "I01".."I10"), with single tables that can be taken away.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "paltest/guitest.h"
#include "tradingdata.h"

namespace tradingtest {

// A first base that makes sure the application exists before the window after it.
struct AppFirst {
    AppFirst() { paltest::GuiApp(); }
};

class FabricatedTables : public zelcontrol::trading::CodeTables {
public:
    bool Available(unsigned id) override;
    const char* Find(unsigned id, const char* code) override;
    const char* Name(unsigned id, const char* code) override;
    bool AnswersStockInterface(unsigned id) override { return Available(id) && id == 80000130; }
    std::set<unsigned> missing;

private:
    std::string m_name;
};

class TradingTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    std::string Path(const std::string& name) const { return user + "/" + name; }

    std::string user;
    std::string today = "20240105";
    FabricatedTables tables;
};

// CP949 text of UTF-8.
std::string K(const std::string& utf8);

}  // namespace tradingtest
