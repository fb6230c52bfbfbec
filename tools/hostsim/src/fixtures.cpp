/*
 * Turns the fixture folder's files into the replies and streams the host sends, and keeps the
 * parsed results so that an unchanged file isn't parsed at each request. Reply and Stream both go
 * through Load, which first takes the waiting change reports, then decides whether the kept entry
 * still holds, and calls the parser only when it doesn't. For a reply, PickReply then chooses a
 * block by the request's bytes and by the number of requests already served. Watch and TakeChanges
 * share the inotify descriptor and the `watches_` map, and act on the cache through the `vouched`
 * flags alone. CheckFolder runs the same parsers over whole folders without the cache.
 */
#include "fixtures.h"

#include <limits.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace hostsim {

namespace {

// Gives -1 for anything but a hex digit; the decoders test the sign, which also lets them use -1
// for a digit that isn't there.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A subject names a file directly; one that could leave the folder is refused.
bool SafeName(const std::string& subject) {
    return !subject.empty() && subject.find('/') == std::string::npos && subject != "." && subject != "..";
}

struct Line {
    std::string keyword, rest;
    int number = 0;  // in the file, from 1
};

std::string At(const Line& l) {
    return "line " + std::to_string(l.number) + ": ";
}

// Reads the lines of a fixture file: keyword, one blank, the rest. Blank lines and lines
// starting with '#' are skipped.
std::optional<std::vector<Line>> ReadLines(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::vector<Line> lines;
    std::string s;
    for (int number = 1; std::getline(in, s); ++number) {
        // The file is opened as binary, so CRLF endings arrive here. Without this a keyword would
        // end in '\r' and not be recognised. It comes before the empty test, so a line holding
        // only '\r' counts as blank.
        if (!s.empty() && s.back() == '\r') s.pop_back();
        if (s.empty() || s[0] == '#') continue;
        // Only the first blank separates: "data  x" with two blanks gives the rest " x", and
        // blanks at the end of a line stay part of the data.
        const auto sp = s.find(' ');
        lines.push_back(sp == std::string::npos ? Line{s, {}, number}
                                                : Line{s.substr(0, sp), s.substr(sp + 1), number});
    }
    return lines;
}

std::optional<StreamFixture> ParseStream(const std::vector<Line>& lines, std::string* error) {
    StreamFixture f;
    // These point into `lines` and remember where the keyword stood. The rules that span lines can
    // be checked only after the loop, since the lines may come in any order, and their messages
    // still need a line number.
    const Line* repeat = nullptr;
    const Line* stamp = nullptr;
    for (const Line& l : lines) {
        std::string bytes;
        bool ok = true;
        if (l.keyword == "data") {
            ok = DecodeText(l.rest, &bytes);
            f.items.push_back(bytes);
        } else if (l.keyword == "hexdata") {
            ok = DecodeHex(l.rest, &bytes);
            f.items.push_back(bytes);
        } else if (l.keyword == "interval") {
            // std::stoi throws when there is no number or it doesn't fit an int; both become a bad
            // line.
            try {
                f.intervalMs = std::stoi(l.rest);
            } catch (...) {
                ok = false;
            }
            ok = ok && f.intervalMs >= 0;
        } else if (l.keyword == "cipher") {
            f.cipher = true;
        } else if (l.keyword == "stamp" && l.rest.empty()) {
            f.stamp = true;
            stamp = &l;
        } else if (l.keyword == "repeat" && l.rest.empty()) {
            f.repeat = true;
            repeat = &l;
        } else if (l.keyword == "time" && !l.rest.empty() && l.rest.size() <= 5 &&
                   l.rest.find_first_not_of("0123456789") == std::string::npos) {
            // The limit of five digits keeps the value at 99999 or below, so std::stoul can't
            // throw here.
            f.timeAt.push_back(std::stoul(l.rest));
        } else {
            ok = false;
        }
        if (!ok) {
            *error = At(l) + "bad line '" + l.keyword + "'";
            return std::nullopt;
        }
    }
    // The stamp is written into the data as it goes out: into enciphered data, or past the end
    // of a short publication, it would break the record.
    if (stamp != nullptr && f.cipher) {
        *error = At(*stamp) + "bad line 'stamp' (a stamped stream is not enciphered)";
        return std::nullopt;
    }
    // Each item must be long enough, not just the first: one of 39 bytes fails the file, one of 40
    // passes.
    if (stamp != nullptr && std::any_of(f.items.begin(), f.items.end(),
                                        [](const std::string& item) { return item.size() < kStampBytes; })) {
        *error = At(*stamp) + "bad line 'stamp' (a publication shorter than " + std::to_string(kStampBytes) +
                 " bytes)";
        return std::nullopt;
    }
    // A stream that starts again at once would never leave the host's loop.
    if (repeat != nullptr && f.intervalMs == 0) {
        *error = At(*repeat) + "bad line 'repeat' (no interval)";
        return std::nullopt;
    }
    return f;
}

}  // namespace

