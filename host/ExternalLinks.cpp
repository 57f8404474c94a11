/*
 * Opens links, WhatsApp chats and phone calls through the system's default handler, but only after
 * the link rule accepts the target. openWhatsApp and makePhoneCall fill empty arguments from the
 * support number and the default message, and go through openExternalLink. They emit failed with a
 * fixed text once every attempt has failed. The first object constructed becomes the process-wide
 * instance.
 */
#include "ExternalLinks.h"

#include "LinkRule.h"
#include "LogSink.h"

#include <QDesktopServices>
#include <QPointer>

namespace korvana::host {

namespace {

QPointer<ExternalLinks> g_instance;

// Keeps only the digits, so "+1 (555) 010-2" becomes "15550102".
QString digits(const QString &phone)
{
    QString out;
    for (const QChar c : phone) {
        if (c.isDigit())
            out += c;
    }
    return out;
}

QUrl withChat(QUrl url, const QString &phone, const QString &message)
{
    // The message is percent-encoded so an & or = in its text cannot start a new query parameter.
    // StrictMode keeps the already-encoded query as it is.
    url.setQuery(QStringLiteral("phone=") + digits(phone) + QStringLiteral("&text=")
            + QString::fromLatin1(QUrl::toPercentEncoding(message)),
        QUrl::StrictMode);
    return url;
}

} // namespace

ExternalLinks::ExternalLinks(const QString &supportPhone, QObject *parent)
    : QObject(parent)
    , m_supportPhone(supportPhone)
{
    if (!g_instance)
        g_instance = this;
}

ExternalLinks::~ExternalLinks() = default;

ExternalLinks *ExternalLinks::instance()
{
    return g_instance;
}

bool ExternalLinks::isOpenable(const QUrl &url)
{
    return isExternalLink(url);
}

bool ExternalLinks::openExternalLink(const QString &text)
{
    const QUrl url(text, QUrl::TolerantMode);
    // Refused and unopenable targets are both logged with the original text before returning
    // false.
    if (!isOpenable(url)) {
        log::warn(QStringLiteral("refused to open external target: ") + text);
        return false;
    }
    if (!QDesktopServices::openUrl(url)) {
        log::warn(QStringLiteral("the system could not open: ") + text);
        return false;
    }
    return true;
}

QUrl ExternalLinks::whatsAppAppUrl(const QString &phone, const QString &message)
{
    return withChat(QUrl(QStringLiteral("whatsapp://send")), phone, message);
}

QUrl ExternalLinks::whatsAppWebUrl(const QString &phone, const QString &message)
{
    return withChat(QUrl(QStringLiteral("https://api.whatsapp.com/send")), phone, message);
}

bool ExternalLinks::openWhatsApp(const QString &phone, const QString &message)
{
    const QString number = phone.isEmpty() ? m_supportPhone : phone;
    const QString text = message.isEmpty() ? defaultWhatsAppMessage : message;
    // The application link is tried first and the web form second. Each failed attempt logs a
    // warning, but failed is emitted only once, after both fail.
    if (openExternalLink(whatsAppAppUrl(number, text).toString(QUrl::FullyEncoded)))
        return true;
    if (openExternalLink(whatsAppWebUrl(number, text).toString(QUrl::FullyEncoded)))
        return true;
    emit failed(whatsAppFailure);
    return false;
}

bool ExternalLinks::makePhoneCall(const QString &phone)
{
    const QString number = phone.isEmpty() ? m_supportPhone : phone;
    // The number is only trimmed, not reduced to digits, so " 555 0102 " is opened as "tel:555
    // 0102".
    if (openExternalLink(QStringLiteral("tel:") + number.trimmed()))
        return true;
    emit failed(dialerFailure);
    return false;
}

} // namespace korvana::host
