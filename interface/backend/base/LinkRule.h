#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

namespace korvana {

// The one rule for which addresses may leave the program for the system's default handler (browser,
// mail, dialler, WhatsApp). Content comes from the service, so anything else (file:, javascript:,
// data:, our own schemes) stays refused wherever a link is followed.
bool isExternalLink(const QUrl &url);
bool isExternalLink(const QString &address);

// The schemes the rule lets out, lower case (page scripts that pre-filter clicks use them).
const QStringList &externalLinkSchemes();

} // namespace korvana
