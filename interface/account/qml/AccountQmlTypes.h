#pragma once

// QML registrations of sign-in and updates (module Korvana): OAuthHost (the host's two sign-in
// commands), GoogleSignIn (login screen logic),
// DesktopOAuthCallback and DesktopUpdaterContext (one each for the process), DesktopUpdateCard's logic.

#include "DesktopOAuthCallback.h"
#include "DesktopUpdateCard.h"
#include "DesktopUpdater.h"
#include "GoogleSignIn.h"
#include "OAuthHost.h"

#include <QJSEngine>
#include <QObject>
#include <QQmlEngine>

struct KorvanaOAuthHostForeign {
    Q_GADGET
    QML_FOREIGN(korvana::oauth::OAuthHost)
    QML_NAMED_ELEMENT(OAuthHost)
    QML_SINGLETON
public:
    static korvana::oauth::OAuthHost *create(QQmlEngine *, QJSEngine *);
};

struct KorvanaGoogleSignInForeign {
    Q_GADGET
    QML_FOREIGN(korvana::account::GoogleSignIn)
    QML_NAMED_ELEMENT(GoogleSignIn)
};

struct KorvanaDesktopOAuthCallbackForeign {
    Q_GADGET
    QML_FOREIGN(korvana::account::DesktopOAuthCallback)
    QML_NAMED_ELEMENT(DesktopOAuthCallback)
    QML_SINGLETON
public:
    static korvana::account::DesktopOAuthCallback *create(QQmlEngine *, QJSEngine *);
};

struct KorvanaDesktopUpdaterForeign {
    Q_GADGET
    QML_FOREIGN(korvana::updater::DesktopUpdater)
    QML_NAMED_ELEMENT(DesktopUpdaterContext)
    QML_SINGLETON
public:
    // The process's updater state; the composition root created it and ran the start-up check.
    static korvana::updater::DesktopUpdater *create(QQmlEngine *, QJSEngine *);
};

struct KorvanaDesktopUpdateCardForeign {
    Q_GADGET
    QML_FOREIGN(korvana::updater::DesktopUpdateCard)
    QML_NAMED_ELEMENT(DesktopUpdateCardLogic)
};
