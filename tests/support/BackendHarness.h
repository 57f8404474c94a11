#pragma once

// The real backend client wired to a throwaway local service, for integration tests of features built on
// the client. Header-only, so only tests that link korvana_backend pay for it.
//
//   BackendHarness h;
//   QVERIFY2(h.start(&error), qPrintable(error));   // service, store, secrets, query client, client
//   h.client->auth().signInWithPassword(...);

#include "LocalService.h"
#include "LocalStore.h"
#include "QueryClient.h"
#include "SecretStore.h"
#include "SupabaseClient.h"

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

    // A fresh client on the same store and secrets (a restart of the client object).
    SupabaseClient *makeClient()
    {
        client.reset();
        SupabaseClient::Options o;
        o.url = QUrl(service.baseUrl());
        o.anonKey = service.anonKey();
        o.store = store.get();
        o.secrets = secrets.get();
        client = std::make_unique<SupabaseClient>(o);
        SupabaseClient::setInstance(client.get());
        return client.get();
    }
};

} // namespace korvana::test
