/*
 * Implements a date-time held as one double, whole days since 1899-12-30 plus the fraction of the
 * day, and the chart value that carries such a date. SetDateTime checks the fields and packs them
 * into m_dt; the getters unpack them again through Split. Both directions rest on a pair of
 * day-count helpers that must stay exact inverses, since validation also depends on their round
 * trip.
 */
#include "GraphPane_MFC/chartvalue.h"

#include <cmath>

#include "pal/clock.h"
#include "pal/text.h"

namespace graphpane {

CObject::~CObject() = default;

namespace {

constexpr int kEpochToOle = 25569;  // days from 1899-12-30 to 1970-01-01

// Days since 1970-01-01 of a civil date (proleptic Gregorian).
long DaysFromCivil(int y, int m, int d) {
    // Years are counted from March, which puts the leap day last; January and February belong to
    // the year before.
    y -= m <= 2 ? 1 : 0;
    const long era = (y >= 0 ? y : y - 399) / 400;
    const long yoe = y - era * 400;
    const long doy = (153L * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // For 1970-01-01: era 4, yoe 369, doy 306, doe 135080, and 584388 + 135080 - 719468 = 0.
    return era * 146097 + doe - 719468;
}

void CivilFromDays(long z, int& y, int& m, int& d) {
    z += 719468;
    const long era = (z >= 0 ? z : z - 146096) / 146097;
    const long doe = z - era * 146097;
    // Takes out the leap days gathered so far, so that dividing by 365 cannot run into the next
    // year.
    const long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(yoe + era * 400 + (m <= 2 ? 1 : 0));
}

bool FieldsValid(int year, int month, int day, int hour, int minute, int second) {
    if (year < 100 || year > 9999 || month < 1 || month > 12 || day < 1) return false;
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59) return false;
    int y = 0, m = 0, d = 0;
    // The day has no upper check above; the round trip catches it. 2023-02-30 comes back as March
    // 2 and is rejected.
    CivilFromDays(DaysFromCivil(year, month, day), y, m, d);
    return y == year && m == month && d == day;
}

}  // namespace

COleDateTime::COleDateTime(int year, int month, int day, int hour, int minute, int second) {
    SetDateTime(year, month, day, hour, minute, second);
}

COleDateTime COleDateTime::GetCurrentTime() {
    const pal::SYSTEMTIME now = pal::GetLocalTime();
    return COleDateTime(now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond);
}

int COleDateTime::SetDateTime(int year, int month, int day, int hour, int minute, int second) {
    if (!FieldsValid(year, month, day, hour, minute, second)) {
        // m_dt keeps its former value; only the status tells that the call failed.
        m_status = invalid;
        return 1;
    }
    // The time is added forward even for days before day 0: 1899-12-29 06:00 is -1 + 0.25 = -0.75.
    // Split needs floor, not truncation, to undo this.
    m_dt = static_cast<double>(DaysFromCivil(year, month, day) + kEpochToOle) +
           (hour * 3600.0 + minute * 60.0 + second) / 86400.0;
    m_status = valid;
    return 0;
}

COleDateTime::Fields COleDateTime::Split() const {
    Fields f{};
    long days = static_cast<long>(std::floor(m_dt));
    // Rounded because most day fractions are inexact in binary, and truncating could lose a
    // second.
    long seconds = std::lround((m_dt - static_cast<double>(days)) * 86400.0);
    // A fraction that rounds up to a full day becomes midnight of the next day instead of hour 24.
    if (seconds >= 86400) {
        ++days;
        seconds -= 86400;
    }
    CivilFromDays(days - kEpochToOle, f.year, f.month, f.day);
    f.hour = static_cast<int>(seconds / 3600);
    f.minute = static_cast<int>(seconds / 60 % 60);
    f.second = static_cast<int>(seconds % 60);
    return f;
}

int COleDateTime::GetYear() const {
    return Split().year;
}
int COleDateTime::GetMonth() const {
    return Split().month;
}
int COleDateTime::GetDay() const {
    return Split().day;
}
int COleDateTime::GetHour() const {
    return Split().hour;
}
int COleDateTime::GetMinute() const {
    return Split().minute;
}
int COleDateTime::GetSecond() const {
    return Split().second;
}

}  // namespace graphpane

CChartValue::CChartValue() : m_Date(1977, 1, 1, 1, 1, 0) {
    for (double& v : m_dValue)
        v = 0.0;
}

CChartValue::~CChartValue() = default;
