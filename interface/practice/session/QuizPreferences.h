/*
 * Declares the preferences object exposed to QML: five properties that all notify through one
 * changed signal, a process-wide instance, and an optional local store that falls back to the
 * default storage when none is given.
 */
#pragma once

// Practice preferences (`useQuizPreferencesStore`), saved under "quiz-preferences" at each change.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

namespace korvana {
class LocalStore;
}

namespace korvana::practice {

class QuizPreferences : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool autoExplain READ autoExplain WRITE setAutoExplain NOTIFY changed)
    Q_PROPERTY(bool soundEnabled READ soundEnabled WRITE setSoundEnabled NOTIFY changed)
    Q_PROPERTY(QString quizMode READ quizMode WRITE setQuizMode NOTIFY changed)
    Q_PROPERTY(
        QString dailyChallengePopupMode READ dailyChallengePopupMode WRITE setDailyChallengePopupMode NOTIFY changed)
    Q_PROPERTY(QVariant lastDailyChallengePopupDate READ lastDailyChallengePopupDate WRITE
            setLastDailyChallengePopupDate NOTIFY changed)
public:
    // Every preference lives in this one entry, inside its state object, next to a version field
    // written as 0.
    static constexpr const char *kKey = "quiz-preferences";

    explicit QuizPreferences(LocalStore *store = nullptr, QObject *parent = nullptr);
    void restore();

    bool autoExplain() const { return m_autoExplain; }
    bool soundEnabled() const { return m_soundEnabled; }
    QString quizMode() const { return m_quizMode; }
    QString dailyChallengePopupMode() const { return m_popupMode; }
    QVariant lastDailyChallengePopupDate() const { return m_lastPopup; }

    Q_INVOKABLE void setAutoExplain(bool on);
    Q_INVOKABLE void setSoundEnabled(bool on);
    Q_INVOKABLE void setQuizMode(const QString &mode); // "standard" or "retry"
    Q_INVOKABLE void setDailyChallengePopupMode(const QString &mode);
    Q_INVOKABLE void setLastDailyChallengePopupDate(const QVariant &date);

    static QuizPreferences &instance();
    static void setInstance(QuizPreferences *p);

signals:
    // Emitted after restore and after each setter, even when the value did not change, so bindings
    // re-read all five properties.
    void changed();

private:
    void save();
    LocalStore &store() const;

    // QPointer becomes null if the store is destroyed, after which store() uses the default
    // storage.
    QPointer<LocalStore> m_store;
    bool m_autoExplain = true;
    bool m_soundEnabled = true;
    QString m_quizMode = QStringLiteral("standard");
    QString m_popupMode = QStringLiteral("always");
    // Invalid when no popup date is recorded.
    QVariant m_lastPopup;
};

} // namespace korvana::practice
