#pragma once

// The practice session engine (`useMcqSession`) every question-by-question screen shares.
//
// Options are shuffled once per received list (Fisher–Yates); each first pick of a question in a
// session is appended to the attempt store with its time from the monotonic clock (never negative);
// progress is saved behind while attempts are pending; finishing sends the signed-in user's pending
// attempts through AttemptSync. Opening without resume moves earlier attempts to the outbox instead
// of dropping them. A resumed session keeps its restored position and marks when its list arrives
// after opening, so no question gets a second attempt in one session.

#include "AttemptStore.h"

#include <QJsonArray>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QVariantList>
#include <QVariantMap>

#include <QCoroTask>

#include <functional>

namespace korvana::practice {

class AttemptSync;
class PracticeSessionStorage;
class QuizPreferences;

class McqSession : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString lessonId READ lessonId WRITE setLessonId NOTIFY configChanged)
    Q_PROPERTY(QString lessonTitle READ lessonTitle WRITE setLessonTitle NOTIFY configChanged)
    Q_PROPERTY(bool resume READ resume WRITE setResume NOTIFY configChanged)
    Q_PROPERTY(int initialIndex READ initialIndex WRITE setInitialIndex NOTIFY configChanged)
    Q_PROPERTY(bool hasCustomSubmit READ hasCustomSubmit WRITE setHasCustomSubmit NOTIFY configChanged)
    Q_PROPERTY(QJsonArray rawQuestions READ rawQuestions WRITE setRawQuestions NOTIFY questionsChanged)

    Q_PROPERTY(int currentIndex READ currentIndex NOTIFY stateChanged)
    Q_PROPERTY(int total READ total NOTIFY questionsChanged)
    Q_PROPERTY(QVariantMap currentQuestion READ currentQuestionVariant NOTIFY stateChanged)
    Q_PROPERTY(bool hasCurrentQuestion READ hasCurrentQuestion NOTIFY stateChanged)
    Q_PROPERTY(QString selectedAnswerId READ selectedAnswerId NOTIFY stateChanged)
    Q_PROPERTY(QStringList wrongAnswerIds READ wrongAnswerIdList NOTIFY stateChanged)
    Q_PROPERTY(bool isAnswered READ isAnswered NOTIFY stateChanged)
    Q_PROPERTY(bool isGeneralExplanationVisible READ isGeneralExplanationVisible NOTIFY stateChanged)
    Q_PROPERTY(bool isPostingAttempts READ isPostingAttempts NOTIFY postingChanged)
    Q_PROPERTY(bool isLast READ isLast NOTIFY stateChanged)
    Q_PROPERTY(double progress READ progress NOTIFY stateChanged)
    Q_PROPERTY(int loggedCount READ loggedCount NOTIFY stateChanged)

public:
    explicit McqSession(QObject *parent = nullptr);
    // Collaborators default to the program's instances; tests pass their own.
    McqSession(AttemptStore *store, PracticeSessionStorage *sessions, AttemptSync *sync, QuizPreferences *prefs,
        QObject *parent = nullptr);
    ~McqSession() override;

    QString lessonId() const { return m_lessonId; }
    void setLessonId(const QString &id);
    QString lessonTitle() const { return m_title; }
    void setLessonTitle(const QString &t);
    bool resume() const { return m_resume; }
    void setResume(bool r);
    int initialIndex() const { return m_initialIndex; }
    void setInitialIndex(int i);
    bool hasCustomSubmit() const { return m_customSubmit; }
    void setHasCustomSubmit(bool c);
    QJsonArray rawQuestions() const { return m_raw; }
    void setRawQuestions(const QJsonArray &questions);

    int currentIndex() const { return m_index; }
    int total() const { return int(m_questions.size()); }
    const QJsonArray &questions() const { return m_questions; } // options shuffled
    QJsonObject currentQuestion() const;
    QVariantMap currentQuestionVariant() const { return currentQuestion().toVariantMap(); }
    bool hasCurrentQuestion() const { return m_index >= 0 && m_index < total(); }
    QString selectedAnswerId() const { return m_selected; }
    const QSet<QString> &wrongAnswerIds() const { return m_wrong; }
    QStringList wrongAnswerIdList() const { return QStringList(m_wrong.begin(), m_wrong.end()); }
    bool isAnswered() const { return m_answered; }
    bool isGeneralExplanationVisible() const { return m_explanationVisible; }
    bool isPostingAttempts() const;
    bool isLast() const { return m_index >= total() - 1; }
    double progress() const;
    int loggedCount() const { return int(m_logged.size()); }
    const QSet<QString> &loggedQuestionIds() const { return m_logged; }
    qint64 questionStartTime() const { return m_questionStart; }

    // Opening (restore or displace) happens once, at the first of these.
    Q_INVOKABLE void open();
    // The screen closes or the window hides: scheduled writes go out at once.
    Q_INVOKABLE void flush();

    Q_INVOKABLE void handleSelectAnswer(const QString &answerId);
    Q_INVOKABLE void handleNextQuestion();
    Q_INVOKABLE void handlePrevQuestion();
    Q_INVOKABLE void toggleGeneralExplanation();
    Q_INVOKABLE void resetSession(int position);
    // Finish: completed() on success or with nothing to send, customSubmitRequested()
    // with a custom submission, nothing more on failure (the routine shows the message).
    Q_INVOKABLE void handleFinishQuiz();
    // "End Quiz": a plain practice submission without identity; leave() when done.
    Q_INVOKABLE void handleEndQuiz();
    QCoro::Task<bool> finish();
    QCoro::Task<bool> endQuiz();

    // Shuffle source (tests): returns a uniform integer in [0, bound).
    void setRandom(std::function<int(int bound)> random) { m_random = std::move(random); }
    // Sound of a pick (default: the program's sounds when enabled).
    void setSoundPlayer(std::function<void(bool correct)> play) { m_play = std::move(play); }

signals:
    void configChanged();
    void questionsChanged();
    void stateChanged();
    void postingChanged();
    void completed();
    void customSubmitRequested();
    void leave();
    void picked(bool correct);

private:
    void clearQuestionState();
    void saveProgress();
    QString owner() const;
    AttemptStore &store() const;
    PracticeSessionStorage &sessions() const;
    AttemptSync &sync() const;
    QuizPreferences &prefs() const;

    QPointer<AttemptStore> m_store;
    QPointer<PracticeSessionStorage> m_sessions;
    QPointer<AttemptSync> m_sync;
    QPointer<QuizPreferences> m_prefs;

    QString m_lessonId, m_title;
    bool m_resume = false;
    int m_initialIndex = 0;
    bool m_customSubmit = false;
    QJsonArray m_raw;
    QJsonArray m_questions;
    QString m_firstId;
    bool m_opened = false;
    bool m_restored = false; // a saved position and marks were restored and are still to be kept

    int m_index = 0;
    QString m_selected;
    QSet<QString> m_wrong;
    bool m_answered = false;
    bool m_explanationVisible = false;
    qint64 m_questionStart = 0;
    QSet<QString> m_logged;
    bool m_finishing = false;

    std::function<int(int)> m_random;
    std::function<void(bool)> m_play;
};

} // namespace korvana::practice
