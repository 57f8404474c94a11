/*
 * Runs parameterised SQL on PostgreSQL through libpq on two paths. The blocking path (run, admin,
 * ping, script) takes a connection from a mutex-guarded pool shared by threads, sends the
 * statements as one pipeline closed by a single Sync so they form one implicit transaction, and
 * returns the connection through release. runAsync instead gives each event loop a LoopPool that
 * opens connections on a worker, sends non-blocking pipelines and collects answers when the socket
 * is ready. Both paths can prefix a prepared preamble setting role, JWT claims and read-only mode
 * for that transaction, and both cache up to 256 prepared statements per connection by SQL text.
 */
#include "Database.h"

#include "Http.h"

#include <poll.h>
#include <sys/epoll.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace korvana::service {

// Row or column out of range and SQL NULL all give an empty string, so a caller that must tell
// NULL from "" reads values directly.
std::string Rows::text(size_t row, size_t col) const
{
    if (row >= values.size() || col >= values[row].size() || !values[row][col])
        return {};
    return *values[row][col];
}

namespace {

// Name of the statement connect prepares on every connection; a Statement with empty sql means run
// it with its params.
const char *const kPreamble = "korvana_preamble";
// The third argument true makes each setting local to the current transaction, so role, claims and
// read-only mode end with the request and do not reach the next user of the connection.
const char *const kPreambleSql = "SELECT set_config('role', $1, true), set_config('request.jwt.claims', $2, true), "
                                 "set_config('transaction_read_only', $3, true)";

// With res null only the connection's message is used, trimmed of trailing newlines and spaces; a
// connection no longer OK marks the error as a connection error and, lacking a SQLSTATE, gets the
// code the other connection failures here use.
DbError errorFrom(const PGresult *res, PGconn *conn)
{
    DbError e;
    auto field = [&](int code) {
        const char *v = res ? PQresultErrorField(res, code) : nullptr;
        return std::string(v ? v : "");
    };
    e.sqlstate = field(PG_DIAG_SQLSTATE);
    e.message = field(PG_DIAG_MESSAGE_PRIMARY);
    e.detail = field(PG_DIAG_MESSAGE_DETAIL);
    e.hint = field(PG_DIAG_MESSAGE_HINT);
    if (PQstatus(conn) != CONNECTION_OK) {
        e.connection = true;
    }
    if (e.message.empty()) {
        const char *m = PQerrorMessage(conn);
        e.message = m ? m : "database error";
        while (!e.message.empty() && (e.message.back() == '\n' || e.message.back() == ' '))
            e.message.pop_back();
    }
    if (e.sqlstate.empty() && e.connection)
        e.sqlstate = "08006";
    return e;
}

// Copies every cell into owned strings, NULL as nullopt, so the PGresult can be cleared at once.
// When PQcmdTuples gives an empty count, affected falls back to the number of rows returned.
Rows rowsFrom(const PGresult *res)
{
    Rows rows;
    const int n = PQntuples(res);
    const int m = PQnfields(res);
    rows.values.resize(n);
    for (int i = 0; i < n; ++i) {
        rows.values[i].reserve(m);
        for (int j = 0; j < m; ++j) {
            if (PQgetisnull(res, i, j))
                rows.values[i].emplace_back(std::nullopt);
            else
                rows.values[i].emplace_back(std::string(PQgetvalue(res, i, j), PQgetlength(res, i, j)));
        }
    }
    const char *tuples = PQcmdTuples(const_cast<PGresult *>(res));
    rows.affected = (tuples && *tuples) ? std::stoul(tuples) : static_cast<size_t>(n);
    return rows;
}

// Sends one statement without preparing it, each parameter as text and a null pointer for SQL
// NULL; empty sql means the preamble, run by its prepared name. False means libpq would not queue
// it.
bool sendParams(PGconn *conn, const Statement &s)
{
    std::vector<const char *> values;
    values.reserve(s.params.size());
    for (const auto &p : s.params)
        values.push_back(p ? p->c_str() : nullptr);
    if (s.sql.empty())
        return PQsendQueryPrepared(conn, kPreamble, static_cast<int>(values.size()), values.data(), nullptr, nullptr, 0)
            == 1;
    return PQsendQueryParams(
               conn, s.sql.c_str(), static_cast<int>(values.size()), nullptr, values.data(), nullptr, nullptr, 0)
        == 1;
}

// An idle pooled connection has nothing to read; if it has, the server ended it (restart).
bool stillAlive(PGconn *conn)
{
    if (PQstatus(conn) != CONNECTION_OK)
        return false;
    pollfd pfd { PQsocket(conn), POLLIN, 0 };
    // A zero timeout only checks: readable data is taken in and drained so libpq updates the
    // status if the server closed the session.
    if (poll(&pfd, 1, 0) > 0) {
        PQconsumeInput(conn);
        while (PGresult *r = PQgetResult(conn))
            PQclear(r);
        if (PQstatus(conn) != CONNECTION_OK)
            return false;
    }
    return PQtransactionStatus(conn) == PQTRANS_IDLE;
}

// Waits until libpq has a whole result to hand out; false when the deadline passes first.
bool awaitResult(PGconn *conn, const std::optional<std::chrono::steady_clock::time_point> &deadline)
{
    // No deadline means poll waits without limit; with 250 ms left poll gets 250 ms, and expiry
    // returns false. A failed poll or read returns true so the caller's next libpq call reports
    // the broken connection rather than a time-out.
    while (PQisBusy(conn)) {
        int timeout = -1;
        if (deadline) {
            const auto left
                = std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - std::chrono::steady_clock::now())
                      .count();
            if (left <= 0)
                return false;
            timeout = static_cast<int>(left);
        }
        pollfd pfd { PQsocket(conn), POLLIN, 0 };
        const int r = poll(&pfd, 1, timeout);
        if (r < 0 && errno != EINTR)
            return true; // PQconsumeInput reports the broken socket
        if (r == 0)
            return false;
        if (PQconsumeInput(conn) != 1)
            return true;
    }
    return true;
}

