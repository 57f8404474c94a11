/*
 * Builds and reads the loopback listener's HTTP traffic. requestTarget pulls the target out of a
 * raw request line, parseQuery and percentDecode split its query into code, state and error, and
 * codeFromTarget accepts a code only alongside the expected state. answer frames every reply as a
 * complete HTTP/1.1 response that closes the connection. The page builders supply the bodies: one
 * forwards the browser to the return URL, and one moves a code from the URL fragment into a
 * "/done" request.
 */
#include "OAuthHttp.h"

#include <QList>
#include <QRandomGenerator>
#include <QStringDecoder>

namespace korvana::oauth::http {

namespace {

// Value of one hex digit in either case, or -1 so that the caller can fall back to copying the "%"
// unchanged.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

QString generateStateValue()
{
    // Fills 32 bytes as eight 32-bit words. Base64 of 32 bytes without padding gives 43
    // characters, which need no escaping in a query.
    QByteArray bytes(32, Qt::Uninitialized);
    // QRandomGenerator::system() draws from the operating system's cryptographic source.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / 4);
    return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QString redirectUrl(quint16 port, const QString &state)
{
    // The state goes in unescaped, which relies on the URL-safe alphabet from generateStateValue.
    return QStringLiteral("http://127.0.0.1:%1/auth/callback?state=%2").arg(port).arg(state);
}

// Not QByteArray::fromPercentEncoding (Qt 6.4 turns a "%" without two hex digits into a stray byte), nor
// QUrlQuery (it decodes keys as well, and its queryItemValue keeps the first of repeated keys, not the last).
QString percentDecode(QByteArrayView text)
{
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // The check needs two more characters after the "%". For "%4" at the end of the text, it
        // fails and the "%" is copied as is.
        if (c == '%' && i + 2 < text.size()) {
            const int hi = hexValue(text[i + 1]);
            const int lo = hexValue(text[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out.append(char(hi * 16 + lo));
                i += 2;
                continue;
            }
        }
        out.append(c);
    }
    // Invalid sequences become U+FFFD.
    return QString::fromUtf8(out);
}

CallbackParams parseQuery(const QString &target)
{
    CallbackParams params;
    const qsizetype q = target.indexOf(u'?');
    if (q < 0)
        return params;
    // Only the text after the first "?" is parsed. A target without "?" yields all three fields
    // empty.
    const QByteArray query = target.mid(q + 1).toUtf8();
    for (const QByteArray &pair : query.split('&')) {
        const qsizetype eq = pair.indexOf('=');
        // A pair without "=" such as "flag" is skipped.
        if (eq < 0)
            continue;
        const QByteArrayView key(pair.constData(), eq);
        const QByteArrayView value(pair.constData() + eq + 1, pair.size() - eq - 1);
        // An empty value such as "code=" is skipped and leaves any earlier value in place. A later
        // non-empty repeat overwrites an earlier one, so "code=a&code=b" yields "b".
        if (value.isEmpty())
            continue;
        // Keys are compared raw, so an encoded key such as "c%6Fde" matches nothing.
        if (key == "code")
            params.code = percentDecode(value);
        else if (key == "state")
            params.state = percentDecode(value);
        else if (key == "error")
            params.error = percentDecode(value);
    }
    return params;
}

std::optional<QString> codeFromTarget(const QString &target, const QString &expectedState)
{
    const CallbackParams params = parseQuery(target);
    if (!params.state || !params.code || params.code->isEmpty())
        return std::nullopt;
    // The state must match the expected one exactly, compared byte for byte as UTF-8.
    if (params.state->toUtf8() != expectedState.toUtf8())
        return std::nullopt;
    return params.code;
}

std::optional<QString> requestTarget(const QByteArray &line)
{
    // A stateless decoder judges this line alone. Any invalid UTF-8 byte makes the whole line
    // unusable.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder(line);
    if (decoder.hasError())
        return std::nullopt;
    int word = 0;
    qsizetype i = 0;
    const qsizetype n = text.size();
    // Words are runs of non-space characters. For "GET /done?code=x HTTP/1.1\r\n" the second word
    // is "/done?code=x". A line with only one word yields nothing.
    while (i < n) {
        while (i < n && text.at(i).isSpace())
            ++i;
        if (i >= n)
            break;
        const qsizetype start = i;
        while (i < n && !text.at(i).isSpace())
            ++i;
        if (++word == 2)
            return text.mid(start, i - start);
    }
    return std::nullopt;
}

QByteArray answer(const QByteArray &status, const QByteArray &body)
{
    QByteArray out;
    out.reserve(128 + body.size());
    out += "HTTP/1.1 " + status + "\r\n";
    out += "Content-Type: text/html; charset=utf-8\r\n";
    // Content-Length counts bytes of the encoded body, not characters.
    out += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    out += "Connection: close\r\n\r\n";
    out += body;
    return out;
}

QByteArray signedInPage(const QString &returnUrl)
{
    QString escaped = returnUrl;
    // Backslashes are doubled before quotes are escaped. In the opposite order, the backslash
    // added before each quote would itself be doubled and end the JavaScript string early.
    escaped.replace(QStringLiteral("\\"), QStringLiteral("\\\\"));
    escaped.replace(QStringLiteral("'"), QStringLiteral("\\'"));
    return QByteArrayLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Signed in</title></head>"
                             "<body><script>window.location.replace('")
        + escaped.toUtf8() + QByteArrayLiteral("');</script></body></html>");
}

QByteArray signingInPage()
{
    // Built once and shared by every call. Its script looks for the code first in the fragment,
    // which browsers never send to the server, then in the query, and hands it to the "/done"
    // path.
    static const QByteArray page = QByteArrayLiteral(
        "<!DOCTYPE html>\n"
        "<html>\n"
        "<head><meta charset=\"utf-8\"><title>Signing you in...</title></head>\n"
        "<body "
        "style=\"margin:0;padding:24px;font-family:system-ui,sans-serif;display:flex;align-items:center;justify-"
        "content:center;min-height:100vh;background:#f8fafc;color:#334155;\">\n"
        "<div>Signing you in... You can close this window.</div>\n"
        "<script>\n"
        "(function () {\n"
        "  try {\n"
        "    var hash = window.location.hash || '';\n"
        "    var params = new URLSearchParams(hash.replace(/^#/, ''));\n"
        "    var code = params.get('code');\n"
        "    if (!code) {\n"
        "      params = new URLSearchParams(window.location.search);\n"
        "      code = params.get('code');\n"
        "    }\n"
        "    if (code) {\n"
        "      window.location.replace('/done?code=' + encodeURIComponent(code));\n"
        "    }\n"
        "  } catch (e) {}\n"
        "})();\n"
        "</script>\n"
        "</body>\n"
        "</html>");
    return page;
}

QByteArray expiredAnswer()
{
    // Sent when no deadline or expected state is set, or the deadline has passed.
    return answer("410 Gone", "OAuth listener expired.");
}

QByteArray notFoundAnswer()
{
    return answer("404 Not Found", "Not found.");
}

QByteArray missingCodeAnswer()
{
    return answer("404 Not Found", "Missing code.");
}

} // namespace korvana::oauth::http
