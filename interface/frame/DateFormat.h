#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariant>

namespace korvana::frame {

// "17:07" -> "5:07 PM" (US English; seconds are dropped). Unreadable text is returned as it is.
QString formatTime(const QString &hourMinute);
// US English long weekday, month and day: "Friday, July 4".
QString formatDate(const QDate &date);
QString formatDate(const QDateTime &dateTime);
// The local calendar date of `date` at "H:M[:S]" (seconds 0 when omitted, milliseconds 0); an
// invalid QDateTime when the time cannot be read.
QDateTime createLocalTargetDate(const QDate &date, const QString &time);
QDateTime createLocalTargetDate(const QDateTime &date, const QString &time);
// The BS date "MMMM DD, YYYY" in English names ("Shrawan 05, 2081"). The input is an AD date: QDate,
// QDateTime, time value in ms, or an ISO 8601 text. When it cannot be converted it is returned unchanged
// (as text) and a warning is logged.
QString formatNepaliDate(const QVariant &date);

} // namespace korvana::frame