// libpq passes parameters as C strings, so a NUL would silently cut the value short.
bool holdsNul(const std::vector<Statement> &statements)
{
    for (const auto &s : statements)
        for (const auto &p : s.params)
            if (p && p->find('\0') != std::string::npos)
                return true;
    return false;
}

} // namespace

// An existing connect_timeout in conninfo wins. Otherwise the deadline is rounded up to whole
// seconds with a floor of 2: 4500 ms gives 5 s, 1500 ms or 500 ms gives 2 s.
Database::Database(std::string conninfo, int maxConnections, int statementTimeoutMs, int deadlineMs)
    : conninfo_(std::move(conninfo))
    , maxConnections_(maxConnections)
    , statementTimeoutMs_(statementTimeoutMs)
    , deadlineMs_(deadlineMs)
{
    // A server that accepts the socket but never answers must not hold a new connection for ever.
    if (deadlineMs_ > 0 && conninfo_.find("connect_timeout") == std::string::npos)
        conninfo_ += " connect_timeout=" + std::to_string(std::max(2, (deadlineMs_ + 999) / 1000));
}

// Zero or negative means no deadline, so awaitResult waits without limit and acquire falls back to
// its fixed 10 s wait.
Database::Deadline Database::deadlineIn(int ms) const
{
    if (ms <= 0)
        return std::nullopt;
    return std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
}

Database::~Database()
{
    for (PGconn *c : idle_)
        PQfinish(c);
}

// Returns a connection with statement_timeout set and the preamble prepared, or null with error
// taken from libpq. Any failed send, passed deadline or result other than COMMAND_OK discards the
// whole connection.
PGconn *Database::connect(std::string *error, const Deadline &deadline) const
{
    PGconn *c = PQconnectdb(conninfo_.c_str());
    if (PQstatus(c) == CONNECTION_OK) {
        // The per-request preamble is the same every time: parse and plan it once per connection. The
        // statement time-out is the same for every request, so it is set once for the session too.
        const std::string timeout = "SET statement_timeout = " + std::to_string(statementTimeoutMs_);
        bool prepared = PQsendQuery(c, timeout.c_str()) == 1 && awaitResult(c, deadline);
        // Results are drained until PQgetResult gives null, as libpq takes no new command while
        // one is still being read.
        while (PGresult *set = prepared ? PQgetResult(c) : nullptr) {
            prepared = prepared && PQresultStatus(set) == PGRES_COMMAND_OK;
            PQclear(set);
        }
        prepared = prepared && PQsendPrepare(c, kPreamble, kPreambleSql, 3, nullptr) == 1 && awaitResult(c, deadline);
        while (PGresult *prep = prepared ? PQgetResult(c) : nullptr) {
            prepared = prepared && PQresultStatus(prep) == PGRES_COMMAND_OK;
            PQclear(prep);
        }
        if (prepared)
            return c;
    }
    *error = PQerrorMessage(c);
    PQfinish(c);
    return nullptr;
}

