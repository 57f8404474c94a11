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

// The program's one configuration record: fixed at build time, with the hosts and keys that differ
// per deployment read once at start-up (environment, then the configuration file, then the build's
// defaults; an empty value counts as not set). Every user reads this record, host and interface alike.
struct AppConfig {
    QString productName;
    QString version;
    QString identifier;
    QString appEnv; // the build's environment; only "production" updates itself
    QString frontEntry; // "index.html" among the embedded web assets
    QStringList deepLinkSchemes; // exactly one: the build's scheme
    QUrl backendUrl; // without a trailing slash
    QString backendAnonKey; // the public anonymous key; identifies the client, grants nothing
    QString googleWebClientId; // may be empty
    QString errorReportingDsn; // may be empty: the reporting facade sends nothing anyway
    QUrl updateEndpoint; // backend + /functions/v1/desktop-update-manifest
    QString updatePublicKey; // minisign public key file as Base64 text (152 characters), may be empty
    QString supportPhone; // number used by openWhatsApp / makePhoneCall
    CspHosts cspHosts;
    QString contentSecurityPolicy;
    // The stricter policy of pages made at run time from service content (a note's page).
    QString generatedPagePolicy;

    // Builds the record from the build info and the settings. Returns false with `error` set when a
    // setting is unusable (the process then exits with status 101).
    static bool build(AppConfig *out, QString *error);

    // The record of this process, set once by the start-up after a successful build(). Programs that
    // skip the start-up (tests, benchmarks) get one built from their settings on first use.
    static const AppConfig &current();
    static void setCurrent(const AppConfig &config);
};

// The policy text, directive by directive, for the given hosts.
QString buildContentSecurityPolicy(const CspHosts &hosts);
// Pages made from service content: their own scripts may run, but they reach nothing beyond the
// embedded assets (no backend, no frames, no forms); pictures may also come from the backend's public
// storage.
QString buildGeneratedPagePolicy(const CspHosts &hosts);

} // namespace korvana::host
