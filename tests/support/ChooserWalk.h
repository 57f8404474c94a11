#pragma once

// What a user does in the browser on the local service's account chooser: open the /auth/v1/authorize
// address, press the button of one account (or Cancel), and get the address the service sends them back to.
//
//   const ChooserWalk walk = walkAccountChooser(authorizeUrl, LocalService::studentEmail());
//   QVERIFY2(walk.ok(), qPrintable(walk.error));
//   walk.code();        // the one-time code in the return address (PKCE flow)
//   walk.redirect;      // the return address itself, to follow to a loopback listener
//
// The walk reads the forms the page offers (as a browser would), so the hidden fields go back exactly as
// the page wrote them.

#include <QString>
#include <QUrl>

namespace korvana::test {

struct ChooserWalk {
    QUrl redirect; // where the service redirects after the choice
    QString error; // why the walk stopped; empty when it reached a redirect

    bool ok() const { return error.isEmpty(); }
    QString code() const; // the `code` query item of redirect (empty after a cancel)
};

// The choice that presses the chooser's Cancel button.
inline QString chooserCancel()
{
    return QStringLiteral("cancel");
}

// choice: an account's e-mail or id as listed on the page, or chooserCancel().
ChooserWalk walkAccountChooser(const QUrl &authorize, const QString &choice, int timeoutMs = 15'000);

} // namespace korvana::test
