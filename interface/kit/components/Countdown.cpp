/*
 * Turns a time left in milliseconds into clock text, rounding partial seconds up and, on request,
 * swapping the ASCII digits for Devanagari ones.
 */
#include "Countdown.h"

namespace korvana::kit {

Countdown::Countdown(QObject *parent)
    : QObject(parent)
{
}

QString Countdown::format(qint64 remainingMs, bool devanagariDigits)
{
    // Ceiling division: 1 ms gives 1 s and 61001 ms gives 62 s ("01:02"); zero or negative input
    // gives 0, so "00:00".
    const qint64 seconds = remainingMs <= 0 ? 0 : (remainingMs + 999) / 1000;
    const qint64 hours = seconds / 3600;
    const int minutes = int((seconds / 60) % 60);
    const int secs = int(seconds % 60);
    // Hours are not padded, so 3725 s reads "1:02:05".
    QString text = hours > 0
        ? QStringLiteral("%1:%2:%3").arg(hours).arg(minutes, 2, 10, QLatin1Char('0')).arg(secs, 2, 10, QLatin1Char('0'))
        : QStringLiteral("%1:%2").arg(minutes, 2, 10, QLatin1Char('0')).arg(secs, 2, 10, QLatin1Char('0'));
    if (devanagariDigits) {
        for (QChar &c : text) {
            if (c.isDigit())
                c = QChar(0x0966 + c.digitValue());
        }
    }
    return text;
}

} // namespace korvana::kit
