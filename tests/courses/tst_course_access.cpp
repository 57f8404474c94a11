// Access rules, the enrollment status cache, the course store's generations, the subscription summary,
// course query shapes and video placement rules.
#include "SignalAwait.h"
#include "AccessRules.h"
#include "Clock.h"
#include "CourseQueries.h"
#include "CourseStore.h"
#include "EnrollmentStatusCache.h"
#include "SubscriptionSummary.h"
#include "VideoPlacements.h"

#include <QCoroSignal>
#include <QSignalSpy>
#include <QtTest>

using namespace korvana;
using namespace korvana::courses;

// Registering std::optional<QDateTime> as a metatype lets the data tables carry an optional expiry
// through QTest::addColumn and QFETCH. An empty optional is the "never expires" case.
Q_DECLARE_METATYPE(std::optional<QDateTime>)

namespace {
// Every case measures against this fixed UTC instant. init starts the ManualClock at the same
// millisecond, so a rule called with its default "now" must agree with the same rule given kNow
// explicitly.
const QDateTime kNow(QDate(2026, 3, 5), QTime(10, 0), Qt::UTC);
// Offsets are in milliseconds, the unit of QDateTime::addMSecs and of the ManualClock. kDay is
// therefore 86,400,000.
constexpr qint64 kHour = 3'600'000;
constexpr qint64 kDay = 24 * kHour;

// Builds an expiry relative to kNow. For example, at(-kDay) is 2026-03-04 10:00 UTC and at(1) is
// one millisecond after kNow. The optional wrapper lets the result go straight into the optional
// columns.
std::optional<QDateTime> at(qint64 offsetMs)
{
    return kNow.addMSecs(offsetMs);
}

// An answer the test releases by hand.
struct Pending : QObject {
    bool answer = false;
    bool fail = false;
    QCoro::Task<bool> wait()
    {
        // Qt emits objectNameChanged only when the name really changes. For that reason release
        // appends a character instead of setting a fixed name.
        co_await signalOf(this, &QObject::objectNameChanged);
        if (fail)
            throw BackendError(QStringLiteral("boom"));
        co_return answer;
    }
    void release(bool value)
    {
        // answer is stored before the name changes, so a waiter that resumes on the signal reads
        // the new value.
        answer = value;
        setObjectName(objectName() + QLatin1Char('x'));
    }
};

// Every row shares the title "Kharidar" and an enrollment date 30 days before kNow. The course id
// is stored as a JSON number, so the rules under test must match a string id such as "3" against
// the number 3.
EnrollmentRecord row(const QString &courseId, bool active, std::optional<QDateTime> expiry)
{
    EnrollmentRecord r;
    r.is_active = active;
    r.expiry_date = expiry;
    r.enrollment_date = kNow.addDays(-30);
    r.course = QJsonObject { { "id", courseId.toInt() }, { "title", QJsonObject { { "en", "Kharidar" } } } };
    return r;
}
} // namespace

class TstCourseAccess : public QObject {
    Q_OBJECT
private slots:
    // Installing the clock per test makes the overloads that take a default "now" read kNow.
    // cleanup clears the instance so no code keeps pointing at this member clock after the test.
    void init() { Clock::setInstance(&m_clock); }
    void cleanup() { Clock::setInstance(nullptr); }
    void validity_data();
    void validity();
    void expiringSoon_data();
    void expiringSoon();
    void derivedRules();
    void examAccessOrder_data();
    void examAccessOrder();
    void lateEnrollmentAnswerDiscarded();
    void failedCheckForgetsTheCourse();
    void courseStoreGenerations();
    void subscription_data();
    void subscription();
    void learningAccess();
    void coursesArguments();
    void promotionFlagRule();
    void voteFlip();
    void categoryTree();
    void videoPressGuard();
    void bannerAndGroups();

private:
    // QtTest runs every slot on one test object. Any advance made in one slot therefore stays in
    // force for the slots that run after it.
    ManualClock m_clock { kNow.toMSecsSinceEpoch() };
};

