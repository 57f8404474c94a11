#pragma once

// The diagnostic log. Only errors are written, as
//   "[ERROR] <ISO 8601 time> [<scope>] <message>" followed by the error when one is given,
// through the category "korvana.diagnostic" into the program's one log (LogSink.h). Registered secrets
// and anything shaped like a token are redacted by the sink. Never throws.
//
//   logError("useGoogleSignIn", "Sign-in failed", error);   // error: BackendError, QString, QJsonValue …
//   logOverview("Api/Devices", "registered");               // writes nothing in the shipped program

#include "BackendError.h"

#include <QJsonValue>
#include <QString>
#include <QVariant>

namespace korvana {

void logOverview(const QString &scope, const QString &message);
void logDetail(const QString &scope, const QString &message, const QVariant &data = {});
void logError(const QString &scope, const QString &message);
void logError(const QString &scope, const QString &message, const BackendError &error);
void logError(const QString &scope, const QString &message, const QString &error);
void logError(const QString &scope, const QString &message, const QJsonValue &error);

// The exact line logError writes (without the trailing newline).
QString formatErrorLine(const QString &scope, const QString &message, const QString &errorText = {});

} // namespace korvana
