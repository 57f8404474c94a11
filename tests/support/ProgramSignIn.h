#pragma once

// Window tests over the program's own objects (AppServices) sign in as a demo user the way the program
// does: the account chooser in place of the browser, then the code exchanged by the program's client.
// Header-only, so only tests that hold a composition root include it.

#include "AuthProvider.h"
#include "ChooserWalk.h"
#include "LocalService.h"
#include "SupabaseClient.h"

#include <QCoroTask>
#include <QFile>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

namespace korvana::test {

// The program's device for a window test: its data, settings and caches under `dir`, secrets in a file there,
// and the backend at the local service. Set before the program's objects are made.
inline void useProgramDevice(const QString &dir, const LocalService &service)
{
    qputenv("XDG_DATA_HOME", QFile::encodeName(dir + QStringLiteral("/data")));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir + QStringLiteral("/config")));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(dir + QStringLiteral("/cache")));
    qputenv("KORVANA_SECRET_STORE", "file");
    qputenv("KORVANA_BACKEND_URL", service.baseUrl().toUtf8());
    qputenv("KORVANA_BACKEND_ANON_KEY", service.anonKey().toUtf8());
}

inline bool signInWithChooser(const QString &email, QString *error)
{
    const QUrl authorize = supabase().auth().getAuthorizationUrl(
        QStringLiteral("google"), QUrl(QStringLiteral("http://127.0.0.1:1/auth/callback")));
    const ChooserWalk walk = walkAccountChooser(authorize, email);
    if (!walk.ok()) {
        *error = walk.error;
        return false;
    }
    const auto r = QCoro::waitFor(supabase().auth().exchangeCodeForSession(walk.code()));
    if (r.error) {
        *error = r.error->message;
        return false;
    }
    return QTest::qWaitFor(
        [&] { return AuthProvider::current() && AuthProvider::current()->userId() == r.session.user.id; }, 10000);
}

// Visible items named `name` below `item`, in the visual tree.
inline void collectVisible(QQuickItem *item, const QString &name, QList<QQuickItem *> &out)
{
    for (QQuickItem *c : item->childItems()) {
        if (!c->isVisible())
            continue;
        if (c->objectName() == name)
            out << c;
        collectVisible(c, name, out);
    }
}

inline QQuickItem *findVisible(QQuickWindow *w, const QString &name)
{
    QList<QQuickItem *> all;
    collectVisible(w->contentItem(), name, all);
    return all.value(0);
}

// The object named `name` below `root`, through visual children and object children (popups, Loader
// items), visible or not.
inline QObject *findObject(QObject *root, const QString &name)
{
    if (!root)
        return nullptr;
    if (root->objectName() == name)
        return root;
    if (auto *w = qobject_cast<QQuickWindow *>(root))
        return findObject(w->contentItem(), name);
    if (auto *item = qobject_cast<QQuickItem *>(root))
        for (QQuickItem *c : item->childItems())
            if (QObject *hit = findObject(c, name))
                return hit;
    for (QObject *c : root->children())
        if (!qobject_cast<QQuickItem *>(c))
            if (QObject *hit = findObject(c, name))
                return hit;
    return nullptr;
}

} // namespace korvana::test
