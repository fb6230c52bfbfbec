#pragma once

// The host records of the financial cells: "jxiis.fin.new" (figures by period and market ratios
// by date), "jxiis.fin.summ.new" (eleven items of three values by quarter) and
// "jxiis.stk.share.holder" (the major shareholders). Numbers travel big-endian; each cell turns
// its reply in place before it reads these fields.

#include "../market/records.h"

// "jxiis.fin.new": two blocks of eight entries, each a date and eight float64 values.
namespace finnew {
inline constexpr int kReplySize = 1460;
inline constexpr int kInputSize = 39;
inline constexpr int kEntries = 8;
inline constexpr int kValues = 8;
inline constexpr int kEntryASize = 91;
inline constexpr int kEntryBSize = 88;
using Field = RecordField<kReplySize>;
inline constexpr Field kCountA{20, 4};                       // int32, period entries with data
inline constexpr Field kCountB{24, 4};                       // int32, date entries with data
inline constexpr Field kBlockA{28, kEntries* kEntryASize};   // figures by period
inline constexpr Field kBlockB{756, kEntries* kEntryBSize};  // market ratios by date
// An entry of either block (the shorter one bounds the fields).
using EntryField = RecordField<kEntryBSize>;
inline constexpr EntryField kDate{0, 4};                 // int32, YYYYMMDD
inline constexpr EntryField kValueList{4, 8 * kValues};  // float64 each
}  // namespace finnew

// "jxiis.fin.summ.new": eight period entries of 33 float64 values.
namespace finsumm {
inline constexpr int kReplySize = 2188;
inline constexpr int kInputSize = 38;
inline constexpr int kEntries = 8;
inline constexpr int kValues = 33;
inline constexpr int kEntrySize = 268;
using Field = RecordField<kReplySize>;
inline constexpr Field kCount{20, 4};                         // int32, 0 to 8
inline constexpr Field kEntryList{24, kEntries* kEntrySize};  // the period entries
using EntryField = RecordField<kEntrySize>;
inline constexpr EntryField kPeriod{0, 4};               // int32, yyyymm
inline constexpr EntryField kValueList{4, 8 * kValues};  // float64 each
}  // namespace finsumm

// "jxiis.stk.share.holder": up to 40 shareholders.
namespace holder {
inline constexpr int kRequestSize = 43;
inline constexpr int kReplySize = 22211;
inline constexpr int kEntries = 40;
inline constexpr int kEntrySize = 554;
using Field = RecordField<kReplySize>;
inline constexpr RecordField<kRequestSize> kRequestCode{0, 20};    // text, not terminated at 20
inline constexpr RecordField<kRequestSize> kRequestWanted{20, 4};  // int32 big-endian: 40
inline constexpr Field kLast{20, 4};                               // float32, last price
inline constexpr Field kDate{24, 4};                               // int32, YYYYMMDD of the list
inline constexpr Field kCount{28, 4};                              // int32, entries that follow
inline constexpr Field kEntryList{51, kEntries* kEntrySize};       // the entries
using EntryField = RecordField<kEntrySize>;
inline constexpr EntryField kRank{0, 2};       // int16
inline constexpr EntryField kName1{2, 90};     // UTF-8 text
inline constexpr EntryField kName2{92, 120};   // UTF-8 text
inline constexpr EntryField kName3{212, 330};  // UTF-8 text
inline constexpr EntryField kShares{542, 8};   // int64
inline constexpr EntryField kPercent{550, 4};  // float32
}  // namespace holder