// open_ counts connections open or being opened, so a slot is reserved under the lock before
// connecting outside it and given back by release(nullptr) when connecting fails. Without waiters
// an idle connection is reused or, below maxConnections_, a new one opened; otherwise the caller
// queues as a Waiter.
PGconn *Database::acquire(std::string *error, const Deadline &deadline)
{
    std::unique_lock lock(mutex_);
    bool mayOpen = false;
    for (;;) {
        // Idle connections go to the longest waiter first (release hands them over), so a caller
        // already queued is never overtaken by a newcomer.
        while (waiters_.empty() && !idle_.empty()) {
            PGconn *c = idle_.back();
            idle_.pop_back();
            if (stillAlive(c))
                return c;
            // A dead idle connection gives up its slot and its cache of prepared names.
            prepared_.erase(c);
            PQfinish(c);
            --open_;
        }
        if (mayOpen || (waiters_.empty() && open_ < maxConnections_)) {
            if (!mayOpen)
                ++open_;
            lock.unlock();
            PGconn *c = connect(error, deadline);
            if (c)
                return c;
            // Passes the reserved slot to the oldest waiter as mayOpen, or lowers open_ when
            // nobody waits.
            release(nullptr);
            return nullptr;
        }
        Waiter me;
        waiters_.push_back(&me);
        // Without a deadline the wait is capped at 10 s.
        const auto until = deadline.value_or(std::chrono::steady_clock::now() + std::chrono::seconds(10));
        me.wake.wait_until(lock, until, [&me] { return me.conn || me.mayOpen; });
        if (me.conn) {
            if (stillAlive(me.conn))
                return me.conn;
            prepared_.erase(me.conn);
            PQfinish(me.conn);
            mayOpen = true; // its slot is ours to fill
            continue;
        }
        if (me.mayOpen) {
            mayOpen = true; // a slot freed by a dropped connection, already counted in open_
            continue;
        }
        // On time-out release has not popped this waiter, so it removes itself before the Waiter
        // on its stack goes away.
        waiters_.erase(std::find(waiters_.begin(), waiters_.end(), &me));
        *error = "no free database connection";
        return nullptr;
    }
}

// Takes the connection from acquire, or null to return a reserved slot unused. A broken
// connection, or one left inside a transaction, is closed and loses its prepared names. The oldest
// waiter gets the reusable connection or else the freed slot; only with no waiters does the
// connection go to idle_ or open_ go down.
void Database::release(PGconn *conn)
{
    std::lock_guard lock(mutex_);
    const bool reusable = conn && PQstatus(conn) == CONNECTION_OK && PQtransactionStatus(conn) == PQTRANS_IDLE;
    if (!reusable && conn) {
        prepared_.erase(conn);
        PQfinish(conn);
    }
    if (!waiters_.empty()) {
        Waiter *next = waiters_.front();
        waiters_.pop_front();
        if (reusable)
            next->conn = conn;
        else
            next->mayOpen = true; // the dropped connection's slot passes to the waiter
        next->wake.notify_one();
        return;
    }
    if (reusable)
        idle_.push_back(conn);
    else
        --open_;
}

