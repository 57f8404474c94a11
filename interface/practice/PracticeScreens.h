/*
 * Declares the QML-facing controllers of the practice set-up and session screens. Both take route
 * parameters through the params property and announce every derived value with one changed signal,
 * so QML re-reads all their properties after each change. The set-up controller emits
 * dailyLimitRequested from startUrl; the session controller exposes its McqSession as a constant
 * property and passes its leave requests on.
 */
#pragma once

// The logic of the two practice screens for QML: the set-up (/mcq) and the session (/mcq/session).
// Each owns its queries; the rules themselves are the plain functions of QuizSetup and the engine.

#include "McqSession.h"
#include "QuizSetup.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QVariantMap>

namespace korvana {
// A forward declaration is enough because the controllers hold queries only through pointers.
class Query;
}

namespace korvana::practice {

class QuizSetupController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantMap params READ params WRITE setParams NOTIFY paramsChanged)
    Q_PROPERTY(QString appLanguage READ appLanguage WRITE setAppLanguage NOTIFY changed)
    // "noLesson", "loading", "error", "preparing" (not hydrated) or "ready"
    Q_PROPERTY(QString state READ state NOTIFY changed)
    Q_PROPERTY(QVariantMap stats READ statsMap NOTIFY changed)
    Q_PROPERTY(QVariant quota READ quota NOTIFY changed)
    Q_PROPERTY(bool enrolled READ enrolled NOTIFY changed)
    Q_PROPERTY(bool hasAccess READ access NOTIFY changed)
    Q_PROPERTY(int availableQuestions READ available NOTIFY changed)
    Q_PROPERTY(int maxAllowed READ maxAllowed NOTIFY changed)
    Q_PROPERTY(int questionCount READ questionCount NOTIFY changed)
    Q_PROPERTY(int shownCount READ shownCount NOTIFY changed)
    Q_PROPERTY(QString questionSource READ questionSource NOTIFY changed)
    Q_PROPERTY(bool mistakesOnly READ mistakesOnly NOTIFY changed)
    Q_PROPERTY(QString language READ language NOTIFY changed)
    Q_PROPERTY(bool quotaExhausted READ quotaExhausted NOTIFY changed)
    Q_PROPERTY(QString countNote READ countNote NOTIFY changed)
    Q_PROPERTY(bool canStart READ canStart NOTIFY changed)
    Q_PROPERTY(QString courseId READ courseId NOTIFY changed)
public:
    explicit QuizSetupController(QObject *parent = nullptr);

    QVariantMap params() const { return m_params; }
    void setParams(const QVariantMap &p);
    QString appLanguage() const { return m_appLanguage; }
    void setAppLanguage(const QString &l);
    QString state() const;
    QVariantMap statsMap() const;
    QVariant quota() const;
    bool enrolled() const;
    // Access, available count and course id are computed on each read from the statistics, the
    // enrollment and the route, and are not stored.
    bool access() const { return hasAccess(m_stats, enrolled()); }
    int available() const { return availableQuestions(m_stats, m_state.questionSource, enrolled()); }
    int maxAllowed() const;
    int questionCount() const;
    int shownCount() const;
    QString questionSource() const;
    bool mistakesOnly() const { return questionSource() == QLatin1String("mistakes"); }
    // An empty chosen language falls back to the app language.
    QString language() const { return m_state.language.isEmpty() ? m_appLanguage : m_state.language; }
    bool quotaExhausted() const { return isQuotaExhausted(m_quota); }
    QString countNote() const;
    bool canStart() const;
    QString courseId() const { return setupCourseId(m_route); }

    Q_INVOKABLE void setQuestionCount(int count);
    Q_INVOKABLE void setMistakesOnly(bool on);
    Q_INVOKABLE void setLanguage(const QString &language);
    // The session address to open, or "" when the daily limit dialog is to open instead.
    Q_INVOKABLE QString startUrl();
    // For tests: statistics, quota and enrollment as if loaded.
    void setLoaded(const std::optional<LessonStats> &stats, const std::optional<DailyQuota> &quota, bool enrolled);

signals:
    void paramsChanged();
    void changed();
    // Emitted by startUrl when the quota is exhausted, in place of returning an address.
    void dailyLimitRequested();

private:
    void rebuild();
    void refresh();
    void maybeHydrate();

    QVariantMap m_params;
    SetupRoute m_route;
    // The app language until QML sets appLanguage.
    QString m_appLanguage = QStringLiteral("np");
    // The user's choices, changed through quizReducer and seeded by hydrate.
    QuizState m_state;
    std::optional<LessonStats> m_stats;
    std::optional<DailyQuota> m_quota;
    // Set only by setLoaded; once present it replaces the cached enrollment and stops refresh from
    // reading the queries.
    std::optional<bool> m_enrolledOverride;
    // Enrollment as last read by refresh from the enrollment cache.
    bool m_enrolled = false;
    // A QPointer, so a query removed with deleteLater reads as null once deleted.
    QPointer<Query> m_statsQuery;
    QPointer<Query> m_quotaQuery;
    // The lesson and enrollment the state was last hydrated for, as "<lesson>:enrolled" or
    // "<lesson>:free"; empty after rebuild.
    QString m_hydratedFor;
    // True once hydrate has run for the current route; it is passed to validatedCount and
    // validatedSource.
    bool m_ready = false;
};

class McqSessionController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantMap params READ params WRITE setParams NOTIFY paramsChanged)
    Q_PROPERTY(QString appLanguage READ appLanguage WRITE setAppLanguage NOTIFY changed)
    // "invalid", "loading", "empty" (failed or no questions) or "active"
    Q_PROPERTY(QString state READ state NOTIFY changed)
    Q_PROPERTY(QString displayLanguage READ displayLanguage WRITE setDisplayLanguage NOTIFY changed)
    Q_PROPERTY(korvana::practice::McqSession *session READ session CONSTANT)
    Q_PROPERTY(QVariant quota READ quota NOTIFY changed)
    Q_PROPERTY(bool dailyLimitOpen READ dailyLimitOpen NOTIFY changed)
public:
    explicit McqSessionController(QObject *parent = nullptr);

    QVariantMap params() const { return m_params; }
    void setParams(const QVariantMap &p);
    QString appLanguage() const { return m_appLanguage; }
    void setAppLanguage(const QString &l);
    QString state() const;
    QString displayLanguage() const;
    void setDisplayLanguage(const QString &l);
    // The session is created in the constructor with this controller as parent and never replaced,
    // hence CONSTANT.
    McqSession *session() const { return m_session; }
    QVariant quota() const;
    bool dailyLimitOpen() const { return m_dailyLimitOpen; }

    Q_INVOKABLE void closeDailyLimit();
    // A whole number above zero, else the parameters are invalid.
    static bool validLimit(const QString &limit);

signals:
    void paramsChanged();
    void changed();
    void leaveRequested();

private:
    void rebuild();
    void onQuota();

    QVariantMap m_params;
    QString m_appLanguage = QStringLiteral("np");
    // Empty until the user picks a language in the session; see displayLanguage.
    QString m_displayLanguage;
    McqSession *m_session;
    // Replaced by each rebuild; null before the first valid route.
    QPointer<Query> m_questions;
    QPointer<Query> m_quotaQuery;
    // Opens on the first exhausted quota answer and stays open until closeDailyLimit.
    bool m_dailyLimitOpen = false;
};

} // namespace korvana::practice
