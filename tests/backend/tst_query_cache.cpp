// The query cache driven by a manual clock: freshness, garbage collection, invalidation, deduplication,
// retries, optimistic updates, paged queries, previous data and online/focus refetching.
#include <QtTest>

#include "Clock.h"
#include "NetworkStatus.h"
#include "Toasts.h"
#include "Query.h"
#include "QueryClient.h"

#include "SignalAwait.h"

#include <memory>

using namespace korvana;

// A fake backend whose answers the test releases by hand.
class FakeBackend : public QObject {
    Q_OBJECT
public:
    // Counts every call made through any function fn() returns, across all tags; tests compare it
    // to count requests, and each answer carries it as a suffix.
    int calls = 0;
    // Read when a call starts: while true, the call waits for release() before answering or
    // throwing.
    bool hold = false;
    // When set, every call throws a copy of it after any hold, so each retry sees the same error.
    std::optional<BackendError> failure;

    // Each call of the returned function takes the next call number and answers the tag followed
    // by it, so tag "a" on the fourth call overall answers "a4". The lambda captures this, so the
    // backend must outlive every running call; cleanup() deletes it only after the client is gone.
    QueryFn fn(const QString &tag)
    {
        return [this, tag]() -> QCoro::Task<QJsonValue> {
            // Taken before any wait, so the number follows the order the calls started, not the
            // order they answer.
            const int n = ++calls;
            if (hold)
                co_await signalOf(this, &FakeBackend::release);
            if (failure)
                throw *failure;
            co_return QJsonValue(tag + QString::number(n));
        };
    }

signals:
    // One emission resumes every held call waiting at that moment.
    void release();
};

// Each test gets a fresh ManualClock installed as the global Clock, a fresh client and a fresh
// backend, so time moves only through advance() and posted work runs only through runPosted().
class TestQueryCache : public QObject {
    Q_OBJECT

    std::unique_ptr<ManualClock> m_clock;
    std::unique_ptr<QueryClient> m_qc;
    // Owned by the test: made in init() and deleted in cleanup().
    FakeBackend *m_backend = nullptr;

    // Sets only the key and the function; every other option keeps its default, which the timing
    // tests rely on.
    QueryOptions options(const QueryKey &key, const QString &tag = "v")
    {
        QueryOptions o;
        o.key = key;
        o.fn = m_backend->fn(tag);
        return o;
    }

private slots:
    // The clock is installed before the client is made, so the client's timing goes through the
    // manual clock from the start.
    void init()
    {
        m_clock = std::make_unique<ManualClock>();
        Clock::setInstance(m_clock.get());
        m_qc = std::make_unique<QueryClient>();
        m_backend = new FakeBackend;
    }
    // The client goes first, so its queries and timers are gone before the backend their functions
    // point into and before the clock is uninstalled.
    void cleanup()
    {
        m_qc.reset();
        delete m_backend;
        Clock::setInstance(nullptr);
        m_clock.reset();
    }

    // Object members are hashed in sorted order at every depth, so two keys built in different
    // insertion orders give one hash. An object in a prefix matches when its members appear in the
    // key's object ({zeta:1} inside a), and a prefix longer than the key never matches.
    void keysHashWithSortedMembers()
    {
        QJsonObject a;
        a.insert("zeta", 1);
        a.insert("alpha", QJsonObject { { "y", 2 }, { "b", 3 } });
        QJsonObject b;
        b.insert("alpha", QJsonObject { { "b", 3 }, { "y", 2 } });
        b.insert("zeta", 1);
        QCOMPARE(QueryClient::hashKey({ "courses", a }), QueryClient::hashKey({ "courses", b }));
        QCOMPARE(QueryClient::hashKey({ "courses", a }), QString(R"(["courses",{"alpha":{"b":3,"y":2},"zeta":1}])"));
        QVERIFY(QueryClient::keyStartsWith({ "courses", a }, { "courses" }));
        QVERIFY(QueryClient::keyStartsWith({ "courses", a }, { "courses", QJsonObject { { "zeta", 1 } } }));
        QVERIFY(!QueryClient::keyStartsWith({ "courses", a }, { "course" }));
        QVERIFY(!QueryClient::keyStartsWith({ "courses" }, { "courses", a }));
    }

