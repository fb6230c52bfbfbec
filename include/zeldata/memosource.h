#pragma once

// The owner of the user's memo texts, when there is one: the memo service of the controls
// library registers itself with the watch-list manager (IVDPortMgr::SetMemoSource). While it is
// registered, the memo synchronisation takes the current memos from it instead of reading the
// memo file, and hands it what a server reply changed instead of rewriting the file itself; the
// source applies the change, saves its file once and tells its windows.

#include <string>
#include <vector>

namespace zeldata {

struct MemoText {
    std::string code;
    std::string date;  // YYYYMMDD
    std::string text;  // lines joined with "\n"
};

class IMemoSource {
public:
    // Every memo with a text, in any order.
    virtual void GetMemos(std::vector<MemoText>& out) = 0;
    // A reply's change: with `replaceAll` the memos become exactly `put`; otherwise the memos of
    // `put` are added or replaced and those of `removed` (code and date; text unused) are deleted.
    virtual void ApplyServerMemos(const std::vector<MemoText>& put, const std::vector<MemoText>& removed,
                                  bool replaceAll) = 0;

protected:
    ~IMemoSource() = default;
};

}  // namespace zeldata
