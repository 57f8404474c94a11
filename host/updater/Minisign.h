#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Verification of minisign signatures (Ed25519 over the BLAKE2b-512 hash of the file).
namespace korvana::updater::minisign {

struct PublicKey {
    QByteArray keyId; // 8 bytes
    QByteArray key; // 32 bytes
};

// `text` is either the two-line key file or the Base64 of it (how the setting stores it).
std::optional<PublicKey> parsePublicKey(const QString &text);

// Verifies the file at `path` against `signature` (the signature file, or the Base64 of it).
// Returns an empty text when the signature is good, otherwise why it is refused.
QString verifyFile(const QString &path, const QByteArray &signature, const PublicKey &key);
QString verifyData(const QByteArray &data, const QByteArray &signature, const PublicKey &key);

} // namespace korvana::updater::minisign