// Turns `a\x41\n` into 'a', 'A' and a line feed. On false `out` holds what was decoded up to the
// bad escape, so callers must not use it.
bool DecodeText(const std::string& in, std::string* out) {
    out->clear();
    for (std::size_t i = 0; i < in.size(); ++i) {
        if (in[i] != '\\') {
            *out += in[i];
            continue;
        }
        // Steps onto the character after the backslash; a lone backslash at the end of the text is
        // an error.
        if (++i >= in.size()) return false;
        switch (in[i]) {
            case '\\':
                *out += '\\';
                break;
            case 'n':
                *out += '\n';
                break;
            case 'r':
                *out += '\r';
                break;
            case 't':
                *out += '\t';
                break;
            case '0':
                *out += '\0';
                break;
            case 'x': {
                // Here `i` is on the 'x'. A text that ends too early, such as `\x4`, gives -1 for
                // the absent digit and is refused instead of being read past its end.
                const int hi = i + 1 < in.size() ? HexDigit(in[i + 1]) : -1;
                const int lo = i + 2 < in.size() ? HexDigit(in[i + 2]) : -1;
                if (hi < 0 || lo < 0) return false;
                *out += static_cast<char>(hi * 16 + lo);
                // Leaves `i` on the second digit; the loop's own step moves past it.
                i += 2;
                break;
            }
            default:
                return false;
        }
    }
    return true;
}

bool DecodeHex(const std::string& in, std::string* out) {
    out->clear();
    // The high digit waiting for its partner, or -1 between bytes. "4a 4B" gives two bytes; "4 a"
    // fails at the blank and "4a4" at the end, both with a digit still waiting. An empty text is
    // valid and gives no bytes.
    int hi = -1;
    for (char c : in) {
        if (c == ' ' || c == '\t') {
            if (hi >= 0) return false;
            continue;
        }
        const int d = HexDigit(c);
        if (d < 0) return false;
        if (hi < 0) {
            hi = d;
        } else {
            *out += static_cast<char>(hi * 16 + d);
            hi = -1;
        }
    }
    return hi < 0;
}

