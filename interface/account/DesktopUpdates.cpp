/*
 * Holds the program-wide updater and sign-in callback pointers, and assembles the updater's
 * environment. The environment reads the update policy from the backend, reads and writes values
 * in local storage, and hands installs to a host updater. The pointers are plain globals set by
 * the composition root. They are not owned here and stay null until set.
 */
#include "DesktopUpdates.h"

#include "AppConfig.h"
#include "LocalStore.h"
#include "SupabaseClient.h"
#include "korvana/buildinfo.h"

namespace korvana::account {

namespace {
updater::DesktopUpdater *g_updater = nullptr;
DesktopOAuthCallback *g_oauthCallback = nullptr;
} // namespace

updater::DesktopUpdater *programUpdater()
{
    return g_updater;
}

void setProgramUpdater(updater::DesktopUpdater *updater)
{
    g_updater = updater;
}

DesktopOAuthCallback *programOAuthCallback()
{
    return g_oauthCallback;
}

void setProgramOAuthCallback(DesktopOAuthCallback *callback)
{
    g_oauthCallback = callback;
}

QCoro::Task<updater::DesktopUpdaterEnvironment::ConfigResult> fetchDesktopUpdateConfig()
{
    // maybeSingle with a limit of 1 takes the top row by priority with the false ordering flag. No
    // matching row is not an error.
    const PostgrestResponse res = co_await supabase()
                                      .from(QStringLiteral("system_settings"))
                                      .select(QStringLiteral("config_value"))
                                      .eq(QStringLiteral("config_key"), QStringLiteral("desktop.update"))
                                      .eq(QStringLiteral("platform"), QStringLiteral("desktop"))
                                      .eq(QStringLiteral("version_range"), QStringLiteral("*"))
                                      .eq(QStringLiteral("is_active"), true)
                                      .eq(QStringLiteral("is_public"), true)
                                      .order(QStringLiteral("priority"), false)
                                      .limit(1)
                                      .maybeSingle()
                                      .exec();
    updater::DesktopUpdaterEnvironment::ConfigResult result;
    // With an error, only the message is kept. With no row, data is not an object, so both error
    // and value stay unset.
    if (res.error)
        result.error = res.error->message;
    else if (res.data.isObject())
        result.value = res.data.toObject().value(QStringLiteral("config_value"));
    co_return result;
}

updater::DesktopUpdaterEnvironment desktopUpdaterEnvironment(const updater::HostUpdaterConfig &hostConfig)
{
    // The configuration is copied so the caller's value is left untouched. Only an empty endpoint
    // or key is filled from the backend client.
    updater::HostUpdaterConfig c = hostConfig;
    if (c.endpoint.isEmpty())
        c.endpoint = supabase().endpoint(QStringLiteral("/functions/v1/desktop-update-manifest"));
    if (c.anonKey.isEmpty())
        c.anonKey = supabase().anonKey();

    updater::DesktopUpdaterEnvironment e;
    e.desktopHost = true;
    e.appEnv = host::AppConfig::current().appEnv;
    e.currentVersion = QString::fromUtf8(buildinfo::version);
    // These lambdas call supabase() and storage() each time they run, not when the environment is
    // built.
    e.fetchConfig = [] { return fetchDesktopUpdateConfig(); };
    e.readValue = [](const QString &key) { return storage().getString(key); };
    e.writeValue = [](const QString &key, const QString &value) { storage().setString(key, value); };
    // The host updater is shared, so copies of the environment drive the same instance.
    e.host = std::make_shared<updater::HostUpdater>(c);
    return e;
}

} // namespace korvana::account
