#pragma once

// Logic of the error screen of last resort (QML: SentryErrorBoundary). A failure below it is reported
// (breadcrumb, report with component "error-boundary", action "unhandled-error", level fatal, flush)
// and the fallback screen shows; "Try Again" and "Restart App" both clear it and rebuild the tree.
//
//   boundary.capture("TypeError: x is undefined", "HomeScreen.qml:12");
//   boundary.hasError(); boundary.eventId(); boundary.tryAgain(); boundary.generation() // bumps on rebuild

#include <QObject>
#include <QString>

namespace korvana {

class ErrorBoundary : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool hasError READ hasError NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(QString eventId READ eventId NOTIFY changed)
    Q_PROPERTY(int generation READ generation NOTIFY changed)
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString message READ message CONSTANT)
    Q_PROPERTY(QString errorIdLine READ errorIdLine NOTIFY changed)
public:
    explicit ErrorBoundary(QObject *parent = nullptr);

    bool hasError() const { return m_hasError; }
    QString errorText() const { return m_errorText; }
    QString eventId() const { return m_eventId; }
    int generation() const { return m_generation; }
    QString title() const { return QStringLiteral("Something went wrong"); }
    QString message() const
    {
        return QStringLiteral("We're sorry for the inconvenience. The error has been reported and we'll fix it soon.");
    }
    QString errorIdLine() const { return m_eventId.isEmpty() ? QString() : QStringLiteral("Error ID: ") + m_eventId; }

    // True when a QML warning text is a script failure worth the fallback screen.
    static bool isFatalWarning(const QString &description);

    Q_INVOKABLE void capture(const QString &error, const QString &componentStack = {});
    Q_INVOKABLE void tryAgain() { rebuild(); }
    Q_INVOKABLE void restartApp() { rebuild(); }

signals:
    void changed();
    void rebuildRequested();

private:
    void rebuild();
    bool m_hasError = false;
    QString m_errorText;
    QString m_eventId;
    int m_generation = 0;
};

} // namespace korvana