std::optional<std::vector<ReplyBlock>> ReadReplyFile(const std::string& path, std::string* error) {
    const auto lines = ReadLines(path);
    if (!lines) return std::nullopt;
    // Block 0 takes the lines before the first "reply" and has no condition. `blockLines` runs
    // parallel to `blocks`, so both must grow together.
    std::vector<ReplyBlock> blocks(1);
    std::vector<int> blockLines(1, 0);  // the line of each block's "reply"
    bool ended = false;  // an error line ends its reply: lines up to the next "reply" are ignored
    auto bad = [&](const std::string& why) {
        *error = why;
        return std::vector<ReplyBlock>{};
    };
    for (const Line& l : *lines) {
        if (l.keyword == "reply") {
            ReplyBlock b;
            std::istringstream in(l.rest);
            std::string offset, hex;
            while (in >> offset) {
                std::string bytes;
                // An offset needs its hex bytes beside it. At most nine decimal digits are let
                // through, so std::stoul below can't throw. "reply 0 41 4 4243" asks for "A" at
                // offset 0 and "BC" at offset 4.
                if (!(in >> hex) || offset.find_first_not_of("0123456789") != std::string::npos ||
                    offset.size() > 9 || !DecodeHex(hex, &bytes) || bytes.empty())
                    return bad(At(l) + "bad line 'reply " + l.rest + "'");
                b.match.emplace_back(std::stoul(offset), bytes);
                // Joining with single blanks makes the key independent of the spacing in the file.
                // The hex digits stay as written, so "4a" and "4A" are different keys though they
                // match the same byte.
                b.condition += (b.condition.empty() ? "" : " ") + offset + " " + hex;
            }
            blocks.push_back(std::move(b));
            blockLines.push_back(l.number);
            ended = false;
            continue;
        }
        // After an error part even unknown keywords pass unread until the next "reply".
        if (ended) continue;
        if (l.keyword == "compress" && l.rest.empty()) {
            blocks.back().reply.compress = true;
            continue;
        }
        if (l.keyword == "continues" && l.rest.empty()) {
            blocks.back().reply.continues = true;
            continue;
        }
        if (l.keyword == "message") {
            if (!DecodeText(l.rest, &blocks.back().reply.message)) return bad(At(l) + "bad line 'message'");
            continue;
        }
        ReplyPart p;
        bool ok = true;
        if (l.keyword == "data") {
            ok = DecodeText(l.rest, &p.bytes);
        } else if (l.keyword == "hexdata") {
            ok = DecodeHex(l.rest, &p.bytes);
        } else if (l.keyword == "echo") {
            p.kind = ReplyPart::Kind::Echo;
        } else if (l.keyword == "error") {
            p.kind = ReplyPart::Kind::Error;
            ok = DecodeText(l.rest, &p.bytes);
        } else {
            ok = false;
        }
        if (!ok) return bad(At(l) + "bad line '" + l.keyword + "'");
        ended = p.kind == ReplyPart::Kind::Error;
        blocks.back().reply.parts.push_back(std::move(p));
    }
    // Lines before the first "reply" line make a reply of their own only when there are any.
    for (std::size_t i = 1; i < blocks.size(); ++i)
        if (blocks[i].reply.parts.empty())
            return bad("line " + std::to_string(blockLines[i]) + ": no reply part");
    // Must follow the loop above: erasing the front shifts the blocks against `blockLines`.
    if (blocks.front().reply.parts.empty()) blocks.erase(blocks.begin());
    if (blocks.empty()) return bad("no reply part");
    return blocks;
}

// With two blocks "reply 0 41" and one without a condition, three requests "A" get the first, the
// second and again the second reply, while "B" gets the unconditioned one. The result points into
// `blocks` and lives no longer than they do.
const ReplyFixture* PickReply(const std::vector<ReplyBlock>& blocks, const std::string& data,
                              std::map<std::string, int>& served) {
    auto matches = [&](const ReplyBlock& b) {
        // All pairs must match. The offset test comes first because std::string::compare throws
        // when the position lies past the end.
        for (const auto& [offset, bytes] : b.match)
            if (offset > data.size() || data.compare(offset, bytes.size(), bytes) != 0) return false;
        return true;
    };
    const ReplyBlock* first = nullptr;
    for (const ReplyBlock& b : blocks)
        if (!b.match.empty() && matches(b)) {
            first = &b;
            break;
        }
    if (first == nullptr)
        for (const ReplyBlock& b : blocks)
            if (b.match.empty()) {
                first = &b;
                break;
            }
    if (first == nullptr) return nullptr;
    std::vector<const ReplyBlock*> sequence;
    // Blocks of one sequence needn't stand next to each other in the file. `first` is among them,
    // so the list is never empty.
    for (const ReplyBlock& b : blocks)
        if (b.condition == first->condition) sequence.push_back(&b);
    const int n = served[first->condition]++;
    return &sequence[std::min<std::size_t>(static_cast<std::size_t>(n), sequence.size() - 1)]->reply;
}

