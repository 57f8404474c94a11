#pragma once

// The question record as every question screen holds it (`Question`, `Answer`, `QuestionMedia`), the
// lesson statistics and the daily quota, and the normalisation applied once per answer.

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <functional>

namespace korvana::practice {

namespace QUESTION_SOURCE {
inline constexpr const char *ALL = "all";
inline constexpr const char *UNANSWERED = "unanswered";
inline constexpr const char *INCORRECT = "incorrect";
} // namespace QUESTION_SOURCE

namespace QUESTION_TYPE {
inline constexpr const char *MCQ = "MCQ";
inline constexpr const char *TRUE_FALSE = "True_False";
inline constexpr const char *SHORT_ANSWER = "Short_Answer";
inline constexpr const char *FILL_IN_THE_BLANKS = "Fill_in_the_Blanks";
inline constexpr const char *MATCHING = "Matching";
inline constexpr const char *ORDERING = "Ordering";
inline constexpr const char *STATEMENT = "Statement";
} // namespace QUESTION_TYPE

namespace CONFIDENCE_LEVEL {
inline constexpr const char *LOW = "low";
inline constexpr const char *MEDIUM = "medium";
inline constexpr const char *HIGH = "high";
} // namespace CONFIDENCE_LEVEL

// The storage bucket of question and option pictures.
inline constexpr const char *QUESTION_MEDIA_BUCKET = "kor-vana";

struct QuestionMedia {
    QString id;
    QString media_type;
    QString media_path;
    QString media_url;

    // Shown only as a picture with an address.
    bool isShownImage() const { return media_type == QLatin1String("image") && !media_url.isEmpty(); }
    static QuestionMedia fromJson(const QJsonObject &o);
};

struct Answer {
    QString id;
    QJsonValue answer_text;
    bool is_correct = false;
    QJsonValue explanation;
    QList<QuestionMedia> media;
    bool hasMedia = false; // false: null list

    static Answer fromJson(const QJsonObject &o);
};

struct Question {
    QString id;
    QJsonValue question_text;
    QJsonValue explanation;
    bool has_math = false;
    bool has_markdown = false;
    QJsonValue raw_citation; // string or null
    QList<QuestionMedia> media;
    bool hasMedia = false;
    QList<Answer> answers;
    bool hasAnswers = false;
    bool is_liked = false;
    bool is_saved = false;

    bool liked() const { return is_liked || is_saved; }
    // The first option marked correct, or null.
    const Answer *correctAnswer() const;
    const Answer *answer(const QString &id) const;
    static Question fromJson(const QJsonObject &o);
};

// Maps a media path to its public address (tests pass their own; default: the "kor-vana" bucket).
using PublicUrlFn = std::function<QString(const QString &path)>;
QString defaultPublicUrl(const QString &path);

// Normalising: media gain media_url (empty without a path), absent media and answer lists become
// null, an absent citation becomes null; nothing else changes and nothing is reordered.
// `emptyMediaAsList`: practice sets make an absent media list an empty list instead.
QJsonObject normalizeQuestion(
    const QJsonObject &q, const PublicUrlFn &url = defaultPublicUrl, bool emptyMediaAsList = false);
QJsonArray normalizeQuestions(
    const QJsonValue &list, const PublicUrlFn &url = defaultPublicUrl, bool emptyMediaAsList = false);

struct LessonStats {
    int total = 0;
    int attempted = 0;
    int mistakes = 0;
    int is_free = 0;
    int cycle_progress = 0;
    int min_attempts = 0;

    static LessonStats fromJson(const QJsonObject &o);
    QJsonObject toJson() const;
};

struct DailyQuota {
    bool is_unlimited = false;
    int daily_limit = 0;
    int used_today = 0;
    int remaining = 0;
    QString reset_at;

    bool isExhausted() const { return !is_unlimited && remaining <= 0; }
    static DailyQuota fromJson(const QJsonObject &o);
    QJsonObject toJson() const;
};

} // namespace korvana::practice