// The boundary is strict: an expiry exactly at now is expired and invalid, while one millisecond
// ahead is valid. Inactive rows are never valid, but they count as expired only by their date;
// here both inactive rows are unexpired.
void TstCourseAccess::validity_data()
{
    QTest::addColumn<bool>("active");
    QTest::addColumn<std::optional<QDateTime>>("expiry");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<bool>("expired");
    QTest::newRow("active, never expires") << true << std::optional<QDateTime>() << true << false;
    QTest::newRow("expiry exactly now") << true << at(0) << false << true;
    QTest::newRow("expiry 1 ms ahead") << true << at(1) << true << false;
    QTest::newRow("expired yesterday") << true << at(-kDay) << false << true;
    QTest::newRow("inactive, future expiry") << false << at(30 * kDay) << false << false;
    QTest::newRow("inactive, no expiry") << false << std::optional<QDateTime>() << false << false;
}

// Each row is checked three ways: validity with an explicit now, expiry alone, and validity
// through the default clock.
void TstCourseAccess::validity()
{
    QFETCH(bool, active);
    QFETCH(std::optional<QDateTime>, expiry);
    QFETCH(bool, valid);
    QFETCH(bool, expired);
    QCOMPARE(hasValidEnrollmentAccess(active, expiry, kNow), valid);
    QCOMPARE(isEnrollmentExpired(expiry, kNow), expired);
    // The default "now" is the program's clock.
    QCOMPARE(hasValidEnrollmentAccess(active, expiry), valid);
}

// An expiry counts as soon only when it is strictly after now and strictly less than 7 days away.
// At exactly 7 days it does not count, but at 7 days minus 1 ms it does. An expiry at now, already
// past, or absent never counts.
void TstCourseAccess::expiringSoon_data()
{
    QTest::addColumn<std::optional<QDateTime>>("expiry");
    QTest::addColumn<bool>("soon");
    QTest::newRow("6 days 23 hours") << at(6 * kDay + 23 * kHour) << true;
    QTest::newRow("exactly 7 days") << at(7 * kDay) << false;
    QTest::newRow("7 days minus 1 ms") << at(7 * kDay - 1) << true;
    QTest::newRow("exactly now") << at(0) << false;
    QTest::newRow("already expired") << at(-1) << false;
    QTest::newRow("no expiry") << std::optional<QDateTime>() << false;
}

void TstCourseAccess::expiringSoon()
{
    QFETCH(std::optional<QDateTime>, expiry);
    QFETCH(bool, soon);
    QCOMPARE(isEnrollmentExpiringSoon(expiry, EXPIRING_SOON_WINDOW_MS, kNow), soon);
    // The short form uses the default window and clock, so these rows require the default window
    // to end at the same 7-day boundary.
    QCOMPARE(isEnrollmentExpiringSoon(expiry), soon);
}

