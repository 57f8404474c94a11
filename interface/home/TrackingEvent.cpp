/*
 * Builds, serialises and parses queued activity events, and maps screen paths to tracked entities.
 * Each factory fills only the fields of its kind; toJson() writes the field set for each kind, and
 * fromJson() reads it back, returning nothing for an unknown type or a missing required field.
 * Times are held as epoch milliseconds and written as UTC ISO strings with milliseconds.
 */
#include "TrackingEvent.h"

#include <QDateTime>
#include <QUrlQuery>

#include <cmath>

namespace korvana::home {

QString TrackingEvent::isoTime(qint64 ms)
{
    // The output always carries millisecond precision and a Z suffix, which fromJson() parses
    // back.
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(Qt::ISODateWithMs);
}

TrackingEvent TrackingEvent::sessionStart(const QString &sessionId, qint64 startedAtMs)
{
    TrackingEvent e;
    e.kind = Kind::SessionStart;
    e.id = sessionId;
    e.atMs = startedAtMs;
    return e;
}

TrackingEvent TrackingEvent::sessionEnd(const QString &sessionId, qint64 endedAtMs)
{
    TrackingEvent e;
    e.kind = Kind::SessionEnd;
    e.id = sessionId;
    e.atMs = endedAtMs;
    return e;
}

TrackingEvent TrackingEvent::screenView(const QString &sessionId, const QString &entityType,
    const std::optional<QString> &entityId, qint64 enteredAtMs, qint64 durationMs)
{
    TrackingEvent e;
    e.kind = Kind::ScreenView;
    e.sessionId = sessionId;
    e.entityType = entityType;
    e.entityId = entityId;
    e.atMs = enteredAtMs;
    // The value is rounded half away from zero and then clamped: 1499 ms gives 1, 1500 ms gives 2,
    // and -3000 ms gives 0.
    e.durationSeconds = std::max<qint64>(0, std::llround(double(durationMs) / 1000.0));
    return e;
}

QJsonObject TrackingEvent::toJson() const
{
    switch (kind) {
    case Kind::SessionStart:
        // The two session shapes share event_type session and differ only in which timestamp key
        // they carry.
        return { { "event_type", TrackingEventTypes::SESSION }, { "id", id }, { "started_at", isoTime(atMs) } };
    case Kind::SessionEnd:
        return { { "event_type", TrackingEventTypes::SESSION }, { "id", id }, { "ended_at", isoTime(atMs) } };
    case Kind::ScreenView:
        break;
    }
    return {
        { "event_type", TrackingEventTypes::SCREEN_VIEW },
        { "session_id", sessionId },
        { "entity_type", entityType },
        { "entity_id", entityId ? QJsonValue(*entityId) : QJsonValue(QJsonValue::Null) },
        { "entered_at", isoTime(atMs) },
        { "duration_seconds", durationSeconds },
    };
}

std::optional<TrackingEvent> TrackingEvent::fromJson(const QJsonObject &json)
{
    auto timeOf = [&json](const char *field) -> std::optional<qint64> {
        const QDateTime t = QDateTime::fromString(json.value(QLatin1String(field)).toString(), Qt::ISODateWithMs);
        return t.isValid() ? std::optional<qint64>(t.toMSecsSinceEpoch()) : std::nullopt;
    };
    const QString type = json.value(QLatin1String("event_type")).toString();
    TrackingEvent e;
    // A session event needs a non-empty id; it is a start if started_at parses, otherwise an end
    // if ended_at parses, so started_at wins when both are present.
    if (type == QLatin1String(TrackingEventTypes::SESSION)) {
        e.id = json.value(QLatin1String("id")).toString();
        if (e.id.isEmpty())
            return std::nullopt;
        if (const auto t = timeOf("started_at")) {
            e.kind = Kind::SessionStart;
            e.atMs = *t;
        } else if (const auto t2 = timeOf("ended_at")) {
            e.kind = Kind::SessionEnd;
            e.atMs = *t2;
        } else {
            return std::nullopt;
        }
        return e;
    }
    if (type == QLatin1String(TrackingEventTypes::SCREEN_VIEW)) {
        const auto t = timeOf("entered_at");
        e.kind = Kind::ScreenView;
        e.sessionId = json.value(QLatin1String("session_id")).toString();
        e.entityType = json.value(QLatin1String("entity_type")).toString();
        const QJsonValue id = json.value(QLatin1String("entity_id"));
        // A non-string entity_id, including null, leaves entityId empty, which mirrors the null
        // that toJson() writes.
        if (id.isString())
            e.entityId = id.toString();
        // A missing or negative duration becomes 0.
        e.durationSeconds = std::max<qint64>(0, json.value(QLatin1String("duration_seconds")).toInteger());
        // The fields are read before the check, but the half-built event is discarded whenever
        // entered_at, session_id or entity_type is missing.
        if (!t || e.sessionId.isEmpty() || e.entityType.isEmpty())
            return std::nullopt;
        e.atMs = *t;
        return e;
    }
    return std::nullopt;
}

// For example, /courses/abc/subjectives/q1 gives subjective_qn with id q1,
// /mcq/read-mode?lessonId=L7 gives read_mode with id L7, and /notes alone gives home.
ScreenEntity routeToEntity(const QString &rawPath, const QString &lessonIdArg)
{
    QString path = rawPath;
    QString lessonId = lessonIdArg;
    // The query is always stripped, and its lessonId is used only when the caller passed a null
    // one, so an explicit argument, even an empty one, wins.
    if (const qsizetype q = path.indexOf(u'?'); q >= 0) {
        if (lessonId.isNull()) {
            const QUrlQuery query(path.mid(q + 1));
            if (query.hasQueryItem(QStringLiteral("lessonId")))
                lessonId = query.queryItemValue(QStringLiteral("lessonId"), QUrl::FullyDecoded);
        }
        path.truncate(q);
    }
    const QStringList seg = path.split(u'/', Qt::SkipEmptyParts);
    const QString first = seg.isEmpty() ? QStringLiteral("home") : seg.first();
    auto at = [&seg](int i) -> std::optional<QString> {
        return i < seg.size() ? std::optional<QString>(seg.at(i)) : std::nullopt;
    };

    // checkout and payment-upload match anywhere in the path, before the first segment is looked
    // at, and take the second segment as their id.
    if (seg.contains(QLatin1String("checkout")))
        return { ScreenEntityTypes::CHECKOUT, at(1) };
    if (seg.contains(QLatin1String("payment-upload")))
        return { ScreenEntityTypes::QR, at(1) };
    if (first == QLatin1String("courses") || first == QLatin1String("course")) {
        if (seg.contains(QLatin1String("subjectives")) || seg.contains(QLatin1String("subjective-viewer")))
            return { ScreenEntityTypes::SUBJECTIVE_QN, at(3) };
        return { ScreenEntityTypes::COURSE, at(1) };
    }
    if (first == QLatin1String("notes") && seg.size() >= 2)
        return { ScreenEntityTypes::NOTES, at(1) };
    if (first == QLatin1String("mcq")) {
        // A null lessonId gives no id, while an empty non-null one gives an empty-string id.
        const std::optional<QString> lesson = lessonId.isNull() ? std::nullopt : std::optional<QString>(lessonId);
        const QString second = seg.value(1);
        if (second == QLatin1String("read-mode"))
            return { ScreenEntityTypes::READ_MODE, lesson };
        if (second == QLatin1String("flash-card"))
            return { ScreenEntityTypes::FLASHCARD, lesson };
        return { ScreenEntityTypes::MCQ, lesson };
    }
    return { ScreenEntityTypes::HOME, std::nullopt };
}

} // namespace korvana::home
