#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

namespace korvana::home {

// TrackingEventTypes
namespace TrackingEventTypes {
inline constexpr const char *SCREEN_VIEW = "screen_view";
inline constexpr const char *SESSION = "session";
} // namespace TrackingEventTypes

// ScreenEntityTypes
namespace ScreenEntityTypes {
inline constexpr const char *HOME = "home";
inline constexpr const char *COURSE = "course";
inline constexpr const char *CHECKOUT = "checkout";
inline constexpr const char *QR = "qr";
inline constexpr const char *NOTES = "notes";
inline constexpr const char *MCQ = "mcq";
inline constexpr const char *READ_MODE = "read_mode";
inline constexpr const char *FLASHCARD = "flashcard";
inline constexpr const char *SUBJECTIVE_QN = "subjective_qn";
} // namespace ScreenEntityTypes

// One queued activity event, in one of three shapes; sent as the JSON object of toJson().
struct TrackingEvent {
    enum class Kind { SessionStart, SessionEnd, ScreenView };

    Kind kind = Kind::SessionStart;
    QString id; // session events: the session id
    QString sessionId; // screen views
    QString entityType;
    std::optional<QString> entityId;
    qint64 atMs = 0; // started_at / ended_at / entered_at
    qint64 durationSeconds = 0;

    static TrackingEvent sessionStart(const QString &sessionId, qint64 startedAtMs);
    static TrackingEvent sessionEnd(const QString &sessionId, qint64 endedAtMs);
    // `durationMs` is rounded to whole seconds and never below 0.
    static TrackingEvent screenView(const QString &sessionId, const QString &entityType,
        const std::optional<QString> &entityId, qint64 enteredAtMs, qint64 durationMs);

    QJsonObject toJson() const;
    static std::optional<TrackingEvent> fromJson(const QJsonObject &json);
    bool operator==(const TrackingEvent &) const = default;

    static QString isoTime(qint64 ms);
};

// The tracked entity of a screen path (its `lessonId` query parameter separately; a query in the path
// is read as well).
struct ScreenEntity {
    QString type;
    std::optional<QString> id;
    bool operator==(const ScreenEntity &) const = default;
};

ScreenEntity routeToEntity(const QString &path, const QString &lessonId = {});

} // namespace korvana::home