void TstCourseAccess::derivedRules()
{
    // Row 1 expired 1 ms ago, row 2 is inactive with a future expiry, and row 3 is active until
    // tomorrow. Only row 3 grants access.
    const QList<EnrollmentRecord> rows { row("1", true, at(-1)), row("2", false, at(kDay)), row("3", true, at(kDay)) };
    QCOMPARE(enrolledFromRows(rows, 1, false, kNow).value, false); // expired
    QCOMPARE(enrolledFromRows(rows, "2", false, kNow).value, false); // inactive
    QCOMPARE(enrolledFromRows(rows, "3", false, kNow).value, true); // "3" and 3 are one course
    // While loading, value stays false and isLoading is set. Callers can then tell "not known yet"
    // apart from "not enrolled".
    const AccessState loading = enrolledFromRows(rows, 3, true, kNow);
    QVERIFY(!loading.value && loading.isLoading);
    // Row 3 makes the answer true. mid(0, 2) keeps only rows 1 and 2, which leaves no active
    // enrollment.
    QVERIFY(anyActiveEnrollment(rows, false, kNow).value);
    QVERIFY(!anyActiveEnrollment(rows.mid(0, 2), false, kNow).value);

    // Content access: nothing is drawn locked while access is still being worked out.
    const AccessState admin = adminFromProfile(QJsonObject { { "role", "student" } }, false);
    QVERIFY(!isContentItemLocked(contentAccess(admin, { false, true }), false));
    QVERIFY(isContentItemLocked(contentAccess(admin, { false, false }), false));
    QVERIFY(!isContentItemLocked(contentAccess(admin, { false, false }), true)); // a free item is open
    QVERIFY(
        !isContentItemLocked(contentAccess(adminFromProfile(QJsonObject { { "role", "admin" } }, false), {}), false));
    QVERIFY(adminFromProfile(std::nullopt, true).isLoading);

    // Only a settled status counts; Loading does not.
    QVERIFY(enrollmentStatusCounts(EnrollmentStatus::Enrolled));
    QVERIFY(!enrollmentStatusCounts(EnrollmentStatus::Loading));
    // With the first two flags false, the third flag alone decides whether the practice set is
    // open.
    QVERIFY(isPracticeSetOpen(false, false, true));
    QVERIFY(!isPracticeSetOpen(false, false, false));
    // The numeric course id 7 must match the string "7" in the list. Setting the first flag turns
    // the result off even though the id matches.
    QVERIFY(hasPaymentAwaitingVerification(false, 7, { "7" }));
    QVERIFY(!hasPaymentAwaitingVerification(true, 7, { "7" }));
    // is_accessible must be a JSON boolean true. The string "true" or an absent key leaves the
    // node closed.
    QVERIFY(isHierarchyNodeOpen({ { "is_accessible", true } }));
    QVERIFY(!isHierarchyNodeOpen({ { "is_accessible", "true" } }));
    QVERIFY(!isHierarchyNodeOpen({}));
    // With the three-argument form, a true first flag still locks when the second flag is set and
    // the third is false.
    QVERIFY(isSubjectiveLocked(false));
    QVERIFY(!isSubjectiveLocked(true));
    QVERIFY(isSubjectiveLocked(true, true, false)); // past paper without content access
    QVERIFY(showsDailyQuota(true, false));
    QVERIFY(!showsDailyQuota(true, true));

    // The free rule reads is_free when present, else the price.
    QVERIFY(CourseSummary::fromJson({ { "is_free", true }, { "price", 500 } }).isFree());
    QVERIFY(!CourseSummary::fromJson({ { "is_free", false }, { "price", 0 } }).isFree());
    QVERIFY(CourseSummary::fromJson({ { "price", 0 } }).isFree());
    QVERIFY(CourseSummary::fromJson({}).isFree());
    QVERIFY(showsPurchaseButton(CourseSummary::fromJson({ { "price", 99 } })));
    QVERIFY(!showsPurchaseButton(CourseSummary::fromJson({ { "is_free", true }, { "price", 99 } })));
    // The expiry must be strictly after now. The ISO string equal to kNow is dropped, while the
    // space-separated "+00" form one second later is parsed and kept, so both timestamp spellings
    // have to parse.
    QVERIFY(keepsEnrolledRow({ { "is_active", true }, { "expiry_date", "2026-03-05T10:00:00+00:00" } }, kNow) == false);
    QVERIFY(keepsEnrolledRow({ { "is_active", true }, { "expiry_date", "2026-03-05 10:00:01+00" } }, kNow));
}

// The reasons follow a fixed priority: free, then admin, then enrolled, otherwise locked. For
// example, the "admin before enrolled" row has both admin and enrolled true and reports "admin".
void TstCourseAccess::examAccessOrder_data()
{
    QTest::addColumn<bool>("free");
    QTest::addColumn<bool>("admin");
    QTest::addColumn<bool>("enrolled");
    QTest::addColumn<QString>("reason");
    QTest::newRow("free first") << true << true << true << "free";
    QTest::newRow("admin before enrolled") << false << true << true << "admin";
    QTest::newRow("enrolled") << false << false << true << "enrolled";
    QTest::newRow("locked") << false << false << false << "locked";
}

void TstCourseAccess::examAccessOrder()
{
    QFETCH(bool, free);
    QFETCH(bool, admin);
    QFETCH(bool, enrolled);
    QFETCH(QString, reason);
    const ExamAccess a = examAccess(free, { admin, false }, { enrolled, false });
    QCOMPARE(a.reason, reason);
    QCOMPARE(a.hasAccess, reason != QLatin1String("locked"));
    // A loading admin state marks the result as loading in every row, including the row where the
    // course is free.
    QVERIFY(examAccess(free, { admin, true }, { enrolled, false }).isLoading);
}

