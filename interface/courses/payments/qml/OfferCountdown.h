#pragma once

#include <QObject>
#include <QQmlEngine>

namespace korvana::courses {
class PromotionCountdown;
}

// `useCountdown` for QML: the time left to `endTime` on the program's clock, refreshed every second, as
// the text ("1d 02:03:04") and its parts as two-digit texts for the offer boxes.
class OfferCountdown : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString endTime READ endTime WRITE setEndTime NOTIFY changed)
    Q_PROPERTY(QString text READ text NOTIFY changed)
    Q_PROPERTY(QString days READ days NOTIFY changed)
    Q_PROPERTY(QString hours READ hours NOTIFY changed)
    Q_PROPERTY(QString minutes READ minutes NOTIFY changed)
    Q_PROPERTY(QString seconds READ seconds NOTIFY changed)
    Q_PROPERTY(bool expired READ expired NOTIFY changed)
public:
    explicit OfferCountdown(QObject *parent = nullptr);

    QString endTime() const;
    void setEndTime(const QString &endTime);
    QString text() const;
    QString days() const;
    QString hours() const;
    QString minutes() const;
    QString seconds() const;
    bool expired() const;

signals:
    void changed();

private:
    korvana::courses::PromotionCountdown *m_countdown;
};
