/*
 * Course notices are filtered by position, given titles, tones and durations, and tracked across
 * dismissals. noticeDismissalKey turns a notice's text, its course and a display style into one
 * key. NoticeMemory keeps three sets of such keys that last only for the run: closed banners,
 * shown toasts and put-away modals. Toasts and modals also check the optional persistent store,
 * where the value "true" under the key hides them. neverAgain is the only method here that writes
 * to that store.
 */
#include "Notices.h"

#include "KeyValueStore.h"
#include "Localized.h"

#include <QRegularExpression>

namespace korvana::courses::content {

namespace {

// A plain string is used for every language. Otherwise the result is the object's entry for that
// language, and it is empty when the entry is missing or the value is not an object.
QString member(const QJsonValue &text, QLatin1String lang)
{
    if (text.isString())
        return text.toString();
    return text.toObject().value(lang).toString();
}

// English is tried first, then Nepali, then the fallback. This lets the key stay the same whatever
// language the viewer uses.
QString englishElseNepali(const QJsonValue &text, const QString &fallback)
{
    QString s = member(text, QLatin1String("en"));
    if (s.isEmpty())
        s = member(text, QLatin1String("np"));
    return s.isEmpty() ? fallback : s;
}

bool hasMessage(const QJsonObject &notice)
{
    // Each visibility check below requires a message, so a notice without one never shows as a
    // banner, toast or modal.
    return !frame::isLocalizedStringEmpty(notice.value(QLatin1String("message")));
}

} // namespace

QString noticeType(const QJsonObject &notice)
{
    const QString t = notice.value(QLatin1String("type")).toString();
    if (t == QLatin1String("warning") || t == QLatin1String("error") || t == QLatin1String("success"))
        return t;
    return QStringLiteral("info");
}

QJsonArray noticesAt(const QJsonArray &notices, const QString &position)
{
    QJsonArray out;
    for (const QJsonValue &v : notices) {
        const QJsonObject n = v.toObject();
        // Inactive notices are dropped even when their position matches, and the rest keep their
        // input order.
        if (n.value(QLatin1String("is_active")).toBool() && n.value(QLatin1String("position")).toString() == position)
            out.append(n);
    }
    return out;
}

QString noticeDismissalKey(const QJsonObject &notice, const QString &courseId, const QString &style)
{
    static const QRegularExpression space(QStringLiteral("\\s+"));
    QString text = englishElseNepali(notice.value(QLatin1String("title")), QString()) + QLatin1Char('|')
        + englishElseNepali(notice.value(QLatin1String("message")), QStringLiteral("unknown-msg"));
    // All white space is removed before truncation. For example, title "New  exam" and message
    // "Starts soon" give "Newexam|Startssoon". Any two notices whose text agrees in the first 50
    // characters get the same key.
    text.remove(space);
    // With style "banner" and course "c1", the example above becomes
    // "notice_banner_dismissed_c1_Newexam|Startssoon".
    return QStringLiteral("notice_%1_dismissed_%2_%3").arg(style, courseId, text.left(50));
}

QString bannerTitle(const QJsonObject &notice, const QString &language)
{
    const QString t = frame::selectTranslation(notice.value(QLatin1String("title")), language);
    return t.isEmpty() ? QStringLiteral("Course update") : t;
}

QString toastTitle(const QJsonObject &notice, const QString &language)
{
    const QString t = frame::selectTranslation(notice.value(QLatin1String("title")), language);
    if (!t.isEmpty())
        return t;
    return noticeType(notice) == QLatin1String("warning") ? QStringLiteral("Alert") : QStringLiteral("Notice");
}

QString toastTone(const QJsonObject &notice)
{
    const QString t = noticeType(notice);
    // Only "error" is renamed, to "danger". The other three types pass through as they are.
    return t == QLatin1String("error") ? QStringLiteral("danger") : t;
}

int toastDurationMs(const QJsonObject &notice)
{
    // A notice the user can dismiss stays for 4 s; one they cannot stays twice as long.
    return notice.value(QLatin1String("dismissible")).toBool() ? 4000 : 8000;
}

bool NoticeMemory::persisted(const QString &key) const
{
    // Without a store nothing counts as persisted, and only the exact text "true" counts as set.
    return m_store && m_store->value(key).value_or(QString()) == QLatin1String("true");
}

bool NoticeMemory::bannerVisible(const QJsonObject &notice, const QString &courseId) const
{
    // Closed banners are remembered only for the run; the persistent store is never consulted for
    // banners.
    return hasMessage(notice)
        && !m_closedBanners.contains(noticeDismissalKey(notice, courseId, QStringLiteral("banner")));
}

void NoticeMemory::closeBanner(const QJsonObject &notice, const QString &courseId)
{
    m_closedBanners.insert(noticeDismissalKey(notice, courseId, QStringLiteral("banner")));
}

bool NoticeMemory::takeToast(const QJsonObject &notice, const QString &courseId)
{
    const QString key = noticeDismissalKey(notice, courseId, QStringLiteral("toast"));
    // The key is inserted only after every check passes, so takeToast returns true at most once
    // per key in a run.
    if (!hasMessage(notice) || m_shownToasts.contains(key) || persisted(key))
        return false;
    m_shownToasts.insert(key);
    return true;
}

bool NoticeMemory::modalVisible(const QJsonObject &notice, const QString &courseId) const
{
    const QString key = noticeDismissalKey(notice, courseId, QStringLiteral("modal"));
    // A modal stays hidden once put away in this run or once its key is stored as "true".
    return hasMessage(notice) && !m_putAway.contains(key) && !persisted(key);
}

void NoticeMemory::readLater(const QJsonObject &notice, const QString &courseId)
{
    // This is run-only, so the modal returns in a later run.
    m_putAway.insert(noticeDismissalKey(notice, courseId, QStringLiteral("modal")));
}

void NoticeMemory::neverAgain(const QJsonObject &notice, const QString &courseId)
{
    const QString key = noticeDismissalKey(notice, courseId, QStringLiteral("modal"));
    // The key is also added to the run set so the modal hides at once, even when no store is
    // attached.
    m_putAway.insert(key);
    if (m_store)
        m_store->setValue(key, QStringLiteral("true"));
}

} // namespace korvana::courses::content
