/*
 * Holds quiz preferences in memory and mirrors them to one local-store entry: restore reads the
 * nested state object with defaults, and every setter assigns and then calls save, which rewrites
 * the whole entry and emits changed.
 */
#include "QuizPreferences.h"

#include "LocalStore.h"

#include <QJsonObject>

namespace korvana::practice {

namespace {
QuizPreferences *g_instance = nullptr;
}

QuizPreferences::QuizPreferences(LocalStore *store, QObject *parent)
    : QObject(parent)
    , m_store(store)
{
}

LocalStore &QuizPreferences::store() const
{
    return m_store ? *m_store : storage();
}

void QuizPreferences::restore()
{
    // A missing or non-object entry yields an empty object, so each field below takes its default:
    // autoExplain and sound on, mode standard, popup mode always, no last date.
    const QJsonObject s = store().getItem(QLatin1String(kKey)).toObject().value(QLatin1String("state")).toObject();
    m_autoExplain = s.value(QLatin1String("autoExplain")).toBool(true);
    m_soundEnabled = s.value(QLatin1String("soundEnabled")).toBool(true);
    const QString mode = s.value(QLatin1String("quizMode")).toString();
    // Any mode other than retry, including an empty one, becomes standard; setQuizMode applies the
    // same rule.
    m_quizMode = mode == QLatin1String("retry") ? mode : QStringLiteral("standard");
    m_popupMode = s.value(QLatin1String("dailyChallengePopupMode")).toString(QStringLiteral("always"));
    const QJsonValue last = s.value(QLatin1String("lastDailyChallengePopupDate"));
    // Only a string counts as a date; null or other types leave the value invalid, which save
    // writes back as JSON null.
    m_lastPopup = last.isString() ? QVariant(last.toString()) : QVariant();
    emit changed();
}

void QuizPreferences::save()
{
    store().setItem(QLatin1String(kKey),
        QJsonObject {
            { QStringLiteral("state"),
                QJsonObject { { QStringLiteral("autoExplain"), m_autoExplain },
                    { QStringLiteral("soundEnabled"), m_soundEnabled }, { QStringLiteral("quizMode"), m_quizMode },
                    { QStringLiteral("dailyChallengePopupMode"), m_popupMode },
                    { QStringLiteral("lastDailyChallengePopupDate"),
                        m_lastPopup.isValid() ? QJsonValue(m_lastPopup.toString()) : QJsonValue(QJsonValue::Null) } } },
            { QStringLiteral("version"), 0 } });
    emit changed();
}

void QuizPreferences::setAutoExplain(bool on)
{
    m_autoExplain = on;
    save();
}

void QuizPreferences::setSoundEnabled(bool on)
{
    m_soundEnabled = on;
    save();
}

void QuizPreferences::setQuizMode(const QString &mode)
{
    m_quizMode = mode == QLatin1String("retry") ? mode : QStringLiteral("standard");
    save();
}

void QuizPreferences::setDailyChallengePopupMode(const QString &mode)
{
    m_popupMode = mode;
    save();
}

void QuizPreferences::setLastDailyChallengePopupDate(const QVariant &date)
{
    m_lastPopup = date.isNull() ? QVariant() : date;
    save();
}

QuizPreferences &QuizPreferences::instance()
{
    if (!g_instance) {
        static QuizPreferences fallback;
        // The fallback is restored on first use; an instance passed to setInstance is used as
        // given.
        fallback.restore();
        g_instance = &fallback;
    }
    return *g_instance;
}

void QuizPreferences::setInstance(QuizPreferences *p)
{
    g_instance = p;
}

} // namespace korvana::practice
