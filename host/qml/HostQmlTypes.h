#pragma once

// Korvana.Host: the host services as QML singletons. Each hands out the one object the host created
// at start-up; a QML use before that is a fault in the start-up order.

#include "DeepLinks.h"
#include "ExternalLinks.h"
#include "WebEngineLoader.h"

#include <QJSEngine>
#include <QQmlEngine>

struct KorvanaDeepLinksForeign {
    Q_GADGET
    QML_FOREIGN(korvana::host::DeepLinks)
    QML_NAMED_ELEMENT(DeepLinks)
    QML_SINGLETON
public:
    static korvana::host::DeepLinks *create(QQmlEngine *, QJSEngine *);
};

struct KorvanaExternalLinksForeign {
    Q_GADGET
    QML_FOREIGN(korvana::host::ExternalLinks)
    QML_NAMED_ELEMENT(ExternalLinks)
    QML_SINGLETON
public:
    static korvana::host::ExternalLinks *create(QQmlEngine *, QJSEngine *);
};

struct KorvanaWebContentForeign {
    Q_GADGET
    QML_FOREIGN(korvana::host::WebContentService)
    QML_NAMED_ELEMENT(WebContent)
    QML_SINGLETON
public:
    static korvana::host::WebContentService *create(QQmlEngine *, QJSEngine *);
};
