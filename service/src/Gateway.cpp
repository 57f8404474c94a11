/*
 * Serves the REST, auth, storage and function routes over an HTTP server, backed by two Database
 * pools: db_ for request work and catalogue loads, adminDb_ (one connection) for migrations and
 * password sync. The constructor only reads settings and sizes the pools; prepare() must succeed
 * before listen(), because it checks the secret, migrates, syncs passwords, copies seed storage,
 * loads the catalogue and finally builds server_ in routes(). Handlers are wrapped by guarded(),
 * which turns exceptions into JSON error bodies, and query() defers database work to the event
 * loop or a blocking call, handing the Outcome to a `then` callback. The catalogue is shared
 * through an atomically swapped shared_ptr and reloaded under a mutex.
 */
#include "Gateway.h"

#include "Crypto.h"

#include <QDateTime>
#include <QJsonDocument>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

namespace korvana::service {

// Whole seconds since the Unix epoch; authenticate() checks JWT expiry and not-before against this
// clock.
qint64 nowSeconds()
{
    return QDateTime::currentSecsSinceEpoch();
}

// The body goes out as given, so callers pass text that is already serialized JSON.
void sendJson(http::Response &res, int status, const std::string &body)
{
    res.status = status;
    res.setContent(body, "application/json; charset=utf-8");
}

void sendJson(http::Response &res, int status, const QJsonObject &body)
{
    sendJson(res, status, QJsonDocument(body).toJson(QJsonDocument::Compact).toStdString());
}

// The error body always carries all four keys; empty details or hint become JSON null rather than
// an empty string.
void sendError(http::Response &res, const ApiError &e)
{
    QJsonObject o;
    o["code"] = QString::fromStdString(e.code);
    o["message"] = QString::fromStdString(e.message);
    o["details"] = e.details.empty() ? QJsonValue(QJsonValue::Null) : QJsonValue(QString::fromStdString(e.details));
    o["hint"] = e.hint.empty() ? QJsonValue(QJsonValue::Null) : QJsonValue(QString::fromStdString(e.hint));
    sendJson(res, e.status, o);
}

// authenticate() accepts this exact string both in the apikey header and as a bearer token,
// mapping it straight to the anon identity without reading its claims.
std::string Gateway::anonKeyFor(const std::string &secret)
{
    // Fixed claims, so the key only changes with the secret (169 characters, like the hosted keys).
    QJsonObject claims;
    claims["iss"] = "kv-local";
    claims["role"] = "anon";
    claims["iat"] = 1767225600;
    claims["exp"] = 2082758400;
    return crypto::signJwt(claims, secret);
}

Gateway::Gateway(Settings settings)
    : settings_(std::move(settings))
{
    secret_ = settings_.get("jwt_secret");
    // A non-empty environment value overrides the settings file; an empty one leaves the setting
    // in place.
    if (const char *env = std::getenv("KORVANA_JWT_SECRET"); env && *env)
        secret_ = env;
    // Derived after the override, so the anon key is signed with the same secret that verifies
    // tokens.
    anonKey_ = anonKeyFor(secret_);
    dataDir_ = settings_.get("data_dir", ".");
    jwtExpiry_ = settings_.getInt("jwt_expiry_seconds", 3600);
    // Enough connections to keep every core busy while others wait on the network; more only queue in PostgreSQL.
    const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    // With 6 cores the default is max(4, 24) = 24 connections; with 1 core it is max(4, 4) = 4.
    const int pool = static_cast<int>(settings_.getInt("pool_size", std::max(4, cores * 4)));
    const int timeout = static_cast<int>(settings_.getInt("statement_timeout_ms", 8000));
    // Past the statement time-out (which answers its own error) a call that still has no answer finds
    // PostgreSQL unable to answer at all.
    const int deadline = static_cast<int>(settings_.getInt("database_deadline_ms", timeout + 2000));
    // With the default time-out the deadline is 8000 + 2000 = 10000 ms per call.
    db_ = std::make_unique<Database>(settings_.get("database"), pool, timeout, deadline);
    // A loop_pool_size of 0 lets Database choose each loop's share; the depth caps calls queued on
    // one loop connection.
    db_->setLoopConnections(static_cast<int>(settings_.getInt("loop_pool_size", 0)),
        static_cast<int>(settings_.getInt("loop_pipeline_depth", 8)));
    // Argon2id checks on half the cores at most, leaving the rest to other requests; up to 512 more wait.
    passwordChecks_ = std::make_unique<PasswordChecks>(
        static_cast<int>(settings_.getInt("auth.password_checks", std::max(1, cores / 2))), 512);
    // One connection and the default deadline of 0 (none); admin work runs one call at a time, and
    // the main conninfo is used when admin_database is not set.
    adminDb_ = std::make_unique<Database>(settings_.get("admin_database", settings_.get("database")), 1, 0);
}

Gateway::~Gateway()
{
    // Stops the server only if routes() built one; before prepare() succeeds there is nothing to
    // stop.
    stop();
}

bool Gateway::prepare(std::string *error)
{
    // Checked before any database work, so a short secret fails start-up with this message.
    if (secret_.size() < 32) {
        *error = "jwt_secret must be set to at least 32 characters";
        return false;
    }
    // Password sync reads auth.users, so the schema is migrated first; the first failure stops
    // prepare() with its message.
    if (!applyMigrations(error) || !syncPasswords(error))
        return false;
    // Filesystem errors land in ec and are ignored: a directory or file that cannot be created or
    // copied does not fail start-up.
    std::error_code ec;
    for (const char *bucket : { "kor-vana", "payment" })
        fs::create_directories(fs::path(dataDir_) / "storage" / bucket, ec);
    // Seed files are copied only where nothing exists at the same relative path, so objects
    // uploaded or replaced since survive restarts.
    const fs::path seedStorage = fs::path(settings_.get("seed_dir")) / "storage";
    if (fs::exists(seedStorage)) {
        for (const auto &entry : fs::recursive_directory_iterator(seedStorage)) {
            if (!entry.is_regular_file())
                continue;
            const fs::path target = fs::path(dataDir_) / "storage" / fs::relative(entry.path(), seedStorage);
            if (!fs::exists(target)) {
                fs::create_directories(target.parent_path(), ec);
                fs::copy_file(entry.path(), target, ec);
            }
        }
    }
    // refresh=true forces a load; prepare() fails only when no catalogue exists afterwards.
    if (!catalogue(true)) {
        *error = "cannot read the database catalogue";
        return false;
    }
    // server_ exists only after this call, which is why listen() refuses to run before prepare()
    // succeeds.
    routes();
    return true;
}

// Reads the file's bytes unchanged; a file that cannot be opened yields an empty string.
static std::string readFile(const fs::path &p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Doubles each single quote and wraps the result, so O'Brien becomes 'O''Brien'; needed because
// script() takes no bound parameters.
static std::string sqlLiteral(const std::string &s)
{
    std::string out = "'";
    for (char c : s) {
        if (c == '\'')
            out += '\'';
        out += c;
    }
    return out + "'";
}

bool Gateway::applyMigrations(std::string *error)
{
    // Created idempotently; the primary key on name lets each file be recorded at most once.
    Outcome o = adminDb_->script("CREATE SCHEMA IF NOT EXISTS korvana_meta;"
                                 "CREATE TABLE IF NOT EXISTS korvana_meta.migrations (name text PRIMARY KEY, "
                                 "checksum text NOT NULL, applied_at timestamptz NOT NULL DEFAULT now())");
    if (!o.ok()) {
        *error = "cannot prepare migrations: " + o.error->message;
        return false;
    }
    // sql before seed; the label prefixes each recorded name, so the same file name in both
    // folders is tracked separately.
    const std::pair<std::string, std::string> folders[]
        = { { "sql", settings_.get("sql_dir") }, { "seed", settings_.get("seed_dir") } };
    for (const auto &[label, dir] : folders) {
        if (dir.empty() || !fs::is_directory(dir))
            continue;
        std::vector<fs::path> files;
        for (const auto &entry : fs::directory_iterator(dir))
            if (entry.is_regular_file() && entry.path().extension() == ".sql")
                files.push_back(entry.path());
        // Files apply in lexicographic path order, so 10_a.sql runs before 2_b.sql unless numbers
        // are padded.
        std::sort(files.begin(), files.end());
        for (const auto &file : files) {
            const std::string name = label + "/" + file.filename().string();
            const std::string sql = readFile(file);
            Outcome seen
                = adminDb_->admin({ { "SELECT checksum FROM korvana_meta.migrations WHERE name = $1", { name } } });
            if (!seen.ok()) {
                *error = seen.error->message;
                return false;
            }
            // A row means the file was applied; the checksum only decides whether to warn.
            if (!seen.results[0].empty()) {
                // Applied files are never re-run; an edit to one would otherwise go unnoticed.
                if (seen.results[0].text() != crypto::sha256Hex(sql))
                    std::cerr << "korvana-service: " << name
                              << " changed since it was applied; the database still has the old version"
                                 " (scripts/service reset rebuilds it)\n";
                continue;
            }
            // Lock, file and record run as one transaction, so a failing file leaves no record and
            // is tried again on the next start. The transaction-scoped advisory lock serializes
            // instances migrating at once and is released at commit, and ON CONFLICT DO NOTHING
            // keeps a second instance's record from failing. The ";\n" separates the record from a
            // file that lacks a final semicolon.
            Outcome applied = adminDb_->script("SELECT pg_advisory_xact_lock(715517);\n" + sql
                + ";\nINSERT INTO korvana_meta.migrations (name, checksum) VALUES (" + sqlLiteral(name) + ", "
                + sqlLiteral(crypto::sha256Hex(sql)) + ") ON CONFLICT DO NOTHING");
            if (!applied.ok()) {
                *error = name + ": " + applied.error->message
                    + (applied.error->detail.empty() ? "" : " (" + applied.error->detail + ")");
                return false;
            }
        }
    }
    return true;
}

bool Gateway::syncPasswords(std::string *error)
{
    // An email with no account only warns; a query or update failure stops start-up.
    for (const auto &[email, password] : settings_.withPrefix("password.")) {
        Outcome o
            = adminDb_->admin({ { "SELECT encrypted_password FROM auth.users WHERE email = lower($1)", { email } } });
        if (!o.ok()) {
            *error = o.error->message;
            return false;
        }
        if (o.results[0].empty()) {
            std::cerr << "korvana-service: no account " << email << " for its password setting\n";
            continue;
        }
        // A password that already verifies is left alone, so restarts do not pay for hashing or
        // rewrite the row.
        if (crypto::verifyPassword(o.results[0].text(), password))
            continue;
        o = adminDb_->admin(
            { { "UPDATE auth.users SET encrypted_password = $2, updated_at = now() WHERE email = lower($1)",
                { email, crypto::hashPassword(password) } } });
        if (!o.ok()) {
            *error = o.error->message;
            return false;
        }
    }
    return true;
}

// Readers pass refresh=false; refresh=true asks for a reload, and `missing` names an object a
// request could not find.
std::shared_ptr<const Catalogue> Gateway::catalogue(bool refresh, const std::string &missing)
{
    // The usual case, every request: no lock, only an atomic load of the current catalogue.
    if (!refresh) {
        if (auto current = std::atomic_load(&catalogue_))
            return current;
    }
    std::lock_guard lock(catalogueMutex_);
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // Reload when none is loaded yet, or on a refresh more than 500 ms after the last load: a
    // refresh 300 ms after a load reloads only if `missing` is found below, one at 1000 ms reloads
    // outright.
    bool reload = !catalogue_ || (refresh && now - lastRefreshMs_ > 500);
    if (!reload && refresh && !missing.empty()) {
        // Within the throttle window, a cheap lookup of the one name tells a new object from a wrong name.
        const Outcome found = db_->admin({ { R"(SELECT 1 FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace
                 WHERE n.nspname = 'public' AND c.relname = $1
                 UNION ALL SELECT 1 FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace
                 WHERE n.nspname = 'public' AND p.proname = $1 LIMIT 1)",
            { missing } } });
        // A failed lookup counts as not found, so a broken connection cannot force reloads.
        reload = found.ok() && !found.results.empty() && !found.results[0].values.empty();
    }
    if (reload) {
        std::string err;
        // On failure the previous catalogue stays in use; the error is printed only when there is
        // none, and null is then returned.
        if (auto fresh = Catalogue::load(*db_, &err)) {
            // lastRefreshMs_ advances only on success, so a failed load is tried again on the next
            // refresh regardless of the throttle.
            std::atomic_store(&catalogue_, std::shared_ptr<const Catalogue>(fresh));
            lastRefreshMs_ = now;
        } else if (!catalogue_) {
            std::cerr << "korvana-service: catalogue: " << err << "\n";
        }
    }
    return std::atomic_load(&catalogue_);
}

Caller Gateway::authenticate(const http::Request &req, bool requireApiKey) const
{
    const std::string apikey = req.header("apikey");
    // Routes that require the key must send exactly the anon key; elsewhere it may be omitted, but
    // a wrong one is still rejected.
    if (requireApiKey || !apikey.empty()) {
        if (!crypto::constantTimeEqual(apikey, anonKey_))
            throw ApiError(401, "PGRST301", "Invalid API key", {}, "Send the anonymous key in the apikey header.");
    }
    Caller caller;
    // With no Authorization header the caller is anonymous with minimal claims.
    caller.identity = { "anon", R"({"role":"anon"})" };
    std::string auth = req.header("Authorization");
    if (auth.empty())
        return caller;
    // Only the "Bearer " and "bearer " spellings are accepted; substr(7) takes everything after
    // the space.
    if (auth.rfind("Bearer ", 0) != 0 && auth.rfind("bearer ", 0) != 0)
        throw ApiError(401, "PGRST301", "Invalid authorization header");
    const std::string token = auth.substr(7);
    if (crypto::constantTimeEqual(token, anonKey_))
        return caller;
    QJsonObject claims;
    // Each failed status throws its own error; only Valid continues, with claims filled in.
    switch (crypto::verifyJwt(token, secret_, nowSeconds(), &claims)) {
    case crypto::JwtStatus::Valid:
        break;
    case crypto::JwtStatus::Expired:
        throw ApiError(401, "PGRST303", "JWT expired");
    case crypto::JwtStatus::NotYetValid:
        throw ApiError(401, "PGRST303", "JWT not yet valid");
    case crypto::JwtStatus::BadSignature:
        throw ApiError(401, "PGRST301", "JWSError JWSInvalidSignature");
    case crypto::JwtStatus::Malformed:
        throw ApiError(401, "PGRST301", "JWSError (CompactDecodeError Invalid number of parts)");
    }
    const std::string role = claims.value("role").toString().toStdString();
    // Any other role claim is refused, so a signed token cannot make the gateway switch to an
    // arbitrary database role.
    if (role != "anon" && role != "authenticated")
        throw ApiError(401, "PGRST301", "JWT role is not accepted");
    // The claims passed on are those the signature check produced, re-serialized compactly.
    caller.identity = { role, QJsonDocument(claims).toJson(QJsonDocument::Compact).toStdString() };
    caller.userId = claims.value("sub").toString().toStdString();
    caller.email = claims.value("email").toString().toStdString();
    caller.sessionId = claims.value("session_id").toString().toStdString();
    if (role == "authenticated" && caller.userId.empty())
        throw ApiError(401, "PGRST301", "JWT has no subject");
    return caller;
}

// Examples: "PT404" gives 404; "PT302" is out of range and falls through to 400; "42501" gives 403
// for a signed-in caller, 401 otherwise; "P0001" is matched before the P0 prefix, so it gives 400,
// not 500.
static int statusFor(const std::string &code, bool authenticated)
{
    auto starts = [&code](const char *p) { return code.rfind(p, 0) == 0; };
    // "PTnnn" names the HTTP status itself, as on the hosted REST layer.
    if (code.size() == 5 && starts("PT") && std::all_of(code.begin() + 2, code.end(), ::isdigit)) {
        const int status = std::stoi(code.substr(2));
        if (status >= 400 && status <= 599)
            return status;
    }
    if (code == "42501")
        return authenticated ? 403 : 401;
    if (code == "23503" || code == "23505")
        return 409;
    if (code == "25006")
        return 405;
    if (code == "P0001")
        return 400;
    if (code == "42883" || code == "42P01")
        return 404;
    if (code == "42P17")
        return 500;
    if (starts("08") || starts("53"))
        return 503;
    if (starts("54"))
        return 413;
    if (starts("0L") || starts("0P") || starts("28"))
        return 403;
    for (const char *p : { "09", "25", "2D", "38", "39", "3B", "40", "55", "57", "58", "F0", "HV", "P0", "XX" })
        if (starts(p))
            return 500;
    return 400;
}

// Connection failures hide the SQLSTATE behind a fixed 503 and keep the driver message as details.
void Gateway::raise(const DbError &e, const Caller &caller) const
{
    if (e.connection)
        throw ApiError(503, "PGRST000", "Database connection error. Retrying the connection.", e.message);
    throw ApiError(statusFor(e.sqlstate, caller.authenticated()), e.sqlstate, e.message, e.detail, e.hint);
}

void Gateway::query(const http::Request &req, http::Response &res, const Identity &who,
    std::vector<Statement> statements, bool readOnly, std::function<void(const Outcome &, http::Response &)> then)
{
    // Both closures share this Outcome: run() fills it, finish() reads it once done() has been
    // called.
    auto outcome = std::make_shared<Outcome>();
    auto deferred = std::make_shared<http::Deferred>();
    // mutable lets the closure move its captured statements again into runAsync.
    deferred->run = [db = db_.get(), who, statements = std::move(statements), readOnly, outcome](
                        http::EventLoop *loop, std::function<void()> done) mutable {
        // Without a loop the call blocks the current thread; with one, done() is called on that
        // loop's thread when the answer arrives.
        if (!loop) {
            *outcome = db->run(who, statements, readOnly);
            done();
            return;
        }
        db->runAsync(*loop, who, std::move(statements), readOnly, [outcome, done](Outcome o) {
            *outcome = std::move(o);
            done();
        });
    };
    // Runs outside guarded(), so it catches on its own, turning ApiError into its body and
    // anything else into a logged 500.
    deferred->finish = [outcome, then = std::move(then), method = req.method, path = req.path](http::Response &r) {
        try {
            then(*outcome, r);
        } catch (const ApiError &e) {
            sendError(r, e);
        } catch (const std::exception &e) {
            std::cerr << "korvana-service: " << method << " " << path << ": " << e.what() << "\n";
            sendError(r, ApiError(500, "PGRST500", "Internal server error"));
        }
    };
    res.deferred = std::move(deferred);
}

// NeedsWorker is rethrown untouched so it reaches the server instead of becoming an error
// response.
http::Handler Gateway::guarded(http::Handler h)
{
    return [h](const http::Request &req, http::Response &res) {
        try {
            h(req, res);
        } catch (const http::NeedsWorker &) {
            throw;
        } catch (const ApiError &e) {
            sendError(res, e);
        } catch (const std::exception &e) {
            std::cerr << "korvana-service: " << req.method << " " << req.path << ": " << e.what() << "\n";
            sendError(res, ApiError(500, "PGRST500", "Internal server error"));
        }
    };
}

void Gateway::routes()
{
    http::ServerOptions options;
    options.maxBodyBytes = static_cast<size_t>(settings_.getInt("max_body_bytes", 8 * 1024 * 1024));
    options.maxRequestsPerConnection = static_cast<size_t>(settings_.getInt("keep_alive_max_requests", 10000));
    options.maxConnections = static_cast<size_t>(settings_.getInt("max_connections", 512));
    options.maxConnectionsPerAddress = static_cast<size_t>(settings_.getInt("max_connections_per_address", 128));
    options.idleSeconds = static_cast<int>(settings_.getInt("idle_seconds", 30));
    options.headSeconds = static_cast<int>(settings_.getInt("request_head_seconds", 10));
    options.loops = static_cast<int>(settings_.getInt("http_loops", 0));
    server_ = std::make_unique<http::Server>(options);
    // Server-side failures get the same JSON shape as handler errors; other statuses use PGRST
    // plus the number, so 400 becomes PGRST400.
    server_->setErrorHandler([](const http::Request &, http::Response &res) {
        if (res.status == 413)
            sendError(
                res, ApiError(413, "PGRST413", "Payload Too Large", "The request body is over the service's limit."));
        else if (res.status == 404)
            sendError(res, ApiError(404, "PGRST404", "Not found"));
        else if (res.status == 503)
            sendError(res, ApiError(503, "PGRST503", "Too many connections"));
        else if (res.status == 414)
            sendError(res, ApiError(414, "PGRST414", "URI Too Long", "The request line is over the service's limit."));
        else if (res.status == 408)
            sendError(res, ApiError(408, "PGRST408", "Request Timeout", "The request did not arrive in time."));
        else
            sendError(res, ApiError(res.status, "PGRST" + std::to_string(res.status), "Request failed"));
    });

    // Adapts a member handler to http::Handler and wraps it in guarded().
    auto bind = [this](void (Gateway::*m)(const http::Request &, http::Response &)) {
        return guarded([this, m](const http::Request &req, http::Response &res) { (this->*m)(req, res); });
    };
    http::Server &s = *server_;
    // Bodies are capped by what each face takes: JSON for REST and auth, files only for storage.
    const auto restBody = static_cast<size_t>(settings_.getInt("max_rest_body_bytes", 1024 * 1024));
    const size_t smallBody = 64 * 1024;
    // Procedure calls and reads wait only on PostgreSQL: they run on the connection's loop.
    s.route("POST", "/rest/v1/rpc/{name}", bind(&Gateway::rpc), restBody, true);
    s.route("GET", "/rest/v1/rpc/{name}", bind(&Gateway::rpc), smallBody, true);
    s.route("GET", "/rest/v1/{table}", bind(&Gateway::restRead), smallBody, true);
    s.route("POST", "/rest/v1/{table}", bind(&Gateway::restWrite), restBody);
    s.route("PATCH", "/rest/v1/{table}", bind(&Gateway::restWrite), restBody);
    s.route("DELETE", "/rest/v1/{table}", bind(&Gateway::restWrite), smallBody);

    s.route("POST", "/auth/v1/token", bind(&Gateway::authToken), smallBody);
    s.route("GET", "/auth/v1/user", bind(&Gateway::authUser), smallBody);
    s.route("POST", "/auth/v1/logout", bind(&Gateway::authLogout), smallBody);
    s.route("GET", "/auth/v1/authorize", bind(&Gateway::authAuthorize), smallBody);
    s.route("POST", "/auth/v1/authorize/choose", bind(&Gateway::authChoose), smallBody);
    s.route("GET", "/auth/v1/settings", bind(&Gateway::authSettings), smallBody);

    // Only the public path passes true; the authenticated and bare paths both pass false.
    s.route("GET", "/storage/v1/object/public/{bucket}/{key*}",
        guarded([this](const http::Request &req, http::Response &res) { storageRead(req, res, true); }), smallBody);
    s.route("GET", "/storage/v1/object/authenticated/{bucket}/{key*}",
        guarded([this](const http::Request &req, http::Response &res) { storageRead(req, res, false); }), smallBody);
    s.route("GET", "/storage/v1/object/{bucket}/{key*}",
        guarded([this](const http::Request &req, http::Response &res) { storageRead(req, res, false); }), smallBody);
    // Uploads pass no body cap here, unlike every other route.
    s.route("POST", "/storage/v1/object/{bucket}/{key*}", bind(&Gateway::storageUpload));
    s.route("PUT", "/storage/v1/object/{bucket}/{key*}", bind(&Gateway::storageUpload));

    s.route("POST", "/functions/v1/delete-account", bind(&Gateway::deleteAccount), smallBody);
    s.route("POST", "/functions/v1/desktop-update-manifest", bind(&Gateway::updateManifest), smallBody);
    s.route("GET", "/functions/v1/desktop-update-manifest", bind(&Gateway::updateManifest), smallBody);
    s.route("GET", "/health", bind(&Gateway::health), smallBody);
}

// The ping waits at most health_deadline_ms, 1000 ms by default, before reporting 503.
void Gateway::health(const http::Request &, http::Response &res)
{
    // The gateway answering is not enough: say whether PostgreSQL does.
    if (db_->ping(static_cast<int>(settings_.getInt("health_deadline_ms", 1000))))
        sendJson(res, 200, R"({"ok":true,"database":"up"})");
    else
        sendJson(res, 503, R"({"ok":false,"database":"unavailable"})");
}

// Returns false without binding when prepare() has not built the server, and when binding yields
// no positive port.
bool Gateway::listen()
{
    if (!server_)
        return false;
    const std::string host = settings_.get("listen_host", "127.0.0.1");
    port_ = server_->bind(host, static_cast<int>(settings_.getInt("port", 54321)));
    if (port_ <= 0)
        return false;
    std::cout << "korvana-service listening on http://" << host << ":" << port_ << std::endl;
    return server_->run();
}

void Gateway::stop()
{
    if (server_)
        server_->stop();
}

} // namespace korvana::service
