/*
 * Drives the service gateway binary for integration tests. Settings come from the service's config
 * file, overlaid by setSetting() values. start() brings up TestPostgres, launches the gateway,
 * reads the port it chose from its output, then asks the binary for the anonymous key. signIn()
 * then posts password grants to that gateway, and accessToken() builds tokens locally with the
 * same jwt_secret. Gateway output accumulates in m_output across start(), stop() and
 * gatewayOutput() for failure messages.
 */
#include "LocalService.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QMessageAuthenticationCode>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QThread>

namespace korvana::test {

namespace {

QString serviceDir()
{
    return QStringLiteral(KORVANA_SERVICE_DIR);
}

// The URL-safe alphabet without '=' padding is what JWT segments need; 4 bytes give 6 characters
// here instead of 8.
QByteArray base64Url(const QByteArray &b)
{
    return b.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

} // namespace

LocalService::LocalService()
{
    // A missing or unreadable config leaves m_fileSettings empty, so setting() falls back to empty
    // strings. Only the first '=' splits a line, so "a = b=c" gives key "a" and value "b=c", and a
    // repeated key keeps its last value.
    QFile f(serviceDir() + QStringLiteral("/config/service.conf"));
    if (f.open(QIODevice::ReadOnly)) {
        for (const QByteArray &raw : f.readAll().split('\n')) {
            const QString line = QString::fromUtf8(raw).trimmed();
            const int eq = line.indexOf(QLatin1Char('='));
            if (line.isEmpty() || line.startsWith(QLatin1Char('#')) || eq < 0)
                continue;
            m_fileSettings.insert(line.left(eq).trimmed(), line.mid(eq + 1).trimmed());
        }
    }
}

LocalService::~LocalService()
{
    stop();
}

QString LocalService::binaryPath()
{
    return QStringLiteral(KORVANA_SERVICE_BINARY);
}

QString LocalService::setting(const QString &key) const
{
    // Values from setSetting() win over the config file, and an unknown key yields an empty
    // string.
    return m_settings.value(key, m_fileSettings.value(key));
}

QString LocalService::jwtSecret() const
{
    return setting(QStringLiteral("jwt_secret"));
}

QString LocalService::adminPassword() const
{
    return setting(QStringLiteral("password.") + adminEmail());
}

QString LocalService::reviewerPassword() const
{
    return setting(QStringLiteral("password.") + reviewerEmail());
}

QString LocalService::passwordStudentPassword() const
{
    return setting(QStringLiteral("password.") + passwordStudentEmail());
}

QString LocalService::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_port);
}

QString LocalService::dataDir() const
{
    return m_data ? m_data->path() : QString();
}

bool LocalService::isRunning() const
{
    return m_gateway && m_gateway->state() == QProcess::Running;
}

QByteArray LocalService::gatewayOutput() const
{
    // Drains what the gateway printed since the last read; m_output is mutable so this const
    // accessor can append to it.
    if (m_gateway)
        m_output += m_gateway->readAll();
    return m_output;
}

