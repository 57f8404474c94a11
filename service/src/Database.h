#pragma once

#include <libpq-fe.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace korvana::service {

namespace http {
class EventLoop;
}

// One statement of a request transaction; parameters are always bound, never spliced.
struct Statement {
    std::string sql;
    std::vector<std::optional<std::string>> params;
};

// The rows of one statement as text (NULL as nullopt).
struct Rows {
    std::vector<std::vector<std::optional<std::string>>> values;
    size_t affected = 0;
    const std::optional<std::string> &at(size_t row, size_t col) const { return values.at(row).at(col); }
    std::string text(size_t row = 0, size_t col = 0) const;
    bool empty() const { return values.empty(); }
};

struct DbError {
    std::string sqlstate;
    std::string message;
    std::string detail;
    std::string hint;
    bool connection = false;
};

struct Outcome {
    std::vector<Rows> results;
    std::optional<DbError> error;
    bool ok() const { return !error; }
};

// Who runs a transaction: the role the gateway switches to and the JWT claims policies read.
struct Identity {
    std::string role;
    std::string claimsJson;
};

// A small pool of connections to PostgreSQL. Each call runs its statements as one transaction
// under the given identity, pipelined into a single round trip.
class Database {
public:
    // deadlineMs: the longest any one call may wait for a connection and for PostgreSQL's answers
    // together; past it the call fails as a connection error (0: no deadline).
    Database(std::string conninfo, int maxConnections, int statementTimeoutMs, int deadlineMs = 0);
    ~Database();

    // readOnly: the transaction may not write (GET and HEAD requests).
    Outcome run(const Identity &who, const std::vector<Statement> &statements, bool readOnly = false);
    // The same call without blocking a thread: sent from `loop`'s thread over connections that loop owns
    // (their sockets watched in its event set), and done(outcome) called there when the answer is in.
    // The deadline, pipelining and prepared statements are those of run().
    void runAsync(http::EventLoop &loop, const Identity &who, std::vector<Statement> statements, bool readOnly,
        std::function<void(Outcome)> done);
    // Like run(), but rolls back when decide() answers false (used for single-row writes).
    template<class Decide>
    Outcome runChecked(const Identity &who, const std::vector<Statement> &statements, Decide decide);

    // Statements outside any request identity (start-up work) in one transaction.
    Outcome admin(const std::vector<Statement> &statements);
    // A whole SQL script (several statements, no parameters) in one transaction.
    Outcome script(const std::string &sql);

    // Connections each event loop opens for runAsync (0: the pool's share per core), and how many calls
    // may queue on one of them when all are busy.
    void setLoopConnections(int connections, int pipelineDepth)
    {
        loopConnections_ = connections;
        pipelineDepth_ = pipelineDepth;
    }

    // True when PostgreSQL answers a trivial query within deadlineMs.
    bool ping(int deadlineMs);

    const std::string &conninfo() const { return conninfo_; }

    struct LoopPool; // the connections one event loop owns

private:
    using Deadline = std::optional<std::chrono::steady_clock::time_point>;
    PGconn *acquire(std::string *error, const Deadline &deadline);
    // A new connection, its session set up and the preamble prepared; null (and *error) when that fails.
    PGconn *connect(std::string *error, const Deadline &deadline) const;
    void release(PGconn *conn);
    Outcome execute(PGconn *&conn, const Identity *who, const std::vector<Statement> &statements, bool explicitTx,
        bool readOnly, const Deadline &deadline);
    Outcome runImpl(const Identity *who, const std::vector<Statement> &statements, bool explicitTx,
        const std::function<bool(const Outcome &)> *decide, bool readOnly = false, int deadlineMs = -1);
    Deadline deadlineIn(int ms) const;

    std::string conninfo_;
    int maxConnections_;
    int statementTimeoutMs_;
    int deadlineMs_;
    int loopConnections_ = 0;
    int pipelineDepth_ = 8;
    std::mutex mutex_;
    std::vector<PGconn *> idle_;
    // Statements each connection has prepared, by SQL text (used only by the thread holding it).
    std::unordered_map<PGconn *, std::unordered_map<std::string, std::string>> prepared_;
    int open_ = 0;
    // Callers waiting for a connection, oldest first; release() hands each its connection (or the
    // slot of a dropped one) directly.
    struct Waiter {
        std::condition_variable wake;
        PGconn *conn = nullptr;
        bool mayOpen = false;
    };
    std::deque<Waiter *> waiters_;
};

template<class Decide>
Outcome Database::runChecked(const Identity &who, const std::vector<Statement> &statements, Decide decide)
{
    std::function<bool(const Outcome &)> f = decide;
    return runImpl(&who, statements, true, &f);
}

} // namespace korvana::service
