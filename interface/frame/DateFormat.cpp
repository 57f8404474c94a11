/*
 * Formats clock times and dates in a fixed US English form, builds local date-times from a date
 * plus typed clock text, and renders AD values as Bikram Sambat dates through NepaliDate.
 * parseClockText is the shared reader of "H:M[:S]" text. adDateOf reduces the several input kinds
 * of formatNepaliDate to one AD QDate, or to an invalid date that formatNepaliDate then reports.
 */
#include "DateFormat.h"

#include "BsCalendar.h"

#include <QLocale>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QTime>

Q_LOGGING_CATEGORY(lcDates, "korvana.dates")

namespace korvana::frame {

namespace {

const QLocale &usEnglish()
{
    // A fixed locale keeps the output the same whatever the system locale is.
    static const QLocale l(QLocale::English, QLocale::UnitedStates);
    return l;
}

QTime parseClockText(const QString &text, bool allowSeconds)
{
    // Allows one or two digits per field and spaces around the colons, so " 9 : 5 " gives
    // 09:05:00; "25:00" matches the pattern, but QTime rejects it and the result is an invalid
    // time.
    static const QRegularExpression re(QStringLiteral(R"(^\s*(\d{1,2})\s*:\s*(\d{1,2})(?:\s*:\s*(\d{1,2}))?\s*$)"));
    const auto m = re.match(text);
    // With allowSeconds false, "9:05:30" is refused outright rather than having its seconds
    // dropped.
    if (!m.hasMatch() || (!allowSeconds && m.hasCaptured(3)))
        return QTime();
    return QTime(m.captured(1).toInt(), m.captured(2).toInt(), m.hasCaptured(3) ? m.captured(3).toInt() : 0);
}

QDate adDateOf(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::QDate:
        return value.toDate();
    case QMetaType::QDateTime:
        return value.toDateTime().toLocalTime().date();
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Double:
        // Numbers are read as milliseconds since the epoch, truncated to whole milliseconds, and
        // taken in local time.
        return QDateTime::fromMSecsSinceEpoch(qint64(value.toDouble()), Qt::LocalTime).date();
    case QMetaType::QString: {
        const QString text = value.toString().trimmed();
        // A bare date is a calendar date; a moment is taken in local time.
        if (const QDate d = QDate::fromString(text, Qt::ISODate); d.isValid())
            return d;
        // Text that is not a bare date is parsed as a full timestamp; text that cannot be parsed
        // yields an invalid date, which the caller reports.
        return QDateTime::fromString(text, Qt::ISODateWithMs).toLocalTime().date();
    }
    default:
        return QDate();
    }
}

} // namespace

QString formatTime(const QString &hourMinute)
{
    const QTime t = parseClockText(hourMinute, true);
    if (!t.isValid())
        return hourMinute;
    return usEnglish().toString(t, QStringLiteral("h:mm AP"));
}

QString formatDate(const QDate &date)
{
    return usEnglish().toString(date, QStringLiteral("dddd, MMMM d"));
}

QString formatDate(const QDateTime &dateTime)
{
    // Converts to local time first, so a UTC moment near midnight lands on the local calendar day.
    return formatDate(dateTime.toLocalTime().date());
}

QDateTime createLocalTargetDate(const QDate &date, const QString &time)
{
    const QTime t = parseClockText(time, true);
    if (!date.isValid() || !t.isValid())
        return QDateTime();
    return QDateTime(date, t, Qt::LocalTime);
}

QDateTime createLocalTargetDate(const QDateTime &date, const QString &time)
{
    return createLocalTargetDate(date.toLocalTime().date(), time);
}

QString formatNepaliDate(const QVariant &date)
{
    try {
        const QDate ad = adDateOf(date);
        if (!ad.isValid())
            throw NepaliDateError(QStringLiteral("Invalid date format"));
        return NepaliDate::fromAd(ad).format(QStringLiteral("MMMM DD, YYYY"), CalendarLanguage::English);
    } catch (const NepaliDateError &e) {
        qCWarning(lcDates).noquote() << "Error formatting Nepali date:" << e.message();
        // Returns the input's own text form so that the caller still has something to show.
        return date.toString();
    }
}

} // namespace korvana::frame
