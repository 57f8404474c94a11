#pragma once

// What the quota banner, the set-up's quota panel and the daily limit dialog show, as plain functions
// of the quota and the current time, and a small object that redraws them every minute.

#include "QuestionRecords.h"

#include <QDateTime>
#include <QObject>
#include <QVariantMap>

#include <optional>

namespace korvana {
class ClockTimer;
}

namespace korvana::practice {

// round(used / limit × 100), at most 100; 100 when the limit is 0 or less.
int quotaUsedPercent(const DailyQuota &q);
// "danger" from 100 %, "warning" (orange) from 80 %, otherwise "primary".
QString quotaBarTone(int percent);
// Banner countdown: "Resetting soon...", "Resets in {m}m", "Resets in {h}h {m}m".
QString bannerCountdown(const QDateTime &resetAt, const QDateTime &now);
// Set-up panel countdown: "Resetting soon...", "{m}m remaining", "{h}h {m}m remaining".
QString setupCountdown(const QDateTime &resetAt, const QDateTime &now);
// The dialog's {time}: "{h}h {m}m", or "{m}m" under an hour; under a minute "1m".
QString dialogTime(const QDateTime &resetAt, const QDateTime &now);
QString dialogMessage(const std::optional<DailyQuota> &q, const QDateTime &now);
QDateTime parseResetAt(const QString &text);

// Every text and figure of the banner (variant "full" or "compact") and the dialog for QML.
QVariantMap bannerModel(const DailyQuota &q, const QString &variant, const QDateTime &now);
QVariantMap setupPanelModel(const DailyQuota &q, const QDateTime &now);
QVariantMap dialogModel(const std::optional<DailyQuota> &q, const QDateTime &now);

// The quota of a screen and the minute tick (QML: QuotaPresenter { quota: … }).
class QuotaPresenter : public QObject {
    Q_OBJECT
    Q_PROPERTY(QVariant quota READ quota WRITE setQuota NOTIFY changed)
    Q_PROPERTY(QString variant READ variant WRITE setVariant NOTIFY changed)
    Q_PROPERTY(bool isLimited READ isLimited NOTIFY changed)
    Q_PROPERTY(bool isExhausted READ isExhausted NOTIFY changed)
    Q_PROPERTY(QVariantMap banner READ banner NOTIFY changed)
    Q_PROPERTY(QVariantMap panel READ panel NOTIFY changed)
    Q_PROPERTY(QVariantMap dialog READ dialog NOTIFY changed)
public:
    static constexpr int kTickMs = 60'000;
    explicit QuotaPresenter(QObject *parent = nullptr);

    QVariant quota() const { return m_quotaValue; }
    void setQuota(const QVariant &quota);
    QString variant() const { return m_variant; }
    void setVariant(const QString &v);
    bool isLimited() const { return m_quota && !m_quota->is_unlimited; }
    bool isExhausted() const { return m_quota && m_quota->isExhausted(); }
    QVariantMap banner() const;
    QVariantMap panel() const;
    QVariantMap dialog() const;

signals:
    void changed();

private:
    QVariant m_quotaValue;
    std::optional<DailyQuota> m_quota;
    QString m_variant = QStringLiteral("full");
    ClockTimer *m_tick;
};

} // namespace korvana::practice
