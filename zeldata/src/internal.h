#pragma once

// Helpers shared by the parts of zeldata: folders, the text reader and field cutter, whole-file
// writes, the theme colour and the registered window messages.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "pal/types.h"
#include "zeldata/accinfo.h"

namespace zeldata {

// The text handed out where there is nothing to give: never null.
inline constexpr char kEmpty[] = "";

// A file larger than this is taken for damage by the readers of the field files, and their
// writers refuse to write one: the field files hold short names and small numbers.
inline constexpr std::size_t kMaxFileBytes = 16u << 20;

// Reader of small text files: the file's lines cut at every run of CR and LF (so no empty
// line appears), bytes kept as they are.
class CTextLineReader {
public:
    bool Load(const char* path);
    bool NextLine(std::string& line);

private:
    std::vector<std::string> lines_;
    std::size_t cursor_ = 0;
};

// Cuts the text before the first separator off `rest` into `field`; false when `rest` was empty.
bool CutField(std::string& rest, std::string& field, char separator);

namespace detail {

inline constexpr const char* kBlanks = " \t\v\n\r";

// Folder of a path kind (GetRawSystemPath) unless a test has set its own.
std::string SysPath(int kind);
void SetSysPathForTest(int kind, const std::string& folder);

// The common dialog library of the program folder, opened with dlopen: "zelcommondlg.so", then the
// shipped "libzelcommondlg.so" (names found without regard to case). Null when neither loads;
// `tried` then names what was looked for.
void* OpenDialogLibrary(std::string& tried);

// `folder` + "/" + `name`, the existing file found without regard to case.
std::string JoinPath(const std::string& folder, std::string_view name);

void TrimBoth(std::string& text);
void TrimRight(std::string& text);

// The customer number as the key of the user's data (file names, the server's copies): the
// sign-on record's field up to its first zero byte, without the blanks that pad it.
std::string CustomerKey(std::string customerNo);

// Writes the whole file through a temporary file in the same folder and a rename, so that a
// crash never leaves half a file. false when it cannot be written.
bool WriteFileAtomic(const std::string& path, std::string_view bytes);
bool FileExists(const std::string& path);
// Copies a regular file over `to` whole or not at all (a new file beside it, then a rename): on a
// failure, a full disk included, `to` keeps what it held. false when `from` is no regular file,
// cannot be read, or the copy cannot be written.
bool CopyFileOver(const std::string& from, const std::string& to);

// The PC client's shared data keys; false without a source.
// The PC client's data keys through the request API of this process (WexMain32); zeldata asks
// it whenever no other source was set.
IWexDataSource& WexMainDataSource();
bool WexGetData(int key, const WexValue& in, WexValue& out);
bool WexSetData(int key, const WexValue& in);

// The user's settings folder: registry "Path" under the product root and the project name
// (data key 35); "" when unknown.
std::string SettingsFolder();
// The data folder: registry "Path" under the trade root; "".
std::string DataFolder();

// Theme colour of a role (zelGetColor2(role, 0) of the drawing library); 0 without it.
pal::COLORREF ThemeColor(unsigned role);

// Numbers of the registered messages, registered on first use.
pal::UINT MsgExclusionChanged();
pal::UINT MsgPortDataChanged();
pal::UINT MsgMktWatchChanged();

// The date of the generation backups ("yyyymmdd"); empty: today.
void SetTodayForTest(const std::string& today);

}  // namespace detail

// A file of the system data folder.
inline std::string SystemData(const char* name) {
    return detail::JoinPath(detail::SysPath(6), name);
}

}  // namespace zeldata
