/*
 * Backs the information screens with QML-facing objects, each wrapping one or two Query objects
 * and turning their JSON into variant lists and the status strings "loading", "error", "empty" and
 * "ready". VideoShelf and VideoBannerState rebuild their query whenever an input changes and hand
 * the chosen placement to a VideoOpener, whose fallback route is pushed on the program's router.
 * GorkhapattraLink resolves a course id through an RPC and replaces the route. AboutUs and
 * LearningAccess format statistics, testimonials and enrollment rows. ThumbnailCache maps remote
 * picture URLs to files named by their SHA-256, downloading missing ones within size limits and
 * writing them off the interface thread.
 */
#include "InfoScreens.h"

#include "AppConfig.h"
#include "BsCalendar.h"
#include "Clock.h"
#include "CourseQueries.h"
#include "CourseRecords.h"
#include "FrameRoot.h"
#include "Localized.h"
#include "LogCategories.h"
#include "Query.h"
#include "SubscriptionSummary.h"
#include "SupabaseClient.h"
#include "korvana/buildinfo.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSaveFile>
#include <QStandardPaths>
#include <QThreadPool>

namespace korvana::info {

namespace {
// Null when no frame root exists, so every caller checks before pushing a route or reading the
// current URL.
frame::Router *programRouter()
{
    return frame::FrameRoot::current() ? &frame::FrameRoot::current()->router() : nullptr;
}
} // namespace

// One card map per placement. Title and description are picked for the language, and the raw
// placement is kept so open() can pass it back to the opener.
QVariantList videoCards(const QJsonArray &videos, const QString &language)
{
    QVariantList cards;
    for (const QJsonValue &v : videos) {
        const QJsonObject p = v.toObject();
        cards << QVariantMap { { QStringLiteral("id"), p.value(QLatin1String("id")).toVariant() },
            { QStringLiteral("title"), frame::selectTranslation(p.value(QLatin1String("title")), language) },
            { QStringLiteral("description"),
                frame::selectTranslation(p.value(QLatin1String("description")), language) },
            { QStringLiteral("thumbnail"), courses::placementThumbnail(p) },
            { QStringLiteral("videoId"), p.value(QLatin1String("youtube_video_id")).toString() },
            { QStringLiteral("placement"), p.toVariantMap() } };
    }
    return cards;
}

QVariantList shelfGroups(const QList<courses::VideoGroup> &groups, const QString &language)
{
    QVariantList out;
    for (const courses::VideoGroup &g : groups) {
        // count is the number of raw videos in the group, taken before they are turned into cards.
        out << QVariantMap { { QStringLiteral("tag"), g.tag }, { QStringLiteral("heading"), g.heading },
            { QStringLiteral("count"), int(g.videos.size()) },
            { QStringLiteral("videos"), videoCards(g.videos, language) } };
    }
    return out;
}

// ---- video shelves

VideoShelf::VideoShelf(QObject *parent)
    : VideoShelf(courses::VideoOpener::OpenFn(), parent)
{
}

VideoShelf::VideoShelf(courses::VideoOpener::OpenFn open, QObject *parent)
    : QObject(parent)
    , m_opener(new courses::VideoOpener(std::move(open), this))
{
    // Where the host cannot open the browser, the in-program screen says so.
    connect(m_opener, &courses::VideoOpener::fallbackRoute, this, [](const QString &route) {
        // The fallback route is pushed only when a frame root exists; otherwise it is dropped.
        if (frame::Router *router = programRouter())
            router->push(route);
    });
    // Runs at construction so status() has a query, or the study-without-course state, from the
    // start.
    rebuild();
}

void VideoShelf::setKind(const QString &kind)
{
    if (kind == m_kind)
        return;
    m_kind = kind;
    rebuild();
}

void VideoShelf::setCourseId(const QString &id)
{
    if (id == m_courseId)
        return;
    m_courseId = id;
    rebuild();
}

void VideoShelf::rebuild()
{
    // Deleting the old query also removes its connections, so a late answer for old inputs cannot
    // emit changed.
    delete m_query;
    m_query = nullptr;
    // A study shelf needs a course. Without one there is no query, and status() reports "loading".
    if (m_kind == QLatin1String("study") && m_courseId.isEmpty()) {
        emit changed();
        return;
    }
    // "study" reads the course's study materials; every other kind reads the help-video
    // placements.
    const QueryOptions options = m_kind == QLatin1String("study")
        ? courses::courseStudyMaterialQuery(m_courseId)
        : courses::appVideoPlacementsQuery({}, {}, QStringLiteral("help_videos"));
    m_query = new Query(options, this);
    connect(m_query, &Query::changed, this, &VideoShelf::changed);
    emit changed();
}

QString VideoShelf::status() const
{
    if (!m_query)
        return QStringLiteral("loading");
    if (m_query->isError())
        return QStringLiteral("error");
    if (!m_query->isSuccess())
        return QStringLiteral("loading");
    // Emptiness is judged on the raw rows, before grouping.
    return m_query->json().toArray().isEmpty() ? QStringLiteral("empty") : QStringLiteral("ready");
}

QVariantList VideoShelf::groups() const
{
    if (!m_query || !m_query->isSuccess())
        return {};
    const QJsonArray rows = m_query->json().toArray();
    // The grouping matches the query chosen in rebuild(): study materials for "study", help videos
    // otherwise.
    return shelfGroups(
        m_kind == QLatin1String("study") ? courses::groupStudyMaterials(rows) : courses::groupHelpVideos(rows),
        m_language);
}

int VideoShelf::videoCount() const
{
    return m_query && m_query->isSuccess() ? int(m_query->json().toArray().size()) : 0;
}

bool VideoShelf::open(const QVariantMap &card)
{
    const frame::Router *router = programRouter();
    // The card's "placement" map is the one videoCards stored. The current URL goes along, or an
    // empty string when there is no router.
    return m_opener->press(card.value(QStringLiteral("placement")).toMap(), router ? router->currentUrl() : QString());
}

void VideoShelf::retry()
{
    // Only refetches. A missing query (a study shelf with no course) stays missing.
    if (m_query)
        m_query->refetch();
}

// ---- video banner

VideoBannerState::VideoBannerState(QObject *parent)
    : QObject(parent)
    , m_opener(new courses::VideoOpener({}, this))
{
    connect(m_opener, &courses::VideoOpener::fallbackRoute, this, [](const QString &route) {
        if (frame::Router *router = programRouter())
            router->push(route);
    });
}

void VideoBannerState::setKey(const QString &key)
{
    if (key == m_key)
        return;
    m_key = key;
    rebuild();
}

void VideoBannerState::setCourseId(const QString &id)
{
    if (id == m_courseId)
        return;
    m_courseId = id;
    rebuild();
}

void VideoBannerState::rebuild()
{
    delete m_query;
    m_query = nullptr;
    // With no key there is no query, so chosen() returns an empty object and video() an empty map.
    if (!m_key.isEmpty()) {
        m_query = new Query(courses::appVideoPlacementsQuery({ m_key }, m_courseId, QStringLiteral("screen")), this);
        connect(m_query, &Query::changed, this, &VideoBannerState::changed);
    }
    emit changed();
}

QJsonObject VideoBannerState::chosen() const
{
    // Nothing while loading or after a failed read.
    if (!m_query || !m_query->isSuccess())
        return {};
    // The placement is picked from all returned rows for the current course id.
    return courses::chooseBannerPlacement(m_query->json().toArray(), m_courseId);
}

QVariantMap VideoBannerState::video() const
{
    const QJsonObject p = chosen();
    // Reuses the shelf card format by wrapping the single placement in an array and taking its
    // first card.
    return p.isEmpty() ? QVariantMap() : videoCards(QJsonArray { p }, m_language).value(0).toMap();
}

bool VideoBannerState::open()
{
    const frame::Router *router = programRouter();
    // chosen() is recomputed at each press, so the opener receives whatever the current answer
    // selects.
    return m_opener->open(chosen(), router ? router->currentUrl() : QString());
}

// ---- Gorkhapatra

GorkhapattraLink::GorkhapattraLink(QObject *parent)
    : QObject(parent)
{
}

// Accepts a number or a string: 42, 42.9 and " 42 " all give "/courses/42". Anything else, or a
// blank string, gives an empty route.
QString GorkhapattraLink::routeFor(const QJsonValue &answer)
{
    QString id;
    if (answer.isDouble())
        id = QString::number(qint64(answer.toDouble()));
    else if (answer.isString())
        id = answer.toString().trimmed();
    return id.isEmpty() ? QString() : QStringLiteral("/courses/") + id;
}

void GorkhapattraLink::start()
{
    // The task starts here and is not awaited. run() continues on its own and reports through
    // changed().
    [[maybe_unused]] auto task = run();
}

QCoro::Task<void> GorkhapattraLink::run()
{
    // The guard lets the coroutine stop if the object is destroyed while the RPC is out.
    QPointer<GorkhapattraLink> self(this);
    m_status = QStringLiteral("loading");
    m_error.clear();
    emit changed();
    const PostgrestResponse r = co_await supabase().rpc(QStringLiteral("get_gorkhapattra_course_id")).exec();
    if (!self)
        co_return;
    // An RPC error and an answer routeFor cannot read both end in the error state.
    const QString route = r.error ? QString() : routeFor(r.data);
    if (route.isEmpty()) {
        m_status = QStringLiteral("error");
        // The service's own message when it gave one; the screen has the fixed text in each language.
        m_error = r.error ? r.error->message : QString();
        emit changed();
        co_return;
    }
    // On success the route replaces the current screen, and m_status is left as set at the start.
    if (frame::Router *router = programRouter())
        router->replace(route);
}

// ---- about us

namespace {
// Runs a named RPC and yields r.value(); it serves as the fetch function of the queries below.
QCoro::Task<QJsonValue> rpcValue(QString name, QJsonObject args)
{
    const PostgrestResponse r = co_await supabase().rpc(name, args).exec();
    co_return r.value();
}

// Error is checked before loading, and the caller's empty flag only matters once the query has
// succeeded.
QString stateOf(const Query *q, bool empty)
{
    if (q->isError())
        return QStringLiteral("error");
    if (!q->isSuccess())
        return QStringLiteral("loading");
    return empty ? QStringLiteral("empty") : QStringLiteral("ready");
}
} // namespace

QueryOptions appOverviewStatsQuery()
{
    QueryOptions o;
    o.key = QJsonArray { QStringLiteral("app-overview-stats") };
    o.fn = [] { return rpcValue(QStringLiteral("get_app_overview_stats"), {}); };
    // 10 * 60'000 ms is ten minutes.
    o.staleTime = 10 * 60'000;
    return o;
}

QueryOptions wallOfLoveQuery(int limit)
{
    QueryOptions o;
    // The limit appears both in the key and in the RPC's p_limit argument.
    o.key = QJsonArray { QStringLiteral("wall-of-love"), limit };
    o.fn = [limit] {
        return rpcValue(QStringLiteral("get_wall_of_love"), QJsonObject { { QStringLiteral("p_limit"), limit } });
    };
    o.staleTime = 10 * 60'000;
    return o;
}

AboutUs::AboutUs(QObject *parent)
    : QObject(parent)
    , m_stats(new Query(appOverviewStatsQuery(), this))
    , m_wall(new Query(wallOfLoveQuery(20), this))
{
    connect(m_stats, &Query::changed, this, &AboutUs::changed);
    connect(m_wall, &Query::changed, this, &AboutUs::changed);
}

QVariantList AboutUs::statsOf(const QJsonObject &answer)
{
    // The figures keep this fixed order and English labels. A missing figure reads as 0, and
    // numbers are grouped in English, e.g. 12345 gives "12,345".
    static const QList<QPair<const char *, const char *>> figures { { "live_courses", "Live Courses" },
        { "questions", "Questions" }, { "study_notes", "Study Notes" }, { "happy_students", "Happy Students" } };
    QVariantList out;
    for (const auto &[key, label] : figures) {
        const qint64 n = qint64(answer.value(QLatin1String(key)).toDouble());
        out << QVariantMap { { QStringLiteral("label"), QString::fromLatin1(label) },
            { QStringLiteral("value"), QLocale(QLocale::English).toString(n) } };
    }
    return out;
}

QString AboutUs::statsStatus() const
{
    return stateOf(m_stats, false);
}

QVariantList AboutUs::stats() const
{
    // Nothing is shown until the statistics query succeeds.
    return m_stats->isSuccess() ? statsOf(m_stats->json().toObject()) : QVariantList();
}

QString AboutUs::trustedSince() const
{
    // An absent or non-ISO value gives an invalid date and therefore an empty string. Pinning noon
    // UTC keeps the same calendar day under any shift within 12 hours.
    const QString day = m_stats->json().toObject().value(QLatin1String("trusted_since")).toString();
    const QDate date = QDate::fromString(day, Qt::ISODate);
    return date.isValid() ? courses::longEnglishDate(QDateTime(date, QTime(12, 0), Qt::UTC)) : QString();
}

QString AboutUs::trustedSinceIn(const QString &language) const
{
    // Only "np" uses the Nepali calendar; every other language gets the English date.
    if (language != QLatin1String("np"))
        return trustedSince();
    const QDate date
        = QDate::fromString(m_stats->json().toObject().value(QLatin1String("trusted_since")).toString(), Qt::ISODate);
    // An unreadable date gives an empty string here, the same as the English form does.
    if (!date.isValid())
        return {};
    try {
        return frame::NepaliDate::fromAd(date).format(QStringLiteral("MMMM DD, YYYY"), frame::CalendarLanguage::Nepali);
    } catch (const frame::NepaliDateError &) {
        return trustedSince(); // outside the calendar's table
    }
}

QString AboutUs::version() const
{
    return QString::fromLatin1(buildinfo::version);
}

QString AboutUs::wallStatus() const
{
    // The array is empty while loading too, but stateOf checks loading first, so that case still
    // reads "loading".
    return stateOf(m_wall, m_wall->json().toArray().isEmpty());
}

QVariantList AboutUs::wall() const
{
    QVariantList out;
    if (!m_wall->isSuccess())
        return out;
    for (const QJsonValue &v : m_wall->json().toArray()) {
        const QJsonObject r = v.toObject();
        // Each testimonial keeps only the first name and the feedback text.
        out << QVariantMap { { QStringLiteral("name"), r.value(QLatin1String("first_name")).toString() },
            { QStringLiteral("feedback"), r.value(QLatin1String("feedback")).toString() } };
    }
    return out;
}

void AboutUs::retry()
{
    // Only failed queries are refetched, so a successful one keeps its data.
    if (m_stats->isError())
        m_stats->refetch();
    if (m_wall->isError())
        m_wall->refetch();
}

// ---- My Learning Access

LearningAccess::LearningAccess(QObject *parent)
    : QObject(parent)
    , m_query(new Query(courses::enrollmentDetailsQuery(), this))
{
    connect(m_query, &Query::changed, this, &LearningAccess::changed);
}

bool LearningAccess::isLoading() const
{
    return m_query->isLoading();
}

QVariantList LearningAccess::rows() const
{
    QVariantList out;
    if (!m_query->isSuccess())
        return out;
    // Rows are computed against the clock's current time at each read, so dates are recomputed
    // whenever the property is read again.
    const auto rows = courses::learningAccessRows(
        courses::EnrollmentRecord::listFromJson(m_query->json()), Clock::instance().now());
    for (const courses::LearningAccessRow &r : rows) {
        out << QVariantMap { { QStringLiteral("caption"), r.caption }, { QStringLiteral("title"), r.title },
            { QStringLiteral("badge"), r.badge }, { QStringLiteral("memberSince"), r.memberSince },
            { QStringLiteral("fullAccessUntil"), r.fullAccessUntil } };
    }
    return out;
}

QString LearningAccess::header() const
{
    // The header rebuilds the rows just to count them.
    return courses::learningAccessHeader(int(rows().size()));
}

QString LearningAccess::emptyText() const
{
    return courses::learningAccessEmptyText(isLoading());
}

bool LearningAccess::canOpen() const
{
    // rows stays nullopt until the query succeeds and is passed that way together with the loading
    // flag.
    std::optional<QList<courses::EnrollmentRecord>> rows;
    if (m_query->isSuccess())
        rows = courses::EnrollmentRecord::listFromJson(m_query->json());
    return courses::opensLearningAccess(isLoading(), rows);
}

QString InfoLinks::youtubeWatchUrl(const QString &videoId) const
{
    return courses::youtubeWatchUrl(videoId).toString(QUrl::FullyEncoded);
}

QString InfoLinks::newsPageUrl()
{
    // Trailing slashes are stripped so the path joins with exactly one: "site//" gives
    // "site/news-shorts".
    QString site = host::AppConfig::current().cspHosts.website;
    while (site.endsWith(QLatin1Char('/')))
        site.chop(1);
    return site + QStringLiteral("/news-shorts");
}

QString InfoLinks::newsFrameUrl() const
{
    // The page address is percent-encoded whole, so it travels as the single value of src.
    return QStringLiteral("korvana-app://localhost/news/index.html?src=")
        + QString::fromLatin1(QUrl::toPercentEncoding(newsPageUrl()));
}

// ---- thumbnails

ThumbnailCache::ThumbnailCache(const QString &folder, QObject *parent)
    : QObject(parent)
    , m_folder(folder.isEmpty()
              ? QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/thumbnails")
              : folder)
    , m_nam(new QNetworkAccessManager(this))
{
}

ThumbnailCache &ThumbnailCache::instance()
{
    // Created on first use and never deleted. create() hands this same object to QML under C++
    // ownership.
    static ThumbnailCache *cache = new ThumbnailCache();
    return *cache;
}

ThumbnailCache *ThumbnailCache::create(QQmlEngine *, QJSEngine *)
{
    ThumbnailCache *cache = &instance();
    QJSEngine::setObjectOwnership(cache, QJSEngine::CppOwnership);
    return cache;
}

QString ThumbnailCache::fileFor(const QUrl &remote) const
{
    // The name is the 64-character hex SHA-256 of the fully encoded URL plus ".img", so any URL
    // maps to a fixed-length name inside the folder.
    const QByteArray digest
        = QCryptographicHash::hash(remote.toString(QUrl::FullyEncoded).toUtf8(), QCryptographicHash::Sha256);
    return m_folder + QLatin1Char('/') + QString::fromLatin1(digest.toHex()) + QStringLiteral(".img");
}

void ThumbnailCache::setLimits(qint64 fileBytes, qint64 folderBytes)
{
    m_fileBytes = fileBytes;
    m_folderBytes = folderBytes;
}

namespace {
// Drops the oldest-written pictures until the folder fits; the one just written stays.
void trimFolder(const QString &folder, qint64 limit, const QString &keep)
{
    // QDir::Time sorts newest first and Reversed flips it, so removal starts at the oldest. With
    // limit 100 and files of 60 (oldest), 50 and 30 (kept), total 140 drops the 60 and stops at
    // 80. A file that cannot be removed still counts toward the total.
    QFileInfoList files
        = QDir(folder).entryInfoList({ QStringLiteral("*.img") }, QDir::Files, QDir::Time | QDir::Reversed);
    qint64 total = 0;
    for (const QFileInfo &f : std::as_const(files))
        total += f.size();
    for (const QFileInfo &f : std::as_const(files)) {
        if (total <= limit)
            break;
        if (f.absoluteFilePath() == QFileInfo(keep).absoluteFilePath())
            continue;
        if (QFile::remove(f.absoluteFilePath()))
            total -= f.size();
    }
}
} // namespace

QUrl ThumbnailCache::source(const QUrl &remote)
{
    // An invalid or empty URL gives an empty result; local and qrc URLs are returned unchanged.
    if (!remote.isValid() || remote.isEmpty())
        return {};
    if (remote.isLocalFile() || remote.scheme() == QLatin1String("qrc"))
        return remote;
    const QString file = fileFor(remote);
    // One stat per ask; the image itself is read by the asynchronous image loader.
    if (QFileInfo::exists(file))
        return QUrl::fromLocalFile(file);
    // A miss starts a download and answers empty. The file becomes available once stored(remote)
    // is emitted.
    fetch(remote);
    return {};
}

void ThumbnailCache::fetch(const QUrl &remote)
{
    const QString key = remote.toString(QUrl::FullyEncoded);
    // A URL already downloading is not requested twice. Nothing in this code removes a key from
    // m_failed, so a failed picture is not tried again.
    if (m_pending.contains(key) || m_failed.contains(key))
        return;
    m_pending.insert(key);
    QNetworkRequest request(remote);
    // 20 s transfer timeout. Redirects are followed unless they lower security, e.g. from https to
    // http.
    request.setTransferTimeout(20'000);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply *reply = m_nam->get(request);
    // The limit is copied when the request starts, so a later setLimits does not change downloads
    // already running.
    const qint64 fileLimit = m_fileBytes;
    // An oversized picture is stopped as soon as it shows, not after it has filled memory.
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply, fileLimit](qint64 received, qint64 total) {
        // Aborts when either the bytes received or the announced total pass the limit. An unknown
        // total is -1, which never triggers it.
        if (received > fileLimit || total > fileLimit)
            reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, remote, key, fileLimit] {
        // deleteLater keeps the reply usable for the rest of this slot.
        reply->deleteLater();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // A small answer can arrive whole before the progress check acts on it.
        const bool tooLarge = reply->bytesAvailable() > fileLimit;
        // Aborts, network errors, any status outside 200 to 299 (including 0 when no HTTP status
        // exists) and oversized bodies all mark the URL as failed.
        if (reply->error() != QNetworkReply::NoError || status < 200 || status > 299 || tooLarge) {
            m_pending.remove(key);
            m_failed.insert(key);
            qCInfo(log::lcUi).noquote() << "thumbnail not loaded:" << status << reply->errorString();
            return;
        }
        const QByteArray bytes = reply->readAll();
        const QString file = fileFor(remote);
        const QString folder = m_folder;
        const qint64 folderLimit = m_folderBytes;
        // The worker captures only copies and a guarded pointer, not the raw object.
        QPointer<ThumbnailCache> self(this);
        // The disk write happens off the interface thread; the address is answered once it is there.
        QThreadPool::globalInstance()->start([self, bytes, file, folder, folderLimit, remote, key] {
            QDir().mkpath(folder);
            QSaveFile out(file);
            // QSaveFile writes to a temporary file and renames it on commit, so a partial picture
            // never appears under the final name.
            const bool ok = out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size() && out.commit();
            if (ok)
                trimFolder(folder, folderLimit, file);
            // The result is posted back to the application object's thread, where m_pending and
            // m_failed are changed. self is checked because the cache may be gone by then.
            QMetaObject::invokeMethod(
                qApp,
                [self, ok, remote, key] {
                    if (!self)
                        return;
                    self->m_pending.remove(key);
                    if (!ok) {
                        self->m_failed.insert(key);
                        return;
                    }
                    // Bumping m_revision announces that source() may now answer with a file for
                    // more URLs.
                    ++self->m_revision;
                    emit self->revisionChanged();
                    emit self->stored(remote);
                },
                Qt::QueuedConnection);
        });
    });
}

} // namespace korvana::info
