/*
 * Converts between Bikram Sambat dates and Qt dates through a single day number counted from a
 * fixed AD epoch. BsCalendar loads the month-length table once, checks that every row and the
 * grand total add up, and keeps each year's starting offset. NepaliDate turns an AD date, a time
 * value, text, a variant or BS fields into that day number. It then splits the number into year,
 * month and day with a binary search over the year offsets. Formatting replaces pattern tokens
 * with numbers or names from the fixed tables, writing digits in Devanagari for Nepali.
 */
#include "BsCalendar.h"

#include "Clock.h"

#include <QFile>
#include <QRegularExpression>

#include <algorithm>
#include <cctype>

namespace korvana::frame {

namespace {

// Shown whenever fromBs lands outside the table, including after month or day rolling.
const QString rangeError = QStringLiteral("The date doesn't fall within 2000/01/01 - 2090/12/30");

QString epochError()
{
    // The bounds are day numbers, 1 to TotalDays, not dates.
    return QStringLiteral("The epoch difference is not within the boundaries %1 - %2")
        .arg(1)
        .arg(BsCalendar::TotalDays);
}

const std::array<const char16_t *, 12> monthsEn = { u"Baisakh", u"Jestha", u"Asar", u"Shrawan", u"Bhadra", u"Aswin",
    u"Kartik", u"Mangsir", u"Poush", u"Magh", u"Falgun", u"Chaitra" };
const std::array<const char16_t *, 12> monthsEnShort
    = { u"Bai", u"Jes", u"Asa", u"Shr", u"Bhd", u"Asw", u"Kar", u"Man", u"Pou", u"Mag", u"Fal", u"Cha" };
const std::array<const char16_t *, 12> monthsNp
    = { u"बैशाख", u"जेठ", u"असार", u"श्रावण", u"भाद्र", u"आश्विन", u"कार्तिक", u"मंसिर", u"पौष", u"माघ", u"फाल्गुण", u"चैत्र" };
const std::array<const char16_t *, 12> monthsNpShort
    = { u"बै", u"जे", u"अ", u"श्रा", u"भा", u"आ", u"का", u"मं", u"पौ", u"मा", u"फा", u"चै" };
const std::array<const char16_t *, 7> daysEn
    = { u"Sunday", u"Monday", u"Tuesday", u"Wednesday", u"Thursday", u"Friday", u"Saturday" };
const std::array<const char16_t *, 7> daysEnShort = { u"Sun", u"Mon", u"Tue", u"Wed", u"Thu", u"Fri", u"Sat" };
const std::array<const char16_t *, 7> daysNp
    = { u"आइतबार", u"सोमबार", u"मंगलबार", u"बुधबार", u"बिहिबार", u"शुक्रबार", u"शनिबार" };
const std::array<const char16_t *, 7> daysNpShort = { u"आइत", u"सोम", u"मंगल", u"बुध", u"बिहि", u"शुक्र", u"शनि" };

} // namespace

BsCalendar BsCalendar::fromCsv(const QByteArray &csv)
{
    // Every structural problem in the table raises this same message.
    const QString bad = QStringLiteral("Invalid constant initialization for Nepali Date.");
    BsCalendar cal;
    int expectedYear = FirstYear;
    for (const QByteArray &rawLine : csv.split('\n')) {
        const QByteArray line = rawLine.trimmed();
        // Lines that do not start with a digit, such as a header, are skipped rather than
        // rejected.
        if (line.isEmpty() || !std::isdigit(static_cast<unsigned char>(line.at(0))))
            continue; // header or blank
        const QList<QByteArray> cells = line.split(',');
        bool ok = cells.size() == 13;
        const int year = ok ? cells.at(0).trimmed().toInt(&ok) : 0;
        // Years must run consecutively from FirstYear; a gap, a repeat or a wrong cell count
        // aborts the whole load.
        if (!ok || year != expectedYear)
            throw NepaliDateError(bad);
        std::array<int, 12> row {};
        for (int m = 0; m < 12; ++m) {
            row[m] = cells.at(m + 1).trimmed().toInt(&ok);
            // Each month must hold 29 to 32 days; a non-number or any other length aborts the
            // load.
            if (!ok || row[m] < 29 || row[m] > 32)
                throw NepaliDateError(bad);
        }
        cal.m_months.push_back(row);
        ++expectedYear;
    }
    // Requires exactly one row per year from FirstYear to LastYear, so a truncated table is
    // refused.
    if (expectedYear != LastYear + 1)
        throw NepaliDateError(bad);
    int total = 0;
    for (const auto &row : cal.m_months) {
        // Records the days before each year. If the first year held 365 days, the offsets would
        // begin 0, 365, and so on.
        cal.m_yearStart.push_back(total);
        for (int len : row)
            total += len;
    }
    if (total != TotalDays)
        throw NepaliDateError(bad);
    return cal;
}

const BsCalendar &BsCalendar::instance()
{
    // A function-local static is built once, on the first call. If the lambda throws, the language
    // retries construction on the next call.
    static const BsCalendar cal = [] {
        QFile f(QStringLiteral(":/korvana/frame/bs-month-lengths.csv"));
        if (!f.open(QIODevice::ReadOnly))
            throw NepaliDateError(QStringLiteral("Invalid constant initialization for Nepali Date."));
        return fromCsv(f.readAll());
    }();
    return cal;
}

int BsCalendar::monthLength(int year, int monthIndex) const
{
    // The `at` calls throw std::out_of_range for a year outside the table or an index outside
    // 0-11.
    return m_months.at(year - FirstYear).at(monthIndex);
}

int BsCalendar::yearLength(int year) const
{
    const auto &row = m_months.at(year - FirstYear);
    int sum = 0;
    for (int len : row)
        sum += len;
    return sum;
}

int BsCalendar::daysBeforeYear(int year) const
{
    return m_yearStart.at(year - FirstYear);
}

int BsCalendar::daysBeforeMonth(int year, int monthIndex) const
{
    const auto &row = m_months.at(year - FirstYear);
    int sum = 0;
    // Sums the lengths of the months before the index, so index 0 gives 0 and index 12 gives the
    // whole year.
    for (int m = 0; m < monthIndex; ++m)
        sum += row.at(m);
    return sum;
}

NepaliDate::NepaliDate()
    : NepaliDate(fromMsecsSinceEpoch(Clock::instance().nowMs()))
{
}

NepaliDate::NepaliDate(int dayNumber)
    : m_dayNumber(dayNumber)
{
}

NepaliDate NepaliDate::fromDayNumber(int d)
{
    if (d < 1 || d > BsCalendar::TotalDays)
        throw NepaliDateError(epochError());
    const BsCalendar &cal = BsCalendar::instance();
    NepaliDate out(d);
    // Year whose range (start, start + length] holds d, then the month the same way.
    int lo = BsCalendar::FirstYear, hi = BsCalendar::LastYear;
    while (lo < hi) {
        // Rounding the midpoint up keeps the loop moving when lo and hi are adjacent. The search
        // ends on the last year whose offset is below d; d = 1 gives FirstYear.
        const int mid = (lo + hi + 1) / 2;
        if (cal.daysBeforeYear(mid) < d)
            lo = mid;
        else
            hi = mid - 1;
    }
    int rest = d - cal.daysBeforeYear(lo);
    int month = 0;
    // rest never exceeds the year's length, because d is at most the next year's offset, so the
    // month index stays within 0-11.
    while (rest > cal.monthLength(lo, month)) {
        rest -= cal.monthLength(lo, month);
        ++month;
    }
    out.m_year = lo;
    out.m_month = month;
    out.m_day = rest;
    return out;
}

NepaliDate NepaliDate::fromAd(const QDate &date)
{
    if (!date.isValid())
        throw NepaliDateError(QStringLiteral("Invalid constructor arguments"));
    // Signed on purpose: a date before the table must not mirror onto a day inside it.
    const qint64 d = BsCalendar::epoch().daysTo(date);
    // The epoch itself gives 0 and is refused; the following AD day gives 1, which is BS
    // 2000/01/01.
    if (d < 1 || d > BsCalendar::TotalDays)
        throw NepaliDateError(epochError());
    return fromDayNumber(int(d));
}

NepaliDate NepaliDate::fromDateTime(const QDateTime &dt)
{
    if (!dt.isValid())
        throw NepaliDateError(QStringLiteral("Invalid constructor arguments"));
    // The date is taken in local time, so the same moment can fall on different days in different
    // zones.
    return fromAd(dt.toLocalTime().date());
}

NepaliDate NepaliDate::fromMsecsSinceEpoch(qint64 ms)
{
    return fromDateTime(QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime));
}

