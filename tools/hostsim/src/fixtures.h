#pragma once

// Fixture files of hostsim (format in fixtures/README.md): one file per request subject
// under rq/ with the reply parts, one per subject under pb/ with a publication stream.
// Files are read at each use, so a test may write them while hostsim runs.

#include <optional>
#include <string>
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

class Fixtures {
public:
    explicit Fixtures(std::string dir) : dir_(std::move(dir)) {}

    // The reply of a subject; nullopt when there is no usable file. `error` names a bad line.
    std::optional<ReplyFixture> Reply(const std::string& subject, std::string* error) const;
    std::optional<StreamFixture> Stream(const std::string& subject, std::string* error) const;

private:
    std::string dir_;
};

// Decodes the escapes of a fixture text (\\ \n \r \t \0 \xHH); false on a bad escape.
bool DecodeText(const std::string& in, std::string* out);
// Decodes hexadecimal digits (blanks allowed between bytes); false on a bad digit.
bool DecodeHex(const std::string& in, std::string* out);

}  // namespace hostsim
