/*
 * Runs one multiple-choice quiz. It holds the questions with shuffled options, the current index
 * and the state of the current question, and records the first answer to each question as a
 * PendingAttempt in the AttemptStore. open() either resumes the signed-in user's saved session
 * record, restoring the index and merging its unsent attempts, or hands whatever the store held to
 * AttemptSync's outbox. Each store change after open(), and each move between questions, saves
 * progress to PracticeSessionStorage. finish() and endQuiz() submit through AttemptSync and emit
 * completed() or leave() only when nothing failed.
 */
#include "McqSession.h"

#include "AttemptSync.h"
#include "Clock.h"
#include "PracticeSessionStorage.h"
#include "QuizPreferences.h"

#include <QRandomGenerator>

#include <cmath>

namespace korvana::practice {

namespace {

QString idOf(const QJsonValue &v)
{
    const QJsonValue id = v.toObject().value(QLatin1String("id"));
    // Numeric ids become decimal text, so an id of 42 and an id of "42" compare equal everywhere
    // in this file.
    return id.isDouble() ? QString::number(id.toInteger()) : id.toString();
}

// Question and option ids, in order, as one text: two lists with the same text hold the same content.
QString shapeOf(const QJsonArray &questions)
{
    QString out;
    for (const QJsonValue &q : questions) {
        out += idOf(q) + QLatin1Char(':');
        QStringList answers;
        for (const QJsonValue &a : q.toObject().value(QLatin1String("answers")).toArray())
            answers << idOf(a);
        // Sorting makes a refetch that lists the same options in another order count as the same
        // shape. For example, question 7 with options 3 and 1 gives "7:1,3;".
        answers.sort();
        out += answers.join(QLatin1Char(',')) + QLatin1Char(';');
    }
    return out;
}

} // namespace

McqSession::McqSession(QObject *parent)
    : McqSession(nullptr, nullptr, nullptr, nullptr, parent)
{
}

McqSession::McqSession(
    AttemptStore *store, PracticeSessionStorage *sessions, AttemptSync *sync, QuizPreferences *prefs, QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_sessions(sessions)
    , m_sync(sync)
    , m_prefs(prefs)
    , m_random([](int bound) { return int(QRandomGenerator::global()->bounded(bound)); })
{
    m_questionStart = Clock::instance().monotonicMs();
    // Progress is saved only once the session is open, so attempts added before open() are not
    // written into this lesson's record.
    connect(&this->store(), &AttemptStore::changed, this, [this] {
        if (m_opened)
            saveProgress();
    });
    connect(&this->sync(), &AttemptSync::postingChanged, this, &McqSession::postingChanged);
}

McqSession::~McqSession()
{
    // Forces pending writes of the record and the store, so a close within the store's
    // write-behind delay keeps its last changes.
    if (m_opened)
        flush();
}

AttemptStore &McqSession::store() const
{
    return m_store ? *m_store : AttemptStore::instance();
}

PracticeSessionStorage &McqSession::sessions() const
{
    return m_sessions ? *m_sessions : PracticeSessionStorage::instance();
}

AttemptSync &McqSession::sync() const
{
    return m_sync ? *m_sync : AttemptSync::instance();
}

QuizPreferences &McqSession::prefs() const
{
    return m_prefs ? *m_prefs : QuizPreferences::instance();
}

QString McqSession::owner() const
{
    return sync().currentUser();
}

void McqSession::setLessonId(const QString &id)
{
    if (m_lessonId == id)
        return;
    m_lessonId = id;
    emit configChanged();
}

void McqSession::setLessonTitle(const QString &t)
{
    m_title = t;
    emit configChanged();
}

void McqSession::setResume(bool r)
{
    m_resume = r;
    emit configChanged();
}

void McqSession::setHasCustomSubmit(bool c)
{
    m_customSubmit = c;
    emit configChanged();
}

void McqSession::setInitialIndex(int i)
{
    if (m_initialIndex == i)
        return;
    // Negative indexes are clamped to 0.
    m_initialIndex = std::max(0, i);
    emit configChanged();
    // Once opened or once questions are known, a new start index moves there at once and clears
    // the logged set, so questions can be logged again.
    if (m_opened || !m_firstId.isEmpty()) {
        m_index = m_initialIndex;
        clearQuestionState();
        m_logged.clear();
        emit stateChanged();
    }
}

void McqSession::setRawQuestions(const QJsonArray &list)
{
    // The same questions again (a refetch): the order already shown stays.
    if (!m_raw.isEmpty() && shapeOf(list) == shapeOf(m_raw)) {
        m_raw = list;
        return;
    }
    m_raw = list;
    QJsonArray shuffled;
    for (const QJsonValue &v : list) {
        QJsonObject q = v.toObject();
        const QJsonValue answers = q.value(QLatin1String("answers"));
        if (answers.isArray()) {
            QJsonArray a = answers.toArray();
            // Fisher–Yates from the end: each position i swaps with a random j in 0..i, giving
            // each order equal chance when m_random is uniform.
            for (int i = int(a.size()) - 1; i > 0; --i) {
                const int j = m_random(i + 1);
                if (j != i) {
                    const QJsonValue t = a.at(i);
                    a[i] = a.at(j);
                    a[j] = t;
                }
            }
            q.insert(QStringLiteral("answers"), a);
        }
        shuffled.append(q);
    }
    m_questions = shuffled;
    // The id of the first question decides whether this is a new list.
    const QString first = list.isEmpty() ? QString() : idOf(list.first());
    if (first != m_firstId) {
        // When open() restored a record before any list arrived, the first list keeps the restored
        // index and logged set. Any later change of the first question resets both to the start.
        const bool keepRestored = m_restored && m_firstId.isEmpty();
        m_firstId = first;
        if (!keepRestored) {
            m_index = m_initialIndex;
            m_logged.clear();
        }
        m_restored = false;
        clearQuestionState();
    }
    // The index is clamped into the list; a restored index of 12 with 10 questions becomes 9.
    if (m_index >= total() && total() > 0)
        m_index = total() - 1;
    emit questionsChanged();
    emit stateChanged();
}

QJsonObject McqSession::currentQuestion() const
{
    return hasCurrentQuestion() ? m_questions.at(m_index).toObject() : QJsonObject();
}

bool McqSession::isPostingAttempts() const
{
    // Reflects only this session's finish() and endQuiz(), not outbox drains or other submitters.
    return m_finishing;
}

double McqSession::progress() const
{
    if (total() == 0)
        return 0;
    // For example, index 2 of 10 questions gives 0.3; an empty list gives 0.
    return std::clamp(double(m_index + 1) / total(), 0.0, 1.0);
}

void McqSession::open()
{
    if (m_opened)
        return;
    m_opened = true;
    m_questionStart = Clock::instance().monotonicMs();
    const QString user = owner();
    if (m_resume && !m_lessonId.isEmpty()) {
        const auto record = sessions().get(m_lessonId);
        // A record is used only when it belongs to the signed-in user; otherwise resume starts
        // fresh and leaves the store untouched.
        if (record && !user.isEmpty() && record->owner == user) {
            m_index = record->currentIndex;
            // Every attempt in the record counts as logged, including accepted ones, so answered
            // questions are not recorded twice.
            for (const PendingAttempt &a : record->attempts)
                m_logged.insert(a.question_id);
            // Unsent attempts of the record join the store unless it holds them already.
            QSet<qint64> held;
            // Attempts are merged by seq, so unsent attempts the store already holds are not
            // duplicated.
            for (const PendingAttempt &a : store().attempts())
                held.insert(a.seq);
            QList<PendingAttempt> merged = store().attempts();
            bool added = false;
            for (const PendingAttempt &a : record->unsent())
                if (!held.contains(a.seq)) {
                    merged.append(a);
                    added = true;
                }
            // The store is touched only when something was added. setAttempts() raises the next
            // seq past the merged ones.
            if (added)
                store().setAttempts(merged);
            // Kept when the list is at hand now, and when it arrives first after this.
            m_restored = m_firstId.isEmpty();
            if (m_index >= total() && total() > 0)
                m_index = total() - 1;
        }
    } else {
        // Without resume or without a lesson id, the store's attempts go to the outbox, so this
        // quiz starts with an empty store.
        sync().displaceStore();
    }
    // When resuming, the restored index wins over the start index.
    if (m_initialIndex > 0 && !m_resume)
        m_index = m_initialIndex;
    emit stateChanged();
}

void McqSession::flush()
{
    if (!m_lessonId.isEmpty())
        sessions().flush(m_lessonId);
    store().flushPersistence();
}

void McqSession::clearQuestionState()
{
    m_selected.clear();
    m_wrong.clear();
    m_answered = false;
    m_explanationVisible = false;
    m_questionStart = Clock::instance().monotonicMs();
}

void McqSession::saveProgress()
{
    // Without a lesson id there is no record. With nothing pending for this user, an existing
    // record is left as it is.
    if (m_lessonId.isEmpty())
        return;
    const QString user = owner();
    const QList<PendingAttempt> pending = store().attemptsOf(user);
    if (pending.isEmpty())
        return;
    sessions().save(m_lessonId, m_index, pending, user);
}

void McqSession::handleSelectAnswer(const QString &answerId)
{
    if (!hasCurrentQuestion() || m_answered)
        return;
    const bool retry = prefs().quizMode() == QLatin1String("retry");
    // In retry mode, picking an option already marked wrong is ignored.
    if (retry && m_wrong.contains(answerId))
        return;
    const qint64 elapsed = std::max<qint64>(0, Clock::instance().monotonicMs() - m_questionStart);
    // Rounded half away from zero: 1499 ms gives 1 s, 1500 ms gives 2 s. The elapsed time is
    // clamped at 0 first.
    const int seconds = int(std::llround(double(elapsed) / 1000.0));
    const QJsonObject q = currentQuestion();
    bool correct = false;
    // An answer id that is not among the options counts as incorrect.
    for (const QJsonValue &a : q.value(QLatin1String("answers")).toArray())
        if (idOf(a) == answerId) {
            correct = a.toObject().value(QLatin1String("is_correct")).toBool();
            break;
        }
    if (m_play)
        m_play(correct);
    emit picked(correct);
    const QString questionId = idOf(q);
    // Only the first pick on a question is recorded, timed from when the question was shown; later
    // picks in retry mode only change the local state.
    if (!m_logged.contains(questionId)) {
        m_logged.insert(questionId);
        PendingAttempt a;
        a.question_id = questionId;
        a.selected_answer_id = answerId;
        a.is_correct = correct;
        a.time_seconds = seconds;
        a.attempt_type = retry ? QStringLiteral("retry") : QStringLiteral("standard");
        a.owner = owner();
        a.session = m_lessonId;
        store().addAttempt(a);
    }
    m_selected = answerId;
    // In standard mode any pick closes the question. In retry mode only a correct pick does; a
    // wrong one is remembered so it cannot be picked again.
    if (!retry || correct) {
        m_answered = true;
        if (prefs().autoExplain())
            m_explanationVisible = true;
    } else {
        m_wrong.insert(answerId);
    }
    emit stateChanged();
}

void McqSession::handleNextQuestion()
{
    // The index is saved after the move so a resume returns here; on the last question, moving on
    // finishes the quiz.
    if (m_index + 1 < total()) {
        ++m_index;
        clearQuestionState();
        saveProgress();
        emit stateChanged();
        return;
    }
    handleFinishQuiz();
}

void McqSession::handlePrevQuestion()
{
    if (m_index <= 0)
        return;
    --m_index;
    clearQuestionState();
    saveProgress();
    emit stateChanged();
}

void McqSession::toggleGeneralExplanation()
{
    m_explanationVisible = !m_explanationVisible;
    emit stateChanged();
}

void McqSession::resetSession(int position)
{
    // Clears the logged set so answers are recorded again; the store is not touched.
    m_index = std::max(0, position);
    clearQuestionState();
    m_logged.clear();
    emit stateChanged();
}

QCoro::Task<bool> McqSession::finish()
{
    // With a custom submit, the request is handed out, true is returned and nothing is sent; the
    // pending attempts stay in the store.
    if (m_customSubmit) {
        emit customSubmitRequested();
        co_return true;
    }
    // A second call while a submit is running returns false at once.
    if (m_finishing)
        co_return false;
    QPointer<McqSession> self(this);
    m_finishing = true;
    emit postingChanged();
    // Submitting with the lesson id clears that lesson's record on success.
    const AttemptSync::Outcome outcome = co_await sync().submit(m_lessonId, m_title);
    if (!self)
        co_return false;
    m_finishing = false;
    emit postingChanged();
    // Having nothing to send counts as success.
    if (outcome.kind == AttemptSync::Outcome::Nothing || outcome.kind == AttemptSync::Outcome::Success) {
        emit completed();
        co_return true;
    }
    co_return false;
}

QCoro::Task<bool> McqSession::endQuiz()
{
    if (m_finishing)
        co_return false;
    QPointer<McqSession> self(this);
    m_finishing = true;
    emit postingChanged();
    // The empty identity leaves the lesson's saved progress alone, as for a plain practice
    // submission.
    const AttemptSync::Outcome outcome = co_await sync().submit(QString(), m_title);
    if (!self)
        co_return false;
    m_finishing = false;
    emit postingChanged();
    if (outcome.kind == AttemptSync::Outcome::Nothing || outcome.kind == AttemptSync::Outcome::Success) {
        emit leave();
        co_return true;
    }
    co_return false;
}

void McqSession::handleFinishQuiz()
{
    // The task is started and not awaited; its result is dropped.
    finish();
}

void McqSession::handleEndQuiz()
{
    endQuiz();
}

} // namespace korvana::practice
