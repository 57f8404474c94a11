/*
 * Turns a daily quota into display models for a banner, a setup panel and a limit dialog: usage
 * percent and tone, remaining-count lines, and a countdown to the reset time. The free functions
 * take an explicit now, so their results depend only on their inputs. QuotaPresenter holds the
 * current quota and variant, reads the clock when a model is asked for, and emits changed on each
 * tick of a repeating timer so countdowns refresh.
 */
#include "QuotaDisplay.h"

#include "Clock.h"

#include <QJsonObject>

#include <cmath>

namespace korvana::practice {

namespace {

struct Left {
    qint64 hours = 0;
    qint64 minutes = 0;
    qint64 seconds = 0;
};

Left leftUntil(const QDateTime &resetAt, const QDateTime &now)
{
    // An invalid reset time, or one already past, counts as zero seconds left.
    const qint64 s = resetAt.isValid() ? std::max<qint64>(0, now.secsTo(resetAt)) : 0;
    // hours and minutes split the remainder, but seconds keeps the whole total, so the
    // under-a-minute checks use the total; e.g. 3725 s gives 1 h, 2 m, 3725.
    return { s / 3600, (s % 3600) / 60, s };
}

} // namespace

QDateTime parseResetAt(const QString &text)
{
    // Tries ISO with milliseconds first and then plain ISO; text that fits neither gives an
    // invalid time, which the two countdowns show as resetting soon.
    return QDateTime::fromString(text, Qt::ISODateWithMs).isValid() ? QDateTime::fromString(text, Qt::ISODateWithMs)
                                                                    : QDateTime::fromString(text, Qt::ISODate);
}

int quotaUsedPercent(const DailyQuota &q)
{
    // A zero or negative limit reads as fully used.
    if (q.daily_limit <= 0)
        return 100;
    // Rounds to the nearest whole number and clamps, so over-use shows 100; e.g. 7 of 9 is 77.8,
    // shown as 78.
    return std::clamp(int(std::lround(double(q.used_today) / q.daily_limit * 100.0)), 0, 100);
}

QString quotaBarTone(int percent)
{
    // Tone thresholds: 100 and above is danger, 80 to 99 is warning, below 80 is primary.
    if (percent >= 100)
        return QStringLiteral("danger");
    if (percent >= 80)
        return QStringLiteral("warning");
    return QStringLiteral("primary");
}

QString bannerCountdown(const QDateTime &resetAt, const QDateTime &now)
{
    const Left l = leftUntil(resetAt, now);
    if (l.seconds < 60)
        return QStringLiteral("Resetting soon...");
    if (l.hours == 0)
        return QStringLiteral("Resets in %1m").arg(l.minutes);
    return QStringLiteral("Resets in %1h %2m").arg(l.hours).arg(l.minutes);
}

QString setupCountdown(const QDateTime &resetAt, const QDateTime &now)
{
    const Left l = leftUntil(resetAt, now);
    if (l.seconds < 60)
        return QStringLiteral("Resetting soon...");
    if (l.hours == 0)
        return QStringLiteral("%1m remaining").arg(l.minutes);
    return QStringLiteral("%1h %2m remaining").arg(l.hours).arg(l.minutes);
}

QString dialogTime(const QDateTime &resetAt, const QDateTime &now)
{
    const Left l = leftUntil(resetAt, now);
    // The dialog never shows less than one minute, so 30 seconds left reads as 1m.
    if (l.hours == 0)
        return QStringLiteral("%1m").arg(std::max<qint64>(1, l.minutes));
    return QStringLiteral("%1h %2m").arg(l.hours).arg(l.minutes);
}

QString dialogMessage(const std::optional<DailyQuota> &q, const QDateTime &now)
{
    if (!q)
        return QStringLiteral(
            "You have reached your daily practice limit. Buy our premium course for unlimited practice.");
    return QStringLiteral("You have reached your daily practice limit. Come back in %1 or buy our premium course for "
                          "unlimited practice.")
        .arg(dialogTime(parseResetAt(q->reset_at), now));
}

QVariantMap bannerModel(const DailyQuota &q, const QString &variant, const QDateTime &now)
{
    // Unlimited quotas hide the banner completely; no other field is set.
    if (q.is_unlimited)
        return { { QStringLiteral("visible"), false } };
    const int percent = quotaUsedPercent(q);
    // Exhaustion comes from remaining alone, not from percent; only an exhausted banner is
    // pressable.
    const bool exhausted = q.remaining <= 0;
    const QString countdown = bannerCountdown(parseResetAt(q.reset_at), now);
    QVariantMap m { { QStringLiteral("visible"), true }, { QStringLiteral("percent"), percent },
        { QStringLiteral("tone"), quotaBarTone(percent) }, { QStringLiteral("exhausted"), exhausted },
        { QStringLiteral("countdown"), countdown }, { QStringLiteral("pressable"), exhausted } };
    // The compact variant gets a single line and none of the full banner's title, icon or detail
    // lines.
    if (variant == QLatin1String("compact")) {
        m.insert(QStringLiteral("line"),
            exhausted ? QStringLiteral("Limit reached · %1").arg(countdown)
                      : QStringLiteral("%1 questions left · %2").arg(q.remaining).arg(countdown));
        return m;
    }
    m.insert(QStringLiteral("title"),
        exhausted ? QStringLiteral("Daily Limit Reached") : QStringLiteral("Daily Practice Limit"));
    m.insert(QStringLiteral("icon"), exhausted ? QStringLiteral("lock") : QStringLiteral("clock"));
    m.insert(QStringLiteral("usedLine"), QStringLiteral("%1/%2 questions used").arg(q.used_today).arg(q.daily_limit));
    m.insert(QStringLiteral("remainingLine"),
        exhausted ? QStringLiteral("No questions remaining") : QStringLiteral("%1 remaining").arg(q.remaining));
    m.insert(QStringLiteral("enrolLine"),
        exhausted ? QStringLiteral("Enroll in premium course for unlimited practice") : QString());
    return m;
}

QVariantMap setupPanelModel(const DailyQuota &q, const QDateTime &now)
{
    const bool exhausted = q.remaining <= 0;
    const int percent = quotaUsedPercent(q);
    // Unlike the banner, the panel builds every field even when the quota is unlimited and only
    // marks itself invisible.
    return { { QStringLiteral("visible"), !q.is_unlimited },
        { QStringLiteral("title"),
            exhausted ? QStringLiteral("Daily Limit Reached") : QStringLiteral("Daily Practice Limit") },
        { QStringLiteral("countdown"), setupCountdown(parseResetAt(q.reset_at), now) },
        { QStringLiteral("percent"), percent }, { QStringLiteral("tone"), quotaBarTone(percent) },
        { QStringLiteral("usedLine"), QStringLiteral("%1/%2 questions used").arg(q.used_today).arg(q.daily_limit) },
        { QStringLiteral("remainingLine"),
            exhausted ? QStringLiteral("No questions remaining") : QStringLiteral("%1 remaining").arg(q.remaining) } };
}

QVariantMap dialogModel(const std::optional<DailyQuota> &q, const QDateTime &now)
{
    QVariantMap m { { QStringLiteral("title"), QStringLiteral("Daily Limit Reached") },
        { QStringLiteral("message"), dialogMessage(q, now) }, { QStringLiteral("button"), QStringLiteral("Got it") } };
    // The played line is added only when a quota is known; without one, the message also leaves
    // out the come-back time.
    if (q)
        m.insert(QStringLiteral("playedLine"), QStringLiteral("%1/%2 played").arg(q->used_today).arg(q->daily_limit));
    return m;
}

QuotaPresenter::QuotaPresenter(QObject *parent)
    : QObject(parent)
    , m_tick(new ClockTimer(this))
{
    m_tick->setInterval(kTickMs);
    connect(m_tick, &ClockTimer::timeout, this, &QuotaPresenter::changed);
    m_tick->start();
}

void QuotaPresenter::setQuota(const QVariant &quota)
{
    m_quotaValue = quota;
    // A value that is not a map, or an empty map, clears the quota, so banner and panel report
    // invisible.
    const QJsonObject o = QJsonObject::fromVariantMap(quota.toMap());
    if (o.isEmpty())
        m_quota.reset();
    else
        m_quota = DailyQuota::fromJson(o);
    emit changed();
}

void QuotaPresenter::setVariant(const QString &v)
{
    m_variant = v;
    emit changed();
}

QVariantMap QuotaPresenter::banner() const
{
    return m_quota ? bannerModel(*m_quota, m_variant, Clock::instance().now())
                   : QVariantMap { { QStringLiteral("visible"), false } };
}

QVariantMap QuotaPresenter::panel() const
{
    return m_quota ? setupPanelModel(*m_quota, Clock::instance().now())
                   : QVariantMap { { QStringLiteral("visible"), false } };
}

QVariantMap QuotaPresenter::dialog() const
{
    return dialogModel(m_quota, Clock::instance().now());
}

} // namespace korvana::practice
