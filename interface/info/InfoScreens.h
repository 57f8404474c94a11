#pragma once

// The small screens' logic: the video shelves (a course's study materials, the help videos), the
// Gorkhapatra hand-over, the "My Learning Access" list and the thumbnail cache. The QML only draws.

#include "VideoPlacements.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QSet>
#include <QUrl>
#include <QVariantList>

#include <QCoroTask>

class QNetworkAccessManager;

namespace korvana {
class Query;
}

namespace korvana::info {

// The about-us figures and the Wall of Love (at most `limit` reviews).
QueryOptions appOverviewStatsQuery();
QueryOptions wallOfLoveQuery(int limit);

// Video cards of a shelf: {id, title, description, thumbnail, videoId} in the language given.
QVariantList videoCards(const QJsonArray &videos, const QString &language);
// Groups as QML reads them: {tag, heading, count, videos}.
QVariantList shelfGroups(const QList<courses::VideoGroup> &groups, const QString &language);

// A shelf of placement videos: `kind` "study" (the course's study materials, by tag) or "help" (the help
// videos, by placement group). States: "loading", "error", "empty", "ready".
class VideoShelf : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString kind READ kind WRITE setKind NOTIFY changed)
    Q_PROPERTY(QString courseId READ courseId WRITE setCourseId NOTIFY changed)
    Q_PROPERTY(QString language MEMBER m_language NOTIFY changed)
    Q_PROPERTY(QString status READ status NOTIFY changed)
    Q_PROPERTY(QVariantList groups READ groups NOTIFY changed)
    Q_PROPERTY(int videoCount READ videoCount NOTIFY changed)
public:
    explicit VideoShelf(QObject *parent = nullptr);
    // Tests open through their own function instead of the host's browser.
    VideoShelf(courses::VideoOpener::OpenFn open, QObject *parent);

    QString kind() const { return m_kind; }
    void setKind(const QString &kind);
    QString courseId() const { return m_courseId; }
    void setCourseId(const QString &id);
    QString status() const;
    QVariantList groups() const;
    int videoCount() const;

    // Opens the card's video in the browser; presses within a second of the last one are ignored.
    Q_INVOKABLE bool open(const QVariantMap &card);
    Q_INVOKABLE void retry();

signals:
    void changed();

private:
    void rebuild();

    QString m_kind = QStringLiteral("help");
    QString m_courseId;
    QString m_language = QStringLiteral("en");
    Query *m_query = nullptr;
    courses::VideoOpener *m_opener;
};

// `VideoBanner`: the placement of `key` shown on a screen ("screen" context, the course's own one
// first). `shown` only when the read succeeded and the chosen placement has a video.
class VideoBannerState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString key READ key WRITE setKey NOTIFY changed)
    Q_PROPERTY(QString courseId READ courseId WRITE setCourseId NOTIFY changed)
    Q_PROPERTY(QString language MEMBER m_language NOTIFY changed)
    Q_PROPERTY(bool shown READ shown NOTIFY changed)
    Q_PROPERTY(QVariantMap video READ video NOTIFY changed) // as a shelf's card
public:
    explicit VideoBannerState(QObject *parent = nullptr);

    QString key() const { return m_key; }
    void setKey(const QString &key);
    QString courseId() const { return m_courseId; }
    void setCourseId(const QString &id);
    bool shown() const { return !chosen().isEmpty(); }
    QVariantMap video() const;
    // "Watch video": the browser, with the 1 s guard.
    Q_INVOKABLE bool open();

signals:
    void changed();

private:
    QJsonObject chosen() const;
    void rebuild();

    QString m_key;
    QString m_courseId;
    QString m_language = QStringLiteral("en");
    Query *m_query = nullptr;
    courses::VideoOpener *m_opener;
};

// "/gorkha-pattra": asks for the Gorkhapatra course and replaces itself with it.
class GorkhapattraLink : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString status READ status NOTIFY changed) // "loading", "error"
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
public:
    explicit GorkhapattraLink(QObject *parent = nullptr);

    QString status() const { return m_status; }
    QString errorText() const { return m_error; }
    Q_INVOKABLE void start();

    // The route for an answer of get_gorkhapattra_course_id, or empty when it holds no course.
    static QString routeFor(const QJsonValue &answer);