NepaliDate NepaliDate::fromBs(int year, int monthIndex, int day)
{
    // Month indexes past either end roll into the neighbouring years.
    year += monthIndex >= 0 ? monthIndex / 12 : -((11 - monthIndex) / 12);
    // Index 12 becomes year + 1, index 0; index -1 becomes year - 1, index 11; and index -13
    // becomes year - 2, index 11.
    monthIndex = ((monthIndex % 12) + 12) % 12;
    if (year < BsCalendar::FirstYear || year > BsCalendar::LastYear)
        throw NepaliDateError(rangeError);
    const BsCalendar &cal = BsCalendar::instance();
    // The day is added unchecked, so day 40 spills into later months and day 0 falls on the
    // previous month's last day. fromDayNumber then re-splits the sum.
    const qint64 d = qint64(cal.daysBeforeYear(year)) + cal.daysBeforeMonth(year, monthIndex) + day;
    if (d < 1 || d > BsCalendar::TotalDays)
        throw NepaliDateError(rangeError);
    return fromDayNumber(int(d));
}

NepaliDate NepaliDate::parse(const QString &text)
{
    static const QRegularExpression yearFirst(
        QStringLiteral(R"(^\s*(\d{4})(?:\s+|\s*[/-]\s*)(\d{1,2})(?:\s+|\s*[/-]\s*)(\d{1,2})\s*$)"));
    static const QRegularExpression yearLast(
        QStringLiteral(R"(^\s*(\d{1,2})(?:\s+|\s*[/-]\s*)(\d{1,2})(?:\s+|\s*[/-]\s*)(\d{4})\s*$)"));
    // Separators may mix, as in "2081/4 - 15". The year-first form is tried before the day-first
    // form.
    if (auto m = yearFirst.match(text); m.hasMatch())
        return fromBs(m.captured(1).toInt(), m.captured(2).toInt() - 1, m.captured(3).toInt());
    if (auto m = yearLast.match(text); m.hasMatch())
        return fromBs(m.captured(3).toInt(), m.captured(2).toInt() - 1, m.captured(1).toInt());
    throw NepaliDateError(QStringLiteral("Invalid date format"));
}