// Sends BEGIN when keepOpen, the preamble when who is set, then the statements, all as one
// pipeline with a single Sync, and reads results up to that Sync. The first error wins and leaves
// results empty; otherwise there is one Rows per caller statement, in order. conn comes back null
// when it was closed here.
Outcome Database::execute(PGconn *&conn, const Identity *who, const std::vector<Statement> &statements, bool keepOpen,
    bool readOnly, const Deadline &deadline)
{
    Outcome out;
    // Refused before anything is sent and not marked as a connection error, so the connection
    // stays pooled.
    if (holdsNul(statements)) {
        out.error = DbError { "22021", "invalid byte sequence for encoding \"UTF8\": 0x00", {}, {}, false };
        return out;
    }
    // Everything before the Sync runs as one implicit transaction, so the usual request needs no
    // BEGIN/COMMIT; an explicit block is opened only when the caller decides after seeing results.
    static const Statement kBegin { "BEGIN", {} };
    Statement preamble;
    std::vector<const Statement *> all;
    all.reserve(statements.size() + 2);
    if (keepOpen)
        all.push_back(&kBegin);
    if (who) {
        // An empty text marks the prepared preamble.
        preamble.params = { who->role, who->claimsJson, std::string(readOnly ? "on" : "off") };
        all.push_back(&preamble);
    }
    // Index of the caller's first statement in all: 0, 1 or 2. With keepOpen and who set it is 2.
    const size_t first = all.size();
    for (const Statement &s : statements)
        all.push_back(&s);

    if (PQenterPipelineMode(conn) != 1) {
        out.error = errorFrom(nullptr, conn);
        return out;
    }
    // Statements seen before on this connection run prepared; new ones are prepared in the same
    // pipeline (a bounded number per connection), so repeated requests skip parsing and planning.
    std::unordered_map<std::string, std::string> *cache;
    {
        std::lock_guard lock(mutex_);
        cache = &prepared_[conn];
    }
    // One entry per command sent, in send order; prepare entries carry the name to cache once the
    // server accepts it, the others say which statement's rows the result holds.
    struct Command {
        size_t statement;
        bool prepare;
        std::string name;
    };
    std::vector<Command> commands;
    // Each statement adds at most two commands, so no reallocation happens and the name pointer
    // taken from commands.back() stays valid.
    commands.reserve(2 * all.size());
    std::vector<const char *> values;
    bool sent = true;
    for (size_t i = 0; i < all.size() && sent; ++i) {
        const Statement &s = *all[i];
        if (s.sql.empty() || &s == &kBegin) {
            sent = sendParams(conn, s);
            commands.push_back({ i, false, {} });
            continue;
        }
        values.clear();
        for (const auto &p : s.params)
            values.push_back(p ? p->c_str() : nullptr);
        const int n = static_cast<int>(values.size());
        auto known = cache->find(s.sql);
        const std::string *name = known == cache->end() ? nullptr : &known->second;
        // A new statement is named from the cache size and its index, e.g. korvana_5_2 for the
        // third statement with 5 cached; the index keeps two new statements of one pipeline apart,
        // as the cache grows only when answers arrive. With 256 cached, statements run unprepared.
        if (!name && cache->size() < 256) {
            commands.push_back({ i, true, "korvana_" + std::to_string(cache->size()) + "_" + std::to_string(i) });
            name = &commands.back().name;
            // The execution follows its preparation in the same pipeline; if the preparation
            // fails, the pipeline aborts up to the Sync and that error is reported.
            sent = PQsendPrepare(conn, name->c_str(), s.sql.c_str(), n, nullptr) == 1;
        }
        if (!sent)
            break;
        if (!name)
            sent = sendParams(conn, s);
        else
            sent = PQsendQueryPrepared(conn, name->c_str(), n, values.data(), nullptr, nullptr, 0) == 1;
        commands.push_back({ i, false, {} });
    }
    if (!sent || PQpipelineSync(conn) != 1) {
        out.error = errorFrom(nullptr, conn);
        out.error->connection = true;
        PQexitPipelineMode(conn);
        return out;
    }

    std::vector<Rows> results(all.size());
    size_t index = 0;
    int nulls = 0;
    // After each command's results PQgetResult gives one null, which moves index to the next
    // command. If no Sync arrives, more nulls than commands plus two end the loop: with 3
    // commands, the sixth.
    for (;;) {
        if (!awaitResult(conn, deadline)) {
            // PostgreSQL stopped answering: this connection is lost to the pool whatever it does later.
            out.error = DbError { "08006", "The database did not answer in time", {}, {}, true };
            PQfinish(conn);
            {
                std::lock_guard lock(mutex_);
                prepared_.erase(conn);
            }
            // A null conn tells runImpl to skip the commit step and release only the slot.
            conn = nullptr;
            return out;
        }
        PGresult *res = PQgetResult(conn);
        if (!res) {
            if (PQstatus(conn) != CONNECTION_OK) {
                if (!out.error)
                    out.error = errorFrom(nullptr, conn);
                out.error->connection = true;
                break;
            }
            ++index;
            if (++nulls > static_cast<int>(commands.size()) + 2)
                break;
            continue;
        }
        const ExecStatusType st = PQresultStatus(res);
        if (st == PGRES_PIPELINE_SYNC) {
            PQclear(res);
            break;
        }
        if (index < commands.size()) {
            const Command &cmd = commands[index];
            if (cmd.prepare) {
                // A name is cached only once the server has accepted its preparation.
                if (st == PGRES_COMMAND_OK)
                    cache->emplace(all[cmd.statement]->sql, cmd.name);
            } else if (st == PGRES_TUPLES_OK || st == PGRES_COMMAND_OK) {
                results[cmd.statement] = rowsFrom(res);
            }
        }
        // Only the first error is kept; later commands of the aborted pipeline do not overwrite
        // it.
        if ((st == PGRES_FATAL_ERROR || st == PGRES_NONFATAL_ERROR) && !out.error)
            out.error = errorFrom(res, conn);
        PQclear(res);
    }
    // PQexec below and the COMMIT or ROLLBACK sent by runImpl need the connection out of pipeline
    // mode.
    if (PQstatus(conn) == CONNECTION_OK)
        PQexitPipelineMode(conn);

    if (out.error) {
        // After an error an open block, such as the one BEGIN started, is rolled back before the
        // connection goes back to the pool.
        if (PQstatus(conn) == CONNECTION_OK && PQtransactionStatus(conn) != PQTRANS_IDLE)
            PQclear(PQexec(conn, "ROLLBACK"));
        return out;
    }
    // Drops the results of BEGIN and the preamble: with first 2 and three statements, results 2 to
    // 4 are kept.
    out.results.assign(std::make_move_iterator(results.begin() + first),
        std::make_move_iterator(results.begin() + first + statements.size()));
    return out;
}

// A negative deadlineMs means the configured default, zero means none. With explicitTx the block
// is still open after execute, so decide can inspect the results: COMMIT only when all succeeded
// and decide, if given, agrees, else ROLLBACK. A failed COMMIT becomes the call's error; a COMMIT
// or ROLLBACK that cannot be sent or times out costs the connection.
Outcome Database::runImpl(const Identity *who, const std::vector<Statement> &statements, bool explicitTx,
    const std::function<bool(const Outcome &)> *decide, bool readOnly, int deadlineMs)
{
    const Deadline deadline = deadlineIn(deadlineMs < 0 ? deadlineMs_ : deadlineMs);
    std::string error;
    PGconn *conn = acquire(&error, deadline);
    if (!conn) {
        Outcome out;
        out.error = DbError { "08006", "Could not connect to the database", error, {}, true };
        return out;
    }
    Outcome out = execute(conn, who, statements, explicitTx, readOnly, deadline);
    if (conn && explicitTx && PQstatus(conn) == CONNECTION_OK && PQtransactionStatus(conn) != PQTRANS_IDLE) {
        const bool commit = out.ok() && (!decide || (*decide)(out));
        if (PQsendQuery(conn, commit ? "COMMIT" : "ROLLBACK") != 1 || !awaitResult(conn, deadline)) {
            if (out.ok())
                out.error = DbError { "08006", "The database did not answer in time", {}, {}, true };
            PQfinish(conn);
            {
                std::lock_guard lock(mutex_);
                prepared_.erase(conn);
            }
            conn = nullptr;
        } else {
            while (PGresult *res = PQgetResult(conn)) {
                if (commit && PQresultStatus(res) != PGRES_COMMAND_OK && out.ok())
                    out.error = errorFrom(res, conn);
                PQclear(res);
            }
        }
    }
    release(conn);
    return out;
}

