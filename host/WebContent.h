#pragma once

// Web content served from the program's embedded resources.
//
// Registering assets (another feature): embed the files under the resource prefix "/web", e.g.
//   qt_add_resources(korvana_mything "notes_web" PREFIX /web/notes BASE web FILES web/page.html ...
//                    OPTIONS --compress-algo zstd)
// and link that target into the executable (or into a library the executable links). They are then
// reachable as  korvana-app://localhost/<path below /web>  (webAssetUrl("notes/page.html")).
//
// Answers: a path p is looked up as p, p.html, p/index.html and finally index.html (so path-style
// screen addresses survive a reload); HTML answers carry the content security policy as a <meta>
// element placed first in <head>, so page scripts must be separate files (no inline script) and
// may use only the hosts the policy lists.
//
// Views: call installWebContent(profile) once for each QWebEngineProfile before its first page loads
// (ensureDefaultProfile() for the default profile, which QML WebEngineView uses too). It installs the
// scheme handler and the link-click script: a click on an <a target="_blank"> whose address starts with
// http://, https://, mailto: or tel: is cancelled and opened with the system's default handler.
//
// Scheme registration must happen before the QGuiApplication exists: registerWebSchemes().

#include "AppConfig.h"

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <QWebEngineUrlSchemeHandler>

#include <functional>

class QWebEngineProfile;

namespace korvana::host {

// Registers the embedded-asset scheme with the web engine. Call before creating the application.
void registerWebSchemes();

// korvana-app://localhost/<path>
QUrl webAssetUrl(const QString &path = {});

struct AssetAnswer {
    bool found = false;
    QString asset; // path below the root that answered
    QByteArray mimeType;
    QByteArray body;
};

class AssetServer : public QWebEngineUrlSchemeHandler {
    Q_OBJECT
public:
    // `root` is a resource folder (":/web"); `csp` the policy attached to HTML answers.
    explicit AssetServer(const QString &root, const QString &csp, QObject *parent = nullptr);

    // What a request for `path` answers with, following the fallback order.
    AssetAnswer resolve(const QString &path) const;

    void requestStarted(QWebEngineUrlRequestJob *job) override;

    // The page script that applies the link-click rule for this server.
    QString linkClickScript() const;

    // Where an intercepted link goes; defaults to ExternalLinks::instance() (or QDesktopServices).
    void setOpener(std::function<void(const QUrl &)> opener) { m_opener = std::move(opener); }

    static QByteArray withPolicy(const QByteArray &html, const QString &csp);

signals:
    void openRequested(const QUrl &url);

private:
    void handleOpen(QWebEngineUrlRequestJob *job);

    QString m_root;
    QString m_csp;
    QByteArray m_token;
    std::function<void(const QUrl &)> m_opener;
};

// Installs an AssetServer over ":/web" with the current configuration's policy, and its link-click
// script, on `profile`. Returns the server (owned by the profile). Idempotent per profile.
AssetServer *installWebContent(QWebEngineProfile *profile, const QString &root = QStringLiteral(":/web"));
// The same for QWebEngineProfile::defaultProfile(); creates the web engine on first use.
AssetServer *ensureDefaultProfile();

} // namespace korvana::host
