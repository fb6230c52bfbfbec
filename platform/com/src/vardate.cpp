// VarDateFromStr: dates and times of texts in the user's locale.

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <QTime>

#include <string>

#include "pal/com/variantconv.h"
#include "pal/text.h"

namespace pal {
namespace {

// Turns a text into an OLE date, a day count from 30 December 1899 with the time of day as
// fraction. VarDateFromStr tries each date format alone and then with each time format, and
// finally the time formats by themselves. The first format that parses wins, so the order of the
// two lists decides how ambiguous texts are read.
constexpr double kSecondsPerDay = 86400.0;

// The OLE date of a day and a time of day.
DATE OleDate(const QDate& day, const QTime& time) {
    static const QDate kDayZero(1899, 12, 30);
    const auto days = static_cast<double>(kDayZero.daysTo(day));
    const double fraction = time.isValid() ? time.msecsSinceStartOfDay() / 1000.0 / kSecondsPerDay : 0.0;
    // The fraction counts away from zero on both sides of day zero: 6:00 on 29 December 1899 is
    // -1.25, while noon on 1 January 1900 is 2.5.
    return days < 0 ? days - fraction : days + fraction;
}

QStringList DateFormats(const QLocale& locale) {
    // The locale's own formats come first, so a text that fits several is read the way the user
    // writes dates.
    QStringList formats{locale.dateFormat(QLocale::ShortFormat),
                        locale.dateFormat(QLocale::LongFormat),
                        QStringLiteral("yyyy-M-d"),
                        QStringLiteral("yyyy/M/d"),
                        QStringLiteral("yyyy.M.d"),
                        QStringLiteral("yyyyMMdd")};
    formats.removeDuplicates();
    return formats;
}

QStringList TimeFormats(const QLocale& locale) {
    QStringList formats{QStringLiteral("H:mm:ss"), QStringLiteral("H:mm"),
                        locale.timeFormat(QLocale::ShortFormat), locale.timeFormat(QLocale::LongFormat)};
    formats.removeDuplicates();
    return formats;
}

}  // namespace

HRESULT VarDateFromStr(const char* text, LCID /*lcid*/, ULONG /*flags*/, DATE* out) {
    if (text == nullptr || out == nullptr) return E_INVALIDARG;
    // simplified() trims the text and reduces inner whitespace to single spaces, which the
    // combined formats below rely on.
    const QString input = QString::fromStdString(FromCp949(text)).simplified();
    if (input.isEmpty()) return DISP_E_TYPEMISMATCH;
    const QLocale locale = QLocale::system();
    const QStringList dates = DateFormats(locale);
    const QStringList times = TimeFormats(locale);
    for (const QString& d : dates) {
        const QDate day = locale.toDate(input, d);
        if (day.isValid()) {
            *out = OleDate(day, QTime());
            return S_OK;
        }
        for (const QString& t : times) {
            const QDateTime both = locale.toDateTime(input, d + QLatin1Char(' ') + t);
            if (both.isValid()) {
                *out = OleDate(both.date(), both.time());
                return S_OK;
            }
        }
    }
    for (const QString& t : times) {
        const QTime time = locale.toTime(input, t);
        // A time alone is placed on day zero, leaving just the fraction: "18:00" gives 0.75.
        if (time.isValid()) {
            *out = OleDate(QDate(1899, 12, 30), time);
            return S_OK;
        }
    }
    return DISP_E_TYPEMISMATCH;
}

}  // namespace pal
