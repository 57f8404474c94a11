/*
 * Wraps libsodium for the service: URL-safe unpadded base64, SHA-256 digests, random tokens,
 * Argon2id password hashes, constant-time comparison, and HMAC-SHA256 used both for deterministic
 * derived tokens and for signing and checking HS256 JWTs. Every function treats std::string as a
 * byte buffer, and libsodium needs init to succeed before the others are used.
 */
#include "Crypto.h"

#include <QJsonDocument>

#include <sodium.h>

#include <vector>

namespace korvana::service::crypto {

bool init()
{
    return sodium_init() >= 0;
}

std::string base64Url(const std::string &bytes)
{
    const int variant = sodium_base64_VARIANT_URLSAFE_NO_PADDING;
    // The encoded length from libsodium counts the terminating NUL, so the string is cut back to
    // the length the encoder actually wrote.
    std::string out(sodium_base64_encoded_len(bytes.size(), variant), '\0');
    sodium_bin2base64(
        out.data(), out.size(), reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size(), variant);
    out.resize(std::char_traits<char>::length(out.c_str()));
    return out;
}

std::optional<std::string> fromBase64Url(const std::string &text)
{
    // Decoded bytes never outnumber the input characters, so text.size() is room enough; text that
    // does not decode yields nullopt.
    std::string out(text.size(), '\0');
    size_t len = 0;
    if (sodium_base642bin(reinterpret_cast<unsigned char *>(out.data()), out.size(), text.data(), text.size(), nullptr,
            &len, nullptr, sodium_base64_VARIANT_URLSAFE_NO_PADDING)
        != 0)
        return std::nullopt;
    out.resize(len);
    return out;
}

static std::string sha256(const std::string &bytes)
{
    std::string out(crypto_hash_sha256_BYTES, '\0');
    crypto_hash_sha256(reinterpret_cast<unsigned char *>(out.data()),
        reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size());
    return out;
}

std::string sha256Hex(const std::string &bytes)
{
    const std::string d = sha256(bytes);
    // Two hex digits per byte plus the NUL that sodium_bin2hex writes and that is removed again:
    // 32 bytes give 64 characters.
    std::string hex(d.size() * 2 + 1, '\0');
    sodium_bin2hex(hex.data(), hex.size(), reinterpret_cast<const unsigned char *>(d.data()), d.size());
    hex.pop_back();
    return hex;
}

std::string sha256Base64Url(const std::string &bytes)
{
    return base64Url(sha256(bytes));
}

std::string randomToken(size_t bytes)
{
    std::string raw(bytes, '\0');
    randombytes_buf(raw.data(), raw.size());
    return base64Url(raw);
}

std::string hashPassword(const std::string &password)
{
    // The encoded hash, with its parameters and salt, is NUL-terminated in out; an empty string
    // reports failure.
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str_alg(out, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
            crypto_pwhash_MEMLIMIT_INTERACTIVE, crypto_pwhash_ALG_ARGON2ID13)
        != 0)
        return {};
    return out;
}

bool verifyPassword(const std::string &hash, const std::string &password)
{
    // A stored hash must leave room for its NUL within crypto_pwhash_STRBYTES; empty or oversized
    // text is rejected before libsodium reads it.
    if (hash.empty() || hash.size() >= crypto_pwhash_STRBYTES)
        return false;
    return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

bool constantTimeEqual(const std::string &a, const std::string &b)
{
    // Unequal lengths return at once; only equal-length contents are compared in constant time.
    return a.size() == b.size() && sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

static std::string hmac(const std::string &data, const std::string &secret)
{
    std::string mac(crypto_auth_hmacsha256_BYTES, '\0');
    crypto_auth_hmacsha256_state st;
    crypto_auth_hmacsha256_init(&st, reinterpret_cast<const unsigned char *>(secret.data()), secret.size());
    crypto_auth_hmacsha256_update(&st, reinterpret_cast<const unsigned char *>(data.data()), data.size());
    crypto_auth_hmacsha256_final(&st, reinterpret_cast<unsigned char *>(mac.data()));
    return mac;
}

std::string derivedToken(const std::string &input, const std::string &secret)
{
    // The prefix keeps these MACs apart from JWT signatures made with the same secret. The 32-byte
    // MAC encodes to 43 characters, of which the first 32 (24 bytes) are kept.
    return base64Url(hmac("derived:" + input, secret)).substr(0, 32);
}

std::string signJwt(const QJsonObject &claims, const std::string &secret)
{
    const std::string header = base64Url(R"({"alg":"HS256","typ":"JWT"})");
    const std::string payload = base64Url(QJsonDocument(claims).toJson(QJsonDocument::Compact).toStdString());
    const std::string input = header + "." + payload;
    return input + "." + base64Url(hmac(input, secret));
}

JwtStatus verifyJwt(const std::string &token, const std::string &secret, qint64 nowSeconds, QJsonObject *claims)
{
    // Exactly two dots are required: "x.y.z" splits at 1 and 3, while "x.y" or "x.y.z.w" is
    // Malformed.
    const size_t a = token.find('.');
    const size_t b = a == std::string::npos ? a : token.find('.', a + 1);
    if (a == std::string::npos || b == std::string::npos || token.find('.', b + 1) != std::string::npos)
        return JwtStatus::Malformed;
    const auto header = fromBase64Url(token.substr(0, a));
    const auto payload = fromBase64Url(token.substr(a + 1, b - a - 1));
    const auto signature = fromBase64Url(token.substr(b + 1));
    if (!header || !payload || !signature)
        return JwtStatus::Malformed;
    const QJsonDocument h = QJsonDocument::fromJson(QByteArray::fromStdString(*header));
    // Any algorithm other than HS256 is refused before the MAC is computed.
    if (!h.isObject() || h.object().value("alg").toString() != "HS256")
        return JwtStatus::BadSignature;
    // The MAC covers the header and payload text exactly as received, up to the second dot.
    if (!constantTimeEqual(*signature, hmac(token.substr(0, b), secret)))
        return JwtStatus::BadSignature;
    const QJsonDocument p = QJsonDocument::fromJson(QByteArray::fromStdString(*payload));
    if (!p.isObject())
        return JwtStatus::Malformed;
    const QJsonValue exp = p.object().value("exp");
    // exp and nbf are optional but must be numbers when present. exp equal to now already counts
    // as expired, while nbf equal to now is valid.
    if (!exp.isUndefined() && (!exp.isDouble() || exp.toDouble() <= static_cast<double>(nowSeconds)))
        return JwtStatus::Expired;
    const QJsonValue nbf = p.object().value("nbf");
    if (!nbf.isUndefined() && (!nbf.isDouble() || nbf.toDouble() > static_cast<double>(nowSeconds)))
        return JwtStatus::NotYetValid;
    if (claims)
        *claims = p.object();
    return JwtStatus::Valid;
}

} // namespace korvana::service::crypto
