// doYesugum: the deposit and settlement breakdown of an account.

#include <cstdlib>

#include "internal.h"
#include "layouts.h"

namespace zelCoreCom::detail {

namespace {

// Requests an account's deposit and settlement figures and decodes the single reply into m_result.
// Request empties the result, checks the parameters and sends a block holding account and kind;
// every refusal returns 0. OnReply reads 26 digit texts at the offsets of kOffsets through
// DigitText, then spreads them over six separate fields and an array of twenty.
constexpr char kService[] = "acc.bpm.blnbdwn.selaccdpchprvclc";

// The reply offset of each of the 26 numbers; widths 18 but for fields 3 and 5 (8).
constexpr int kOffsets[26] = {50,   68,  969, 860,  1085, 878, 302, 320, 338, 356, 590, 608, 698,
                              1165, 752, 770, 1093, 1111, 662, 680, 933, 915, 788, 806, 824, 842};

// A digit text: leading '0' characters and trailing blanks dropped, the rest read as a number
// (a sign stops the removal of zeros; an empty text gives 0).
std::int64_t DigitText(const std::uint8_t* field, std::size_t width) {
    std::string text(reinterpret_cast<const char*>(field), width);
    if (const auto nul = text.find('\0'); nul != std::string::npos) text.resize(nul);
    // For example "000123" becomes "123", while "-0050" keeps its zeros because the sign comes
    // first, and still reads as -50. A text of zeros only is erased whole and gives 0.
    const std::size_t first = text.find_first_not_of('0');
    text.erase(0, first == std::string::npos ? text.size() : first);
    // For a text of blanks only, npos + 1 wraps to 0 and everything is erased.
    text.erase(text.find_last_not_of(kBlanks) + 1);
    return std::strtoll(text.c_str(), nullptr, 10);
}

class doYesugum final : public CCoreCommResult<YESUGUM_RESULT> {
public:
    int Request(const char* params, pal::HWND wnd) override {
        m_result = {};
        const Params p(params);
        const std::string account = p.Get("acc");
        const std::string kind = p.Get("accFlag");
        const std::string screen = p.Get("SCREEN_ID");
        if (account.empty() || kind.empty()) return 0;
        YESUGUM_INPUT block{};
        CopyField(block.szAccount, sizeof block.szAccount, account);
        CopyField(block.szAccountKind, sizeof block.szAccountKind, kind);
        USER_SESSION_RECORD session{};
        CopyField(session.szScreen, 5, screen);
        CopyField(session.szAccount, 9, account);
        if (!p.E2E() && p.Get("accPwd").empty()) return 0;
        m_nRqId = SendNgi(wnd, kService, &block, sizeof block, RQ_USERFLAG, 30, session);
        // The account and kind are stored only once a request id exists, so a refused request
        // leaves the result empty.
        if (m_nRqId != 0) {
            m_result.strAccount = account;
            m_result.strAccountKind = kind;
        }
        return m_nRqId;
    }

    bool OnReply(pal::HWND wnd, int mapId, std::string& message) override {
        Reply reply;
        if (!GetReply(wnd, mapId, sizeof(YESUGUM_OUTPUT), reply, message)) return false;
        std::int64_t n[26];
        for (int i = 0; i < 26; ++i) {
            // Indexes count from 0, so 2 and 4 are fields 3 and 5; field 3 is read from bytes 969
            // to 976.
            const int width = (i == 2 || i == 4) ? 8 : 18;
            n[i] = DigitText(reply.bytes.data() + kOffsets[i], static_cast<std::size_t>(width));
        }
        m_result.n1 = n[0];
        m_result.n2 = n[1];
        // Eight characters give at most 99999999, so the narrowing to 32 bits loses nothing.
        m_result.n3 = static_cast<std::int32_t>(n[2]);
        m_result.n4 = n[3];
        m_result.n5 = static_cast<std::int32_t>(n[4]);
        m_result.n6 = n[5];
        // The array takes n[6] to n[25], so the order of kOffsets decides which amount lands
        // where.
        for (int i = 0; i < 20; ++i)
            m_result.nAmounts[i] = n[6 + i];
        return true;
    }
};

}  // namespace

ICoreComm* NewYesugum() {
    return new doYesugum;
}

}  // namespace zelCoreCom::detail
