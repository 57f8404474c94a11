#pragma once

#include <QObject>
#include <QPointer>
#include <QVariant>

namespace korvana::updater {

class DesktopUpdater;

// The settings screen's update card: its texts, progress and buttons, derived from the updater state.
class DesktopUpdateCard : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool visible READ visible NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString text READ text NOTIFY changed)
    Q_PROPERTY(bool showProgress READ showProgress NOTIFY changed)
    Q_PROPERTY(double progress READ progress NOTIFY changed)
    Q_PROPERTY(QString buttonText READ buttonText NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(bool showHide READ showHide NOTIFY changed)

public:
    explicit DesktopUpdateCard(DesktopUpdater *updater = nullptr, QObject *parent = nullptr);
    void setUpdater(DesktopUpdater *updater);

    bool visible() const;
    QString title() const;
    QString text() const;
    bool showProgress() const;
    double progress() const;
    QString buttonText() const;
    bool busy() const;
    bool showHide() const;

    // "Download and install" with an update, else "Check for updates".
    Q_INVOKABLE void press();
    // "Hide": dismisses the offered update again.
    Q_INVOKABLE void hide();

signals:
    void changed();

private:
    QPointer<DesktopUpdater> m_updater;
    QMetaObject::Connection m_connection;
};

} // namespace korvana::updater
