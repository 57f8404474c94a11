#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QVariant>

#include <array>
#include <stdexcept>
#include <vector>

namespace korvana::frame {

// Raised for dates outside the table, unreadable texts and bad arguments; what() is the user-facing text.
class NepaliDateError : public std::runtime_error {
public:
    explicit NepaliDateError(const QString &message)
        : std::runtime_error(message.toStdString())
    {
    }
    QString message() const { return QString::fromStdString(what()); }
};

// Month lengths of the Bikram Sambat years 2000-2090, read from the published table.
class BsCalendar {
public:
    static constexpr int FirstYear = 2000;
    static constexpr int LastYear = 2090;
    static constexpr int TotalDays = 33'238;
    // Day 1 of the table (BS 2000-01-01) is the day after this AD date.
    static QDate epoch() { return QDate(1943, 4, 13); }

    // The embedded table; throws NepaliDateError when it does not add up.
    static const BsCalendar &instance();
    // Parses "year,m1..m12" rows (a header line is skipped); throws when the table is malformed or its sum
    // is not TotalDays.
    static BsCalendar fromCsv(const QByteArray &csv);

    int monthLength(int year, int monthIndex) const;
    int yearLength(int year) const;
    // Days of the table before the first day of the year / month (month index 0-11).
    int daysBeforeYear(int year) const;
    int daysBeforeMonth(int year, int monthIndex) const;

private:
    std::vector<std::array<int, 12>> m_months;
    std::vector<int> m_yearStart; // cumulative, m_yearStart[i] = days before FirstYear + i
};

enum class CalendarLanguage { English, Nepali };

// A day of the table, seen in both calendars. Month indexes are 0-11, weekdays 0 (Sunday) - 6.
class NepaliDate {
public:
    // Today (local calendar date, through the program clock).
    NepaliDate();
    // The local calendar date of a moment.
    static NepaliDate fromMsecsSinceEpoch(qint64 ms);
    static NepaliDate fromDateTime(const QDateTime &dt);
    static NepaliDate fromAd(const QDate &date);
    // BS year, month index and day; month indexes outside 0-11 roll into neighbouring years, days past the
    // month's end into the following months.
    static NepaliDate fromBs(int year, int monthIndex, int day);
    // "YYYY-M-D", "YYYY/MM/DD", "YYYY MM DD" or the same with the day first and the year last.
    static NepaliDate parse(const QString &text);
    // Null/invalid: today; text: parse; number: time value; QDate/QDateTime: AD date;
    // list of three numbers: BS year, month index, day. Anything else is refused.
    static NepaliDate fromVariant(const QVariant &value);

    int year() const { return m_year; }
    int month() const { return m_month; }
    int date() const { return m_day; }
    int day() const;
    int dayNumber() const { return m_dayNumber; }

    QDate adDate() const;
    int adYear() const { return adDate().year(); }
    int adMonth() const { return adDate().month() - 1; }
    int adDayOfMonth() const { return adDate().day(); }

    QString format(const QString &pattern = QStringLiteral("ddd DD, MMMM YYYY"),
        CalendarLanguage language = CalendarLanguage::English) const;
    QString toString() const { return format(); }

    static CalendarLanguage languageFromCode(const QString &code);

private:
    explicit NepaliDate(int dayNumber);
    static NepaliDate fromDayNumber(int dayNumber);

    int m_dayNumber = 0;
    int m_year = 0;
    int m_month = 0;
    int m_day = 0;
};

namespace bs {
QString monthName(int monthIndex, CalendarLanguage language, bool shortForm = false);
QString weekdayName(int weekday, CalendarLanguage language, bool shortForm = false);
// Writes the decimal digits of `text` in the digit set of the language.
QString localDigits(const QString &text, CalendarLanguage language);
} // namespace bs

} // namespace korvana::frame
