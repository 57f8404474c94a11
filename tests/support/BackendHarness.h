#pragma once

// The real backend client wired to a throwaway local service, for integration tests of features built on
// the client. Header-only, so only tests that link korvana_backend pay for it.
//
//   BackendHarness h;
//   QVERIFY2(h.start(&error), qPrintable(error));   // service, store, secrets, query client, client
//   h.client->auth().signInWithPassword(...);
//   h.makeClient(BackendHarness::deadUrl());        // a new client, e.g. with the backend out of reach

#include "LocalService.h"
#include "LocalStore.h"
#include "QueryClient.h"
#include "SecretStore.h"
#include "SupabaseClient.h"

#include <QTcpServer>
#include <QTemporaryDir>
#include <QUrl>

#include <memory>

namespace korvana::test {

struct BackendHarness {
    // Declaration order is teardown order reversed: the client goes before what it uses.
    LocalService service;
    QTemporaryDir dir;
    std::unique_ptr<LocalStore> store;
    std::unique_ptr<SecretStore> secrets;
    std::unique_ptr<QueryClient> queryClient;
    std::unique_ptr<SupabaseClient> client;

    // Starts the service on per-test data folders and installs store, secrets, query client (when asked)
    // and client as the process-wide instances.
    bool start(QString *error, bool withQueryClient = true)
    {
        qputenv("XDG_DATA_HOME", dir.filePath(QStringLiteral("data")).toUtf8());
        qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("config")).toUtf8());
        if (!service.start(error))
            return false;
        store = std::make_unique<LocalStore>(dir.filePath(QStringLiteral("store.sqlite")));
        LocalStore::setInstance(store.get());
        secrets = std::make_unique<SecretStore>(SecretStore::Backend::File, dir.filePath(QStringLiteral("secrets")));
        SecretStore::setInstance(secrets.get());
        if (withQueryClient) {
            queryClient = std::make_unique<QueryClient>();
            QueryClient::setInstance(queryClient.get());
        }
        makeClient();
        return true;
    }

    // Client settings on this harness's store and secrets, aimed at baseUrl (the service when empty).
    SupabaseClient::Options clientOptions(const QUrl &baseUrl = {}) const
    {
        SupabaseClient::Options o;
        o.url = baseUrl.isEmpty() ? QUrl(service.baseUrl()) : baseUrl;
        o.anonKey = service.anonKey();
        o.store = store.get();
        o.secrets = secrets.get();
        return o;
    }

    // A fresh client on the same store and secrets (a restart of the client object), installed as the
    // process-wide client. baseUrl aims it elsewhere, e.g. deadUrl() for a backend out of reach.
    SupabaseClient *makeClient(const QUrl &baseUrl = {})
    {
        client.reset();
        client = std::make_unique<SupabaseClient>(clientOptions(baseUrl));
        SupabaseClient::setInstance(client.get());
        return client.get();
    }

    // Another client on the same store and secrets that leaves `client` and the process-wide instance alone.
    std::unique_ptr<SupabaseClient> makeDetachedClient(const QUrl &baseUrl = {}) const
    {
        return std::make_unique<SupabaseClient>(clientOptions(baseUrl));
    }

    // A loopback address nobody listens on: the port was free a moment ago and is closed again.
    // Empty when no port could be had (check it: an empty address means the service to makeClient()).
    static QUrl deadUrl()
    {
        QTcpServer probe;
        if (!probe.listen(QHostAddress::LocalHost))
            return {};
        return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(probe.serverPort()));
    }
};

} // namespace korvana::test
