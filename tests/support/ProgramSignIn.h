#pragma once

// Window tests over the program's own objects (AppServices) sign in as a demo user the way the program
// does: the account chooser in place of the browser, then the code exchanged by the program's client.
// Header-only, so only tests that hold a composition root include it.

#include "AuthProvider.h"
#include "ChooserWalk.h"
#include "SupabaseClient.h"

#include <QCoroTask>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

namespace korvana::test {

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

} // namespace korvana::test
