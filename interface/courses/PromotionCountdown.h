#pragma once

// `useCountdown`: the time left until a promotion ends, as text and parts, refreshed every second on
// the program's clock (tests move it).

#include "Clock.h"

#include <QObject>
#include <QString>

namespace korvana::courses {

struct CountdownParts {
    qint64 days = 0;
    qint64 hours = 0;
    qint64 minutes = 0;
    qint64 seconds = 0;
    bool expired = false;
    bool valid = true; // false for an unreadable end time
    QString text = QStringLiteral("00:00:00");
};

// The countdown to `endTime` at `nowMs`: "1d 02:03:04", "02:03:04"; "00:00:00" without an end time or
// once it has passed (then expired); "--:--:--" when the end time cannot be read. A blank between date
// and time counts as the "T".
CountdownParts countdownAt(const QString &endTime, qint64 nowMs);

class PromotionCountdown : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString endTime READ endTime WRITE setEndTime NOTIFY endTimeChanged)
    Q_PROPERTY(QString text READ text NOTIFY tick)
    Q_PROPERTY(qint64 days READ days NOTIFY tick)
    Q_PROPERTY(qint64 hours READ hours NOTIFY tick)
    Q_PROPERTY(qint64 minutes READ minutes NOTIFY tick)
    Q_PROPERTY(qint64 seconds READ seconds NOTIFY tick)
    Q_PROPERTY(bool expired READ expired NOTIFY tick)
public:
    explicit PromotionCountdown(QObject *parent = nullptr);

    QString endTime() const { return m_endTime; }
    void setEndTime(const QString &endTime);
    QString text() const { return m_parts.text; }
    qint64 days() const { return m_parts.days; }
    qint64 hours() const { return m_parts.hours; }
    qint64 minutes() const { return m_parts.minutes; }
    qint64 seconds() const { return m_parts.seconds; }
    bool expired() const { return m_parts.expired; }
    const CountdownParts &parts() const { return m_parts; }

signals:
    void endTimeChanged();
    void tick();

private:
    void update();

    QString m_endTime;
    CountdownParts m_parts;
    ClockTimer m_timer;
};

} // namespace korvana::courses
