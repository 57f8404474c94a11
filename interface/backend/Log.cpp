/*
 * Formats error lines and hands them to one sink. Each logError overload turns its error argument
 * into text (a BackendError through its JSON) and calls formatErrorLine, so every error line has
 * the same layout. write passes each line through redact::apply before emitting it at critical
 * level under lcDiagnostic. logOverview and logDetail write nothing.
 */
#include "Log.h"

#include "Clock.h"
#include "JsonText.h"
#include "LogCategories.h"
#include "Redact.h"

#include <QFile>
#include <QJsonObject>

namespace korvana {

namespace {

// Renders an error value as one line of text. Strings stay as they are, without quotes, and
// objects and arrays become compact JSON. Numbers go through QString::number, so 3.0 gives 3.
// Undefined gives an empty string, which formatErrorLine then leaves out.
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

// Through the program's one sink: the log file, and the error stream unchanged when it is shown.
void write(const QString &line)
{
    qCCritical(log::lcDiagnostic).noquote() << redact::apply(line);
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