bool LocalService::start(QString *error)
{
    if (isRunning())
        return true;
    if (!m_pg.start(error))
        return false;
    // The gateway logs in as "authenticator", which the first migration creates.
    m_data = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/korvana-service-XXXXXX"));
    QStringList args { QStringLiteral("--config"), serviceDir() + QStringLiteral("/config/service.conf") };
    // The forced keys below overwrite any same-named setSetting() value. Port 0 makes the gateway
    // bind a free port, which it then reports in its output.
    QMap<QString, QString> overrides = m_settings;
    overrides.insert(QStringLiteral("port"), QStringLiteral("0"));
    overrides.insert(QStringLiteral("exit_with_parent"), QStringLiteral("1"));
    overrides.insert(QStringLiteral("database"), m_pg.conninfo(QStringLiteral("authenticator")));
    overrides.insert(QStringLiteral("admin_database"), m_pg.conninfo());
    overrides.insert(QStringLiteral("data_dir"), m_data->path());
    overrides.insert(QStringLiteral("sql_dir"), serviceDir() + QStringLiteral("/sql"));
    overrides.insert(QStringLiteral("seed_dir"), m_seed ? serviceDir() + QStringLiteral("/seed") : QString());
    for (auto it = overrides.cbegin(); it != overrides.cend(); ++it)
        args << QStringLiteral("--set") << it.key() + QLatin1Char('=') + it.value();

    m_gateway = std::make_unique<QProcess>();
    m_gateway->setProcessChannelMode(QProcess::MergedChannels);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Removed from the inherited environment so a value in the runner's shell cannot reach the
    // gateway or the key printer; jwtSecret() reads only the config and the overrides.
    env.remove(QStringLiteral("KORVANA_JWT_SECRET"));
    m_gateway->setProcessEnvironment(env);
    m_gateway->start(binaryPath(), args);
    if (!m_gateway->waitForStarted(10000)) {
        if (error)
            *error = QStringLiteral("cannot start ") + binaryPath();
        return false;
    }
    static const QRegularExpression listening(QStringLiteral("listening on http://127\\.0\\.0\\.1:(\\d+)"));
    QDeadlineTimer deadline(60000);
    while (!deadline.hasExpired()) {
        m_gateway->waitForReadyRead(200);
        m_output += m_gateway->readAll();
        const auto match = listening.match(QString::fromUtf8(m_output));
        if (match.hasMatch()) {
            m_port = match.captured(1).toInt();
            break;
        }
        if (m_gateway->state() != QProcess::Running)
            break;
    }
    // An m_port still at 0 means no banner appeared; stop() then also shuts down PostgreSQL and
    // collects the gateway's last output.
    if (!m_port) {
        if (error)
            *error = QStringLiteral("the service did not start: ") + QString::fromUtf8(m_output);
        stop();
        return false;
    }
    // A second run of the binary with --print-anon-key prints the anonymous key for this secret.
    // An empty answer, including one after a time-out, makes start() return false.
    QProcess key;
    key.start(binaryPath(),
        { QStringLiteral("--config"), serviceDir() + QStringLiteral("/config/service.conf"), QStringLiteral("--set"),
            QStringLiteral("jwt_secret=") + jwtSecret(), QStringLiteral("--print-anon-key") });
    key.setProcessEnvironment(env);
    key.waitForFinished(10000);
    m_anonKey = QString::fromUtf8(key.readAllStandardOutput()).trimmed();
    return !m_anonKey.isEmpty();
}

void LocalService::stop()
{
    // Terminates first and kills after 5 s. The remaining output is read before the QProcess is
    // freed, so gatewayOutput() still shows it afterwards.
    if (m_gateway) {
        if (m_gateway->state() == QProcess::Running) {
            m_gateway->terminate();
            if (!m_gateway->waitForFinished(5000)) {
                m_gateway->kill();
                m_gateway->waitForFinished(2000);
            }
        }
        m_output += m_gateway->readAll();
        m_gateway.reset();
    }
    // Resetting m_port to 0 lets a later start() tell whether the new gateway reported a port.
    m_pg.stop();
    m_port = 0;
}

QByteArray LocalService::sql(const QString &statement, QString *error) const
{
    return m_pg.sql(statement, error);
}

// Blocks in a local event loop until the reply finishes. Any network or HTTP error yields an empty
// object, even when the body held error JSON.
QJsonObject LocalService::signIn(const QString &email, const QString &password) const
{
    QNetworkAccessManager nam;
    QNetworkRequest req(QUrl(baseUrl() + QStringLiteral("/auth/v1/token?grant_type=password")));
    req.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    req.setRawHeader("apikey", m_anonKey.toUtf8());
    const QByteArray body
        = QJsonDocument(QJsonObject { { QStringLiteral("email"), email }, { QStringLiteral("password"), password } })
              .toJson(QJsonDocument::Compact);
    QNetworkReply *reply = nam.post(req, body);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    const QJsonObject answer = QJsonDocument::fromJson(reply->readAll()).object();
    const bool ok = reply->error() == QNetworkReply::NoError;
    reply->deleteLater();
    return ok ? answer : QJsonObject();
}

QString LocalService::accessToken(const QString &userId, const QString &email, qint64 expiresInSeconds) const
{
    // Builds an HS256 JWT by hand: the base64url header, '.', the base64url compact claims, then
    // '.' and the base64url HMAC-SHA256 of those two parts, keyed with jwtSecret(). With now at
    // 1000 and expiresInSeconds at 3600, iat is 1000 and exp is 4600; an expiry of -60 gives exp
    // 940, which is already past.
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    const QJsonObject claims { { QStringLiteral("sub"), userId }, { QStringLiteral("email"), email },
        { QStringLiteral("role"), QStringLiteral("authenticated") },
        { QStringLiteral("aud"), QStringLiteral("authenticated") }, { QStringLiteral("iat"), now },
        { QStringLiteral("exp"), now + expiresInSeconds } };
    const QByteArray input = base64Url(R"({"alg":"HS256","typ":"JWT"})") + '.'
        + base64Url(QJsonDocument(claims).toJson(QJsonDocument::Compact));
    const QByteArray mac = QMessageAuthenticationCode::hash(input, jwtSecret().toUtf8(), QCryptographicHash::Sha256);
    return QString::fromLatin1(input + '.' + base64Url(mac));
}

} // namespace korvana::test
