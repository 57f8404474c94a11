/*
 * Declares the synchronous test client for the local service and the reply it returns. get, post
 * and rpc are thin wrappers that all go through send, which adds the API key and bearer token held
 * in the client. rpc posts its arguments as compact JSON to /rest/v1/rpc/ followed by the function
 * name. HttpReply keeps the raw status, body and header pairs; its object and array helpers go
 * through json, so a body of the other shape gives an empty object or array.
 */
#pragma once

#include "LocalService.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QNetworkAccessManager>
#include <QPair>

namespace korvana::test {

struct HttpReply {
    int status = 0;
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray header(const QByteArray &name) const;
    QJsonValue json() const;
    QJsonObject object() const { return json().toObject(); }
    QJsonArray array() const { return json().toArray(); }
};

// Plain HTTP to the local service: sends apikey and the bearer token (the session's or the anon key).
class ServiceClient {
public:
    explicit ServiceClient(const LocalService &service);
    void setToken(const QString &token) { m_token = token; }
    void setApiKey(const QString &key) { m_apiKey = key; }

    HttpReply send(const QByteArray &method, const QString &path, const QByteArray &body = {},
        const QList<QPair<QByteArray, QByteArray>> &headers = {});
    HttpReply get(const QString &path, const QList<QPair<QByteArray, QByteArray>> &headers = {})
    {
        return send("GET", path, {}, headers);
    }
    HttpReply post(
        const QString &path, const QByteArray &body, const QList<QPair<QByteArray, QByteArray>> &headers = {})
    {
        return send("POST", path, body, headers);
    }
    HttpReply rpc(const QString &name, const QJsonObject &args)
    {
        return send("POST", QStringLiteral("/rest/v1/rpc/") + name, QJsonDocument(args).toJson(QJsonDocument::Compact));
    }
    // Password sign-in; keeps the access token for the following calls.
    bool signIn(const QString &email, const QString &password);
    QString userId() const { return m_userId; }

private:
    QString m_base;
    QString m_apiKey;
    QString m_token;
    QString m_userId;
    // Each ServiceClient owns its own network access manager.
    QNetworkAccessManager m_nam;
};

} // namespace korvana::test
