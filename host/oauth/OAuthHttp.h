#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The loopback listener's wire format: request parsing and the exact answers it sends.
namespace korvana::oauth::http {

inline constexpr int maxRequestLineBytes = 8 * 1024;
inline constexpr qint64 listenerLifetimeMs = 300'000;

// 32 bytes from the OS generator, URL-safe Base64 without padding (43 characters).
QString generateStateValue();

QString redirectUrl(quint16 port, const QString &state);

// "%XX" (either case) becomes the byte; everything else, "+" included, stays; bytes are read as UTF-8.
QString percentDecode(QByteArrayView text);

struct CallbackParams {
    std::optional<QString> code;
    std::optional<QString> state;
    std::optional<QString> error;
};
CallbackParams parseQuery(const QString &target);

// The code carried by `target`, if its state equals `expectedState` and the code is not empty.
std::optional<QString> codeFromTarget(const QString &target, const QString &expectedState);

// The request target (second word) of a raw request line; nothing when the line is unusable.
std::optional<QString> requestTarget(const QByteArray &line);

QByteArray answer(const QByteArray &status, const QByteArray &body);
QByteArray signedInPage(const QString &returnUrl);
QByteArray signingInPage();

QByteArray expiredAnswer();
QByteArray notFoundAnswer();
QByteArray missingCodeAnswer();

} // namespace korvana::oauth::http
