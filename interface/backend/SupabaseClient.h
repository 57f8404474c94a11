#pragma once

// The backend client: one per process, reached with korvana::supabase().
//
//   auto res = co_await supabase().from("user").select().eq("id", userId).single().exec();
//   auto res = co_await supabase().rpc("register_push_token", QJsonObject{{"new_token", token}}).exec();
//   auto up  = co_await supabase().storage().from("payment").upload(path, bytes, {"image/jpeg"});
//   QString url = supabase().storage().from("kor-vana").getPublicUrl("banners/a.png");
//   auto fn  = co_await supabase().functions().invoke("delete-account");
//   supabase().auth() ... // session, see AuthClient.h
//
// Every request carries `apikey` and `Authorization: Bearer <access token or anon key>`.

#include "AuthClient.h"
#include "BackendError.h"
#include <QUrl>
#include "HttpTransport.h"
#include "PostgrestBuilder.h"

#include <QObject>
#include <QUrl>

#include <QCoroTask>

#include <memory>

namespace korvana {

class LocalStore;
class SecretStore;

struct StorageUploadOptions {
    QString contentType = QStringLiteral("application/octet-stream");
    bool upsert = false;
    QString cacheControl = QStringLiteral("3600");
};

struct StorageResult {
    QString path; // path inside the bucket
    QString fullPath; // bucket/path
    std::optional<BackendError> error;
};

class StorageBucket {
public:
    StorageBucket(SupabaseClient *client, QString bucket)
        : m_client(client)
        , m_bucket(std::move(bucket))
    {
    }
    QCoro::Task<StorageResult> upload(
        const QString &path, const QByteArray &bytes, const StorageUploadOptions &options = {}) const;
    QString getPublicUrl(const QString &path) const;
    HttpRequest uploadRequest(const QString &path, const QByteArray &bytes, const StorageUploadOptions &options) const;

private:
    SupabaseClient *m_client;
    QString m_bucket;
};

class StorageApi {
public:
    explicit StorageApi(SupabaseClient *client)
        : m_client(client)
    {
    }
    StorageBucket from(const QString &bucket) const { return StorageBucket(m_client, bucket); }

private:
    SupabaseClient *m_client;
};

struct FunctionResult {
    QJsonValue data; // JSON answer, or the text as a string
    std::optional<BackendError> error; // its `body` holds the function's own error answer
};

class FunctionsApi {
public:
    explicit FunctionsApi(SupabaseClient *client)
        : m_client(client)
    {
    }
    QCoro::Task<FunctionResult> invoke(
        const QString &name, const QJsonValue &body = {}, const QByteArray &method = "POST") const;
    HttpRequest invokeRequest(const QString &name, const QJsonValue &body, const QByteArray &method) const;

private:
    SupabaseClient *m_client;
};

class SupabaseClient : public QObject {
    Q_OBJECT
public:
    struct Options {
        QUrl url;
        QString anonKey;
        LocalStore *store = nullptr; // default: korvana::storage()
        SecretStore *secrets = nullptr; // default: korvana::secretStore()
        bool autoRefresh = true;
        bool initialize = true; // restore the stored session right away
    };

    explicit SupabaseClient(const Options &options, QObject *parent = nullptr);
    ~SupabaseClient() override;

    PostgrestBuilder from(const QString &table) { return PostgrestBuilder(this, table); }
    PostgrestBuilder rpc(const QString &name, const QJsonObject &args = {});
    StorageApi storage() { return StorageApi(this); }
    FunctionsApi functions() { return FunctionsApi(this); }
    AuthClient &auth() { return *m_auth; }

    QUrl url() const { return m_url; }
    QString anonKey() const { return m_anonKey; }
    QUrl endpoint(const QString &path) const; // base + path
    // apikey and Authorization for the current session (or the anon key).
    QList<QPair<QByteArray, QByteArray>> authHeaders() const;

    // The process-wide client: the composition root (AppServices) installs it; without a root (unit
    // tests) the first use makes one from AppConfig. Tests may install their own.
    static SupabaseClient &instance();
    static void setInstance(SupabaseClient *client);

private:
    QUrl m_url;
    QString m_anonKey;
    std::unique_ptr<AuthClient> m_auth;
};

inline SupabaseClient &supabase()
{
    return SupabaseClient::instance();
}

} // namespace korvana