void TstCourseAccess::lateEnrollmentAnswerDiscarded()
{
    QString currentUser = "u1";
    Pending answer;
    // The cache is given a parent, a function naming the current user, and a coroutine that checks
    // one course id. Here that coroutine waits on Pending.
    EnrollmentStatusCache cache(
        nullptr, [&] { return currentUser; }, [&](QString) { return answer.wait(); });
    // The first call returns a null QVariant and starts a check. The second call, made while the
    // check is running, returns "loading".
    QCOMPARE(cache.useEnrollmentStatus("42"), QVariant()); // unknown: it asks
    QCOMPARE(cache.useEnrollmentStatus("42"), QVariant(QStringLiteral("loading")));
    // The user signs out while the server thinks.
    currentUser.clear();
    cache.setActiveUser(QString());
    // The spy is attached after the sign-out, so it counts only signals caused by the late answer.
    QSignalSpy changed(&cache, &EnrollmentStatusCache::changed);
    answer.release(true);
    // qWait runs the event loop so the coroutine resumes. The answer belonged to u1, so the status
    // must stay Unknown and no changed signal may fire.
    QTest::qWait(50); // the answer arrives and is looked at
    QCOMPARE(cache.getEnrollmentStatus("42"), EnrollmentStatus::Unknown);
    QCOMPARE(changed.size(), 0);

    // Same user throughout: the answer is kept, and only true counts.
    currentUser = "u2";
    Pending second;
    EnrollmentStatusCache kept(
        nullptr, [&] { return currentUser; }, [&](QString) { return second.wait(); });
    kept.useEnrollmentStatus("7");
    second.release(false);
    // A false answer is stored as NotEnrolled. useEnrollmentStatus then reports it as
    // QVariant(false), not as null or "loading".
    QTRY_COMPARE(kept.getEnrollmentStatus("7"), EnrollmentStatus::NotEnrolled);
    QCOMPARE(kept.useEnrollmentStatus("7"), QVariant(false));
    // Another user empties the map.
    kept.setActiveUser("u3");
    QCOMPARE(kept.getEnrollmentStatus("7"), EnrollmentStatus::Unknown);
}

// A check that throws removes the course's entry, so its status goes from Loading to Unknown.
// Unknown is the state in which a use starts a new check.
void TstCourseAccess::failedCheckForgetsTheCourse()
{
    Pending answer;
    answer.fail = true;
    EnrollmentStatusCache cache(
        nullptr, [] { return QStringLiteral("u1"); }, [&](QString) { return answer.wait(); });
    cache.useEnrollmentStatus("5");
    QCOMPARE(cache.getEnrollmentStatus("5"), EnrollmentStatus::Loading);
    answer.release(true);
    QTRY_COMPARE(cache.getEnrollmentStatus("5"), EnrollmentStatus::Unknown);
}

void TstCourseAccess::courseStoreGenerations()
{
    QList<Pending *> pending;
    bool throwOther = false;
    // One Pending is created per request and appended in request order, so pending[i] is the i-th
    // request the store made. The indexes below rely on exactly one request per fetch or refresh.
    // release(false) throws BackendError, throwOther throws a plain runtime_error, and otherwise
    // the course holds unit 20 with lesson 30.
    CourseStore store(nullptr, [&](QString courseId) -> QCoro::Task<QJsonObject> {
        auto *p = new Pending;
        pending << p;
        const bool ok = co_await p->wait();
        if (!ok)
            throw BackendError(QStringLiteral("Course gone"));
        if (throwOther)
            throw std::runtime_error("malformed answer");
        QJsonObject lesson { { "id", 30 }, { "type", "LESSON" }, { "is_accessible", true } };
        QJsonObject unit { { "id", 20 }, { "type", "UNIT" }, { "children", QJsonArray { lesson } } };
        co_return QJsonObject { { "id", courseId }, { "children", QJsonArray { unit } } };
    });
    store.setActiveUser("u1");
    store.fetchCourseData("1");
    QCOMPARE(store.courseById("1")->status, QStringLiteral("loading"));
    // The store is already loading course 1, so this second fetch issues no request and pending
    // still holds one entry.
    store.fetchCourseData("1"); // already loading: no second request
    QCOMPARE(pending.size(), 1);
    pending[0]->release(true);
    QTRY_COMPARE(store.courseById("1")->status, QStringLiteral("success"));
    // The lesson is found by the string "30" even though it sits nested under unit 20 with a
    // numeric id.
    QCOMPARE(store.courseModuleNode("1", "30").value("type").toString(), QStringLiteral("LESSON"));
    store.toggleAccordionItem("1", "20");
    QVERIFY(store.courseById("1")->expandedItems.contains("20"));

    // A refresh keeps the open sections and, on failure, the old data.
    store.refreshCourseData("1");
    QVERIFY(store.courseById("1")->isRefreshing);
    // Setting the fields directly has the same effect as release(false): the loader throws
    // BackendError("Course gone").
    pending[1]->answer = false;
    pending[1]->setObjectName("x");
    QTRY_VERIFY(!store.courseById("1")->isRefreshing);
    // The failed refresh keeps status "success" and the old data. It records the backend message
    // and keeps unit 20 expanded.
    QCOMPARE(store.courseById("1")->status, QStringLiteral("success"));
    QCOMPARE(store.courseById("1")->error, QStringLiteral("Course gone"));
    QVERIFY(store.courseById("1")->expandedItems.contains("20"));
    // Any other failure of a refresh is kept the same way instead of leaving the store.
    throwOther = true;
    store.refreshCourseData("1");
    pending[2]->release(true);
    QTRY_VERIFY(!store.courseById("1")->isRefreshing);
    QCOMPARE(store.courseById("1")->status, QStringLiteral("success"));
    QCOMPARE(store.courseById("1")->error, QStringLiteral("Unknown error"));
    throwOther = false;

    // An answer that comes back after the user changed is discarded.
    store.fetchCourseData("2");
    const quint64 before = store.generation();
    store.setActiveUser("u2");
    QCOMPARE(store.generation(), before + 1);
    pending[3]->release(true);
    QTest::qWait(50);
    QVERIFY(store.courseById("2") == nullptr);
    // And after a reset.
    store.fetchCourseData("3");
    store.reset();
    pending[4]->release(true);
    QTest::qWait(50);
    QVERIFY(store.courseById("3") == nullptr);
    // The test owns the Pending objects and frees them only after every coroutine waiting on them
    // has resumed.
    qDeleteAll(pending);
}

