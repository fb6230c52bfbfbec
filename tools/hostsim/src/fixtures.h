#pragma once

// Fixture files of hostsim (format in README.md): one file per request subject under rq/ with
// its replies, one per subject under pb/ with a publication stream. A file is kept as last read
// and read again when it has changed, so a test may write them while hostsim runs.
//
// Whether a kept file has changed is known without looking at it again while the kernel's change
// reports (inotify) on its folder can vouch for it: a plain file with one name, last changed more
// than two seconds before it was read, in a folder watched since before it was looked at. A
// change through its folder is reported before the call that made it returns, so a request sent
// after a fixture was written finds the report. Any other file is looked at (stat) at each use.

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "pal/paths.h"

namespace hostsim {

struct ReplyPart {
    enum class Kind { Data, Echo, Error };
    Kind kind = Kind::Data;
    std::string bytes;  // data of a Data part, text of an Error part
};

struct ReplyFixture {
    std::vector<ReplyPart> parts;  // at least one; an Error part is always the last
    bool compress = false;         // the data travels compressed, cut into as many parts
    bool continues = false;        // the answer goes on in a further request (service flag 0x40)
    std::string message;           // the message text of a data reply, between header and data
};

// The bytes a stamped publication's stamp takes: "T", 16 hex digits, " pace ", 8 digits, "+",
// 8 digits.
inline constexpr std::size_t kStampBytes = 40;

struct StreamFixture {
    std::vector<std::string> items;
    int intervalMs = 0;   // gap between publications
    bool cipher = false;  // publications enciphered with the session key
    bool repeat = false;  // after the last publication the stream starts again (needs a gap)
    // Offsets of 32-bit big-endian time-of-day fields (HHMMSS) set to the host's clock as each
    // publication goes out.
    std::vector<std::size_t> timeAt;
    // Each publication's first 40 bytes get the monotonic clock just before the write that
    // carries it, in the form of a paced record (Host::OnPace), so that a receiver on this
    // machine can time it from the send.
    bool stamp = false;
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
    ~Fixtures();
    Fixtures(const Fixtures&) = delete;
    Fixtures& operator=(const Fixtures&) = delete;

    // The reply to a request of `subject` with `data` (deciphered and uncompressed) as its file
    // was last read: valid until the next call; null when there is no usable file or no reply
    // matches. `error` names a bad line.
    const ReplyFixture* Reply(const std::string& subject, const std::string& data, std::string* error);
    // The stream of `subject` as its file was last read: valid until the next call for the
    // subject; null when there is no usable file.
    const StreamFixture* Stream(const std::string& subject, std::string* error);

private:
    // A file as last read. `value` is nullopt when it could not be used; `error` names a bad line.
    template <class T>
    struct Cached {
        pal::FileStamp stamp;
        std::optional<T> value;
        std::string error;
        bool vouched = false;  // unchanged until a change report names it
    };
    // Brings the cached `folder/name` up to date with the file, reading it with `read` only when
    // it changed; null when the file is not there.
    template <class T, class Read>
    const Cached<T>* Load(std::map<std::string, Cached<T>>& cache, const char* folder,
                          const std::string& name, Read read);
    // Takes the change reports that have come: the files they name (or all, when they cannot
    // tell) are looked at again at their next use.
    void TakeChanges();
    void Unvouch(const std::string& name);
    void UnvouchAll();
    // Watches `folder` (and the fixture folder, for a folder replaced); false when it cannot.
    bool Watch(const char* folder);

    std::string dir_;
    int notify_ = -1;                     // the inotify descriptor; -1 before the first use
    bool notifyFailed_ = false;           // no change reports: every use looks at its file
    std::map<int, std::string> watches_;  // watch descriptor -> folder ("" for the fixture folder)
    std::map<std::string, Cached<std::vector<ReplyBlock>>> replies_;  // by path
    std::map<std::string, Cached<StreamFixture>> streams_;
    std::map<std::string, std::map<std::string, int>> served_;  // subject -> condition -> requests
};

// Reads every file under the folder's rq/ and pb/ as hostsim would; one text for each file with
// a problem, naming the file and the bad line ("<path>: line N: bad line 'x'").
std::vector<std::string> CheckFolder(const std::string& dir);

// Decodes the escapes of a fixture text (\\ \n \r \t \0 \xHH); false on a bad escape.
bool DecodeText(const std::string& in, std::string* out);
// Decodes hexadecimal digits (blanks allowed between bytes); false on a bad digit.
bool DecodeHex(const std::string& in, std::string* out);

}  // namespace hostsim