Outcome Database::run(const Identity &who, const std::vector<Statement> &statements, bool readOnly)
{
    return runImpl(&who, statements, false, nullptr, readOnly);
}

// No preamble: no role or claims are set, and read-only mode plays no part.
Outcome Database::admin(const std::vector<Statement> &statements)
{
    return runImpl(nullptr, statements, false, nullptr);
}

bool Database::ping(int deadlineMs)
{
    return runImpl(nullptr, { { "SELECT 1", {} } }, false, nullptr, true, deadlineMs).ok();
}

// Runs free SQL text, possibly several statements, as one simple query wrapped in BEGIN and
// COMMIT; neither acquiring nor PQexec has a deadline here.
Outcome Database::script(const std::string &sql)
{
    Outcome out;
    std::string error;
    PGconn *conn = acquire(&error, std::nullopt);
    if (!conn) {
        out.error = DbError { "08006", "Could not connect to the database", error, {}, true };
        return out;
    }
    // Notices below warning level are not sent to the client for the rest of this session.
    PQclear(PQexec(conn, "SET client_min_messages = warning"));
    // The newline ends a trailing line comment in sql and the semicolon a last statement lacking
    // one, so COMMIT stays a statement of its own. PQexec returns the last statement's result, the
    // error when one failed.
    PGresult *res = PQexec(conn, ("BEGIN;\n" + sql + "\n;COMMIT;").c_str());
    if (PQresultStatus(res) != PGRES_COMMAND_OK && PQresultStatus(res) != PGRES_TUPLES_OK)
        out.error = errorFrom(res, conn);
    PQclear(res);
    // A failed statement leaves the block aborted; it is rolled back so the connection can be
    // pooled.
    if (PQstatus(conn) == CONNECTION_OK && PQtransactionStatus(conn) != PQTRANS_IDLE)
        PQclear(PQexec(conn, "ROLLBACK"));
    release(conn);
    return out;
}

} // namespace korvana::service

namespace korvana::service {

// The connections one event loop owns, and the calls waiting for them. Used only on that loop's thread.
// When every connection is busy, further calls queue on the least busy one as later pipelines (each ended
// by its own Sync, so one call's error never touches the next): PostgreSQL then takes them in one read and
// answers them in one write, instead of a wake-up per call.
struct Database::LoopPool {
    struct Command {
        size_t statement;
        bool prepare;
        std::string name;
    };
    // A call from runAsync. The fields after the comment are rebuilt by start, so a job retried on
    // another connection starts clean; all points into this Job's own preamble and statements,
    // which stay put because the Job lives behind a unique_ptr.
    struct Job {
        Identity who;
        std::vector<Statement> statements;
        bool readOnly = false;
        Deadline deadline;
        std::function<void(Outcome)> done;
        // Set when the job is put back after its idle connection failed; a second failure is
        // reported to the caller.
        bool retried = false;
        // While it runs:
        Statement preamble;
        std::vector<const Statement *> all;
        std::vector<Command> commands;
        std::vector<Rows> results;
        size_t index = 0;
        int nulls = 0;
        Outcome out;
    };
    struct Conn {
        PGconn *pg = nullptr;
        int fd = -1;
        // True while libpq holds unsent output and the socket is also watched for EPOLLOUT.
        bool flushing = false;
        std::deque<std::unique_ptr<Job>> inflight; // sent, answered in this order
        std::unordered_map<std::string, std::string> prepared; // statement name by SQL text
        std::unordered_map<std::string, std::string> preparing; // sent in a pipeline not yet answered
        // Counter for fresh statement names; it only grows, so no name is reused on this
        // connection, even after a failed preparation.
        size_t names = 0;
    };
    using Finished = std::vector<std::pair<std::function<void(Outcome)>, Outcome>>;

    Database &db;
    http::EventLoop &loop;
    size_t limit;
    // Most calls in flight on one connection before further calls wait in queue.
    size_t depth;
    std::vector<std::unique_ptr<Conn>> conns;
    size_t opening = 0;
    std::deque<std::unique_ptr<Job>> queue;
    // Shared with worker tasks; set false by the destructor so a connection arriving after the
    // pool is gone is closed instead of adopted.
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);

