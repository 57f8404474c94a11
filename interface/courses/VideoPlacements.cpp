/*
 * Builds the cached queries for video placements and turns their JSON rows into banner choices,
 * thumbnails, watch links and grouped lists. Each query builder pairs a cache key with a closure
 * that rebuilds the filtered read and runs it through runRead. The other free functions are pure
 * helpers over placement objects. At press time VideoOpener lets PressGuard drop repeated presses,
 * turns the video id into a watch URL for the opener, and reports failure through fallbackRoute.
 */
#include "VideoPlacements.h"

#include "Clock.h"
#include "ExternalLinks.h"
#include "Log.h"
#include "SupabaseClient.h"

#include <algorithm>

namespace korvana::courses {

namespace {

// An id made only of digits is sent as a JSON number so the filter compares it as one: "42" gives
// 42, while "abc" stays a string.
QJsonValue numericId(const QString &id)
{
    bool ok = false;
    const qint64 n = id.toLongLong(&ok);
    return ok ? QJsonValue(n) : QJsonValue(id);
}

PostgrestBuilder placementsCall(const QStringList &keys, const QString &courseId, const QString &context)
{
    PostgrestBuilder b = supabase().from(QStringLiteral("app_video_placements")).select();
    b.eq(QStringLiteral("is_active"), true)
        .not_(QStringLiteral("youtube_video_id"), QStringLiteral("is"), QJsonValue::Null);
    if (!keys.isEmpty())
        b.in(QStringLiteral("key"), QJsonArray::fromStringList(keys));
    // With a course id, general placements (null course_id) are kept alongside that course's own.
    // The or-condition text is joined by a comma.
    if (!courseId.isEmpty())
        b.or_(QStringLiteral("course_id.is.null,")
            + PostgrestBuilder::cond(QStringLiteral("course_id"), QStringLiteral("eq"), numericId(courseId)));
    if (context == QLatin1String("screen") || context == QLatin1String("help_videos"))
        b.in(QStringLiteral("display_in"), QJsonArray { context, QStringLiteral("both") });
    b.order(QStringLiteral("sort_order"));
    return b;
}

PostgrestBuilder studyMaterialCall(const QString &courseId)
{
    PostgrestBuilder b = supabase().from(QStringLiteral("app_video_placements")).select();
    b.eq(QStringLiteral("is_active"), true)
        .eq(QStringLiteral("course_id"), numericId(courseId))
        .eq(QStringLiteral("placement_group"), QStringLiteral("study_guide"))
        .not_(QStringLiteral("youtube_video_id"), QStringLiteral("is"), QJsonValue::Null)
        .order(QStringLiteral("sort_order"));
    return b;
}

QCoro::Task<QJsonValue> runRead(PostgrestBuilder b)
{
    const PostgrestResponse res = co_await b.exec();
    co_return res.value();
}

QString videoIdOf(const QJsonObject &p)
{
    return p.value(QLatin1String("youtube_video_id")).toString();
}

} // namespace

QueryOptions appVideoPlacementsQuery(const QStringList &keys, const QString &courseId, const QString &context)
{
    QueryOptions o;
    // An empty course id or context becomes JSON null in the key. The lambda captures its
    // arguments by value, so the closure stays usable after this call returns.
    QJsonObject vars { { QStringLiteral("keys"), QJsonArray::fromStringList(keys) },
        { QStringLiteral("courseId"), courseId.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(courseId) },
        { QStringLiteral("context"), context.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(context) } };
    o.key = QJsonArray { QStringLiteral("app-video-placements"), vars };
    o.fn = [keys, courseId, context]() { return runRead(placementsCall(keys, courseId, context)); };
    return o;
}

QueryOptions courseStudyMaterialQuery(const QString &courseId)
{
    QueryOptions o;
    o.key = QJsonArray { QStringLiteral("course-study-material"), courseId };
    o.fn = [courseId]() { return runRead(studyMaterialCall(courseId)); };
    // An empty course id disables the query rather than reading placements with an empty id.
    o.enabled = !courseId.isEmpty();
    return o;
}

QJsonObject chooseBannerPlacement(const QJsonArray &placements, const QString &courseId)
{
    QJsonObject chosen;
    if (!courseId.isEmpty()) {
        for (const QJsonValue &v : placements) {
            const QJsonValue cid = v.toObject().value(QLatin1String("course_id"));
            // course_id may arrive as a number or as a string, so numbers are rendered as integer
            // text: 7 matches "7".
            const QString text = cid.isDouble() ? QString::number(cid.toInteger()) : cid.toString();
            if (!cid.isNull() && text == courseId) {
                chosen = v.toObject();
                break;
            }
        }
    }
    if (chosen.isEmpty() && !placements.isEmpty())
        chosen = placements.first().toObject();
    // Only the chosen placement is checked. If the course's match or the first row lacks a video
    // id, the result is empty even when another row has one.
    if (videoIdOf(chosen).isEmpty())
        return {};
    return chosen;
}

QUrl placementThumbnail(const QJsonObject &placement)
{
    const QString url = placement.value(QLatin1String("thumbnail_url")).toString();
    if (!url.isEmpty())
        return QUrl(url);
    const QString id = videoIdOf(placement);
    if (id.isEmpty())
        return {};
    return QUrl(QStringLiteral("https://img.youtube.com/vi/%1/hqdefault.jpg")
                    .arg(QString::fromLatin1(QUrl::toPercentEncoding(id))));
}

QUrl youtubeWatchUrl(const QString &videoId)
{
    QUrl url(QStringLiteral("https://www.youtube.com/watch"));
    url.setQuery(QStringLiteral("v=") + QString::fromLatin1(QUrl::toPercentEncoding(videoId)), QUrl::StrictMode);
    return url;
}

QString watchVideoRoute(const QString &videoId, const QString &returnUrl)
{
    // Both values are percent-encoded, so an & or ? inside returnUrl cannot split the route's own
    // parameters.
    return QStringLiteral("/watch-video?videoId=") + QString::fromLatin1(QUrl::toPercentEncoding(videoId))
        + QStringLiteral("&returnUrl=") + QString::fromLatin1(QUrl::toPercentEncoding(returnUrl));
}

QString titleFromKey(const QString &key)
{
    // Empty parts are skipped, so every word has a first character, and only that character is
    // uppercased: "__past_papers" gives "Past Papers".
    QStringList words = key.split(QLatin1Char('_'), Qt::SkipEmptyParts);
    for (QString &w : words)
        w[0] = w[0].toUpper();
    return words.join(QLatin1Char(' '));
}

QString videoCountWord(int count)
{
    return count == 1 ? QStringLiteral("Video") : QStringLiteral("Videos");
}

QList<VideoGroup> groupStudyMaterials(const QJsonArray &placements)
{
    QMap<QString, QJsonArray> tagged; // sorted by tag
    QJsonArray untagged;
    for (const QJsonValue &v : placements) {
        // A tag made only of whitespace trims to empty and lands in the untagged group.
        const QString tag = v.toObject().value(QLatin1String("tag")).toString().trimmed();
        if (tag.isEmpty())
            untagged.append(v);
        else
            tagged[tag].append(v);
    }
    QList<VideoGroup> out;
    for (auto it = tagged.cbegin(); it != tagged.cend(); ++it)
        out << VideoGroup { it.key(), titleFromKey(it.key()), it.value() };
    if (!untagged.isEmpty())
        out << VideoGroup { QString(), QString(), untagged };
    return out;
}

QList<VideoGroup> groupHelpVideos(const QJsonArray &placements)
{
    const QList<std::pair<QString, QString>> known { { QStringLiteral("app_tutorial"),
                                                         QStringLiteral("App tutorials") },
        { QStringLiteral("features"), QStringLiteral("Features") },
        { QStringLiteral("study_guide"), QStringLiteral("Study guides") } };
    QMap<QString, QJsonArray> byGroup;
    QStringList order;
    for (const QJsonValue &v : placements) {
        const QString g = v.toObject().value(QLatin1String("placement_group")).toString();
        // order records each group once, at its first appearance, so unknown groups keep the order
        // of the incoming rows.
        if (!byGroup.contains(g))
            order << g;
        byGroup[g].append(v);
    }
    QList<VideoGroup> out;
    for (const auto &[key, title] : known) {
        if (byGroup.contains(key))
            out << VideoGroup { key, title, byGroup.take(key) };
    }
    for (const QString &g : order) {
        if (byGroup.contains(g))
            out << VideoGroup { g, titleFromKey(g), byGroup.take(g) };
    }
    return out;
}

bool PressGuard::accept()
{
    const qint64 now = Clock::instance().monotonicMs();
    // -1 means no press has been accepted yet. Rejected presses do not move the window: after an
    // accept at 1000 ms, a press at 1900 is dropped and one at 2000 is accepted.
    if (m_lastMs >= 0 && now - m_lastMs < kWindowMs)
        return false;
    m_lastMs = now;
    return true;
}

VideoOpener::VideoOpener(OpenFn open, QObject *parent)
    : QObject(parent)
    , m_open(std::move(open))
{
    if (!m_open) {
        // Without an injected opener, links go through the host's ExternalLinks singleton, and
        // failure is reported when there is none.
        m_open = [](const QUrl &url) {
            host::ExternalLinks *links = host::ExternalLinks::instance();
            return links && links->openExternalLink(url.toString(QUrl::FullyEncoded));
        };
    }
}

bool VideoOpener::press(const QVariantMap &placement, const QString &currentUrl)
{
    return open(QJsonObject::fromVariantMap(placement), currentUrl);
}

bool VideoOpener::open(const QJsonObject &placement, const QString &currentUrl)
{
    // The guard runs first, so a press on a placement without a video id still uses up the
    // one-second window.
    if (!m_guard.accept())
        return false;
    const QString videoId = videoIdOf(placement);
    if (videoId.isEmpty()) {
        qWarning("Video placement %s has no YouTube video id",
            qPrintable(placement.value(QLatin1String("id")).toVariant().toString()));
        return false;
    }
    if (m_open(youtubeWatchUrl(videoId)))
        return true;
    emit fallbackRoute(watchVideoRoute(videoId, currentUrl));
    return false;
}

} // namespace korvana::courses
