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
#include <QPointer>
#include <QUrl>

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

// The error boundary's logic, also catching script failures the QML engine reports: those of its own
// subtree only. The engine names no object for a script error (only a file and a line), so a failure
// belongs to the subtree when it comes from a file one of the subtree's objects was made from, or
// arrives while the subtree's content is being built.
class ErrorBoundaryLogic : public korvana::ErrorBoundary, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    // The object holding the boundary's content (its Loader), and whether that content is being built.
    Q_PROPERTY(QObject *subtree MEMBER m_subtree)
    Q_PROPERTY(bool building MEMBER m_building)
public:
    explicit ErrorBoundaryLogic(QObject *parent = nullptr)
        : korvana::ErrorBoundary(parent)
    {
    }
    void classBegin() override { watchEngine(); }
    void componentComplete() override { watchEngine(); }

    // Whether a failure reported for `file` belongs to the subtree.
    bool owns(const QUrl &file) const;

private:
    // Connected as early as possible: the boundary's content is built before the boundary completes.
    void watchEngine();
    bool m_watching = false;
    QPointer<QObject> m_subtree;
    bool m_building = false;
};
