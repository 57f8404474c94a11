#pragma once

#include <QJsonObject>

#include <optional>
#include <string>

namespace korvana::service::crypto {

bool init();
std::string base64Url(const std::string &bytes);
std::optional<std::string> fromBase64Url(const std::string &text);
std::string sha256Hex(const std::string &bytes);
std::string sha256Base64Url(const std::string &bytes);
// A random token of the given number of bytes, base64url-encoded.
std::string randomToken(size_t bytes = 32);
std::string hashPassword(const std::string &password);
bool verifyPassword(const std::string &hash, const std::string &password);
bool constantTimeEqual(const std::string &a, const std::string &b);

// A token that only the holder of `input` and the secret can compute, the same every time
// (a rotated refresh token, so that two concurrent refreshes of one token agree on the next).
std::string derivedToken(const std::string &input, const std::string &secret);

enum class JwtStatus { Valid, Malformed, BadSignature, Expired, NotYetValid };

std::string signJwt(const QJsonObject &claims, const std::string &secret);
// Checks an HS256 token; on success fills claims.
JwtStatus verifyJwt(const std::string &token, const std::string &secret, qint64 nowSeconds, QJsonObject *claims);

} // namespace korvana::service::crypto