// Any active enrollment makes the title "Premium". A pending count is added to the subtitle, and
// the wording is singular or plural by count.
void TstCourseAccess::subscription_data()
{
    QTest::addColumn<int>("active");
    QTest::addColumn<int>("pending");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("subtitle");
    QTest::newRow("premium") << 2 << 0 << "Premium"
                             << "2 Active";
    QTest::newRow("premium and pending") << 1 << 3 << "Premium"
                                         << "1 Active, 3 Pending";
    QTest::newRow("one pending") << 0 << 1 << "Pending Verification"
                                 << "1 Pending Payment";
    QTest::newRow("two pending") << 0 << 2 << "Pending Verification"
                                 << "2 Pending Payments";
    QTest::newRow("nothing") << 0 << 0 << "Free Access"
                             << "Enroll in a course to get started";
}

void TstCourseAccess::subscription()
{
    QFETCH(int, active);
    QFETCH(int, pending);
    QFETCH(QString, title);
    QFETCH(QString, subtitle);
    // Every table row starts with one expired, active row that must not count. That is why the
    // "nothing" row still reads "Free Access".
    QList<EnrollmentRecord> rows { row("9", true, at(-1)) }; // expired rows never count
    for (int i = 0; i < active; ++i)
        rows << row(QString::number(i), true, std::nullopt);
    const SubscriptionSummary s = subscriptionSummary(rows, pending, false, kNow);
    QCOMPARE(s.title, title);
    QCOMPARE(s.subtitle, subtitle);
    // With no pending count, the title is "Free Access" in every row, even where active
    // enrollments exist. While loading, the subtitle is the checking text.
    QCOMPARE(subscriptionSummary(rows, std::nullopt, false, kNow).title, QStringLiteral("Free Access"));
    QCOMPARE(subscriptionSummary(rows, pending, true, kNow).subtitle, QStringLiteral("Checking subscription..."));
}

void TstCourseAccess::learningAccess()
{
    // The four rows expire in 6 days, never expire, expired yesterday, and are inactive. Only the
    // first two are listed, in input order.
    const QList<EnrollmentRecord> rows { row("1", true, at(6 * kDay)), row("2", true, std::nullopt),
        row("3", true, at(-kDay)), row("4", false, std::nullopt) };
    const QList<LearningAccessRow> list = learningAccessRows(rows, kNow);
    QCOMPARE(list.size(), 2);
    QCOMPARE(list[0].badge, QStringLiteral("Expiring Soon"));
    QCOMPARE(list[0].title, QStringLiteral("Kharidar"));
    // kNow plus 6 days is March 11, shown in long form. The row without an expiry gets "Active"
    // and an empty date.
    QCOMPARE(list[0].fullAccessUntil, QStringLiteral("March 11, 2026"));
    QCOMPARE(list[1].badge, QStringLiteral("Active"));
    QVERIFY(list[1].fullAccessUntil.isEmpty());
    QCOMPARE(learningAccessHeader(1), QStringLiteral("You have access to 1 premium course"));
    QCOMPARE(learningAccessHeader(2), QStringLiteral("You have access to 2 premium courses"));
    // Active rows open the learning access view only while the first flag is false.
    QVERIFY(opensLearningAccess(false, rows));
    QVERIFY(!opensLearningAccess(true, rows));
}

