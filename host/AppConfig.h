#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

namespace korvana::host {

// The scheme of the embedded web assets (see WebContent.h) and the host part of its URLs.
inline constexpr char webAssetScheme[] = "korvana-app";
inline constexpr char webAssetHost[] = "localhost";
// The local file-asset scheme the policy admits beside the embedded one.
inline constexpr char fileAssetScheme[] = "file";

// Hosts the content security policy names by role. Each comes from a setting (see Settings.h).
struct CspHosts {
    QUrl backend; // the backend's base URL; allowed over https/wss (http/ws for a loopback service)
    QString website; // the product's public web site
    QString cdn; // one public CDN host for web fonts and style sheets
    QStringList errorReporting; // the error-reporting service's ingestion hosts (wildcards allowed)
    QString oauthToken; // Google's OAuth token host
    QStringList videoEmbed; // the video site's embed hosts (normal and no-cookie)
};

// The application's constant configuration: fixed at build time, with the hosts and keys that
// differ per deployment read from settings once at start-up.
struct AppConfig {
    QString productName;
    QString version;
    QString identifier;
    QString frontEntry; // "index.html" among the embedded web assets
    QStringList deepLinkSchemes; // exactly one: the build's scheme
    QUrl backendUrl;
    QUrl updateEndpoint; // backend + /functions/v1/desktop-update-manifest
    QString updatePublicKey; // minisign public key file as Base64 text (152 characters), may be empty
    QString supportPhone; // number used by openWhatsApp / makePhoneCall
    CspHosts cspHosts;
    QString contentSecurityPolicy;

    // Builds the record from the build info and the settings. Returns false with `error` set when a
    // setting is unusable (the process then exits with status 101).
    static bool build(AppConfig *out, QString *error);

    // The record of this process, set once by main() after a successful build().
    static const AppConfig &current();
    static void setCurrent(const AppConfig &config);
};

// The policy text, directive by directive, for the given hosts.
QString buildContentSecurityPolicy(const CspHosts &hosts);

} // namespace korvana::host
