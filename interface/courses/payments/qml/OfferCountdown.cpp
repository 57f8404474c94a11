/*
 * Wraps a PromotionCountdown that it owns as a child. It forwards the end time and the time-left
 * values, and turns the countdown's tick and endTimeChanged into changed(), so QML re-reads every
 * property on each tick.
 */
#include "OfferCountdown.h"

#include "PromotionCountdown.h"

using korvana::courses::PromotionCountdown;

namespace {

// Pads with zeros to at least two digits without cutting longer values: 5 gives "05", and 123
// stays "123".
QString twoDigits(qint64 n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

} // namespace

OfferCountdown::OfferCountdown(QObject *parent)
    : QObject(parent)
    , m_countdown(new PromotionCountdown(this))
{
    connect(m_countdown, &PromotionCountdown::tick, this, &OfferCountdown::changed);
    connect(m_countdown, &PromotionCountdown::endTimeChanged, this, &OfferCountdown::changed);
}

QString OfferCountdown::endTime() const
{
    return m_countdown->endTime();
}

void OfferCountdown::setEndTime(const QString &endTime)
{
    m_countdown->setEndTime(endTime);
}

QString OfferCountdown::text() const
{
    return m_countdown->text();
}

QString OfferCountdown::days() const
{
    return twoDigits(m_countdown->days());
}

QString OfferCountdown::hours() const
{
    return twoDigits(m_countdown->hours());
}

QString OfferCountdown::minutes() const
{
    return twoDigits(m_countdown->minutes());
}

QString OfferCountdown::seconds() const
{
    return twoDigits(m_countdown->seconds());
}

bool OfferCountdown::expired() const
{
    return m_countdown->expired();
}
