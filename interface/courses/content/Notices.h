#pragma once

// Course notices: which are shown where, their dismissal keys, and what this run and the persistent
// store remember of them.

#include <QJsonArray>
#include <QJsonObject>
#include <QSet>
#include <QString>

namespace korvana::frame {
class KeyValueStore;
}

namespace korvana::courses::content {

// "info", "warning", "error" or "success"; anything else reads as info.
QString noticeType(const QJsonObject &notice);
// The active notices of one position, in list order.
QJsonArray noticesAt(const QJsonArray &notices, const QString &position);
// "notice_<style>_dismissed_<course>_<text>": the text is title (English, else Nepali, else empty),
// "|", message (English, else Nepali, else "unknown-msg"), without white space, first 50 characters.
QString noticeDismissalKey(const QJsonObject &notice, const QString &courseId, const QString &style);
// Banner title: the localised title, else "Course update". Toast title: the localised title, else
// "Alert" for a warning and "Notice" otherwise.
QString bannerTitle(const QJsonObject &notice, const QString &language);
QString toastTitle(const QJsonObject &notice, const QString &language);
// Toast tone: "danger", "warning", "success" or "info".
QString toastTone(const QJsonObject &notice);
// 4 s when dismissible, 8 s otherwise.
int toastDurationMs(const QJsonObject &notice);

// What a run remembers of notices: banners closed, toasts shown, modals put away. "I read, do not
// display again" is kept in the persistent store (true under the modal's key).
class NoticeMemory {
public:
    explicit NoticeMemory(frame::KeyValueStore *persistent = nullptr)
        : m_store(persistent)
    {
    }
    void setStore(frame::KeyValueStore *persistent) { m_store = persistent; }

    bool bannerVisible(const QJsonObject &notice, const QString &courseId) const;
    void closeBanner(const QJsonObject &notice, const QString &courseId);

    // Whether a toast should be shown now; marks it shown for the run when it is.
    bool takeToast(const QJsonObject &notice, const QString &courseId);

    bool modalVisible(const QJsonObject &notice, const QString &courseId) const;
    void readLater(const QJsonObject &notice, const QString &courseId); // also the close button
    void neverAgain(const QJsonObject &notice, const QString &courseId);

private:
    bool persisted(const QString &key) const;

    frame::KeyValueStore *m_store = nullptr;
    QSet<QString> m_closedBanners;
    QSet<QString> m_shownToasts;
    QSet<QString> m_putAway;
};

} // namespace korvana::courses::content
