/*
 * Parses minisign public keys and checks prehashed Ed25519 signatures over a file or a byte array
 * using libsodium. verifyFile and verifyData both go through verify(), differing only in the feed
 * that pushes bytes into a BLAKE2b state, so the signature text is parsed and its key id compared
 * before any data is read. An empty result means the signature holds; any other result is the
 * message to show.
 */
#include "Minisign.h"

#include <QFile>
#include <QList>

#include <sodium.h>

#include <functional>

namespace korvana::updater::minisign {

namespace {

// Key ids are 8 bytes; files are hashed in 64 KiB chunks.
constexpr qsizetype keyIdBytes = 8;
constexpr int chunkBytes = 1 << 16;

bool initSodium()
{
    // sodium_init runs once; later calls reuse its result.
    static const bool ok = sodium_init() >= 0;
    return ok;
}

// Accepts the file's text, or the Base64 of it.
QByteArray fileText(const QByteArray &input)
{
    // Text that already starts with a comment line is used as is; anything else must be strict
    // Base64, and a failed decode gives empty text, which every later check rejects.
    const QByteArray trimmed = input.trimmed();
    if (trimmed.startsWith("untrusted comment:"))
        return trimmed;
    auto decoded = QByteArray::fromBase64Encoding(trimmed, QByteArray::AbortOnBase64DecodingErrors);
    return decoded ? *decoded : QByteArray();
}

QList<QByteArray> lines(const QByteArray &text)
{
    QList<QByteArray> out;
    // CRLF endings are handled by chopping the trailing carriage return from each line.
    for (QByteArray line : text.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        out.append(line);
    }
    return out;
}

std::optional<QByteArray> strictBase64(const QByteArray &text)
{
    auto decoded = QByteArray::fromBase64Encoding(text.trimmed(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return *decoded;
}

using Feed = std::function<bool(crypto_generichash_state *)>;

QString verify(const Feed &feed, const QByteArray &signature, const PublicKey &key)
{
    if (!initSodium())
        return QStringLiteral("The signature library could not start.");
    const QList<QByteArray> l = lines(fileText(signature));
    // Four lines are needed: untrusted comment, signature, trusted comment, global signature.
    if (l.size() < 4 || !l[0].startsWith("untrusted comment:"))
        return QStringLiteral("The update signature is malformed.");
    const auto sig = strictBase64(l[1]);
    // 2 algorithm bytes + 8 key-id bytes + 64 signature bytes = 74 bytes decoded.
    if (!sig || sig->size() != 2 + keyIdBytes + crypto_sign_BYTES)
        return QStringLiteral("The update signature is malformed.");
    const QByteArray algorithm = sig->left(2);
    // Only ED, the prehashed form, is accepted, matching the BLAKE2b hash computed below.
    if (algorithm != "ED")
        return QStringLiteral("The update signature uses an unsupported algorithm.");
    // The key id is compared before any data is read, so a signature from another key costs no
    // hashing.
    if (sig->mid(2, keyIdBytes) != key.keyId)
        return QStringLiteral("The update was signed with a different key.");
    const QByteArray raw = sig->mid(2 + keyIdBytes);

    static const QByteArray trustedPrefix = "trusted comment: ";
    if (!l[2].startsWith(trustedPrefix))
        return QStringLiteral("The update signature is malformed.");
    const QByteArray trustedComment = l[2].mid(trustedPrefix.size());
    const auto global = strictBase64(l[3]);
    if (!global || global->size() != crypto_sign_BYTES)
        return QStringLiteral("The update signature is malformed.");

    crypto_generichash_state state;
    // An unkeyed 64-byte BLAKE2b hash; the feed fills it.
    crypto_generichash_init(&state, nullptr, 0, crypto_generichash_BYTES_MAX);
    if (!feed(&state))
        return QStringLiteral("The downloaded update could not be read.");
    unsigned char hash[crypto_generichash_BYTES_MAX];
    crypto_generichash_final(&state, hash, sizeof hash);

    const auto *pk = reinterpret_cast<const unsigned char *>(key.key.constData());
    // The file signature covers the 64-byte hash, not the data itself.
    if (crypto_sign_verify_detached(reinterpret_cast<const unsigned char *>(raw.constData()), hash, sizeof hash, pk)
        != 0)
        return QStringLiteral("The update signature does not match the downloaded file.");

    // The global signature binds the trusted comment to the file signature.
    const QByteArray signedComment = raw + trustedComment;
    if (crypto_sign_verify_detached(reinterpret_cast<const unsigned char *>(global->constData()),
            reinterpret_cast<const unsigned char *>(signedComment.constData()), signedComment.size(), pk)
        != 0)
        return QStringLiteral("The update signature's trusted comment has been altered.");
    return {};
}

} // namespace

std::optional<PublicKey> parsePublicKey(const QString &text)
{
    const QList<QByteArray> l = lines(fileText(text.toUtf8()));
    for (const QByteArray &line : l) {
        if (line.isEmpty() || line.startsWith("untrusted comment:"))
            continue;
        const auto raw = strictBase64(line);
        // A public key line decodes to 2 + 8 + 32 = 42 bytes starting with Ed; the first
        // non-comment line decides, and a bad one ends the search with nothing.
        if (!raw || raw->size() != 2 + keyIdBytes + crypto_sign_PUBLICKEYBYTES || !raw->startsWith("Ed"))
            return std::nullopt;
        return PublicKey { raw->mid(2, keyIdBytes), raw->mid(2 + keyIdBytes) };
    }
    return std::nullopt;
}

QString verifyFile(const QString &path, const QByteArray &signature, const PublicKey &key)
{
    return verify(
        [&path](crypto_generichash_state *state) {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                return false;
            // One 64 KiB buffer is reused; a read error fails the feed and end of file completes
            // it.
            QByteArray buffer(chunkBytes, Qt::Uninitialized);
            for (;;) {
                const qint64 n = file.read(buffer.data(), buffer.size());
                if (n < 0)
                    return false;
                if (n == 0)
                    return true;
                crypto_generichash_update(state, reinterpret_cast<const unsigned char *>(buffer.constData()), n);
            }
        },
        signature, key);
}

QString verifyData(const QByteArray &data, const QByteArray &signature, const PublicKey &key)
{
    return verify(
        [&data](crypto_generichash_state *state) {
            // The whole array is hashed in one call.
            crypto_generichash_update(state, reinterpret_cast<const unsigned char *>(data.constData()), data.size());
            return true;
        },
        signature, key);
}

} // namespace korvana::updater::minisign
