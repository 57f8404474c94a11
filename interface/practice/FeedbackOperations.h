#pragma once

// Likes, question reports, subjective reports and the application rating: the rows they write, the
// operations, and the logic of the report form, the rating dialog, the feedback control and the
// rating flow, for QML screens and tests alike.

#include "QueryClient.h"

#include <QDateTime>
#include <QJsonObject>
#include <QObject>
#include <QStringList>
#include <QVariantList>

#include <QCoroTask>

#include <functional>

namespace korvana::practice {

constexpr int MAX_REPORT_DETAILS = 2000;
constexpr int RATING_MIN_ACCOUNT_DAYS = 15;
constexpr qint64 HAS_USER_RATED_STALE_MS = 300'000;
// Where 4 or 5 stars send the user unless the settings name another address ("app.store_listing_url").
inline constexpr const char *DEFAULT_STORE_LISTING_URL
    = "https://play.google.com/store/apps/details?id=com.korvana.app";

struct ReportReason {
    QString label;
    QString value;
};
const QList<ReportReason> &questionReportReasons();
const QList<ReportReason> &subjectiveReportReasons();
QString questionReasonValue(const QString &label); // empty for an unknown label

// "[Reason: {label}] {details}" without surrounding white space.
QString reportComment(const QString &label, const QString &details);
QJsonObject questionReportRow(const QJsonObject &questionAsShown, const QString &label, const QString &details,
    const QString &selectedAnswerId, const QString &userId);
QJsonObject subjectiveReportRow(const QString &subjectiveQuestionId, const QJsonValue &snapshot, const QString &label,
    const QString &details, const QString &userId);
// `feedback` trimmed, or null when blank.
QJsonObject feedbackRow(int rating, const QString &feedback, const QString &userId);

// Days since the account was created, rounded up (absolute difference).
qint64 accountAgeDays(const QDateTime &createdAt, const QDateTime &now);
bool offersRating(const QDateTime &createdAt, const QDateTime &now);

// The operations. Each throws BackendError ("User not authenticated" / "User not logged in" without a user).
QCoro::Task<void> likeQuestion(QString questionId, QString userId, bool currentlyLiked);
QCoro::Task<void> reportQuestion(QJsonObject questionAsShown, QString label, QString details, QString selectedAnswerId);
QCoro::Task<void> reportSubjectiveQuestion(
    QString subjectiveQuestionId, QJsonValue snapshot, QString label, QString details);
// `useSubmitFeedback` and the rating dialog: insert-or-update on user_id.
QCoro::Task<void> submitFeedback(int rating, QString feedback);
// `useHasUserRated`: ["has-user-rated"], fresh 5 min; false without a user or on error.
QueryOptions hasUserRatedQuery();

// The question report sheet (ReportModal) and the subjective one (SubjectiveReportModal).
class ReportForm : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool subjective READ subjective WRITE setSubjective NOTIFY changed)
    Q_PROPERTY(QStringList reasons READ reasons NOTIFY changed)
    Q_PROPERTY(QString reason READ reason WRITE setReason NOTIFY changed)
    Q_PROPERTY(QString details READ details WRITE setDetails NOTIFY changed)
    Q_PROPERTY(int detailsLength READ detailsLength NOTIFY changed)
    Q_PROPERTY(bool canSubmit READ canSubmit NOTIFY changed)
    Q_PROPERTY(bool submitting READ submitting NOTIFY changed)
    Q_PROPERTY(QString reasonError READ reasonError NOTIFY changed)
public:
    explicit ReportForm(QObject *parent = nullptr);

    bool subjective() const { return m_subjective; }
    void setSubjective(bool s);
    QStringList reasons() const;
    QString reason() const { return m_reason; }
    void setReason(const QString &label);
    QString details() const { return m_details; }
    void setDetails(const QString &text); // longer text keeps its first 2,000 characters
    int detailsLength() const { return int(m_details.size()); }
    bool canSubmit() const;
    bool submitting() const { return m_submitting; }
    QString reasonError() const { return m_reasonError; }

    Q_INVOKABLE void clear();
    // A question (as shown) and the selected option; for subjective reports the question's id and record.
    Q_INVOKABLE void submit(const QVariantMap &question, const QString &selectedAnswerId = {});
    QCoro::Task<bool> send(QJsonObject question, QString selectedAnswerId);

    using Sender
        = std::function<QCoro::Task<void>(QJsonObject question, QString label, QString details, QString selected)>;
    void setSender(Sender s) { m_sender = std::move(s); }

signals:
    void changed();
    void succeeded();
    void failed(const QString &message);

private:
    bool m_subjective = false;
    QString m_reason;
    QString m_details;
    bool m_submitting = false;
    QString m_reasonError;
    Sender m_sender;
};

