/*
 * Turns a promotion's end time into the days, hours, minutes and seconds left, and keeps that
 * value current for bindings. countdownAt is a pure function of the end time and a given now.
 * PromotionCountdown stores its result in m_parts, recomputes it on a one-second ClockTimer and
 * emits tick after each recompute. Setting the end time restarts the cycle, and the timer stops
 * once the countdown expires or the end time cannot be read.
 */
#include "PromotionCountdown.h"

#include "CourseRecords.h"
#include "LogCategories.h"

namespace korvana::courses {

namespace {

QString two(qint64 v)
{
    return QString::number(v).rightJustified(2, QLatin1Char('0'));
}

} // namespace

CountdownParts countdownAt(const QString &endTime, qint64 nowMs)
{
    CountdownParts p;
    if (endTime.trimmed().isEmpty())
        return p;
    const auto end = parseTimestamp(QJsonValue(endTime.trimmed()));
    if (!end) {
        p.valid = false;
        p.text = QStringLiteral("--:--:--");
        return p;
    }
    const qint64 left = end->toMSecsSinceEpoch() - nowMs;
    if (left <= 0) {
        p.expired = true;
        return p;
    }
    // Whole seconds are truncated. With 1500 ms left the text is 00:00:01, and with 500 ms left it
    // is 00:00:00 while expired is still false.
    const qint64 total = left / 1000;
    p.days = total / 86'400;
    p.hours = total % 86'400 / 3600;
    p.minutes = total % 3600 / 60;
    p.seconds = total % 60;
    p.text = two(p.hours) + QLatin1Char(':') + two(p.minutes) + QLatin1Char(':') + two(p.seconds);
    if (p.days > 0)
        p.text = QString::number(p.days) + QStringLiteral("d ") + p.text;
    return p;
}

PromotionCountdown::PromotionCountdown(QObject *parent)
    : QObject(parent)
{
    m_timer.setInterval(1000);
    connect(&m_timer, &ClockTimer::timeout, this, &PromotionCountdown::update);
}

void PromotionCountdown::setEndTime(const QString &endTime)
{
    if (endTime == m_endTime && m_timer.isActive())
        return;
    m_endTime = endTime;
    emit endTimeChanged();
    m_timer.stop();
    update();
    if (!m_parts.valid)
        qCWarning(log::lcUi).noquote() << "[useCountdown] Invalid date:" << endTime;
    else if (!m_parts.expired && !endTime.trimmed().isEmpty())
        m_timer.start();
}

void PromotionCountdown::update()
{
    m_parts = countdownAt(m_endTime, Clock::instance().nowMs());
    if (m_parts.expired || !m_parts.valid)
        m_timer.stop();
    emit tick();
}

} // namespace korvana::courses
