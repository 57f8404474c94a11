#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QVariant>

#include <functional>

namespace korvana {
class Query;
}
namespace korvana::courses::content {
class ReadingTimer;
}

// The written-question viewer (`…/subjective-viewer`): the navigation list (the lesson's questions
// under the list's filter, grouped and flattened, or a paper's by section), the current question's
// page in the view language, previous / next, and the reading time. A reading period runs while a
// question is shown in the active window; it ends when the question changes, the window loses focus
// or the screen closes, and is recorded once.
class SubjectiveViewerLogic : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString courseId READ courseId WRITE setCourseId NOTIFY inputsChanged)
    Q_PROPERTY(QString moduleId READ moduleId WRITE setModuleId NOTIFY inputsChanged)
    Q_PROPERTY(QString lessonId READ lessonId WRITE setLessonId NOTIFY inputsChanged)
    Q_PROPERTY(QString questionId READ questionId WRITE setQuestionId NOTIFY inputsChanged)
    Q_PROPERTY(QString activeFilter READ activeFilter WRITE setActiveFilter NOTIFY inputsChanged)
    Q_PROPERTY(QString paperCode READ paperCode WRITE setPaperCode NOTIFY inputsChanged)
    // The interface language; the view language starts from it.
    Q_PROPERTY(QString appLanguage READ appLanguage WRITE setAppLanguage NOTIFY inputsChanged)
    Q_PROPERTY(bool windowActive READ windowActive WRITE setWindowActive NOTIFY inputsChanged)
    Q_PROPERTY(QString viewLanguage READ viewLanguage WRITE setViewLanguage NOTIFY changed)
    Q_PROPERTY(QStringList availableLanguages READ availableLanguages NOTIFY changed)
    // "loading", "error" or "ready".
    Q_PROPERTY(QString status READ status NOTIFY changed)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    // {id, position, text, badges, current}.
    Q_PROPERTY(QVariantList entries READ entries NOTIFY changed)
    Q_PROPERTY(int currentIndex READ currentIndex NOTIFY changed)
    Q_PROPERTY(int count READ count NOTIFY changed)
    Q_PROPERTY(QString listTitle READ listTitle NOTIFY changed)
    Q_PROPERTY(QString listTotal READ listTotal NOTIFY changed)
    Q_PROPERTY(QString previousId READ previousId NOTIFY changed)
    Q_PROPERTY(QString nextId READ nextId NOTIFY changed)
    // The page's HTML (question card, answer label, answer or the no-answer block).
    Q_PROPERTY(QString html READ html NOTIFY changed)
public:
    using Recorder
        = std::function<void(const QString &questionId, const QString &lessonId, const QString &courseId, qint64)>;

    explicit SubjectiveViewerLogic(QObject *parent = nullptr);
    ~SubjectiveViewerLogic() override;

    QString courseId() const { return m_courseId; }
    void setCourseId(const QString &id);
    QString moduleId() const { return m_moduleId; }
    void setModuleId(const QString &id);
    QString lessonId() const { return m_lessonId; }
    void setLessonId(const QString &id);
    QString questionId() const { return m_questionId; }
    void setQuestionId(const QString &id);
    QString activeFilter() const { return m_filter; }
    void setActiveFilter(const QString &filter);
    QString paperCode() const { return m_paperCode; }
    void setPaperCode(const QString &code);
    QString appLanguage() const { return m_appLanguage; }
    void setAppLanguage(const QString &language);
    bool windowActive() const { return m_windowActive; }
    void setWindowActive(bool active);
    QString viewLanguage() const;
    void setViewLanguage(const QString &language);
    QStringList availableLanguages() const;

    QString status() const;
    QString errorMessage() const;
    QString title() const;
    QVariantList entries() const;
    int currentIndex() const;
    int count() const { return int(m_list.size()); }
    QString listTitle() const;
    QString listTotal() const;
    QString previousId() const;
    QString nextId() const;
    QString html() const;

    // The address of this screen with another current question (the screen stays; only
    // `questionId` changes).
    Q_INVOKABLE QString pathFor(const QString &questionId) const;
    // The screen is being left: the running period ends and is recorded.
    Q_INVOKABLE void close();

    // Where reading periods go; by default to the service (tests put their own).
    void setRecorder(Recorder recorder) { m_recorder = std::move(recorder); }
    QList<QJsonObject> navigationList() const { return m_list; }

signals:
    void inputsChanged();
    void changed();

private:
    void rebuildList();
    void rebuildDetail();
    void updateList();
    QJsonObject detail() const;

    QString m_courseId;
    QString m_moduleId;
    QString m_lessonId;
    QString m_questionId;
    QString m_filter = QStringLiteral("ALL");
    QString m_paperCode;
    QString m_appLanguage = QStringLiteral("np");
    QString m_chosenLanguage;
    bool m_windowActive = false;
    QPointer<korvana::Query> m_questions;
    QPointer<korvana::Query> m_detail;
    QList<QJsonObject> m_list;
    Recorder m_recorder;
    korvana::courses::content::ReadingTimer *m_timer = nullptr;
};
