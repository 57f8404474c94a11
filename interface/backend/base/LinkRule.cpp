#include "LinkRule.h"

namespace korvana {

const QStringList &externalLinkSchemes()
{
    static const QStringList schemes { QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("mailto"),
        QStringLiteral("tel"), QStringLiteral("whatsapp") };
    return schemes;
}

bool isExternalLink(const QUrl &url)
{
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    if (!externalLinkSchemes().contains(scheme))
        return false;
    // A web address without a host ("https:foo") is not somewhere a browser can go.
    if ((scheme == QLatin1String("http") || scheme == QLatin1String("https")) && url.host().isEmpty())
        return false;
    return true;
}

bool isExternalLink(const QString &address)
{
    return isExternalLink(QUrl(address.trimmed(), QUrl::TolerantMode));
}

} // namespace korvana
