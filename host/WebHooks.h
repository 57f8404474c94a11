#pragma once

#include <QString>
#include <QUrl>

#include <QByteArray>

#include <functional>
#include <optional>

namespace korvana::host {

// What the web-content module needs from the host. It is a separate library, loaded on first use, so
// it gets these from the host instead of sharing the host's globals.
struct WebHooks {
    QString contentSecurityPolicy;
    QString assetRoot = QStringLiteral(":/web");
    std::function<void(const QUrl &)> openExternally; // the link-click rule's target
    std::function<void(int level, const QString &message)> log; // level as korvana::log::Level
    // Pages made at run time (a note's document), by key, served under /.korvana/page/<key>.html
    // with their own, stricter policy.
    std::function<std::optional<QByteArray>(const QString &key)> generatedPage;
    QString generatedPagePolicy;
};

} // namespace korvana::host

// Entry point of the module (libkorvana_webcontent): installs the asset server and link-click script
// on the default web profile. Returns false when it could not.
using KorvanaWebContentInstall = bool (*)(const korvana::host::WebHooks *hooks);
inline constexpr char korvanaWebContentInstallSymbol[] = "korvana_webcontent_install_default";
