#pragma once

#include "QueryClient.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QUrl>

#include <functional>

namespace korvana::courses {

// `useGetAppVideoPlacements`: active placements with a video, ascending sort order; `keys` filter the
// placement key, `courseId` keeps general ones and the course's own, `context` "screen" or "help_videos"
// keeps those shown there (or "both").
QueryOptions appVideoPlacementsQuery(
    const QStringList &keys, const QString &courseId = {}, const QString &context = {});
// `useGetCourseStudyMaterial`: the course's "study_guide" placements with a video.
QueryOptions courseStudyMaterialQuery(const QString &courseId);

// The banner's placement: the one of the course, else the first; empty when none has a video id.
QJsonObject chooseBannerPlacement(const QJsonArray &placements, const QString &courseId = {});
// `thumbnail_url`, else YouTube's "hqdefault.jpg" of the video.
QUrl placementThumbnail(const QJsonObject &placement);
// YouTube's watch page: /watch?v=<URL-encoded id>.
QUrl youtubeWatchUrl(const QString &videoId);
// `/watch-video` with videoId and returnUrl, where the host cannot open links.
QString watchVideoRoute(const QString &videoId, const QString &returnUrl);

// Study materials grouped by tag: tags alphabetically, untagged last (without a heading).
struct VideoGroup {
    QString tag;
    QString heading; // "Past Papers" for "past_papers"; empty for the untagged group
    QJsonArray videos;
};
QList<VideoGroup> groupStudyMaterials(const QJsonArray &placements);
// Help videos by placement group: app tutorials, features, study guides, then others by title.
QList<VideoGroup> groupHelpVideos(const QJsonArray &placements);
// "past_papers" → "Past Papers".
QString titleFromKey(const QString &key);
// "Study Material (3 Videos)" style count word: "Video" for one, else "Videos".
QString videoCountWord(int count);

// Presses within 1 s of the previous accepted press are ignored (the program's clock).
class PressGuard {
public:
    static constexpr qint64 kWindowMs = 1'000;
    bool accept();

private:
    qint64 m_lastMs = -1;
};

// Opens a placement's video in the default browser through the host (`openYoutubeVideoOnDesktop`);
// a placement without a video id is never opened and logs a warning. Where the host cannot open it,
// `fallback` receives the /watch-video route.
class VideoOpener : public QObject {
    Q_OBJECT
public:
    using OpenFn = std::function<bool(const QUrl &)>;
    explicit VideoOpener(OpenFn open = {}, QObject *parent = nullptr);

    Q_INVOKABLE bool press(const QVariantMap &placement, const QString &currentUrl = {});
    bool open(const QJsonObject &placement, const QString &currentUrl = {});

signals:
    void fallbackRoute(const QString &route);

private:
    OpenFn m_open;
    PressGuard m_guard;
};

} // namespace korvana::courses
