#pragma once

#include "ScreenMap.h"

#include <QList>
#include <QObject>
#include <QHash>
#include <QVariantMap>

namespace korvana::frame {

// The router's model: a history of screen addresses with push, replace and back. Each entry knows its
// container and nested stack, so a stack's screens are the run of entries of that stack at the top.
// A path whose screen is not registered yet (its issue has not landed) shows the not-found screen.
//
//   Router r;  r.registerScreen("/courses/[id]");
//   r.push("/courses/42?tab=info");  r.current().param("id") == "42";  r.back();
class Router : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString currentUrl READ currentUrl NOTIFY changed)
    Q_PROPERTY(QString currentPath READ currentPath NOTIFY changed)
    Q_PROPERTY(QString screen READ screen NOTIFY changed)
    Q_PROPERTY(QString group READ group NOTIFY changed)
    Q_PROPERTY(QString stack READ stack NOTIFY changed)
    Q_PROPERTY(QVariantMap params READ params NOTIFY changed)
    Q_PROPERTY(QStringList segments READ segments NOTIFY changed)
    Q_PROPERTY(bool notFound READ notFound NOTIFY changed)
    // The file that draws the current screen ("" while not found) and whether it stands alone,
    // outside the main area's navigation.
    Q_PROPERTY(QString source READ source NOTIFY changed)
    Q_PROPERTY(bool standalone READ standalone NOTIFY changed)
    Q_PROPERTY(bool canGoBack READ canGoBack NOTIFY changed)
    Q_PROPERTY(int depth READ depth NOTIFY changed)

public:
    explicit Router(const QString &initialUrl = QStringLiteral("/"), QObject *parent = nullptr);

    struct Screen {
        QString pattern;
        QString source; // the QML file that draws it
        bool standalone = false;
    };

    // Screens that exist in this build; every other path shows the not-found screen.
    void registerScreen(const Screen &screen);
    void registerScreen(const QString &pattern) { registerScreen(Screen { pattern, {}, false }); }
    void registerScreens(const QList<Screen> &screens);
    void registerScreens(const QStringList &patterns);
    bool isRegistered(const QString &pattern) const { return m_registered.contains(pattern); }

    Q_INVOKABLE void push(const QString &url);
    Q_INVOKABLE void replace(const QString &url);
    // Goes back one entry; false (and nothing happens) on the first entry.
    Q_INVOKABLE bool back();
    Q_INVOKABLE bool canGoBack() const { return m_history.size() > 1; }
    // Back when there is history, else replace with `fallback` (MCQ and exam stacks, news, study materials).
    Q_INVOKABLE void backOr(const QString &fallback);
    // Starts over on one entry (a new session's route stack).
    Q_INVOKABLE void reset(const QString &url);

    const RouteMatch &current() const { return m_history.last(); }
    const QList<RouteMatch> &history() const { return m_history; }
    // The entries of one nested stack at the top of the history, oldest first (empty when another is on top).
    QList<RouteMatch> stackEntries(const QString &stack) const;

    QString currentUrl() const { return current().url; }
    QString currentPath() const { return current().path; }
    QString screen() const { return notFound() ? QString() : current().screen->pattern; }
    QString group() const { return notFound() ? QString() : current().screen->group; }
    QString stack() const { return notFound() ? QString() : current().screen->stack; }
    QVariantMap params() const { return current().params(); }
    // The address's segments, also while its screen is not registered (the guard reads them).
    QStringList segments() const { return current().segments; }
    bool notFound() const { return current().isNotFound() || !isRegistered(current().screen->pattern); }
    int depth() const { return int(m_history.size()); }
    QString source() const { return notFound() ? QString() : m_registered.value(current().screen->pattern).source; }
    bool standalone() const { return !notFound() && m_registered.value(current().screen->pattern).standalone; }

signals:
    void changed();
    // Every new current address (the activity tracking follows it).
    void pathChanged(const QString &path);

private:
    void emitChange(const QString &previousUrl);

    QList<RouteMatch> m_history;
    QHash<QString, Screen> m_registered;
};

} // namespace korvana::frame