    LoopPool(Database &d, http::EventLoop &l, size_t max, size_t pipelineDepth)
        : db(d)
        , loop(l)
        , limit(max)
        , depth(std::max<size_t>(1, pipelineDepth))
    {
    }

    ~LoopPool()
    {
        *alive = false;
        for (auto &c : conns) {
            loop.unwatch(c->fd);
            PQfinish(c->pg);
        }
    }

    static void deliver(Finished &finished)
    {
        for (auto &[done, out] : finished)
            done(std::move(out));
        finished.clear();
    }

    void submit(std::unique_ptr<Job> job)
    {
        queue.push_back(std::move(job));
        Finished finished;
        pump(finished);
        deliver(finished);
    }

    // Starts queued calls: on an idle connection, else (opening another on a worker, as connecting blocks,
    // while under the limit) behind the calls of the least busy one.
    void pump(Finished &finished)
    {
        // Example: limit 4, depth 8, two connections with 1 and 3 calls in flight: best is the
        // first, which is busy, so a third is opened, and while it opens the job stays queued
        // rather than join a busy connection. With no connection, one is opened and pump returns.
        while (!queue.empty()) {
            Conn *best = nullptr;
            for (auto &c : conns)
                if (!best || c->inflight.size() < best->inflight.size())
                    best = c.get();
            if ((!best || !best->inflight.empty()) && conns.size() + opening < limit)
                open();
            if (!best || best->inflight.size() >= depth || (!best->inflight.empty() && opening > 0))
                return;
            std::unique_ptr<Job> job = std::move(queue.front());
            queue.pop_front();
            start(best, std::move(job), finished);
        }
    }

    // Connecting blocks, so it runs through loop.runBlocking with the usual call deadline, and the
    // connection is made non-blocking and put in pipeline mode there. The result is posted back to
    // the loop thread; this is touched only inside that task after alive is checked, and if
    // posting fails the connection is closed on the worker.
    void open()
    {
        ++opening;
        const Deadline deadline = db.deadlineIn(db.deadlineMs_);
        loop.runBlocking([this, deadline, alive = alive, &l = loop, &d = db] {
            std::string error;
            PGconn *pg = d.connect(&error, deadline);
            if (pg && (PQsetnonblocking(pg, 1) != 0 || PQenterPipelineMode(pg) != 1)) {
                error = PQerrorMessage(pg);
                PQfinish(pg);
                pg = nullptr;
            }
            const bool posted = l.post([this, pg, error, alive] {
                if (!*alive) {
                    if (pg)
                        PQfinish(pg);
                    return;
                }
                adopt(pg, error);
            });
            if (!posted && pg)
                PQfinish(pg);
        });
    }

    void adopt(PGconn *pg, const std::string &error)
    {
        --opening;
        Finished finished;
        if (!pg) {
            // As with a blocking call, the call that needed the connection learns why there is none.
            if (!queue.empty()) {
                std::unique_ptr<Job> job = std::move(queue.front());
                queue.pop_front();
                fail(std::move(job), DbError { "08006", "Could not connect to the database", error, {}, true },
                    finished);
            }
        } else {
            auto c = std::make_unique<Conn>();
            c->pg = pg;
            c->fd = PQsocket(pg);
            // The Conn stays on the heap behind its unique_ptr, so the raw pointer in the watch
            // callback stays valid until drop unwatches and erases it.
            Conn *raw = c.get();
            conns.push_back(std::move(c));
            loop.watch(raw->fd, EPOLLIN, [this, raw](std::uint32_t events) { ready(raw, events); });
        }
        pump(finished);
        deliver(finished);
    }

    // Ends a connection; the calls still on it fail with `error`.
    void drop(Conn *c, const DbError &error, Finished &finished)
    {
        // Each failed job leaves a null in inflight; the erase below destroys c with them, so
        // callers return without touching c again.
        for (auto &job : c->inflight)
            fail(std::move(job), error, finished);
        loop.unwatch(c->fd);
        PQfinish(c->pg);
        conns.erase(std::find_if(conns.begin(), conns.end(), [c](const auto &p) { return p.get() == c; }));
    }

    static void fail(std::unique_ptr<Job> job, DbError error, Finished &finished)
    {
        Outcome out;
        out.error = std::move(error);
        finished.emplace_back(std::move(job->done), std::move(out));
    }