void TstCourseAccess::coursesArguments()
{
    CourseFilters f;
    f.level1CategoryId = 1;
    f.level2CategoryId = 2;
    f.filterPrice = "paid";
    f.filterStatus = "coming_soon";
    // Page 2 with a limit of 50 gives an offset of 100, so pages count from zero. "paid" becomes
    // p_is_free false, and "coming_soon" becomes p_is_coming_soon true.
    QJsonObject args = coursesRpcArgs(f, 2, "u1");
    QCOMPARE(args.value("p_offset").toInt(), 100);
    QCOMPARE(args.value("p_limit").toInt(), 50);
    QCOMPARE(args.value("p_category_id").toInt(), 2); // level 2 wins
    QCOMPARE(args.value("p_is_free"), QJsonValue(false));
    QCOMPARE(args.value("p_is_coming_soon"), QJsonValue(true));
    QCOMPARE(args.value("p_include_hidden"), QJsonValue(false));
    QCOMPARE(args.value("p_user_id").toString(), QStringLiteral("u1"));
    // Default filters and an empty user leave out the optional keys. The hidden flags are still
    // sent as false.
    args = coursesRpcArgs(CourseFilters {}, 0, QString());
    QVERIFY(!args.contains("p_category_id"));
    QVERIFY(!args.contains("p_is_free"));
    QVERIFY(!args.contains("p_is_coming_soon"));
    QVERIFY(!args.contains("p_user_id")); // the call still goes without a user
    QCOMPARE(args.value("p_only_hidden"), QJsonValue(false));

    QJsonArray full;
    for (int i = 0; i < 50; ++i)
        full.append(i);
    // After two full pages of 50, the next page is 2. A short last page, or an empty one, returns
    // null, which ends paging.
    QCOMPARE(nextCoursesPage(full, QJsonArray { full, full }), QJsonValue(2));
    QVERIFY(nextCoursesPage(QJsonArray { 1 }, QJsonArray { full, QJsonArray { 1 } }).isNull());
    QVERIFY(nextCoursesPage(QJsonArray(), QJsonArray { QJsonArray() }).isNull());
    QCOMPARE(coursesQuery(f).key.at(0).toString(), QStringLiteral("courses"));
    // The category hierarchy's staleTime of 1,800,000 ms is 30 minutes.
    QCOMPARE(categoryHierarchyQuery().staleTime, 1'800'000);
    // Ids are deduplicated, the empty one is dropped, and the rest are sorted as text. That puts
    // "10" before "3" before "5".
    QCOMPARE(promotionFlagsKeyPart(QJsonArray { 5, "3", 5, "", 10 }), QStringLiteral("10,3,5"));
    QVERIFY(!promotionFlagsQuery(QJsonArray {}).enabled);
}

void TstCourseAccess::promotionFlagRule()
{
    // The live promotion is active, its window of 1 to 31 March contains kNow, and it has used 2
    // of 10 uses.
    const QJsonObject live { { "is_active", true }, { "start_at", "2026-03-01T00:00:00Z" },
        { "end_at", "2026-03-31T00:00:00Z" }, { "max_uses", 10 }, { "uses_count", 2 } };
    QJsonObject usedUp = live;
    // uses_count now equals max_uses, which leaves no uses.
    usedUp.insert("uses_count", 10);
    const QJsonArray tiers { QJsonObject {
                                 { "id", 1 }, { "course_id", 100 }, { "price", 1000 }, { "is_active", true } },
        QJsonObject { { "id", 2 }, { "course_id", 200 }, { "price", 500 }, { "is_active", true } },
        QJsonObject { { "id", 3 }, { "course_id", 300 }, { "price", 500 }, { "is_active", false } } };
    const QJsonArray rows {
        QJsonObject { { "course_pricing_tier_id", 1 }, { "discount_type", "percentage" }, { "discount_value", 10 },
            { "promotions", live } },
        QJsonObject { { "course_pricing_tier_id", 2 }, { "discount_type", "fixed" }, { "discount_value", 50 },
            { "promotions", usedUp } },
        QJsonObject { { "course_pricing_tier_id", 3 }, { "discount_type", "fixed" }, { "discount_value", 50 },
            { "promotions", live } },
    };
    // Flags are keyed by course id as strings. Course 100 maps to tier 1 with the live promotion.
    // Course 200 maps to the used-up promotion. Course 300's promotion is live, but its tier is
    // inactive.
    const QJsonObject flags = promotionFlags(QJsonArray { 100, 200, 300 }, tiers, rows, kNow);
    QCOMPARE(flags.value("100"), QJsonValue(true));
    QCOMPARE(flags.value("200"), QJsonValue(false)); // no uses left
    QCOMPARE(flags.value("300"), QJsonValue(false)); // inactive tier
    // 999.99 with 33% off is 999.99 × 0.67 = 669.9933, and the expected 669.99 shows the result is
    // rounded to cents. A fixed 50 off a price of 10 stops at 0 instead of -40.
    QCOMPARE(applyPromotionDiscount(999.99, { { "discount_type", "percentage" }, { "discount_value", 33 } }), 669.99);
    QCOMPARE(applyPromotionDiscount(10, { { "discount_type", "fixed" }, { "discount_value", 50 } }), 0.0);
}