NepaliDate NepaliDate::fromVariant(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return NepaliDate();
    switch (value.typeId()) {
    case QMetaType::QString:
        return parse(value.toString());
    case QMetaType::QDate:
        return fromAd(value.toDate());
    case QMetaType::QDateTime:
        return fromDateTime(value.toDateTime());
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        // Numbers are read as milliseconds since the Unix epoch. Doubles are truncated.
        return fromMsecsSinceEpoch(qint64(value.toDouble()));
    case QMetaType::QVariantList: {
        const QVariantList parts = value.toList();
        bool ok[3] = { parts.size() == 3, false, false };
        if (ok[0]) {
            const int y = parts.at(0).toInt(&ok[0]);
            const int m = parts.at(1).toInt(&ok[1]);
            const int d = parts.at(2).toInt(&ok[2]);
            if (ok[0] && ok[1] && ok[2])
                return fromBs(y, m, d);
        }
        break;
    }
    default:
        break;
    }
    throw NepaliDateError(QStringLiteral("Invalid constructor arguments"));
}

int NepaliDate::day() const
{
    // Same weekday arithmetic on both calendars: day d is AD epoch + d.
    return adDate().dayOfWeek() % 7;
}

QDate NepaliDate::adDate() const
{
    return BsCalendar::epoch().addDays(m_dayNumber);
}

