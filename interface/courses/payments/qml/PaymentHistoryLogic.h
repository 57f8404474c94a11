#pragma once

#include <QHash>
#include <QObject>
#include <QQmlEngine>
#include <QSet>
#include <QVariant>

#include <memory>

namespace korvana {
class Query;
}

// The payment history ("/settings/payment-history"): the user's payments newest first, as cards in the
// interface language. Proofs are private, so their thumbnails are read through storage's authenticated
// route with the session (the public address as a fallback) and handed to QML as data addresses.
class PaymentHistoryLogic : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString language READ language WRITE setLanguage NOTIFY changed)
    // "loading", "error", "empty" or "ready".
    Q_PROPERTY(QString status READ status NOTIFY changed)
    Q_PROPERTY(QString countText READ countText NOTIFY changed)
    // The history's cards: the record's fields and its texts plus title, statusText and thumbnailUrl.
    Q_PROPERTY(QVariantList payments READ payments NOTIFY changed)
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY changed)
public:
    explicit PaymentHistoryLogic(QObject *parent = nullptr);
    ~PaymentHistoryLogic() override;

    QString language() const { return m_language; }
    void setLanguage(const QString &language);
    QString status() const;
    QString countText() const;
    QVariantList payments() const;
    bool refreshing() const;

    // `refreshEnrollmentAccessQueries`: on focus and on pull to refresh.
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void retry();

signals:
    void changed();

private:
    void loadThumbnails();

    QString m_language = QStringLiteral("np");
    korvana::Query *m_history;
    QHash<QString, QString> m_thumbnails; // proof path -> data address ("" when unreadable)
    QSet<QString> m_loading;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