void TstCourseAccess::voteFlip()
{
    const QJsonArray list { QJsonObject { { "id", 1 }, { "vote_count", 4 }, { "user_has_voted", false } },
        QJsonObject { { "id", 2 }, { "vote_count", 1 }, { "user_has_voted", true } } };
    // The third argument is the current voted state. From false, the count goes from 4 to 5 and
    // the entry becomes voted; from true, id "2" goes from 1 to 0. The id may be a number or a
    // string, and other entries stay unchanged.
    QJsonArray flipped = flipVote(list, 1, false).toArray();
    QCOMPARE(flipped.at(0).toObject().value("vote_count").toInt(), 5);
    QCOMPARE(flipped.at(0).toObject().value("user_has_voted").toBool(), true);
    flipped = flipVote(list, "2", true).toArray();
    QCOMPARE(flipped.at(1).toObject().value("vote_count").toInt(), 0);
    QCOMPARE(flipped.at(1).toObject().value("user_has_voted").toBool(), false);
    QCOMPARE(flipped.at(0), list.at(0));
}

void TstCourseAccess::categoryTree()
{
    // Rows with a null parent become roots and are sorted by order. The roots come out as 3 (order
    // 1), 1 (order 2), then 2 (no order). Children of 1 come out as 5 before 4.
    const QJsonArray rows { QJsonObject { { "id", 1 }, { "parent_id", QJsonValue::Null }, { "order", 2 } },
        QJsonObject { { "id", 2 }, { "parent_id", QJsonValue::Null } },
        QJsonObject { { "id", 3 }, { "parent_id", QJsonValue::Null }, { "order", 1 } },
        QJsonObject { { "id", 4 }, { "parent_id", 1 }, { "order", 5 } },
        QJsonObject { { "id", 5 }, { "parent_id", 1 }, { "order", 1 } } };
    const QJsonArray tree = categoryTreeJson(buildCategoryTree(rows));
    QCOMPARE(tree.size(), 3);
    QCOMPARE(tree.at(0).toObject().value("id").toInt(), 3);
    QCOMPARE(tree.at(2).toObject().value("id").toInt(), 2); // missing order sorts as 999
    QCOMPARE(tree.at(2).toObject().value("order").toInt(), 999);
    // A node with no children gets no "children" key, rather than an empty array.
    QVERIFY(!tree.at(2).toObject().contains("children"));
    const QJsonArray kids = tree.at(1).toObject().value("children").toArray();
    QCOMPARE(kids.at(0).toObject().value("id").toInt(), 5);
}

