#pragma once

// The query cache (korvana::queryClient()): answers kept under JSON-array keys for the life of the process.
//
//   QueryOptions o;
//   o.key = QJsonArray{"courses", QJsonObject{{"categoryId", id}}};
//   o.fn = [id]() -> QCoro::Task<QJsonValue> {
//       auto r = co_await supabase().rpc("get_courses_v2", QJsonObject{{"p_category_id", id}}).exec();
//       co_return r.value();                       // throws BackendError on failure
//   };
//   Query *q = new Query(o, screen);               // the screen owns the handle (QML: data, status, ...)
//   QJsonValue v = co_await queryClient().fetchQuery(o);
//   queryClient().invalidateQueries({"courses"});  // by prefix: active ones refetch, others turn stale
//   queryClient().setQueryData(key, value);  queryClient().getQueryData(key);
//
// Defaults: fresh 60 s, kept unused 120 s, 1 retry after min(500 ms·2^n, 5 s); mutations 2 retries after
// min(250 ms·2^n, 5 s); no retry for errors carrying an HTTP response status 400–499. Stale queries refetch
// when an observer mounts, the window is shown again or the network returns. One request per key at a time.
// All times go through korvana::Clock.

#include "BackendError.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonValue>
#include <QObject>
#include <QPointer>

#include <QCoroTask>

#include <functional>
#include <optional>

namespace korvana {

class ClockTimer;
class Query;
class QueryClient;

using QueryKey = QJsonArray;
using QueryFn = std::function<QCoro::Task<QJsonValue>()>;
using PageFn = std::function<QCoro::Task<QJsonValue>(const QJsonValue &pageParam)>;

enum class QueryStatus { Pending, Error, Success };

struct QueryOptions {
    static constexpr qint64 kDefaultStaleTime = 60'000;
    static constexpr qint64 kDefaultGcTime = 120'000;
    enum class OnMount { IfStale, Always, Never };

    QueryKey key;
    QueryFn fn;
    qint64 staleTime = kDefaultStaleTime;
    qint64 gcTime = kDefaultGcTime;
    int retry = 1;
    std::function<int(int failuresSoFar)> retryDelay; // default min(500·2^n, 5000)
    OnMount refetchOnMount = OnMount::IfStale;
    bool refetchOnWindowFocus = true;
    bool refetchOnReconnect = true;
    bool enabled = true;
    bool keepPreviousData = false;

    // Paged ("infinite") queries: data is {"pages": [...], "pageParams": [...]}.
    PageFn pageFn;
    QJsonValue initialPageParam;
    // The next page's parameter, or null/undefined when there is none.
    std::function<QJsonValue(const QJsonValue &lastPage, const QJsonArray &allPages)> getNextPageParam;

    bool isInfinite() const { return bool(pageFn); }
    static int defaultRetryDelay(int n);
};

struct MutationOptions {
    std::function<QCoro::Task<QJsonValue>(const QJsonValue &variables)> fn;
    int retry = 2;
    std::function<int(int failuresSoFar)> retryDelay; // default min(250·2^n, 5000)
    // Optimistic updates: onMutate returns a context (e.g. a snapshot) handed to onError for rollback.
    std::function<QJsonValue(const QJsonValue &variables)> onMutate;
    std::function<void(const QJsonValue &data, const QJsonValue &variables, const QJsonValue &context)> onSuccess;
    std::function<void(const BackendError &error, const QJsonValue &variables, const QJsonValue &context)> onError;
    std::function<void()> onSettled;

    static int defaultRetryDelay(int n);
};

// Saved cache contents for rolling back an optimistic update.
struct QuerySnapshot {
    QList<QPair<QueryKey, QJsonValue>> entries; // Undefined value: the key had no data
};

// One cached query. Owned by the client; observers (Query handles) attach to it.
class QueryEntry : public QObject {
    Q_OBJECT
public:
    QueryEntry(QueryClient *client, const QueryKey &key, const QString &hash);
    ~QueryEntry() override;

    const QueryKey &key() const { return m_key; }
    const QString &hash() const { return m_hash; }
    const QJsonValue &data() const { return m_data; }
    bool hasData() const { return m_hasData; }
    const std::optional<BackendError> &error() const { return m_error; }
    QueryStatus status() const { return m_status; }
    bool isFetching() const { return m_fetching; }
    bool isFetchingNextPage() const { return m_fetching && m_fetchingNextPage; }
    bool isPaused() const { return m_paused; }
    bool isInvalidated() const { return m_invalidated; }
    qint64 dataUpdatedAt() const { return m_dataUpdatedAt; }
    int failureCount() const { return m_failureCount; }
    int observerCount() const { return int(m_observers.size()); }
    bool isActive() const; // has an enabled observer
    bool isStale() const { return isStaleFor(m_options.staleTime); }
    bool isStaleFor(qint64 staleTime) const;
    bool hasNextPage() const;
    const QueryOptions &options() const { return m_options; }

