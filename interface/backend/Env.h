#pragma once

// Build-time settings of the client.
//
//   const korvana::Env &env = korvana::Env::get();
//   env.backendUrl; env.backendAnonKey;
//
// Values come from the build (KORVANA_DEFAULT_BACKEND_URL / _ANON_KEY), then the configuration file
// ~/.config/korvana/korvana.conf ([backend] url=, anonKey=) and finally the environment
// (KORVANA_BACKEND_URL, KORVANA_BACKEND_ANON_KEY), later sources winning.

#include <QString>
#include <QUrl>

namespace korvana {

struct Env {
    QString appEnv; // "production"
    QString name; // "KorVana"
    QString scheme; // "korvana"
    QString version; // the build's version
    QUrl backendUrl;
    QString backendAnonKey;
    QString sentryDsn;
    QString googleWebClientId;

    static const Env &get();
    // Re-reads the sources (tests change the environment first).
    static void reload();
    // Reads the sources without touching the process-wide copy.
    static Env load();
};

} // namespace korvana
