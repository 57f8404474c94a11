/*
 * Implements the query cache: the client keeps QueryEntry objects in a hash keyed by the compact
 * JSON text of each key, and build() finds or creates them. An entry runs at most one fetch at a
 * time through fetch() and run(), retrying failures with backoff, pausing while offline and
 * discarding results from a superseded generation; other callers wait for its settled signal.
 * Query handles register as observers, and a single-shot gc timer forgets an entry that stays
 * unobserved for gcTime. Prefix operations go through findAll, online and focus changes lead to
 * refetchStaleQueries, and mutations run outside the cache with their own retry loop and
 * callbacks.
 */
#include "QueryClient.h"
#include "CompositionRoot.h"

#include "AppVisibility.h"
#include "Clock.h"
#include "CoroSafe.h"
#include "HttpTransport.h"
#include "Query.h"
#include "SignalAwait.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace korvana {

namespace {
// The client returned by instance(); the destructor resets it when that client is destroyed.
QueryClient *g_instance = nullptr;

qint64 now()
{
    return Clock::instance().nowMs();
}

// b is the pattern: arrays match on leading elements, objects ignore extra members of a, and
// scalars compare with ==. For example, key ["courses",{"categoryId":3}] matches prefix
// ["courses"], and the empty prefix [] matches every array key.
bool partialMatch(const QJsonValue &a, const QJsonValue &b)
{
    // b is the pattern: objects match when every member of b matches in a.
    if (b.isObject()) {
        if (!a.isObject())
            return false;
        const QJsonObject ao = a.toObject();
        const QJsonObject bo = b.toObject();
        for (auto it = bo.begin(); it != bo.end(); ++it)
            if (!ao.contains(it.key()) || !partialMatch(ao.value(it.key()), it.value()))
                return false;
        return true;
    }
    if (b.isArray()) {
        if (!a.isArray())
            return false;
        const QJsonArray aa = a.toArray();
        const QJsonArray ba = b.toArray();
        // A pattern longer than the key can never be its prefix.
        if (ba.size() > aa.size())
            return false;
        for (int i = 0; i < ba.size(); ++i)
            if (!partialMatch(aa.at(i), ba.at(i)))
                return false;
        return true;
    }
    return a == b;
}

// failures includes the error just caught. With retry = 1, the first failure (1 <= 1) retries and
// the second (2 > 1) stops, so there are at most retry + 1 attempts. A 4xx response status stops
// at once.
bool shouldRetry(int failures, int maxRetries, const BackendError &e)
{
    if (e.hasResponseStatus && e.status >= 400 && e.status <= 499)
        return false;
    return failures <= maxRetries;
}

bool isNone(const QJsonValue &v)
{
    return v.isNull() || v.isUndefined();
}
} // namespace

