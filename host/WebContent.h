#pragma once

// Web content served from the program's embedded resources (module libkorvana_webcontent, loaded on
// first use; see WebEngineLoader.h).
//
// Registering assets (another feature): embed the files under the resource prefix "/web", e.g.
//   qt_add_resources(korvana_mything "notes_web" PREFIX /web/notes BASE web FILES web/page.html ...
//                    OPTIONS --compress-algo zstd)
// in a library the executable links (resources need no WebEngine). They are then reachable as
//   korvana-app://localhost/<path below /web>        e.g. korvana-app://localhost/notes/page.html
//
// Answers: a path p is looked up as p, p.html, p/index.html and finally index.html (so path-style
// screen addresses survive a reload); each miss is logged. HTML answers carry the content security
// policy as a <meta> element placed first in <head>: page scripts must be separate files (no inline
// script) and may reach only the hosts the policy lists. Nothing matching at all is a failed request.
//
// Link-click rule: a click on an <a target="_blank"> whose address the program's external-link rule
// (LinkRule.h) lets out is cancelled and the address opened with the system's default handler (a
// script in an isolated world, reporting to the asset server with a per-process token the page cannot read).
//
// Generated pages (a note's document, made at run time from service content) are served under
// /.korvana/page/<key>.html with the hooks' generatedPagePolicy. There the rule is narrower: a click
// the user made on a link (any target) opens it outside only when it is http or https; every other
// link does nothing, and the page never navigates away.
//
// Views: the program calls ensureWebContent() (WebEngineLoader.h), which installs all this on the
// default profile, shared by QWebEnginePage and QML WebEngineView. Other profiles: installWebContent().

#include "AppConfig.h"
#include "WebHooks.h"

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <QWebEngineUrlSchemeHandler>

#include <functional>
#include <optional>

class QWebEngineProfile;

namespace korvana::host {

// Registers the embedded-asset scheme with the web engine; before the first profile exists.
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

    // Where an intercepted link goes (default: QDesktopServices) and where log lines go (default: none).
    void setOpener(std::function<void(const QUrl &)> opener) { m_opener = std::move(opener); }
    void setLogger(std::function<void(int, const QString &)> logger) { m_log = std::move(logger); }
    void setGeneratedPages(std::function<std::optional<QByteArray>(const QString &)> pages, const QString &policy)
    {
        m_generated = std::move(pages);
        m_generatedPolicy = policy;
    }

    static QByteArray withPolicy(const QByteArray &html, const QString &csp);

signals:
    void openRequested(const QUrl &url);

private:
    void handleOpen(QWebEngineUrlRequestJob *job);
    void log(int level, const QString &message) const;

    QString m_root;
    QString m_csp;
    QByteArray m_token;
    std::function<void(const QUrl &)> m_opener;
    std::function<void(int, const QString &)> m_log;
    std::function<std::optional<QByteArray>(const QString &)> m_generated;
    QString m_generatedPolicy;
};

// Installs an AssetServer with the hooks' root, policy, opener and log, and its link-click script, on
// `profile` (registerWebSchemes() must have run before any profile existed). Returns the server (owned by the profile);
// a second call for the same profile returns the first server.
AssetServer *installWebContent(QWebEngineProfile *profile, const WebHooks &hooks);

} // namespace korvana::host