void TstCourseAccess::videoPressGuard()
{
    QList<QUrl> opened;
    // The opener function reports whether the host opened the URL. Presses are timed with the
    // program clock, which this test moves by hand.
    VideoOpener opener([&](const QUrl &u) {
        opened << u;
        return true;
    });
    const QJsonObject placement { { "id", 1 }, { "youtube_video_id", "ab c" } };
    QVERIFY(opener.open(placement));
    m_clock.advance(999);
    QVERIFY(!opener.open(placement)); // within a second: ignored
    // The ignored press at 999 ms did not restart the guard: 1000 ms after the first accepted
    // press, a press is accepted again.
    m_clock.advance(1);
    QVERIFY(opener.open(placement));
    QCOMPARE(opened.size(), 2);
    // The video id is percent-encoded into the v query, so the space becomes %20.
    QCOMPARE(opened.first().toString(QUrl::FullyEncoded), QStringLiteral("https://www.youtube.com/watch?v=ab%20c"));
    // Moving past the guard means the next press is rejected only because it has no video id. It
    // logs the expected warning and opens nothing.
    m_clock.advance(2'000);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("no YouTube video id"));
    QVERIFY(!opener.open(QJsonObject { { "id", 2 } }));
    QCOMPARE(opened.size(), 2);
    // Without the host's opener the program falls back to its own screen.
    VideoOpener failing([](const QUrl &) { return false; });
    QSignalSpy fallback(&failing, &VideoOpener::fallbackRoute);
    // A false return from the host emits fallbackRoute. The route carries the video id and the
    // encoded return URL, in which "/" becomes %2F, "?" becomes %3F and "=" becomes %3D.
    failing.open(placement, "/courses/1?tab=x");
    QCOMPARE(fallback.size(), 1);
    QCOMPARE(fallback.first().first().toString(),
        QStringLiteral("/watch-video?videoId=ab%20c&returnUrl=%2Fcourses%2F1%3Ftab%3Dx"));
}

void TstCourseAccess::bannerAndGroups()
{
    const QJsonArray placements { QJsonObject {
                                      { "id", 1 }, { "course_id", QJsonValue::Null }, { "youtube_video_id", "g" } },
        QJsonObject { { "id", 2 }, { "course_id", 42 }, { "youtube_video_id", "c" } } };
    // A placement for the given course beats the one whose course_id is null. For course "7" only
    // the null-course placement applies. A list whose only placement has no video id yields an
    // empty object.
    QCOMPARE(chooseBannerPlacement(placements, "42").value("id").toInt(), 2);
    QCOMPARE(chooseBannerPlacement(placements, "7").value("id").toInt(), 1);
    QVERIFY(chooseBannerPlacement(QJsonArray { QJsonObject { { "id", 3 } } }).isEmpty());
    // An explicit thumbnail_url wins. Otherwise the YouTube hqdefault image is built from the
    // video id.
    QCOMPARE(placementThumbnail({ { "youtube_video_id", "xyz" } }).toString(),
        QStringLiteral("https://img.youtube.com/vi/xyz/hqdefault.jpg"));
    QCOMPARE(placementThumbnail({ { "youtube_video_id", "xyz" }, { "thumbnail_url", "https://t/x.png" } }).toString(),
        QStringLiteral("https://t/x.png"));

    const QJsonArray study { QJsonObject { { "id", 1 }, { "tag", "past_papers" } }, QJsonObject { { "id", 2 } },
        QJsonObject { { "id", 3 }, { "tag", "past_papers" } }, QJsonObject { { "id", 4 }, { "tag", "" } } };
    // Items tagged "past_papers" form the "Past Papers" group. Items with a missing or empty tag
    // fall into one untitled group. Each group here holds two videos.
    const QList<VideoGroup> groups = groupStudyMaterials(study);
    QCOMPARE(groups.size(), 2);
    QCOMPARE(groups[0].heading, QStringLiteral("Past Papers"));
    QCOMPARE(groups[0].videos.size(), 2);
    QVERIFY(groups[1].heading.isEmpty());
    QCOMPARE(groups[1].videos.size(), 2);
    QCOMPARE(videoCountWord(1), QStringLiteral("Video"));
    QCOMPARE(videoCountWord(3), QStringLiteral("Videos"));

    const QJsonArray help { QJsonObject { { "placement_group", "study_guide" } },
        QJsonObject { { "placement_group", "exam_tips" } }, QJsonObject { { "placement_group", "app_tutorial" } } };
    // The headings come out in a fixed order (tutorials, guides, tips), not in the input order
    // (guide, tips, tutorial).
    const QList<VideoGroup> helpGroups = groupHelpVideos(help);
    QCOMPARE(helpGroups.size(), 3);
    QCOMPARE(helpGroups[0].heading, QStringLiteral("App tutorials"));
    QCOMPARE(helpGroups[1].heading, QStringLiteral("Study guides"));
    QCOMPARE(helpGroups[2].heading, QStringLiteral("Exam Tips"));
}

// No windows are needed here; qWait and QTRY still run the event loop that resumes the coroutines.
QTEST_GUILESS_MAIN(TstCourseAccess)
#include "tst_course_access.moc"
