// The web token's address.

#include "webtoken.h"

#include <cstddef>

namespace zelcommondlg {

static_assert(offsetof(ZEVU_ACCETCETCSRVCPRCWEBTOKEN_RQ_INPUT0, user) == 1);
static_assert(offsetof(ZEVU_ACCETCETCSRVCPRCWEBTOKEN_RQ_INPUT0, uuid) == 54);
static_assert(offsetof(ZEVU_ACCETCETCSRVCPRCWEBTOKEN_RQ_INPUT0, userName) == 104);
static_assert(offsetof(ZEVU_ACCETCETCSRVCPRCWEBTOKEN_RQ_INPUT0, channel) == 132);
static_assert(offsetof(ZEVU_ACCETCETCSRVCPRCWEBTOKEN_RQ_OUTPUT0, accepted) == 1);

bool IsMakersGlobalAddress(std::string_view url) {
    return url.find(kMakersGlobalWebHost) != std::string_view::npos;
}

std::string AddressWithToken(std::string_view url, std::string_view token) {
    const std::size_t hash = url.find('#');
    const std::string_view before = url.substr(0, hash);
    const std::string_view fragment = hash == std::string_view::npos ? std::string_view() : url.substr(hash);
    std::string out(before);
    if (before.find('?') == std::string_view::npos)
        out += "?token=";
    else if (before.back() == '?' || before.back() == '&')
        out += "token=";
    else
        out += "&token=";
    out += token;
    out += fragment;
    return out;
}

}  // namespace zelcommondlg