// Doubles from 500 ms: n = 0, 1, 2, 3 give 500, 1000, 2000, 4000, and n = 4 gives 8000, which is
// capped to 5000. The shift is clamped at 20 so a large n cannot overflow.
int QueryOptions::defaultRetryDelay(int n)
{
    return int(std::min<qint64>(500LL << std::min(n, 20), 5'000));
}

// Same doubling from 250 ms: 250, 500, 1000, 2000, 4000, then capped at 5000.
int MutationOptions::defaultRetryDelay(int n)
{
    return int(std::min<qint64>(250LL << std::min(n, 20), 5'000));
}

// QueryEntry

QueryEntry::QueryEntry(QueryClient *client, const QueryKey &key, const QString &hash)
    : QObject(client)
    , m_client(client)
    , m_key(key)
    , m_hash(hash)
{
    // When the timer fires, the entry is forgotten only if it is still unobserved and idle; a
    // fetch that ends with no observers schedules the timer again in run().
    m_gcTimer = new ClockTimer(this);
    m_gcTimer->setSingleShot(true);
    connect(m_gcTimer, &ClockTimer::timeout, this, [this] {
        if (m_observers.isEmpty() && !m_fetching)
            m_client->forget(this);
    });
}

QueryEntry::~QueryEntry() = default;

// The first call takes all of o. Later calls replace the options only when o carries a fn or
// pageFn, so the bare options from setQueryData keep the existing function. Functions and page
// settings that o lacks keep their old values, gcTime keeps the larger of the old and new values,
// and key is always the entry's own key.
void QueryEntry::setOptions(const QueryOptions &o)
{
    const qint64 gc = std::max(m_options.gcTime, o.gcTime);
    const bool first = !m_options.fn && !m_options.pageFn;
    QueryFn fn = o.fn ? o.fn : m_options.fn;
    PageFn pageFn = o.pageFn ? o.pageFn : m_options.pageFn;
    auto next = o.getNextPageParam ? o.getNextPageParam : m_options.getNextPageParam;
    const QJsonValue initial = o.pageFn ? o.initialPageParam : m_options.initialPageParam;
    if (o.fn || o.pageFn || first)
        m_options = o;
    m_options.fn = fn;
    m_options.pageFn = pageFn;
    m_options.getNextPageParam = next;
    m_options.initialPageParam = initial;
    m_options.gcTime = first ? o.gcTime : gc;
    m_options.key = m_key;
}

// Disabled observers still keep the entry from being collected, but they do not make it refetch.
bool QueryEntry::isActive() const
{
    return std::any_of(m_observers.begin(), m_observers.end(), [](Query *q) { return q->enabled(); });
}

// Missing or invalidated data is stale whatever the time. Otherwise, data updated at 10,000 ms
// with staleTime 60,000 turns stale at 70,000; staleTime 0 makes it stale at once.
bool QueryEntry::isStaleFor(qint64 staleTime) const
{
    if (!m_hasData || m_invalidated)
        return true;
    return now() >= m_dataUpdatedAt + staleTime;
}

bool QueryEntry::hasNextPage() const
{
    if (!m_options.isInfinite() || !m_hasData || !m_options.getNextPageParam)
        return false;
    const QJsonArray pages = m_data.toObject().value(QStringLiteral("pages")).toArray();
    if (pages.isEmpty())
        return false;
    // getNextPageParam sees the last page and all pages; null or undefined means there are no more
    // pages.
    return !isNone(m_options.getNextPageParam(pages.last(), pages));
}

void QueryEntry::setData(const QJsonValue &data, qint64 updatedAt)
{
    m_data = data;
    m_hasData = true;
    // A negative updatedAt (the default -1) stamps the current clock time.
    m_dataUpdatedAt = updatedAt >= 0 ? updatedAt : now();
    m_invalidated = false;
    m_error.reset();
    m_status = QueryStatus::Success;
    emit changed();
}

void QueryEntry::setFetching(bool f)
{
    m_fetching = f;
    // The next-page and paused flags are cleared with fetching, so neither outlives a fetch.
    if (!f) {
        m_fetchingNextPage = false;
        m_paused = false;
    }
}

void QueryEntry::addObserver(Query *q)
{
    if (!m_observers.contains(q))
        m_observers.append(q);
    // The entry is observed again, so any pending collection is called off.
    m_gcTimer->stop();
}

void QueryEntry::removeObserver(Query *q)
{
    m_observers.removeAll(q);
    if (m_observers.isEmpty())
        scheduleGc();
}

void QueryEntry::scheduleGc()
{
    // The timer takes int milliseconds, so a longer gcTime is clamped to the int maximum.
    m_gcTimer->start(int(std::min<qint64>(m_options.gcTime, std::numeric_limits<int>::max())));
}

QCoro::Task<void> QueryEntry::fetch(bool nextPage)
{
    // An entry made only through setQueryData has no function, so fetching is a no-op.
    if (!m_options.fn && !m_options.pageFn)
        co_return;
    if (m_fetching) {
        // One request per key: later callers wait for the running one.
        co_await signalOf(this, &QueryEntry::settled);
        co_return;
    }
    // The bumped generation lets a later cancel or refetch tell this run that it is outdated.
    co_await run(++m_generation, nextPage);
}

void QueryEntry::cancel(bool notifyWaiters)
{
    if (!m_fetching)
        return;
    // Bumping the generation makes the running run() return at its next check without touching
    // state; the data is left as it was.
    ++m_generation;
    setFetching(false);
    m_status = m_statusBeforeFetch;
    m_failureCount = 0;
    emit changed();
    if (notifyWaiters)
        emit settled();
}

QCoro::Task<QJsonValue> QueryEntry::fetchPages(bool nextPage)
{
    // The options are copied so that setOptions during the awaits does not change this pass.
    const QueryOptions o = m_options;
    QJsonArray pages = m_data.toObject().value(QStringLiteral("pages")).toArray();
    QJsonArray params = m_data.toObject().value(QStringLiteral("pageParams")).toArray();
    if (nextPage && m_hasData && !pages.isEmpty()) {
        const QJsonValue param = o.getNextPageParam ? o.getNextPageParam(pages.last(), pages) : QJsonValue();
        // With no next parameter, the current data comes back unchanged.
        if (isNone(param))
            co_return m_data;
        const QJsonValue page = co_await o.pageFn(param);
        pages.append(page);
        params.append(param);
        co_return detail::object(QStringLiteral("pages"), pages, QStringLiteral("pageParams"), params);
    }
    // A refetch reloads every page held so far, in order, from the first.
    const qsizetype count = std::max<qsizetype>(1, pages.size());
    QJsonArray newPages, newParams;
    QJsonValue param = o.initialPageParam;
    for (qsizetype i = 0; i < count; ++i) {
        const QJsonValue page = co_await o.pageFn(param);
        newPages.append(page);
        newParams.append(param);
        if (i + 1 < count) {
            param = o.getNextPageParam ? o.getNextPageParam(page, newPages) : QJsonValue();
            if (isNone(param))
                break;
        }
    }
    co_return detail::object(QStringLiteral("pages"), newPages, QStringLiteral("pageParams"), newParams);
}

QCoro::Task<void> QueryEntry::run(int generation, bool nextPage)
{
    // Guarded pointers, because forget() may delete the entry, or the client may go away, while
    // this coroutine is suspended.
    QPointer<QueryEntry> self(this);
    QPointer<QueryClient> client(m_client);
    // Saved so that cancel() can restore the status.
    m_statusBeforeFetch = m_status;
    setFetching(true);
    m_fetchingNextPage = nextPage;
    m_failureCount = 0;
    emit changed();

    // This copy fixes the function, retry count and delay for the whole run, even if setOptions is
    // called meanwhile.
    const QueryOptions opts = m_options;
    int failures = 0;
    for (;;) {
        while (client && !client->isOnline()) {
            // Queries run only while online; a paused fetch continues when the network returns.
            m_paused = true;
            emit changed();
            // setOnline emits this when the network state changes; the loop checks again in case
            // the state flips back.
            co_await signalOf(client.data(), &QueryClient::onlineChanged);
            if (!self || generation != m_generation)
                co_return;
        }
        if (m_paused) {
            m_paused = false;
            emit changed();
        }
        std::optional<BackendError> err;
        QJsonValue value;
        try {
            if (opts.isInfinite())
                value = co_await fetchPages(nextPage);
            else
                value = co_await opts.fn();
        } catch (const BackendError &e) {
            err = e;
        } catch (const std::exception &e) {
            err = BackendError(QString::fromUtf8(e.what()));
        } catch (...) {
            err = BackendError(QStringLiteral("Unknown error"));
        }
        // A cancel or refetch has bumped m_generation, or the entry is gone, so this result is
        // discarded and newer state is kept.
        if (!self || generation != m_generation)
            co_return; // cancelled, superseded or removed
        if (!err) {
            m_failureCount = 0;
            setFetching(false);
            setData(value);
            break;
        }
        // failures counts within this run; m_failureCount publishes it to readers.
        ++failures;
        m_failureCount = failures;
        if (!shouldRetry(failures, opts.retry, *err)) {
            // Data of an earlier success stays; the status says what happened last.
            m_error = err;
            m_status = QueryStatus::Error;
            setFetching(false);
            emit changed();
            break;
        }
        emit changed();
        // The delay index is failures - 1, so the first retry waits defaultRetryDelay(0) = 500 ms.
        co_await clockDelay(
            opts.retryDelay ? opts.retryDelay(failures - 1) : QueryOptions::defaultRetryDelay(failures - 1));
        if (!self || generation != m_generation)
            co_return;
    }
    // Emitted after both success and a final error, releasing callers waiting in fetch().
    emit settled();
    // The gc timer skipped this entry while it was fetching, so collection is scheduled again
    // here.
    if (m_observers.isEmpty())
        scheduleGc();
}

// QueryClient

QueryClient::QueryClient(QObject *parent)
    : QObject(parent)
{
}

QueryClient::~QueryClient()
{
    if (g_instance == this)
        g_instance = nullptr;
}

// Arrays keep their order, so ["a","b"] and ["b","a"] are different keys.
QString QueryClient::hashKey(const QueryKey &key)
{
    // QJsonObject keeps its members sorted, so equal keys give equal text whatever the insertion order.
    return QString::fromUtf8(QJsonDocument(key).toJson(QJsonDocument::Compact));
}

bool QueryClient::keyStartsWith(const QueryKey &key, const QueryKey &prefix)
{
    return partialMatch(key, prefix);
}

QueryEntry *QueryClient::find(const QueryKey &key) const
{
    return m_entries.value(hashKey(key), nullptr);
}

// A linear scan over every entry, tested with partialMatch.
QList<QueryEntry *> QueryClient::findAll(const QueryKey &prefix) const
{
    QList<QueryEntry *> out;
    for (QueryEntry *e : m_entries)
        if (keyStartsWith(e->key(), prefix))
            out << e;
    return out;
}

QueryEntry *QueryClient::build(const QueryOptions &options)
{
    const QString hash = hashKey(options.key);
    QueryEntry *e = m_entries.value(hash, nullptr);
    if (!e) {
        e = new QueryEntry(this, options.key, hash);
        e->setOptions(options);
        m_entries.insert(hash, e);
        // An entry created without an observer (by fetchQuery or setQueryData) expires after
        // gcTime unless addObserver stops the timer.
        e->scheduleGc();
    } else {
        e->setOptions(options);
    }
    return e;
}

QJsonValue QueryClient::getQueryData(const QueryKey &key) const
{
    QueryEntry *e = find(key);
    return e && e->hasData() ? e->data() : QJsonValue(QJsonValue::Undefined);
}

void QueryClient::setQueryData(const QueryKey &key, const QJsonValue &data)
{
    QueryOptions o;
    o.key = key;
    // The default options carry no function, so an existing entry keeps its function, while a new
    // entry gets the default gcTime and cannot fetch.
    build(o)->setData(data);
}

void QueryClient::setQueryData(const QueryKey &key, const std::function<QJsonValue(const QJsonValue &)> &updater)
{
    // The updater gets Undefined when there is no data; returning Undefined leaves the cache
    // unchanged.
    const QJsonValue next = updater(getQueryData(key));
    if (next.isUndefined())
        return;
    setQueryData(key, next);
}

QCoro::Task<QJsonValue> QueryClient::fetchQuery(QueryOptions options)
{
    // Guarded because the entry may be forgotten while awaiting. Freshness uses the caller's
    // staleTime, not the entry's.
    QPointer<QueryEntry> e = build(options);
    if (e->hasData() && !e->isStaleFor(options.staleTime))
        co_return e->data();
    co_await e->fetch();
    if (!e)
        throw BackendError(QStringLiteral("The query was removed while loading"));
    // A failed refetch throws even when data from an earlier success is still held.
    if (e->status() == QueryStatus::Error && e->error())
        throw *e->error();
    co_return e->data();
}

QCoro::Task<void> QueryClient::prefetchQuery(QueryOptions options)
{
    try {
        co_await fetchQuery(std::move(options));
    } catch (...) {
        // Prefetching never fails its caller.
    }
}

void QueryClient::refetchEntry(QueryEntry *e)
{
    // Entries without a function are skipped.
    if (!e->options().fn && !e->options().pageFn)
        return;
    // A refetch replaces a running fetch; its waiters get the new answer.
    e->cancel(false);
    e->fetch();
}

void QueryClient::invalidateQueries(const QueryKey &prefix)
{
    for (QueryEntry *e : findAll(prefix)) {
        // The invalidated flag makes isStaleFor true, so inactive entries refetch at the next
        // mount, focus or reconnect; changed lets observers read the new state.
        e->invalidate();
        if (e->isActive())
            refetchEntry(e);
        else
            emit e->changed();
    }
}

// Refetches every active match regardless of staleness.
void QueryClient::refetchQueries(const QueryKey &prefix)
{
    for (QueryEntry *e : findAll(prefix))
        if (e->isActive())
            refetchEntry(e);
}

void QueryClient::cancelQueries(const QueryKey &prefix)
{
    // Waiters are notified, so fetchQuery callers resume and return the data held before the
    // fetch.
    for (QueryEntry *e : findAll(prefix))
        e->cancel(true);
}

void QueryClient::forget(QueryEntry *e)
{
    // The hash is removed only if it still maps to this entry. Deletion is deferred so callers on
    // the stack can finish, and guarded pointers clear when it happens.
    if (m_entries.value(e->hash()) == e)
        m_entries.remove(e->hash());
    e->deleteLater();
}

void QueryClient::drop(const QList<QueryEntry *> &entries, bool refetchObservers)
{
    // Observers are held as QPointer so that a handle deleted while the entries are dropped is
    // skipped.
    QList<QPointer<Query>> observers;
    for (QueryEntry *e : entries) {
        for (Query *q : std::as_const(e->m_observers))
            observers << q;
        // The list is cleared before cancel and forget, so the dropped entry no longer counts
        // these handles.
        e->m_observers.clear();
        e->cancel(true);
        forget(e);
    }
    for (const QPointer<Query> &q : std::as_const(observers))
        if (q) {
            q->detach();
            q->attach(refetchObservers);
        }
}

void QueryClient::removeQueries(const QueryKey &prefix)
{
    // Observers of the removed entries reattach without refetching.
    drop(findAll(prefix), false);
}

void QueryClient::clear()
{
    drop(m_entries.values(), true);
    emit cleared();
}

QuerySnapshot QueryClient::snapshot(const QueryKey &prefix) const
{
    QuerySnapshot s;
    for (QueryEntry *e : findAll(prefix))
        s.entries.append({ e->key(), e->hasData() ? e->data() : QJsonValue(QJsonValue::Undefined) });
    return s;
}

void QueryClient::restore(const QuerySnapshot &snapshot)
{
    // Keys not in the snapshot are left alone. Values are set again through setQueryData, which
    // stamps them fresh with Success status. An Undefined value empties an existing entry back to
    // Pending, and is skipped when no entry exists.
    for (const auto &[key, value] : snapshot.entries) {
        if (!value.isUndefined()) {
            setQueryData(key, value);
        } else if (QueryEntry *e = find(key)) {
            e->m_data = QJsonValue();
            e->m_hasData = false;
            e->m_status = QueryStatus::Pending;
            emit e->changed();
        }
    }
}

QCoro::Task<QJsonValue> QueryClient::mutate(MutationOptions options, QJsonValue variables)
{
    QPointer<QueryClient> self(this);
    QJsonValue context;
    // onMutate runs once before the first attempt; its result goes to onSuccess or onError.
    if (options.onMutate)
        context = options.onMutate(variables);
    int failures = 0;
    for (;;) {
        // Waits while offline; the loop ends if the client is destroyed.
        while (self && !self->isOnline())
            co_await signalOf(self.data(), &QueryClient::onlineChanged);
        std::optional<BackendError> err;
        QJsonValue value;
        try {
            value = co_await options.fn(variables);
        } catch (const BackendError &e) {
            err = e;
        } catch (const std::exception &e) {
            err = BackendError(QString::fromUtf8(e.what()));
        }
        if (!err) {
            if (options.onSuccess)
                options.onSuccess(value, variables, context);
            if (options.onSettled)
                options.onSettled();
            co_return value;
        }
        ++failures;
        // With the default retry of 2 there are up to 3 attempts, with waits of 250 ms and then
        // 500 ms.
        if (!shouldRetry(failures, options.retry, *err)) {
            if (options.onError)
                options.onError(*err, variables, context);
            if (options.onSettled)
                options.onSettled();
            throw *err;
        }
        co_await clockDelay(
            options.retryDelay ? options.retryDelay(failures - 1) : MutationOptions::defaultRetryDelay(failures - 1));
    }
}

void QueryClient::setOnline(bool online)
{
    // Repeating the current value does nothing. The signal wakes paused runs and waiting
    // mutations.
    if (m_online == online)
        return;
    m_online = online;
    emit onlineChanged(online);
    if (online)
        refetchStaleQueries(true);
}

void QueryClient::setFocused(bool focused)
{
    // Only a change from unfocused to focused refetches; the client starts focused.
    const bool regained = focused && !m_focused;
    m_focused = focused;
    if (regained)
        refetchStaleQueries(false);
}

void QueryClient::refetchStaleQueries(bool reconnect)
{
    // values() is a copy, so the loop does not walk the live hash.
    for (QueryEntry *e : m_entries.values()) {
        // Inactive entries and entries already fetching are skipped.
        if (!e->isActive() || e->isFetching())
            continue;
        bool wanted = false;
        for (Query *q : std::as_const(e->m_observers)) {
            const QueryOptions &o = q->options();
            // The entry refetches when any enabled observer opts in to this trigger and finds the
            // data stale under its own staleTime.
            if (o.enabled && (reconnect ? o.refetchOnReconnect : o.refetchOnWindowFocus) && e->isStaleFor(o.staleTime))
                wanted = true;
        }
        if (wanted)
            e->fetch();
    }
}

QueryClient &QueryClient::instance()
{
    // Created on first use and tied to app visibility. setInstance replaces it without this
    // connection and without deleting the old client.
    if (!g_instance) {
        composition::lazyCreation("QueryClient");
        g_instance = new QueryClient();
        QObject::connect(&appVisibility(), &AppVisibility::visibleChanged, g_instance, &QueryClient::setFocused);
    }
    return *g_instance;
}

void QueryClient::setInstance(QueryClient *client)
{
    g_instance = client;
}

} // namespace korvana
