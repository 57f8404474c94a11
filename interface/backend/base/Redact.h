#pragma once

#include <QString>

namespace korvana::redact {

// Secrets registered here (tokens, keys) are replaced by "[redacted]" in every log line.
void registerSecret(const QString &secret);
void unregisterSecret(const QString &secret);
// Replaces registered secrets and anything shaped like a JWT or a bearer token.
QString apply(const QString &text);

} // namespace korvana::redact
