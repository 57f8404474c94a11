#include "Log.h"

#include "Clock.h"
#include "JsonText.h"
#include "Redact.h"

#include <QFile>
#include <QJsonObject>
#include <QMutex>

#include <cstdio>

namespace korvana {

namespace {
QMutex g_mutex;
QString &logFilePath()
{
    static QString path;
    return path;
}

QString jsonText(const QJsonValue &v)
{
    switch (v.type()) {
    case QJsonValue::String:
        return v.toString();
    case QJsonValue::Object:
    case QJsonValue::Array:
        return QString::fromUtf8(json::compact(v));
    case QJsonValue::Bool:
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double:
        return QString::number(v.toDouble());
    case QJsonValue::Null:
        return QStringLiteral("null");
    default:
        return {};
    }
}

void write(const QString &line)
{
    try {
        const QByteArray bytes = redact::apply(line).toUtf8() + '\n';
        QMutexLocker lock(&g_mutex);
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
        std::fflush(stderr);
        if (!logFilePath().isEmpty()) {
            QFile f(logFilePath());
            if (f.open(QIODevice::Append))
                f.write(bytes);
        }
    } catch (...) {
        std::fputs("Failed to write a log line\n", stderr);
    }
}
} // namespace

QString formatErrorLine(const QString &scope, const QString &message, const QString &errorText)
{
    const QString time = Clock::instance().now().toString(Qt::ISODateWithMs);
    QString line = QStringLiteral("[ERROR] ") + time + QStringLiteral(" [") + scope + QStringLiteral("] ") + message;
    if (!errorText.isEmpty())
        line += QLatin1Char(' ') + errorText;
    return line;
}

void setLogFile(const QString &path)
{
    QMutexLocker lock(&g_mutex);
    logFilePath() = path;
}

void logOverview(const QString &, const QString &) { }

void logDetail(const QString &, const QString &, const QVariant &) { }

void logError(const QString &scope, const QString &message)
{
    write(formatErrorLine(scope, message));
}

void logError(const QString &scope, const QString &message, const BackendError &error)
{
    write(formatErrorLine(scope, message, jsonText(error.toJson())));
}

void logError(const QString &scope, const QString &message, const QString &error)
{
    write(formatErrorLine(scope, message, error));
}

void logError(const QString &scope, const QString &message, const QJsonValue &error)
{
    write(formatErrorLine(scope, message, jsonText(error)));
}

} // namespace korvana
