#pragma once

// The one-time web token: the records of the host service that registers it
// ("acc.etc.etcsrvc.prcwebtoken") and the address that carries it.

#include <string>
#include <string_view>

namespace zelcommondlg {

inline constexpr const char* kWebTokenService = "acc.etc.etcsrvc.prcwebtoken";

// The host of the maker's own global web site: its addresses never get a token.
inline constexpr std::string_view kMakersGlobalWebHost = "global.quillbarrow.com";

#pragma pack(push, 1)
// The request (all bytes zero unless set).
struct ZEVU_ACCETCETCSRVCPRCWEBTOKEN_RQ_INPUT0 {
    char kind;     // '2'
    char user[9];  // employee number for staff, customer id otherwise
    char reserved1[44];
    char uuid[37];  // 36 characters and a zero
    char reserved2[13];
    char userName[16];
    char reserved3[12];
    char channel[2];
    char reserved4[141];
};
// The reply: byte 1 is 'Y' when the host took the token.
struct ZEVU_ACCETCETCSRVCPRCWEBTOKEN_RQ_OUTPUT0 {
    char reserved0;
    char accepted;
    char reserved1[277];
};
#pragma pack(pop)
static_assert(sizeof(ZEVU_ACCETCETCSRVCPRCWEBTOKEN_RQ_INPUT0) == 275);
static_assert(sizeof(ZEVU_ACCETCETCSRVCPRCWEBTOKEN_RQ_OUTPUT0) == 279);

// The address with a fresh one-time token that the host has registered for the signed-on user;
// the address unchanged (and one line in the framework log) when the host did not take it, and
// for the maker's own global site. The script function TFormat.URLAppendToken.
std::string URLAppendToken(const std::string& url);

// True for an address on the maker's global web host.
bool IsMakersGlobalAddress(std::string_view url);

// The address with "token=<token>" added to its query: "?token=" when it has no query yet,
// "&token=" when it has one (only "token=" after a bare "?" or a trailing "&"); a "#" part stays
// last. Appending "&token=" alone would put the token into the path of an address without a
// query, and after a "#" it would never reach the web server.
std::string AddressWithToken(std::string_view url, std::string_view token);

}  // namespace zelcommondlg
