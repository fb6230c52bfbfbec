#include "fixtures.h"

#include <fstream>

namespace hostsim {

namespace {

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
};

// Reads the lines of a fixture file: keyword, one blank, the rest. Blank lines and lines
// starting with '#' are skipped.
std::optional<std::vector<Line>> ReadLines(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::vector<Line> lines;
    std::string s;
    while (std::getline(in, s)) {
        if (!s.empty() && s.back() == '\r') s.pop_back();
        if (s.empty() || s[0] == '#') continue;
        const auto sp = s.find(' ');
        lines.push_back(sp == std::string::npos ? Line{s, {}} : Line{s.substr(0, sp), s.substr(sp + 1)});
    }
    return lines;
}

}  // namespace

bool DecodeText(const std::string& in, std::string* out) {
    out->clear();
    for (std::size_t i = 0; i < in.size(); ++i) {
        if (in[i] != '\\') {
            *out += in[i];
            continue;
        }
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
                const int hi = i + 1 < in.size() ? HexDigit(in[i + 1]) : -1;
                const int lo = i + 2 < in.size() ? HexDigit(in[i + 2]) : -1;
                if (hi < 0 || lo < 0) return false;
                *out += static_cast<char>(hi * 16 + lo);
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

std::optional<ReplyFixture> Fixtures::Reply(const std::string& subject, std::string* error) const {
    if (!SafeName(subject)) return std::nullopt;
    const auto lines = ReadLines(dir_ + "/rq/" + subject);
    if (!lines) return std::nullopt;
    ReplyFixture f;
    for (const Line& l : *lines) {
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
        if (!ok) {
            *error = "rq/" + subject + ": bad line '" + l.keyword + "'";
            return std::nullopt;
        }
        f.parts.push_back(std::move(p));
        if (f.parts.back().kind == ReplyPart::Kind::Error) break;
    }
    if (f.parts.empty()) {
        *error = "rq/" + subject + ": no reply part";
        return std::nullopt;
    }
    return f;
}

std::optional<StreamFixture> Fixtures::Stream(const std::string& subject, std::string* error) const {
    if (!SafeName(subject)) return std::nullopt;
    const auto lines = ReadLines(dir_ + "/pb/" + subject);
    if (!lines) return std::nullopt;
    StreamFixture f;
    for (const Line& l : *lines) {
        std::string bytes;
        bool ok = true;
        if (l.keyword == "data") {
            ok = DecodeText(l.rest, &bytes);
            f.items.push_back(bytes);
        } else if (l.keyword == "hexdata") {
            ok = DecodeHex(l.rest, &bytes);
            f.items.push_back(bytes);
        } else if (l.keyword == "interval") {
            try {
                f.intervalMs = std::stoi(l.rest);
            } catch (...) {
                ok = false;
            }
            ok = ok && f.intervalMs >= 0;
        } else if (l.keyword == "cipher") {
            f.cipher = true;
        } else {
            ok = false;
        }
        if (!ok) {
            *error = "pb/" + subject + ": bad line '" + l.keyword + "'";
            return std::nullopt;
        }
    }
    return f;
}

}  // namespace hostsim