// The rating dialog (RateModal): two steps, stars, feedback.
class RateForm : public QObject {
    Q_OBJECT
    Q_PROPERTY(int step READ step NOTIFY changed)
    Q_PROPERTY(int rating READ rating WRITE setRating NOTIFY changed)
    Q_PROPERTY(QString feedback READ feedback WRITE setFeedback NOTIFY changed)
    Q_PROPERTY(bool sending READ sending NOTIFY changed)
    Q_PROPERTY(bool canContinue READ canContinue NOTIFY changed)
    Q_PROPERTY(bool canSubmit READ canSubmit NOTIFY changed)
    Q_PROPERTY(QString storeListingUrl READ storeListingUrl WRITE setStoreListingUrl NOTIFY changed)
public:
    explicit RateForm(QObject *parent = nullptr);
    int step() const { return m_step; }
    int rating() const { return m_rating; }
    void setRating(int r);
    QString feedback() const { return m_feedback; }
    void setFeedback(const QString &f);
    bool sending() const { return m_sending; }
    bool canContinue() const { return m_rating > 0 && !m_sending; }
    bool canSubmit() const { return !m_feedback.trimmed().isEmpty() && !m_sending; }
    QString storeListingUrl() const { return m_listing; }
    void setStoreListingUrl(const QString &url);

    Q_INVOKABLE void reset();
    Q_INVOKABLE void back();
    // Step 1: 4–5 stars send without feedback, then the store listing opens; 1–3 go to step 2.
    Q_INVOKABLE void continueRating();
    Q_INVOKABLE void submitFeedbackText();
    QCoro::Task<bool> send(int rating, QString feedback);

    using Sender = std::function<QCoro::Task<void>(int rating, QString feedback)>;
    void setSender(Sender s) { m_sender = std::move(s); }
    void setUrlOpener(std::function<void(const QString &)> open) { m_open = std::move(open); }

signals:
    void changed();
    void succeeded(); // then close
    void closeRequested();

private:
    int m_step = 1;
    int m_rating = 0;
    QString m_feedback;
    bool m_sending = false;
    QString m_listing = QString::fromLatin1(DEFAULT_STORE_LISTING_URL);
    Sender m_sender;
    std::function<void(const QString &)> m_open;
};

// The like / report control (ContentFeedback).
class ContentFeedbackState : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString itemId READ itemId WRITE setItemId NOTIFY changed)
    Q_PROPERTY(bool initiallyLiked READ initiallyLiked WRITE setInitiallyLiked NOTIFY changed)
    Q_PROPERTY(QString state READ state NOTIFY changed) // "good", "bad" or ""
public:
    explicit ContentFeedbackState(QObject *parent = nullptr);
    QString itemId() const { return m_item; }
    void setItemId(const QString &id);
    bool initiallyLiked() const { return m_initial; }
    void setInitiallyLiked(bool liked);
    QString state() const { return m_state; }

    Q_INVOKABLE void thumbsUp();
    Q_INVOKABLE void thumbsDown();
    QCoro::Task<void> like();

    using Liker = std::function<QCoro::Task<void>(QString questionId, QString userId, bool currentlyLiked)>;
    void setLiker(Liker l) { m_liker = std::move(l); }
    void setUserFn(std::function<QString()> f) { m_user = std::move(f); }

signals:
    void changed();
    void reportRequested();
    void notice(const QString &kind, const QString &text); // "success", "warning", "danger"

private:
    QString m_item;
    bool m_initial = false;
    QString m_state;
    Liker m_liker;
    std::function<QString()> m_user;
};

// `useRatingFlow`: after a finished round, offer the rating dialog or run the done action.
class RatingFlow : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isRatingModalVisible READ isRatingModalVisible NOTIFY changed)
public:
    explicit RatingFlow(QObject *parent = nullptr);
    bool isRatingModalVisible() const { return m_visible; }

    Q_INVOKABLE void triggerRatingFlow();
    Q_INVOKABLE void handleModalClose();
    Q_INVOKABLE void handleRateSuccess();
    QCoro::Task<void> trigger();

    using HasRatedFn = std::function<QCoro::Task<bool>()>;
    using CreatedAtFn = std::function<QCoro::Task<QDateTime>()>; // throws or invalid when unknown
    void setHasRated(HasRatedFn f) { m_hasRated = std::move(f); }
    void setCreatedAt(CreatedAtFn f) { m_createdAt = std::move(f); }

signals:
    void changed();
    void done();

private:
    bool m_visible = false;
    HasRatedFn m_hasRated;
    CreatedAtFn m_createdAt;
};

} // namespace korvana::practice
