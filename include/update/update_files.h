#pragma once

// File routines of the update tools: "BSDIFF40" patches, bzip2 files, file identities, the
// folders of a path and the update log "dnlog.txt". Shared by the update client (FetchUpdate and
// the launcher's build) and FetchPendUpdate.

#include <cstdarg>
#include <cstdint>
#include <string>

#include "zelutil/zellog.h"

namespace update {

// The product folder under the download folder.
inline constexpr char kProductFolder[] = "Quillbarrow";

// Result of bspatch on any failure.
inline constexpr int kPatchFailed = 1002;

// Kinds of a FileId.
inline constexpr int kNoFileId = 0;
inline constexpr int kPeFileId = 1;
inline constexpr int kCrcFileId = 2;

struct FileId {
    int kind = kNoFileId;
    std::uint32_t value = 0;  // PE: the header check sum (its time stamp when 0); CRC: the CRC
    std::int32_t size = 0;    // PE only: the file's length
    std::uint64_t time = 0;   // PE: the header time stamp; CRC: last-write time (ns since 1970)
};

// Applies a "BSDIFF40" patch: 0, or kPatchFailed. The new file is written only on success,
// never past the new length the patch declares, and negative add or copy lengths are refused.
int bspatch(const std::string& oldPath, const std::string& newPath, const std::string& patchPath);

// Unpacks a ".bz2" file: 0 done, 1 the source cannot be opened as a bzip2 file, 2 the destination
// cannot be created, 3 the stream is damaged or not bzip2 (the destination is removed).
int DecompressBz2File(const std::string& source, const std::string& destination);

// PE identity: 0, -1 cannot open, -2 no "MZ", -3 no PE signature, -4 a seek or read failed.
int ReadPeFileId(const std::string& path, FileId& id);
// The system's own CRC of a file: 0, or the errno of the failed open (value then 0).
int ComputeFileCrc(std::uint32_t& value, std::uint64_t& time, const std::string& path);
// The CRC of bytes in memory, as ComputeFileCrc folds them.
std::uint32_t SystemCrc(const void* data, std::size_t size);
// PE identity, else CRC identity: returns and stores the kind; 0 (kind untouched) when both fail.
int GetFileId(const std::string& path, FileId& id);
// "%08X" of the value; empty for kind 0.
std::string FileIdText(const FileId& id);

// Creates every folder named in `path` ('/' or '\' separated); the last component is a file
// name and is not created.
void MakePathFolders(const std::string& path);

// The update log: base/Quillbarrow/down/dnlog.txt, rotated to dnlog.bak past 500000 bytes. One
// log per process; every function is a no-op while it is closed.
inline constexpr long kUpdateLogLimit = 500000;
int OpenUpdateLog(const std::string& baseFolder);
void WriteUpdateLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
void WriteUpdateLogV(const char* format, va_list args);
void WriteUpdateLogTime();
// A new entry: a line break, ">", the time of day, a blank (unless the text starts with one)
// and the text.
void WriteUpdateLogEntry(const std::string& text);
// A line of ZELLOG_TAG_DNLOG: an error is a new line with the time of day, the source location
// and the text; any other kind is an entry (WriteUpdateLogEntry).
void WriteUpdateLogLine(ZELWEXLOG_FLAG kind, const char* file, unsigned line, const char* text);
void CloseUpdateLog();
bool IsUpdateLogOpen();

}  // namespace update

// The update log's tag: ZLOG_ERR(ZELLOG_TAG_DNLOG, ...) writes an error entry to "dnlog.txt".
inline constexpr ZELLOG_TAG ZELLOG_TAG_DNLOG{"UPDATE", -1, nullptr, &update::WriteUpdateLogLine};
