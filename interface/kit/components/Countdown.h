#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace korvana::kit {

// Formats the time left on a clock: "MM:SS" under an hour, "H:MM:SS" from an hour on. Partial
// seconds round up, so the display reads 00:00 only when the time is really over.
class Countdown : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    explicit Countdown(QObject *parent = nullptr);

    // `devanagariDigits` writes the digits ० … ९ for Nepali screens.
    Q_INVOKABLE static QString format(qint64 remainingMs, bool devanagariDigits = false);
};

} // namespace korvana::kit
