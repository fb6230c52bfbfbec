// The web token's address.

#include "webtoken.h"

#include <QApplication>
#include <QThread>
#include <QUuid>

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "blockrequest.h"
#include "wexmain32/wexmain32.h"
#include "zelLang/zelLang.h"
#include "zeldata/accinfo.h"
#include "zodori.h"

namespace zelcommondlg {

// Registers a fresh one-time token with the host and adds it to a web address. URLAppendToken
// makes a UUID, fills the fixed-layout request whose offsets are checked here, and sends it with a
// wait of limited length. Only an accepted reply leads to AddressWithToken; every other outcome
// returns the address as it came, so callers need no error path.
static_assert(offsetof(ZEVU_ACCETCETCSRVCPRCWEBTOKEN_RQ_INPUT0, user) == 1);
static_assert(offsetof(ZEVU_ACCETCETCSRVCPRCWEBTOKEN_RQ_INPUT0, uuid) == 54);
static_assert(offsetof(ZEVU_ACCETCETCSRVCPRCWEBTOKEN_RQ_INPUT0, userName) == 104);
static_assert(offsetof(ZEVU_ACCETCETCSRVCPRCWEBTOKEN_RQ_INPUT0, channel) == 132);
static_assert(offsetof(ZEVU_ACCETCETCSRVCPRCWEBTOKEN_RQ_OUTPUT0, accepted) == 1);

namespace {

// Seconds the request waits for the host.
constexpr int kWebTokenTimeout = 10;

// One line of the framework log, taken as it is.
void WebTokenLog(const char* text) {
    WexLog("%s", text);
}

// Copies at most N bytes and writes no closing zero: a 12-character text fills a 9-byte field with
// its first nine. Shorter texts rely on the record having been zeroed beforehand.
template <std::size_t N>
void WebTokenField(char (&field)[N], const std::string& text) {
    std::memcpy(field, text.data(), std::min(N, text.size()));
}

}  // namespace

std::string URLAppendToken(const std::string& url) {
    if (IsMakersGlobalAddress(url)) return url;
    const QUuid uuid = QUuid::createUuid();
    if (uuid.isNull()) {
        WebTokenLog(EXLC("Token UUID creation error\n"));
        return url;
    }
    const std::string token = uuid.toString(QUuid::WithoutBraces).toStdString();

    ZEVU_ACCETCETCSRVCPRCWEBTOKEN_RQ_INPUT0 input;
    std::memset(&input, 0, sizeof input);
    input.kind = '2';
    std::string user, channel, name;
    // Without this interface user and channel stay empty and their fields stay zero; the request
    // is still sent.
    if (IWex* wex = vdd_GetIWex()) {
        wex->GetItem(zeldata::UsertypeIs(zeldata::NC_USERTYPE_STAFF) ? 27 : 8, user);
        wex->GetItem(18, channel);
    }
    if (zeldata::IAccInfo* acc = zeldata::GetIAccInfo()) acc->GetUserName(name);
    WebTokenField(input.user, user);
    WebTokenField(input.uuid, token);  // 36 characters; the zero after them stays
    WebTokenField(input.userName, name);
    WebTokenField(input.channel, channel);

    if (QApplication::instance() == nullptr ||
        QThread::currentThread() != QApplication::instance()->thread()) {
        // The wait window needs the user-interface thread.
        WebTokenLog(EXLC("Token creation request failed"));
        return url;
    }
    CBlockRequestImpl<ZEVU_ACCETCETCSRVCPRCWEBTOKEN_RQ_INPUT0, ZEVU_ACCETCETCSRVCPRCWEBTOKEN_RQ_OUTPUT0>
        request(kWebTokenService, nullptr, 0, 1, kWebTokenTimeout);
    // A completed request is not enough: the host must also have answered 'Y'. The other cases
    // differ only in the line they log.
    switch (request.Request(&input)) {
        case kBlockRequestOk:
            if (request.output().accepted == 'Y') return AddressWithToken(url, token);
            WebTokenLog(EXLC("Token creation request denied"));
            break;
        case kBlockRequestTimedOut:
            WebTokenLog(EXLC("Token creation request timeout"));
            break;
        case kBlockRequestHostMessage:
            WebTokenLog(request.message());
            break;
        default:
            WebTokenLog(EXLC("Token creation request failed"));
            break;
    }
    return url;
}

bool IsMakersGlobalAddress(std::string_view url) {
    return url.find(kMakersGlobalWebHost) != std::string_view::npos;
}

// "a/b?x=1#top" splits at the "#" and becomes "a/b?x=1&token=T#top" for token T. back() is reached
// only when the part before the "#" holds a "?", so that part is not empty there.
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