    // With no hold, the fake answers during construction, so data is there at once. The default
    // stale time is 60 000 ms: at 59 999 ms a new mount reads the cache, and at 60 000 ms it
    // refetches. All three Query objects share one entry, so q1 shows the second answer too.
    void freshThenStaleOnMount()
    {
        auto q1 = std::make_unique<Query>(options({ "home-screen-data" }), nullptr, m_qc.get());
        QCOMPARE(m_backend->calls, 1);
        QCOMPARE(q1->json(), QJsonValue("v1"));
        QCOMPARE(q1->statusText(), QString("success"));

        m_clock->advance(59'999);
        auto q2 = std::make_unique<Query>(options({ "home-screen-data" }), nullptr, m_qc.get());
        QCOMPARE(m_backend->calls, 1); // still fresh: served from the cache
        QCOMPARE(q2->json(), QJsonValue("v1"));

        m_clock->advance(1);
        auto q3 = std::make_unique<Query>(options({ "home-screen-data" }), nullptr, m_qc.get());
        QCOMPARE(m_backend->calls, 2); // stale: the mounting screen refetches
        QCOMPARE(q1->json(), QJsonValue("v2"));
    }

    // An entry with an observer is never collected. Once the last observer goes, it lives 120 000
    // ms: still there at 119 999 ms and gone at 120 000 ms.
    void garbageCollectedAfter120sUnobserved()
    {
        auto q = std::make_unique<Query>(options({ "courses" }), nullptr, m_qc.get());
        QVERIFY(m_qc->find({ "courses" }));
        m_clock->advance(500'000); // observed: kept however long
        QVERIFY(m_qc->find({ "courses" }));
        q.reset();
        m_clock->advance(119'999);
        QVERIFY(m_qc->find({ "courses" }));
        m_clock->advance(1);
        QVERIFY(!m_qc->find({ "courses" }));
        QVERIFY(m_qc->getQueryData({ "courses" }).isUndefined());

        // Data put in by hand without observers goes the same way.
        m_qc->setQueryData({ "authenticated-user" }, QJsonValue("u1"));
        m_clock->advance(120'000);
        QVERIFY(m_qc->getQueryData({ "authenticated-user" }).isUndefined());
    }

    // The three mounts make calls 1 to 3. Invalidating the "courses" prefix marks both course
    // entries invalidated and stale, but only the observed one is fetched again (call 4, "a4").
    // The exams entry does not match and keeps "e3".
    void prefixInvalidation()
    {
        auto active = std::make_unique<Query>(
            options({ "courses", QJsonObject { { "category", 1 } } }, "a"), nullptr, m_qc.get());
        auto inactive = std::make_unique<Query>(
            options({ "courses", QJsonObject { { "category", 2 } } }, "i"), nullptr, m_qc.get());
        auto other = std::make_unique<Query>(options({ "exams" }, "e"), nullptr, m_qc.get());
        inactive.reset();
        QCOMPARE(m_backend->calls, 3);

        m_qc->invalidateQueries({ "courses" });
        QCOMPARE(m_backend->calls, 4); // only the active course query refetched
        QCOMPARE(active->json(), QJsonValue("a4"));
        QueryEntry *unobserved = m_qc->find({ "courses", QJsonObject { { "category", 2 } } });
        QVERIFY(unobserved && unobserved->isInvalidated() && unobserved->isStale());
        QVERIFY(!m_qc->find({ "exams" })->isInvalidated());
        QCOMPARE(other->json(), QJsonValue("e3"));

        // Mounting the stale one again refetches it even though it is younger than its stale time.
        auto again = std::make_unique<Query>(
            options({ "courses", QJsonObject { { "category", 2 } } }, "i"), nullptr, m_qc.get());
        QCOMPARE(m_backend->calls, 5);
    }

    // While the call is held, twenty mounts of one key and a fetchQuery all share the single
    // request in flight, and one release answers them all.
    void twentyObserversOneRequest()
    {
        m_backend->hold = true;
        std::vector<std::unique_ptr<Query>> observers;
        for (int i = 0; i < 20; ++i)
            observers.push_back(std::make_unique<Query>(options({ "leaderboard", 7 }), nullptr, m_qc.get()));
        QCOMPARE(m_backend->calls, 1);
        for (const auto &q : observers)
            QVERIFY(q->isLoading());
        QJsonValue fetched;
        // The callback runs when the task fetchQuery returns has finished, which happens only
        // after release and runPosted().
        QCoro::connect(m_qc->fetchQuery(options({ "leaderboard", 7 })), this, [&](QJsonValue v) { fetched = v; });
        QCOMPARE(m_backend->calls, 1); // fetchQuery joins the running request too
        emit m_backend->release();
        m_clock->runPosted(); // waiters resume from the event loop
        for (const auto &q : observers) {
            QCOMPARE(q->json(), QJsonValue("v1"));
            QVERIFY(!q->isFetching());
        }
        QCOMPARE(fetched, QJsonValue("v1"));
    }

    // Exactly two attempts: the first at mount and one retry 500 ms later. After that no further
    // call comes, even a minute on, and the query settles in the error state with the backend's
    // code.
    void failedQueryAttemptedTwice()
    {
        m_backend->failure = BackendError("relation does not exist", "42P01", 404); // backend error: no response status
        auto q = std::make_unique<Query>(options({ "broken" }), nullptr, m_qc.get());
        QCOMPARE(m_backend->calls, 1);
        QVERIFY(q->isFetching());
        m_clock->advance(499);
        QCOMPARE(m_backend->calls, 1);
        m_clock->advance(1); // one retry after 500 ms
        QCOMPARE(m_backend->calls, 2);
        m_clock->advance(60'000);
        QCOMPARE(m_backend->calls, 2);
        QCOMPARE(q->statusText(), QString("error"));
        QCOMPARE(q->errorValue()->code, QString("42P01"));
        QVERIFY(!q->isFetching());
    }

    void clientErrorsNotRetried_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("attempts");
        QTest::newRow("404") << 404 << 1;
        QTest::newRow("400") << 400 << 1;
        QTest::newRow("499") << 499 << 1;
        QTest::newRow("500") << 500 << 2;
        QTest::newRow("no answer") << 0 << 2;
    }
    // A response status below 500 stops retries, so only one attempt is made. A 500 status or no
    // response status (hasResponseStatus false) gets one retry. The 10 000 ms advance is well past
    // the 500 ms retry delay.
    void clientErrorsNotRetried()
    {
        QFETCH(int, status);
        BackendError e("Request failed", {}, status);
        e.hasResponseStatus = status != 0;
        m_backend->failure = e;
        auto q = std::make_unique<Query>(options({ "http", status }), nullptr, m_qc.get());
        m_clock->advance(10'000);
        QTEST(m_backend->calls, "attempts");
        QVERIFY(q->isError());
    }

    // Query retries wait 500 ms, then 1000 ms, and at attempt index 5 the delay is already the
    // 5000 ms ceiling. Mutation delays start at 250 ms and 500 ms and reach the same ceiling by
    // index 9.
    void retryDelays()
    {
        QCOMPARE(QueryOptions::defaultRetryDelay(0), 500);
        QCOMPARE(QueryOptions::defaultRetryDelay(1), 1000);
        QCOMPARE(QueryOptions::defaultRetryDelay(5), 5000);
        QCOMPARE(MutationOptions::defaultRetryDelay(0), 250);
        QCOMPARE(MutationOptions::defaultRetryDelay(1), 500);
        QCOMPARE(MutationOptions::defaultRetryDelay(9), 5000);
    }

    // The mutation always fails with status 403, yet it is still attempted three times, so that
    // status does not stop mutation retries. onMutate cancels fetches for the key, saves a
    // snapshot and appends the variables, and onError puts the snapshot back.
    void optimisticUpdateRollsBack()
    {
        const QueryKey key { "notifications" };
        auto q = std::make_unique<Query>(options(key, "n"), nullptr, m_qc.get());
        m_qc->setQueryData(key, QJsonArray { "a" });

        int attempts = 0;
        MutationOptions m;
        m.fn = [&](const QJsonValue &) -> QCoro::Task<QJsonValue> {
            ++attempts;
            throw BackendError("permission denied", "42501", 403);
            // Makes the lambda a coroutine, so the throw fails the returned task instead of
            // escaping from the call that creates it.
            co_return QJsonValue();
        };
        QuerySnapshot saved;
        m.onMutate = [&](const QJsonValue &vars) {
            m_qc->cancelQueries(key);
            saved = m_qc->snapshot(key);
            // The updater gets the current data (["a"]) and returns the new data, here ["a","b"].
            m_qc->setQueryData(key, [&](const QJsonValue &old) {
                QJsonArray a = old.toArray();
                a.append(vars);
                return QJsonValue(a);
            });
            return QJsonValue();
        };
        m.onError = [&](const BackendError &, const QJsonValue &, const QJsonValue &) { m_qc->restore(saved); };
        bool failed = false;
        // The coroutine takes the options by value and catches the final error itself, so the
        // mutation's error stays inside it and only sets the flag.
        QCoro::connect(
            [](QueryClient *qc, MutationOptions m, bool *failed) -> QCoro::Task<void> {
                try {
                    co_await qc->mutate(m, QJsonValue("b"));
                } catch (const BackendError &) {
                    *failed = true;
                }
            }(m_qc.get(), m, &failed),
            this, [] {});
        // onMutate runs before the first attempt, so the optimistic list shows before any failure.
        QCOMPARE(q->json(), QJsonValue(QJsonArray { "a", "b" })); // shown at once
        QCOMPARE(attempts, 1);
        m_clock->advance(250);
        QCOMPARE(attempts, 2);
        m_clock->advance(500);
        QCOMPARE(attempts, 3); // two retries: 250 ms, then 500 ms
        QVERIFY(failed);
        QCOMPARE(q->json(), QJsonValue(QJsonArray { "a" })); // rolled back
    }

    // With keepPreviousData, switching to a key still loading keeps showing the old key's data,
    // marked as placeholder, with status "success". A plain query instead shows no data and is
    // loading.
    void keepsPreviousData()
    {
        QueryOptions o = options({ "history", 1 }, "p");
        o.keepPreviousData = true;
        auto q = std::make_unique<Query>(o, nullptr, m_qc.get());
        QCOMPARE(q->json(), QJsonValue("p1"));
        m_backend->hold = true;
        q->setKey({ "history", 2 });
        QCOMPARE(q->json(), QJsonValue("p1"));
        QVERIFY(q->isPlaceholderData());
        QCOMPARE(q->statusText(), QString("success"));
        QVERIFY(q->isFetching());
        emit m_backend->release();
        m_clock->runPosted(); // waiters resume from the event loop
        QCOMPARE(q->json(), QJsonValue("p2"));
        QVERIFY(!q->isPlaceholderData());

        QueryOptions plain = options({ "other", 1 });
        // Unheld for the first mount so p has data, then held so only the key change waits.
        m_backend->hold = false;
        auto p = std::make_unique<Query>(plain, nullptr, m_qc.get());
        m_backend->hold = true;
        p->setKey({ "other", 2 });
        QVERIFY(p->json().isUndefined());
        QVERIFY(p->isLoading());
        // Lets the held call finish, so nothing is left waiting at cleanup.
        emit m_backend->release();
        m_clock->runPosted(); // waiters resume from the event loop
    }

    // The query's data holds "pages" and "pageParams" arrays. getNextPageParam returns an empty
    // QJsonValue once pageNumber reaches totalPages (3), which ends hasNextPage, so the third
    // fetchNextPage sends nothing.
    void pagedQuery()
    {
        int calls = 0;
        QueryOptions o;
        o.key = { "exam-history" };
        o.initialPageParam = 1;
        o.pageFn = [&](const QJsonValue &page) -> QCoro::Task<QJsonValue> {
            ++calls;
            co_return QJsonObject { { "pageNumber", page }, { "totalPages", 3 } };
        };
        o.getNextPageParam = [](const QJsonValue &last, const QJsonArray &) -> QJsonValue {
            const int n = last.toObject().value("pageNumber").toInt();
            return n < last.toObject().value("totalPages").toInt() ? QJsonValue(n + 1) : QJsonValue();
        };
        auto q = std::make_unique<Query>(o, nullptr, m_qc.get());
        QCOMPARE(q->json().toObject().value("pages").toArray().size(), 1);
        QVERIFY(q->hasNextPage());
        q->fetchNextPage();
        q->fetchNextPage();
        QCOMPARE(q->json().toObject().value("pageParams").toArray(), (QJsonArray { 1, 2, 3 }));
        QVERIFY(!q->hasNextPage());
        q->fetchNextPage(); // nothing more to load
        QCOMPARE(calls, 3);
        // A refetch calls pageFn once per page held, so calls go from 3 to 6 and three pages
        // remain.
        q->refetch(); // a refetch reloads every page held
        QCOMPARE(calls, 6);
        QCOMPARE(q->json().toObject().value("pages").toArray().size(), 3);
    }

    // While offline, the stale "home" entry is not refetched and the new query's fetch is paused
    // without calling the backend. Coming back online, the stale refetch is call 2 ("v2") and the
    // paused fetch is call 3 ("v3").
    void pausedWhileOfflineAndRefetchedOnReturn()
    {
        auto q = std::make_unique<Query>(options({ "home" }), nullptr, m_qc.get());
        QCOMPARE(m_backend->calls, 1);
        m_qc->setOnline(false);
        m_clock->advance(61'000);
        auto offline = std::make_unique<Query>(options({ "offline-first" }), nullptr, m_qc.get());
        QCOMPARE(m_backend->calls, 1); // nothing is sent while offline
        QVERIFY(offline->isFetching() && offline->entry()->isPaused());
        m_qc->setOnline(true);
        m_clock->runPosted(); // the paused fetch resumes from the event loop
        QCOMPARE(m_backend->calls, 3); // the paused one resumed, the stale one refetched
        // The stale refetch starts inside setOnline(); the paused fetch resumes after it, from the event loop.
        QCOMPARE(offline->json(), QJsonValue("v3"));
        QCOMPARE(q->json(), QJsonValue("v2"));
    }

    // Regaining focus refetches only stale data: 30 000 ms in is under the 60 000 ms stale time,
    // and 60 000 ms in reaches it.
    void staleRefetchedWhenWindowReturns()
    {
        auto q = std::make_unique<Query>(options({ "home" }), nullptr, m_qc.get());
        m_qc->setFocused(false);
        m_clock->advance(30'000);
        m_qc->setFocused(true);
        QCOMPARE(m_backend->calls, 1); // still fresh
        m_qc->setFocused(false);
        m_clock->advance(30'000);
        m_qc->setFocused(true);
        QCOMPARE(m_backend->calls, 2);
    }

    // After clear(), the entry's data is gone and the mounted query is loading again; its refetch
    // is call 2.
    void clearDropsAnswersAndRemountsObservers()
    {
        auto q = std::make_unique<Query>(
            options({ "user-profile", QJsonObject { { "userId", "a" } } }), nullptr, m_qc.get());
        QCOMPARE(q->json(), QJsonValue("v1"));
        m_backend->hold = true;
        m_qc->clear();
        QVERIFY(m_qc->getQueryData({ "user-profile", QJsonObject { { "userId", "a" } } }).isUndefined());
        QVERIFY(q->json().isUndefined()); // the old answer is gone from the screen too
        QVERIFY(q->isLoading());
        emit m_backend->release();
        m_clock->runPosted(); // waiters resume from the event loop
        QCOMPARE(q->json(), QJsonValue("v2"));
    }

    // The client is set as the global instance only for this test and is cleared at the end,
    // before cleanup() destroys it.
    void networkWatcher()
    {
        QueryClient::setInstance(m_qc.get());
        ToastCenter &t = toasts();
        networkState().setOverride(true);
        NetworkStatusManager watcher;
        watcher.start();
        auto q = std::make_unique<Query>(options({ "home" }), nullptr, m_qc.get());
        QCOMPARE(m_backend->calls, 1);
        auto offlineShown = [&] {
            return std::any_of(t.items().begin(), t.items().end(), [](const auto &i) { return i.kind == "offline"; });
        };
        auto titles = [&] {
            QStringList out;
            for (const auto &i : t.items())
                out << i.title;
            return out;
        };

        networkState().setOverride(false);
        QVERIFY(offlineShown());
        QVERIFY(!m_qc->isOnline());
        m_clock->advance(61'000); // the answer goes stale while offline
        QCOMPARE(m_backend->calls, 1);

        networkState().setOverride(true);
        QVERIFY(!offlineShown());
        // Coming back online refetches at once (the cache's own rule), the watcher again after 600 ms.
        const int afterReconnect = m_backend->calls;
        // Call 2 is the cache's own refetch on reconnect. At 500 ms the "Back Online" toast
        // appears, and by 600 ms the answer is fresh, so the watcher sends nothing.
        QCOMPARE(afterReconnect, 2);
        m_clock->advance(499);
        QVERIFY(!titles().contains("Back Online"));
        m_clock->advance(1);
        QVERIFY(titles().contains("Back Online"));
        QCOMPARE(t.items().last().text, QString("Internet connection restored"));
        m_clock->advance(100);
        QCOMPARE(m_backend->calls, afterReconnect); // fresh again: nothing stale to refetch

        // A quick drop and return cancels the earlier change's timers.
        networkState().setOverride(false);
        m_clock->advance(300);
        networkState().setOverride(true);
        m_clock->advance(300);
        networkState().setOverride(false);
        m_clock->advance(1'000);
        QCOMPARE(titles().count("Back Online"), 1);
        QVERIFY(offlineShown());
        // Clears the override and the offline message, so later tests start from the default
        // network state.
        networkState().setOverride(std::nullopt);
        t.hidePersistentOfflineMessage();
        QueryClient::setInstance(nullptr);
    }

    // Cancelling a first fetch puts the query back as it was: not fetching, status "pending", no
    // data. The answer released afterwards is dropped.
    void cancelRestoresState()
    {
        m_backend->hold = true;
        auto q = std::make_unique<Query>(options({ "slow" }), nullptr, m_qc.get());
        QVERIFY(q->isFetching());
        m_qc->cancelQueries({ "slow" });
        QVERIFY(!q->isFetching());
        QCOMPARE(q->statusText(), QString("pending"));
        emit m_backend->release(); // the late answer is ignored
        m_clock->runPosted();
        QVERIFY(q->json().isUndefined());
    }
};

QTEST_GUILESS_MAIN(TestQueryCache)
#include "tst_query_cache.moc"
