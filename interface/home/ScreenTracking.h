#pragma once

#include <QObject>
#include <QString>

namespace korvana::home {

// `useScreenTracking`: breadcrumbs for the error-reporting trail on every change of screen path
// ("Navigate: <from> → <to>", from "initial" at first) and of the application's state
// ("AppState: <from> → <to>").
class ScreenTracking : public QObject {
    Q_OBJECT
public:
    explicit ScreenTracking(QObject *parent = nullptr);

    Q_INVOKABLE void setPath(const QString &path);
    Q_INVOKABLE void setAppState(const QString &state); // "active", "inactive", "background"
    void followApplicationState();

    static QString stateName(Qt::ApplicationState state);

private:
    QString m_path;
    QString m_state;
};

} // namespace korvana::home