CalendarLanguage NepaliDate::languageFromCode(const QString &code)
{
    return code == QLatin1String("np") ? CalendarLanguage::Nepali : CalendarLanguage::English;
}

QString NepaliDate::format(const QString &pattern, CalendarLanguage language) const
{
    static const std::array<QLatin1String, 12> tokens = { QLatin1String("YYYY"), QLatin1String("YYY"),
        QLatin1String("YY"), QLatin1String("MMMM"), QLatin1String("MMM"), QLatin1String("MM"), QLatin1String("M"),
        QLatin1String("DD"), QLatin1String("D"), QLatin1String("ddd"), QLatin1String("dd"), QLatin1String("d") };
    const QString year = QString::number(m_year);
    QString out;
    out.reserve(pattern.size() + 16);
    for (qsizetype i = 0; i < pattern.size();) {
        QLatin1String hit;
        for (const auto &t : tokens) {
            if (QStringView(pattern).mid(i).startsWith(t)) {
                hit = t;
                break;
            }
        }
        if (hit.isEmpty()) {
            // Characters that start no token are copied as they are and never converted to local
            // digits.
            out += pattern.at(i++);
            continue;
        }
        i += hit.size();
        QString piece;
        if (hit == QLatin1String("YYYY"))
            piece = year;
        else if (hit == QLatin1String("YYY"))
            piece = year.right(3);
        else if (hit == QLatin1String("YY"))
            piece = year.right(2);
        else if (hit == QLatin1String("MMMM"))
            piece = bs::monthName(m_month, language);
        else if (hit == QLatin1String("MMM"))
            piece = bs::monthName(m_month, language, true);
        else if (hit == QLatin1String("MM"))
            piece = QStringLiteral("%1").arg(m_month + 1, 2, 10, QLatin1Char('0'));
        else if (hit == QLatin1String("M"))
            piece = QString::number(m_month + 1);
        else if (hit == QLatin1String("DD"))
            piece = QStringLiteral("%1").arg(m_day, 2, 10, QLatin1Char('0'));
        else if (hit == QLatin1String("D"))
            piece = QString::number(m_day);
        else if (hit == QLatin1String("ddd"))
            piece = bs::weekdayName(day(), language);
        else if (hit == QLatin1String("dd"))
            piece = bs::weekdayName(day(), language, true);
        else
            piece = QString::number(day());
        // Each piece, names included, goes through localDigits; in English it comes back
        // unchanged.
        out += bs::localDigits(piece, language);
    }
    return out;
}

namespace bs {

QString monthName(int monthIndex, CalendarLanguage language, bool shortForm)
{
    const auto &table = language == CalendarLanguage::Nepali ? (shortForm ? monthsNpShort : monthsNp)
                                                             : (shortForm ? monthsEnShort : monthsEn);
    // Out-of-range indexes give the first or last name instead of throwing.
    return QString::fromUtf16(table.at(std::clamp(monthIndex, 0, 11)));
}

QString weekdayName(int weekday, CalendarLanguage language, bool shortForm)
{
    const auto &table = language == CalendarLanguage::Nepali ? (shortForm ? daysNpShort : daysNp)
                                                             : (shortForm ? daysEnShort : daysEn);
    return QString::fromUtf16(table.at(std::clamp(weekday, 0, 6)));
}

QString localDigits(const QString &text, CalendarLanguage language)
{
    if (language != CalendarLanguage::Nepali)
        return text;
    QString out = text;
    for (QChar &c : out) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            c = QChar(u'०' + (c.unicode() - u'0'));
    }
    return out;
}

} // namespace bs

} // namespace korvana::frame