signals:
    void changed();

private:
    QCoro::Task<void> run();

    QString m_status = QStringLiteral("loading");
    QString m_error;
};

// "My Learning Access": the active, valid enrollments of the user, from the enrollment details.
class LearningAccess : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY changed)
    Q_PROPERTY(QString header READ header NOTIFY changed)
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY changed)
    Q_PROPERTY(bool canOpen READ canOpen NOTIFY changed)
public:
    explicit LearningAccess(QObject *parent = nullptr);

    bool isLoading() const;
    QString header() const;
    QVariantList rows() const;
    QString emptyText() const;
    // The card opens the sheet when not loading and the user has at least one enrollment row.
    bool canOpen() const;

signals:
    void changed();

private:
    Query *m_query;
};

// "/about-us": the service's public figures, the version, since when it is trusted, and the five-star
// reviews of the "Wall of Love". States of each part: "loading", "error", "empty", "ready".
class AboutUs : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString statsStatus READ statsStatus NOTIFY changed)
    Q_PROPERTY(QVariantList stats READ stats NOTIFY changed) // {label, value}
    Q_PROPERTY(QString trustedSince READ trustedSince NOTIFY changed) // "March 5, 2026"
    Q_PROPERTY(QString version READ version CONSTANT)
    Q_PROPERTY(QString wallStatus READ wallStatus NOTIFY changed)
    Q_PROPERTY(QVariantList wall READ wall NOTIFY changed) // {name, feedback}
public:
    explicit AboutUs(QObject *parent = nullptr);

    QString statsStatus() const;
    QVariantList stats() const;
    QString trustedSince() const;
    // The same day as a Bikram Sambat date in Nepali ("np"), the English form otherwise.
    Q_INVOKABLE QString trustedSinceIn(const QString &language) const;
    QString version() const;
    QString wallStatus() const;
    QVariantList wall() const;
    Q_INVOKABLE void retry();

    // The four figures in their order with their labels, from get_app_overview_stats.
    static QVariantList statsOf(const QJsonObject &answer);

signals:
    void changed();

private:
    Query *m_stats;
    Query *m_wall;
};

// Addresses the small screens open.
class InfoLinks : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    // YouTube's watch page of a video (query key `v`, URL-encoded).
    Q_INVOKABLE QString youtubeWatchUrl(const QString &videoId) const;
    // The news screen's asset page with the deployment's news-shorts page (the web site's
    // "/news-shorts") as its `src`.
    Q_INVOKABLE QString newsFrameUrl() const;
    static QString newsPageUrl();
};

// Thumbnails kept on disk: the first ask starts the download and answers an empty address; once the
// file is written (off the interface thread) `revision` rises and the ask answers the file's address.
// Images drawn from it load asynchronously. The folder is bounded: a picture larger than the file
// limit is refused while it downloads, and after each write the oldest-written files go until the
// folder fits its limit.
class ThumbnailCache : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(int revision READ revision NOTIFY revisionChanged)
public:
    explicit ThumbnailCache(const QString &folder = {}, QObject *parent = nullptr);
    static ThumbnailCache *create(QQmlEngine *, QJSEngine *);
    static ThumbnailCache &instance();

    int revision() const { return m_revision; }
    QString folder() const { return m_folder; }
    // The cached file of `remote`, or an empty address while it loads (or when it cannot be had).
    Q_INVOKABLE QUrl source(const QUrl &remote);
    QString fileFor(const QUrl &remote) const;
    void setLimits(qint64 fileBytes, qint64 folderBytes);
    static constexpr qint64 defaultFileBytes = 2 * 1024 * 1024;
    static constexpr qint64 defaultFolderBytes = 64 * 1024 * 1024;

signals:
    void revisionChanged();
    void stored(const QUrl &remote);

private:
    void fetch(const QUrl &remote);

    QString m_folder;
    QNetworkAccessManager *m_nam;
    QSet<QString> m_pending;
    QSet<QString> m_failed;
    int m_revision = 0;
    qint64 m_fileBytes = defaultFileBytes;
    qint64 m_folderBytes = defaultFolderBytes;
};

} // namespace korvana::info