    // The preamble always comes first, as every async call carries an identity. Each statement
    // then runs by name when its preparation was answered, is prepared now when new with fewer
    // than 256 names in use, and otherwise runs unprepared; a Sync ends the job's pipeline.
    void start(Conn *c, std::unique_ptr<Job> job, Finished &finished)
    {
        Job &j = *job;
        j.preamble.params = { j.who.role, j.who.claimsJson, std::string(j.readOnly ? "on" : "off") };
        j.all.clear();
        j.all.push_back(&j.preamble); // an empty text marks the prepared preamble
        for (const Statement &s : j.statements)
            j.all.push_back(&s);
        j.commands.clear();
        j.results.assign(j.all.size(), Rows());
        j.index = 0;
        j.nulls = 0;
        j.out = Outcome();
        bool sent = PQstatus(c->pg) == CONNECTION_OK;
        std::vector<const char *> values;
        for (size_t i = 0; i < j.all.size() && sent; ++i) {
            const Statement &s = *j.all[i];
            values.clear();
            for (const auto &p : s.params)
                values.push_back(p ? p->c_str() : nullptr);
            const int n = static_cast<int>(values.size());
            if (s.sql.empty()) {
                sent = PQsendQueryPrepared(c->pg, kPreamble, n, values.data(), nullptr, nullptr, 0) == 1;
                j.commands.push_back({ i, false, {} });
                continue;
            }
            // Only a statement whose preparation has been answered is used by name: one prepared in an earlier
            // pipeline still in flight could yet fail there.
            const auto known = c->prepared.find(s.sql);
            const std::string *name = known == c->prepared.end() ? nullptr : &known->second;
            // A statement still being prepared by an earlier pipeline runs unprepared rather than
            // being prepared twice. Fresh names count up per connection: korvana_a0, korvana_a1
            // and so on.
            if (!name && !c->preparing.count(s.sql) && c->prepared.size() + c->preparing.size() < 256) {
                std::string fresh = "korvana_a" + std::to_string(c->names++);
                sent = PQsendPrepare(c->pg, fresh.c_str(), s.sql.c_str(), n, nullptr) == 1;
                c->preparing.emplace(s.sql, fresh);
                j.commands.push_back({ i, true, std::move(fresh) });
                name = &j.commands.back().name;
            }
            if (!sent)
                break;
            if (name)
                sent = PQsendQueryPrepared(c->pg, name->c_str(), n, values.data(), nullptr, nullptr, 0) == 1;
            else
                sent = PQsendQueryParams(c->pg, s.sql.c_str(), n, nullptr, values.data(), nullptr, nullptr, 0) == 1;
            j.commands.push_back({ i, false, {} });
        }
        if (sent)
            sent = PQpipelineSync(c->pg) == 1;
        // PQflush gives 0 when everything went out, 1 when output remains queued because the
        // socket is full, -1 on failure.
        const int flushed = sent ? PQflush(c->pg) : -1;
        if (flushed < 0) {
            DbError error { "08006", PQerrorMessage(c->pg), {}, {}, true };
            // A connection that died while idle (a server restart) ran nothing: another may take the call.
            const bool idle = c->inflight.empty();
            drop(c, error, finished);
            if (idle && !job->retried) {
                job->retried = true;
                queue.push_front(std::move(job));
            } else {
                fail(std::move(job), std::move(error), finished);
            }
            return;
        }
        c->inflight.push_back(std::move(job));
        // Pending output adds an EPOLLOUT watch; collect flushes on writability and returns to
        // EPOLLIN once done.
        if (flushed == 1 && !c->flushing) {
            c->flushing = true;
            loop.watch(c->fd, EPOLLIN | EPOLLOUT, [this, c](std::uint32_t events) { ready(c, events); });
        }
    }

    void ready(Conn *c, std::uint32_t events)
    {
        Finished finished;
        collect(c, events, finished);
        pump(finished);
        deliver(finished);
    }

    // Takes in what PostgreSQL sent; answered calls go to `finished` (delivered once `c` is no longer used).
    void collect(Conn *c, std::uint32_t events, Finished &finished)
    {
        if (c->flushing && (events & EPOLLOUT)) {
            if (PQflush(c->pg) <= 0) {
                c->flushing = false;
                loop.watch(c->fd, EPOLLIN, [this, c](std::uint32_t e) { ready(c, e); });
            }
        }
        if (!(events & (EPOLLIN | EPOLLHUP | EPOLLERR)))
            return;
        // A failed read or a closed session fails every call in flight on this connection.
        if (PQconsumeInput(c->pg) != 1 || PQstatus(c->pg) != CONNECTION_OK) {
            DbError error = errorFrom(nullptr, c->pg);
            error.connection = true;
            drop(c, error, finished);
            return;
        }
        // Only whole buffered results are read, so the loop does not block; the rest waits for the
        // next EPOLLIN. Results belong to the oldest job until its Sync, after which complete pops
        // it and the next job's answers follow.
        while (!c->inflight.empty() && !PQisBusy(c->pg)) {
            Job &j = *c->inflight.front();
            PGresult *res = PQgetResult(c->pg);
            if (!res) {
                ++j.index;
                // The same guard as in execute: with 4 commands, a seventh null without a Sync
                // drops the connection.
                if (++j.nulls > static_cast<int>(j.commands.size()) + 2) {
                    drop(c, DbError { "08006", "The database answered out of order", {}, {}, true }, finished);
                    return;
                }
                continue;
            }
            const ExecStatusType st = PQresultStatus(res);
            if (st == PGRES_PIPELINE_SYNC) {
                PQclear(res);
                complete(c, finished);
                continue;
            }
            if (j.index < j.commands.size()) {
                const Command &cmd = j.commands[j.index];
                if (cmd.prepare) {
                    const std::string &sql = j.all[cmd.statement]->sql;
                    if (st == PGRES_COMMAND_OK)
                        c->prepared.emplace(sql, cmd.name);
                    c->preparing.erase(sql);
                } else if (st == PGRES_TUPLES_OK || st == PGRES_COMMAND_OK) {
                    j.results[cmd.statement] = rowsFrom(res);
                }
            }
            if ((st == PGRES_FATAL_ERROR || st == PGRES_NONFATAL_ERROR) && !j.out.error)
                j.out.error = errorFrom(res, c->pg);
            PQclear(res);
        }
        if (c->inflight.empty()) {
            // An idle connection has nothing to say unless the server is ending it.
            while (!PQisBusy(c->pg)) {
                PGresult *r = PQgetResult(c->pg);
                if (!r)
                    break;
                PQclear(r);
            }
            if (PQstatus(c->pg) != CONNECTION_OK)
                drop(c, DbError { "08006", "connection lost", {}, {}, true }, finished);
        }
    }

