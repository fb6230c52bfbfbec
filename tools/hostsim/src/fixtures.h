#pragma once

// Fixture files of hostsim (format in README.md): one file per request subject under rq/ with
// its replies, one per subject under pb/ with a publication stream. Files are read at each use,
// so a test may write them while hostsim runs.

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace hostsim {

struct ReplyPart {
    enum class Kind { Data, Echo, Error };
    Kind kind = Kind::Data;
    std::string bytes;  // data of a Data part, text of an Error part
};

struct ReplyFixture {
    std::vector<ReplyPart> parts;  // at least one; an Error part is always the last
};

struct StreamFixture {
    std::vector<std::string> items;
    int intervalMs = 0;   // gap between publications
    bool cipher = false;  // publications enciphered with the session key
};

// One reply of an rq/ file with the request bytes it answers (none: any request).
struct ReplyBlock {
    std::vector<std::pair<std::size_t, std::string>> match;  // offset in the request data, bytes
    std::string condition;                                   // the match as written, its group key
    ReplyFixture reply;
};

// Reads an rq/ file into its replies, in file order; nullopt when the file cannot be read,
// an empty list (with `error` set) when a line is bad.
std::optional<std::vector<ReplyBlock>> ReadReplyFile(const std::string& path, std::string* error);

// Picks the reply for a request from the blocks of its file. Blocks with the same condition form
// a sequence: the n-th request that falls to it gets the n-th reply, the last one repeating.
// Conditioned blocks are tried in file order, the unconditioned ones last. `served` counts the
// requests per condition (the caller keeps it per subject). Null when nothing matches.
const ReplyFixture* PickReply(const std::vector<ReplyBlock>& blocks, const std::string& data,
                              std::map<std::string, int>& served);

class Fixtures {
public:
    explicit Fixtures(std::string dir) : dir_(std::move(dir)) {}

    // The reply to a request of `subject` with `data` (deciphered and uncompressed); nullopt
    // when there is no usable file or no reply matches. `error` names a bad line.
    std::optional<ReplyFixture> Reply(const std::string& subject, const std::string& data,
                                      std::string* error);
    std::optional<StreamFixture> Stream(const std::string& subject, std::string* error) const;

private:
    std::string dir_;
    std::map<std::string, std::map<std::string, int>> served_;  // subject -> condition -> requests
};

// Decodes the escapes of a fixture text (\\ \n \r \t \0 \xHH); false on a bad escape.
bool DecodeText(const std::string& in, std::string* out);
// Decodes hexadecimal digits (blanks allowed between bytes); false on a bad digit.
bool DecodeHex(const std::string& in, std::string* out);

}  // namespace hostsim