Fixtures::~Fixtures() {
    if (notify_ >= 0) ::close(notify_);
}

template <class T, class Read>
const Fixtures::Cached<T>* Fixtures::Load(std::map<std::string, Cached<T>>& cache, const char* folder,
                                          const std::string& name, Read read) {
    // Must come before the lookup: a waiting report may withdraw the `vouched` flag that the
    // shortcut below relies on.
    TakeChanges();
    const std::string path = dir_ + "/" + folder + "/" + name;
    const auto it = cache.find(path);
    if (it != cache.end() && it->second.vouched) return &it->second;
    // Watched before the look: a change after it is reported.
    const bool watched = Watch(folder);
    // Taken before the read, so that a file changed while it is being read is kept under its
    // earlier stamp and a later look can notice the difference.
    const auto stamp = pal::FileStamp::Of(path);
    if (!stamp) {
        cache.erase(path);
        return nullptr;
    }
    Cached<T>& c = it != cache.end() ? it->second : cache[path];
    // Inserting into a std::map leaves its iterators valid, so `it` still equals end() for an
    // entry made just now, which forces the first read.
    if (it == cache.end() || !c.stamp.Unchanged(*stamp)) {
        c.stamp = *stamp;
        // The parsers set the error only on a problem; an old message would otherwise outlive the
        // corrected line.
        c.error.clear();
        c.value = read(path, &c.error);
    }
    // A stamp that matches itself had settled. A link or a second name could change the file
    // without a report on this folder.
    struct stat st {};
    // lstat doesn't follow a symbolic link, so a link fails S_ISREG. A file failing any of these
    // tests is still cached, but its stamp is taken again at the next use.
    c.vouched = watched && stamp->Unchanged(*stamp) && ::lstat(path.c_str(), &st) == 0 &&
                S_ISREG(st.st_mode) && st.st_nlink == 1;
    return &c;
}

// Failure to create the descriptor or watch the fixture folder is final and turns reports off.
// Failure to watch one subfolder is not: the next Load tries again.
bool Fixtures::Watch(const char* folder) {
    if (notifyFailed_) return false;
    if (notify_ < 0) {
        notify_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        const int root = notify_ < 0
                             ? -1
                             : ::inotify_add_watch(notify_, dir_.c_str(),
                                                   IN_ONLYDIR | IN_CREATE | IN_DELETE | IN_MOVED_FROM |
                                                       IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF);
        if (root < 0) {
            if (notify_ >= 0) ::close(notify_);
            notify_ = -1;
            notifyFailed_ = true;
            return false;
        }
        watches_[root] = "";
    }
    for (const auto& [wd, name] : watches_)
        if (name == folder) return true;
    const int wd =
        ::inotify_add_watch(notify_, (dir_ + "/" + folder).c_str(),
                            IN_ONLYDIR | IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_CREATE | IN_DELETE |
                                IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF);
    if (wd < 0) return false;
    // When both folders are one directory the kernel returns the same descriptor, and the later
    // name replaces the earlier. Asking again for the other name just sets the same watch.
    watches_[wd] = folder;
    return true;
}