    void complete(Conn *c, Finished &finished)
    {
        std::unique_ptr<Job> job = std::move(c->inflight.front());
        c->inflight.pop_front();
        // Preparations skipped by an error earlier in the pipeline are not pending any more.
        for (const Command &cmd : job->commands)
            if (cmd.prepare && !c->prepared.count(job->all[cmd.statement]->sql))
                c->preparing.erase(job->all[cmd.statement]->sql);
        // After the Sync the implicit transaction has ended, committed or rolled back (no call opens a block).
        Outcome out = std::move(job->out);
        // Index 0 holds the preamble, so the caller gets results 1 to statements.size().
        if (!out.error) {
            out.results.assign(std::make_move_iterator(job->results.begin() + 1),
                std::make_move_iterator(job->results.begin() + 1 + job->statements.size()));
        }
        finished.emplace_back(std::move(job->done), std::move(out));
    }

    // Calls past their deadline: waiting for a connection, or for an answer PostgreSQL never gave.
    void expire()
    {
        // Run by the loop's ticker. Only the front job of each connection is checked, as answers
        // arrive in order; when it is late the whole connection is dropped and every call on it
        // fails.
        const auto now = std::chrono::steady_clock::now();
        Finished finished;
        for (auto it = queue.begin(); it != queue.end();) {
            if ((*it)->deadline && *(*it)->deadline <= now) {
                fail(std::move(*it),
                    DbError { "08006", "Could not connect to the database", "no free database connection", {}, true },
                    finished);
                it = queue.erase(it);
            } else {
                ++it;
            }
        }
        std::vector<Conn *> lost;
        for (auto &c : conns)
            if (!c->inflight.empty() && c->inflight.front()->deadline && *c->inflight.front()->deadline <= now)
                lost.push_back(c.get());
        // PostgreSQL stopped answering: such a connection is lost whatever it does later.
        for (Conn *c : lost)
            drop(c, DbError { "08006", "The database did not answer in time", {}, {}, true }, finished);
        pump(finished);
        deliver(finished);
    }
};

// The loop's pool is made on first use and kept in loop.locals under this Database. Each loop gets
// loopConnections_ when above zero, else maxConnections_ spread over the cores with a floor of 2:
// 40 on 8 cores gives 5, 10 on 8 gives 2. done runs on the loop thread and may run before runAsync
// returns, as for a NUL parameter or a failed send.
void Database::runAsync(http::EventLoop &loop, const Identity &who, std::vector<Statement> statements, bool readOnly,
    std::function<void(Outcome)> done)
{
    if (holdsNul(statements)) {
        Outcome out;
        out.error = DbError { "22021", "invalid byte sequence for encoding \"UTF8\": 0x00", {}, {}, false };
        done(std::move(out));
        return;
    }
    std::shared_ptr<void> &slot = loop.locals[this];
    if (!slot) {
        // The pool's connections shared among the loops, as many as the cores.
        const size_t loops = std::max(1u, std::thread::hardware_concurrency());
        const size_t perLoop = loopConnections_ > 0 ? static_cast<size_t>(loopConnections_)
                                                    : std::max<size_t>(2, maxConnections_ / loops);
        auto pool = std::make_shared<LoopPool>(*this, loop, perLoop, static_cast<size_t>(std::max(1, pipelineDepth_)));
        loop.addTicker([p = pool.get()] { p->expire(); });
        slot = pool;
    }
    auto job = std::make_unique<LoopPool::Job>();
    job->who = who;
    job->statements = std::move(statements);
    job->readOnly = readOnly;
    // Each call gets the configured deadline, covering both the wait for a connection and the
    // answer.
    job->deadline = deadlineIn(deadlineMs_);
    job->done = std::move(done);
    static_cast<LoopPool *>(slot.get())->submit(std::move(job));
}

} // namespace korvana::service
