#pragma once

// The diagnostic log. Only errors are written, to stderr, as
//   "[ERROR] <ISO 8601 time> [<scope>] <message>" followed by the error when one is given.
// Registered secrets and anything shaped like a token are redacted first. Never throws.
//
//   logError("useGoogleSignIn", "Sign-in failed", error);   // error: BackendError, QString, QJsonValue …
//   logOverview("Api/Devices", "registered");               // writes nothing in the shipped program
//
// setLogFile() also appends the same lines to a file (the host chooses it).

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
void setLogFile(const QString &path); // empty: none

} // namespace korvana