// Mostly one read that finds nothing.
void Fixtures::TakeChanges() {
    if (notify_ < 0) return;
    // The reports are read in place through a cast pointer, so the buffer needs their alignment.
    alignas(inotify_event) char buf[16 * 1024];
    for (;;) {
        const ssize_t n = ::read(notify_, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        // The descriptor doesn't block: with nothing waiting, read fails and the loop ends.
        if (n <= 0) return;
        for (ssize_t at = 0; at < n;) {
            const auto* e = reinterpret_cast<const inotify_event*>(buf + at);
            // Reports vary in length: a fixed header, then `len` bytes of padded name. `e` still
            // points at the current one after the step.
            at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
            const auto w = watches_.find(e->wd);
            // The kernel has dropped this watch; forgetting it lets Watch add a new one. `w` is
            // invalid after the erase, and the IN_IGNORED test below succeeds before `w` would be
            // looked at.
            if ((e->mask & IN_IGNORED) != 0 && w != watches_.end()) watches_.erase(w);
            // A lost report, a folder gone, replaced or renamed: nothing kept is vouched for.
            if ((e->mask & (IN_Q_OVERFLOW | IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT)) != 0 ||
                w == watches_.end() || w->second.empty() || e->len == 0)
                UnvouchAll();
            else
                Unvouch(e->name);
        }
        // A read that left room for another report has taken them all.
        if (static_cast<std::size_t>(n) + sizeof(inotify_event) + NAME_MAX + 1 <= sizeof buf) return;
    }
}

// Both kinds: rq/ and pb/ may be one folder.
void Fixtures::Unvouch(const std::string& name) {
    // The entry keeps its value: the next Load compares stamps and parses again only if they
    // differ. Names that were never loaded are ignored.
    if (const auto r = replies_.find(dir_ + "/rq/" + name); r != replies_.end()) r->second.vouched = false;
    if (const auto s = streams_.find(dir_ + "/pb/" + name); s != streams_.end()) s->second.vouched = false;
}

void Fixtures::UnvouchAll() {
    for (auto& [path, c] : replies_)
        c.vouched = false;
    for (auto& [path, c] : streams_)
        c.vouched = false;
}

const ReplyFixture* Fixtures::Reply(const std::string& subject, const std::string& data, std::string* error) {
    if (!SafeName(subject)) return nullptr;
    const auto* file = Load(replies_, "rq", subject, ReadReplyFile);
    if (file == nullptr) return nullptr;
    // The message is kept with the entry, so a bad file reports it at each request, not only when
    // it was parsed.
    if (!file->error.empty()) *error = "rq/" + subject + ": " + file->error;
    if (!file->value || file->value->empty()) return nullptr;
    // The counts are kept apart from the cached file, so a rewritten file goes on in its sequences
    // where the old one stood.
    return PickReply(*file->value, data, served_[subject]);
}

const StreamFixture* Fixtures::Stream(const std::string& subject, std::string* error) {
    if (!SafeName(subject)) return nullptr;
    const auto* file = Load(streams_, "pb", subject, [](const std::string& path, std::string* why) {
        const auto lines = ReadLines(path);
        return lines ? ParseStream(*lines, why) : std::nullopt;
    });
    if (file == nullptr) return nullptr;
    if (!file->error.empty()) *error = "pb/" + subject + ": " + file->error;
    return file->value ? &*file->value : nullptr;
}

std::vector<std::string> CheckFolder(const std::string& dir) {
    namespace fs = std::filesystem;
    std::vector<std::string> problems;
    for (const char* kind : {"rq", "pb"}) {
        std::error_code ec;
        std::vector<fs::path> files;
        // With the error code a folder that can't be opened yields no entries, and so no problem
        // is reported for it.
        for (const auto& entry : fs::directory_iterator(fs::path(dir) / kind, ec))
            if (entry.is_regular_file(ec)) files.push_back(entry.path());
        // Directory order is unspecified; sorting keeps the report the same from run to run.
        std::sort(files.begin(), files.end());
        for (const fs::path& file : files) {
            std::string error;
            if (std::string(kind) == "rq") {
                // A bad line still returns a list, though an empty one, so only a file that can't
                // be opened gets this text and the parser's message is kept.
                if (!ReadReplyFile(file.string(), &error)) error = "cannot be read";
            } else if (const auto lines = ReadLines(file.string()); !lines) {
                error = "cannot be read";
            } else {
                ParseStream(*lines, &error);
            }
            if (!error.empty()) problems.push_back(file.string() + ": " + error);
        }
    }
    return problems;
}

}  // namespace hostsim
