/*
 * Keeps a local wall-clock time as separate fields from year to millisecond and turns it into
 * text, numbers or calendar seconds. SetLocal and Set fill the fields, the text getters format
 * them into a buffer inside the object, and the number getters pack them into decimal integers.
 * The calendar functions go back to seconds through mktime, so they use the process time zone.
 */
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "zelManage/usertrace.h"

namespace zelmng {

// The text buffer is left out of the copy, since a text getter rebuilds it from the fields.
CMngTime::CMngTime(const CMngTime& other)
    : m_wYear(other.m_wYear),
      m_wMonth(other.m_wMonth),
      m_wDay(other.m_wDay),
      m_wHour(other.m_wHour),
      m_wMinute(other.m_wMinute),
      m_wSecond(other.m_wSecond),
      m_wMilliseconds(other.m_wMilliseconds) {}

CMngTime& CMngTime::operator=(const CMngTime& other) {
    m_wYear = other.m_wYear;
    m_wMonth = other.m_wMonth;
    m_wDay = other.m_wDay;
    m_wHour = other.m_wHour;
    m_wMinute = other.m_wMinute;
    m_wSecond = other.m_wSecond;
    m_wMilliseconds = other.m_wMilliseconds;
    return *this;
}

CMngTime::~CMngTime() = default;

// A year below 1900 is read in the manner of std::tm, counted from 1900 with months from 0: 124, 0
// becomes 2024, 1. Otherwise year and month are stored as given.
void CMngTime::Set(int year, int month, int day, int hour, int minute, int second, int millisecond) {
    if (year < 1900) {
        year += 1900;
        month += 1;
    }
    m_wYear = static_cast<pal::WORD>(year);
    m_wMonth = static_cast<pal::WORD>(month);
    m_wDay = static_cast<pal::WORD>(day);
    m_wHour = static_cast<pal::WORD>(hour);
    m_wMinute = static_cast<pal::WORD>(minute);
    m_wSecond = static_cast<pal::WORD>(second);
    m_wMilliseconds = static_cast<pal::WORD>(millisecond);
}

void CMngTime::SetLocal(std::int64_t seconds, int millisecond) {
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm fields{};
    // When the conversion fails, the fields keep their earlier values.
    if (localtime_r(&t, &fields) == nullptr) return;
    Set(fields.tm_year, fields.tm_mon, fields.tm_mday, fields.tm_hour, fields.tm_min, fields.tm_sec,
        millisecond);
}

// The result points into this object, and the next text getter called on it overwrites the text.
const char* CMngTime::GetTimeText() {
    std::snprintf(m_szText, sizeof m_szText, "%02d:%02d:%02d %03d", m_wHour, m_wMinute, m_wSecond,
                  m_wMilliseconds);
    return m_szText;
}

const char* CMngTime::GetTimeTextNoColon() {
    std::snprintf(m_szText, sizeof m_szText, "%02d%02d%02d %03d", m_wHour, m_wMinute, m_wSecond,
                  m_wMilliseconds);
    return m_szText;
}

const char* CMngTime::GetDateText() {
    std::snprintf(m_szText, sizeof m_szText, "%04d%02d%02d", m_wYear, m_wMonth, m_wDay);
    return m_szText;
}

// 09:05:07 and 123 ms give 90507123. The largest time of day, 235959999, fits in an int.
int CMngTime::GetTimeNumber() const {
    return ((m_wHour * 100 + m_wMinute) * 100 + m_wSecond) * 1000 + m_wMilliseconds;
}

int CMngTime::GetDateNumber() const {
    return (m_wYear * 100 + m_wMonth) * 100 + m_wDay;
}

// The factor leaves nine digits for the time, so keys sort by date first: 20240315 with 90507123
// gives 20240315090507123.
std::uint64_t CMngTime::GetTimeKey() const {
    return static_cast<std::uint64_t>(GetDateNumber()) * 1000000000ull +
           static_cast<std::uint64_t>(GetTimeNumber());
}

std::int64_t CMngTime::GetCalendarSeconds() const {
    if (m_wYear < 1900) return -1;
    std::tm fields{};
    fields.tm_year = m_wYear - 1900;
    fields.tm_mon = m_wMonth - 1;
    fields.tm_mday = m_wDay;
    fields.tm_hour = m_wHour;
    fields.tm_min = m_wMinute;
    fields.tm_sec = m_wSecond;
    // -1 lets mktime work out whether daylight saving time applies.
    fields.tm_isdst = -1;
    return static_cast<std::int64_t>(std::mktime(&fields));
}

// Gives 01:01:01 local time on that day, or -1 for a value out of range.
std::int64_t CMngTime::DateToCalendar(int year, int month, int day) {
    if (year < 1900 || month < 1 || month > 12 || day < 1 || day > 31) return -1;
    std::tm fields{};
    fields.tm_year = year - 1900;
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    fields.tm_hour = 1;
    fields.tm_min = 1;
    fields.tm_sec = 1;
    fields.tm_isdst = -1;
    return static_cast<std::int64_t>(std::mktime(&fields));
}

}  // namespace zelmng
