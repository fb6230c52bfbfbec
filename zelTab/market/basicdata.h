#pragma once

// The figures of the basic-information cell: the record loaded from the order book's data
// block, the publications that keep it current, the rows shown by screen number and the texts
// and colours of the values.

#include <cstdint>
#include <string>
#include <vector>

#include "pal/types.h"
#include "records.h"

// The order book's data block, the figures of the symbol that the basic-information cell starts
// from: what the order book's current-price panel fetched (numbers big-endian), swapped into host
// order by the order book when a cell asks for it.
inline constexpr int kBasicBlockCell = 3020;
// The command that has a basic-information cell load the block again.
inline constexpr int kBasicCommandLoad = 1100;
// Swaps the block's numeric fields in place (wire to host order).
void SwapBasicBlock(unsigned char* block);

struct BasicRecord {
    std::int32_t unit = 0;
    std::int64_t foreign_limit_qty = 0;
    std::int32_t foreign_limit_rate = 0;
    std::int64_t foreign_holding = 0;
    std::int64_t foreign_room = 0;
    double foreign_room_rate = 0;
    std::int32_t net_foreign = 0;
    bool net_foreign_final = false;
    std::int32_t net_institution = 0;
    bool net_institution_final = false;
    std::int32_t program = 0;
    std::int32_t price = 0;
    std::int32_t day_high = 0;
    std::int32_t day_low = 0;
    std::int64_t market_cap = 0;
    std::uint32_t listed_shares = 0;
    std::int32_t sub_price = 0;
    std::int32_t high52 = 0;
    std::int32_t low52 = 0;
    std::int32_t year_high = 0;
    std::int32_t year_low = 0;
    double credit_rate = 0;
    std::int32_t per = 0;
    std::int32_t eps = 0;
    std::int32_t bps = 0;
    std::int32_t pbr = 0;
    std::int32_t weighted_average = 0;
    std::int32_t self_application = 0;
    std::string lp_text;
    std::int32_t short_date = 0;
    std::int32_t short_sell = 0;
};

// Loads the record from the block (host byte order); `screen` is the tab screen's number, and
// `first_non_zero` the code manager's pick of the price (last, second, third choice).
void LoadBasicRecord(BasicRecord& record, const unsigned char* block, int screen,
                     double (*first_non_zero)(double a, double b, double c));
// The foreign room and its rate (hundredths of a percent) for the screen number.
void ComputeForeignRoom(BasicRecord& record, int screen);
// price x 100 / divisor rounded half away from zero, in hundredths; `keep` when the divisor is 0.
std::int32_t BasicRatio(std::int32_t price, std::int32_t divisor, std::int32_t keep);

// The value items of the right table by screen number (52-week mode or yearly).
std::vector<int> BasicRightItems(int screen, bool weeks52, std::int32_t self_application);
inline const std::vector<int> kBasicLeftItemsA = {11, 3, 9, 15};
inline const std::vector<int> kBasicLeftItemsB = {13, 5, 7};
// The caption of a label item (through the display-text layer where it is one).
std::string BasicLabel(int item);

// A value's text and colour role.
struct BasicValue {
    std::string text;
    int color_role = 2;
};
BasicValue FormatBasicValue(const BasicRecord& record, int item);

// Publications, swapped and applied; each answers the value items to repaint.
std::vector<int> ApplyBasicCur(BasicRecord& record, unsigned char* pub, bool weeks52);
std::vector<int> ApplyBasicFrnord(BasicRecord& record, unsigned char* pub, int screen);
std::vector<int> ApplyBasicPgm(BasicRecord& record, unsigned char* pub);
std::vector<int> ApplyBasicInvt(BasicRecord& record, unsigned char* pub);
