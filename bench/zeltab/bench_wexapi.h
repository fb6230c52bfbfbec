#pragma once

// What the zelTab benches share: the request API answered from memory (bench_wexapi.cpp defines
// the Wex* functions the cells call; a program linked with it takes precedence over the
// library's, so that only the cells' own work is measured), the writing of reply records, and a
// run of the program inside an installation root of its own.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace zeltabbench {

// The reply the next WexGetRp reads and the flag word it gives with it.
extern std::string g_reply;
extern int g_replyFlags;
// The id of the last request or subscription made: ids count up from 1001.
extern int g_lastId;

// Writes the low `bytes` bytes of v big-endian at `at`.
void PutBE(std::string& s, std::size_t at, std::uint64_t v, int bytes);

// Runs the benchmarks offscreen; `setUp` runs once the application object exists. The exit
// status.
int BenchMain(int argc, char** argv, const std::function<void()>& setUp = {});
// The same inside an installation root: the program runs itself again in a temporary root (a copy
// of the program and of the libraries of the build's `tradeDir` that it loaded), after `prepare`
// has filled the root's trade folder.
int BenchMainInRoot(int argc, char** argv, const char* tradeDir,
                    const std::function<void(const std::filesystem::path& trade)>& prepare);

}  // namespace zeltabbench
