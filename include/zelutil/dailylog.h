#pragma once

// The daily log file: one text file a day, "<folder>/YYYYMMDD.log", lines formed as
// "hh:mm:ss:mmm,<module>,<ERROR|DEBUG>,<text>\r\n". One source, compiled into zelutil's
// daily log object and zelManage's client log, which both write these files.

#include <string>
#include <string_view>
#include <vector>

namespace zelutil::dailylog {

// Level 1 is "ERROR", any other "DEBUG". The time is the local time of the call.
std::string FormatLine(std::string_view module, int level, std::string_view text);
// "<folder>/YYYYMMDD.log" for today's local date.
std::string TodayFileName(const std::string& folder);
// Appends the lines, in order, to today's file in `folder` (created when missing, one level).
// The file is held exclusively while written; when another process holds it, or it cannot be
// opened or written, returns false and the caller keeps the lines for its next try.
bool AppendLines(const std::string& folder, const std::vector<std::string>& lines);

}  // namespace zelutil::dailylog
