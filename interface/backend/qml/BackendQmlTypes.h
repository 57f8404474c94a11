#pragma once

// QML registrations of the backend layer (module Korvana): Query handles, the session context,
// toasts, message boxes, the local store, window visibility and the error boundary's logic.

#include "AppVisibility.h"
#include "AuthProvider.h"
#include "ErrorBoundary.h"
#include "LocalStore.h"
#include "NetworkStatus.h"
#include "Query.h"
#include "Toasts.h"

#include <QJSEngine>
#include <QObject>
#include <QQmlEngine>
#include <QQmlParserStatus>

struct KorvanaQueryForeign {
    Q_GADGET
    QML_FOREIGN(korvana::Query)
    QML_NAMED_ELEMENT(Query)
    QML_UNCREATABLE("Queries are made by the backend operations of a screen")
};

struct KorvanaAuthProviderForeign {
    Q_GADGET
    QML_FOREIGN(korvana::AuthProvider)
    QML_NAMED_ELEMENT(AuthProvider)
    QML_SINGLETON
public:
    // The session the composition root created and started.
    static korvana::AuthProvider *create(QQmlEngine *, QJSEngine *);
};

struct KorvanaToastsForeign {
    Q_GADGET
    QML_FOREIGN(korvana::ToastCenter)
    QML_NAMED_ELEMENT(Toasts)
    QML_SINGLETON
public:
    static korvana::ToastCenter *create(QQmlEngine *, QJSEngine *);
};

struct KorvanaMessageBoxesForeign {
    Q_GADGET
    QML_FOREIGN(korvana::MessageBoxCenter)
    QML_NAMED_ELEMENT(MessageBoxes)
    QML_SINGLETON
public:
    static korvana::MessageBoxCenter *create(QQmlEngine *, QJSEngine *);
};

struct KorvanaLocalStoreForeign {
    Q_GADGET
    QML_FOREIGN(korvana::LocalStore)
    QML_NAMED_ELEMENT(LocalStorage)
    QML_SINGLETON
public:
    static korvana::LocalStore *create(QQmlEngine *, QJSEngine *);
};

struct KorvanaAppVisibilityForeign {
    Q_GADGET
    QML_FOREIGN(korvana::AppVisibility)
    QML_NAMED_ELEMENT(AppVisibility)
    QML_SINGLETON
public:
    static korvana::AppVisibility *create(QQmlEngine *, QJSEngine *);
};

struct KorvanaNetworkStateForeign {
    Q_GADGET
    QML_FOREIGN(korvana::NetworkState)
    QML_NAMED_ELEMENT(NetworkState)
    QML_SINGLETON
public:
    static korvana::NetworkState *create(QQmlEngine *, QJSEngine *);
};

// The error boundary's logic, also catching script failures the QML engine reports.
class ErrorBoundaryLogic : public korvana::ErrorBoundary, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
public:
    explicit ErrorBoundaryLogic(QObject *parent = nullptr)
        : korvana::ErrorBoundary(parent)
    {
    }
    void classBegin() override { watchEngine(); }
    void componentComplete() override { watchEngine(); }

private:
    // Connected as early as possible: the boundary's content is built before the boundary completes.
    void watchEngine();
    bool m_watching = false;
};