    void setOptions(const QueryOptions &o); // the latest caller's function and settings win
    void setData(const QJsonValue &data, qint64 updatedAt = -1);
    void invalidate() { m_invalidated = true; }

    // Starts a fetch unless one runs (then that one is shared). Resolves when the fetch ends.
    QCoro::Task<void> fetch(bool nextPage = false);
    // Stops waiting for a running fetch and goes back to the state before it.
    void cancel(bool notifyWaiters = true);

    void addObserver(Query *q);
    void removeObserver(Query *q);

signals:
    void changed();
    void settled();

private:
    friend class QueryClient;
    QCoro::Task<void> run(int generation, bool nextPage);
    QCoro::Task<QJsonValue> fetchPages(bool nextPage);
    void scheduleGc();
    void setFetching(bool f);

    QueryClient *m_client;
    QueryKey m_key;
    QString m_hash;
    QueryOptions m_options;
    QJsonValue m_data;
    bool m_hasData = false;
    std::optional<BackendError> m_error;
    QueryStatus m_status = QueryStatus::Pending;
    bool m_fetching = false;
    bool m_fetchingNextPage = false;
    bool m_paused = false;
    bool m_invalidated = false;
    qint64 m_dataUpdatedAt = 0;
    int m_failureCount = 0;
    int m_generation = 0;
    // What to go back to when a fetch is cancelled.
    QueryStatus m_statusBeforeFetch = QueryStatus::Pending;
    QList<Query *> m_observers;
    ClockTimer *m_gcTimer = nullptr;
};

class QueryClient : public QObject {
    Q_OBJECT
public:
    explicit QueryClient(QObject *parent = nullptr);
    ~QueryClient() override;

    static QString hashKey(const QueryKey &key); // compact JSON, object members sorted
    static bool keyStartsWith(const QueryKey &key, const QueryKey &prefix);

    // Cached data (Undefined when there is none).
    QJsonValue getQueryData(const QueryKey &key) const;
    void setQueryData(const QueryKey &key, const QJsonValue &data);
    void setQueryData(const QueryKey &key, const std::function<QJsonValue(const QJsonValue &old)> &updater);
    QueryEntry *find(const QueryKey &key) const;
    QList<QueryEntry *> findAll(const QueryKey &prefix) const;
    QueryEntry *build(const QueryOptions &options); // finds or creates the entry
    int size() const { return int(m_entries.size()); }

    // Fresh cached data, else fetches (sharing a running fetch). Throws BackendError.
    QCoro::Task<QJsonValue> fetchQuery(QueryOptions options);
    QCoro::Task<void> prefetchQuery(QueryOptions options);

    // By key prefix ({} matches everything). Active entries refetch, the others are marked stale.
    void invalidateQueries(const QueryKey &prefix = {});
    void refetchQueries(const QueryKey &prefix = {});
    void cancelQueries(const QueryKey &prefix = {});
    void removeQueries(const QueryKey &prefix = {});
    // Empties the whole cache; mounted handles start over on fresh entries.
    void clear();

    QuerySnapshot snapshot(const QueryKey &prefix) const;
    void restore(const QuerySnapshot &snapshot);

    // Runs a mutation with its retries and callbacks. Throws the final BackendError.
    QCoro::Task<QJsonValue> mutate(MutationOptions options, QJsonValue variables = {});

    bool isOnline() const { return m_online; }
    void setOnline(bool online); // going online resumes paused fetches and refetches stale queries
    bool isFocused() const { return m_focused; }
    void setFocused(bool focused); // becoming focused refetches stale queries
    // Refetch every stale active query (the network watcher calls this after reconnecting).
    void refetchStaleQueries(bool reconnect = false);

    static QueryClient &instance();
    static void setInstance(QueryClient *client);

signals:
    void onlineChanged(bool online);
    void cleared();

private:
    friend class QueryEntry;
    void forget(QueryEntry *e);
    // Takes entries out of the cache; their observers move to fresh entries (and refetch when asked).
    void drop(const QList<QueryEntry *> &entries, bool refetchObservers);
    void refetchEntry(QueryEntry *e);

    QHash<QString, QueryEntry *> m_entries;
    bool m_online = true;
    bool m_focused = true;
};

inline QueryClient &queryClient()
{
    return QueryClient::instance();
}

} // namespace korvana
