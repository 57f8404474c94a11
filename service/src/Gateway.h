#pragma once

#include "ApiError.h"
#include "Catalogue.h"
#include "Database.h"
#include "PasswordChecks.h"
#include "Settings.h"

#include <QJsonObject>

#include "Http.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>

namespace korvana::service {

// The service's own reads and writes (auth and storage bookkeeping), above row-level security.
inline const Identity kServiceRole { "service_role", R"({"role":"service_role"})" };

// What a call of one function with one set of argument names runs; worked out once per catalogue.
struct RpcPlan {
    std::string sql; // $1 is the arguments as one JSON object, when there are any
    bool takesArguments = false;
    bool returnsSet = false;
    bool returnsVoid = false;
};

// Who a request speaks for, from its apikey and bearer token.
struct Caller {
    Identity identity;
    std::string userId;
    std::string email;
    std::string sessionId;
    bool authenticated() const { return identity.role == "authenticated"; }
};

// The loopback HTTP face of the local service: REST, auth, storage and server functions.
class Gateway {
public:
    explicit Gateway(Settings settings);
    ~Gateway();

    // Applies migrations and seed, syncs demo passwords and loads the catalogue.
    bool prepare(std::string *error);
    bool listen();
    void stop();
    int port() const { return port_; }

    std::string anonKey() const { return anonKey_; }
    static std::string anonKeyFor(const std::string &secret);

private:
    void routes();
    http::Handler guarded(http::Handler h);

    Caller authenticate(const http::Request &req, bool requireApiKey = true) const;
    // refresh: reload unless reloaded in the last 500 ms; `missing` names an object the caller did not
    // find, which forces the reload when PostgreSQL has it (created since the last load).
    std::shared_ptr<const Catalogue> catalogue(bool refresh = false, const std::string &missing = {});
    [[noreturn]] void raise(const DbError &e, const Caller &caller) const;
    // Runs the statements as one transaction under `who`, then then(outcome, res) completes the answer.
    // On an event loop nothing waits for PostgreSQL: the answer is finished when the result arrives.
    void query(const http::Request &req, http::Response &res, const Identity &who, std::vector<Statement> statements,
        bool readOnly, std::function<void(const Outcome &, http::Response &)> then);

    // REST
    void restRead(const http::Request &req, http::Response &res);
    void restWrite(const http::Request &req, http::Response &res);
    void rpc(const http::Request &req, http::Response &res);
    // The plan for `name` called with the argument names `given` (`key` names both); 404 when no function fits.
    // loop: called on an event loop, where a plan not yet made that needs the catalogue reloaded throws
    // http::NeedsWorker instead of waiting.
    std::shared_ptr<const RpcPlan> rpcPlan(const std::string &name, const std::set<std::string> &given,
        const std::string &key, http::EventLoop *loop = nullptr);
    // The table and the catalogue that holds it (kept alive by the caller while the table is used).
    // (loop: as for rpcPlan)
    const Table &requireTable(
        const std::string &name, std::shared_ptr<const Catalogue> &cat, http::EventLoop *loop = nullptr);

    // auth
    void authToken(const http::Request &req, http::Response &res);
    void authUser(const http::Request &req, http::Response &res);
    void authLogout(const http::Request &req, http::Response &res);
    void authAuthorize(const http::Request &req, http::Response &res);
    void authChoose(const http::Request &req, http::Response &res);
    void authSettings(const http::Request &req, http::Response &res);
    QJsonObject issueSession(const std::string &userId);
    QJsonObject userJson(const std::string &userId);
    // The return address rebuilt from its parts when it is one the chooser may send the user to.
    std::optional<std::string> allowedRedirect(const std::string &raw) const;

    // storage and functions
    void storageUpload(const http::Request &req, http::Response &res);
    void storageRead(const http::Request &req, http::Response &res, bool publicRead);
    void deleteAccount(const http::Request &req, http::Response &res);
    void updateManifest(const http::Request &req, http::Response &res);
    void health(const http::Request &req, http::Response &res);

    bool applyMigrations(std::string *error);
    bool syncPasswords(std::string *error);

    Settings settings_;
    std::string secret_;
    std::string anonKey_;
    std::string dataDir_;
    qint64 jwtExpiry_ = 3600;
    int port_ = 0;
    std::unique_ptr<Database> db_;
    std::unique_ptr<Database> adminDb_;
    std::unique_ptr<http::Server> server_;
    std::unique_ptr<PasswordChecks> passwordChecks_;
    std::mutex catalogueMutex_;
    std::shared_ptr<const Catalogue> catalogue_;
    std::atomic<qint64> lastRefreshMs_ { 0 };
    std::mutex rpcPlansMutex_;
    std::shared_ptr<const Catalogue> rpcPlansFor_; // the catalogue the plans were made from
    std::unordered_map<std::string, std::shared_ptr<const RpcPlan>> rpcPlans_;
};

void sendJson(http::Response &res, int status, const std::string &body);
void sendJson(http::Response &res, int status, const QJsonObject &body);
void sendError(http::Response &res, const ApiError &e);
qint64 nowSeconds();

} // namespace korvana::service
