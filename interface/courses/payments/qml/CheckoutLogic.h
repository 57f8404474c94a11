#pragma once

#include <QJsonObject>
#include <QObject>
#include <QQmlEngine>
#include <QVariant>

#include <memory>

// The checkout screen ("/courses/<id>/checkout"): loads the course, its plans and its live offer, and
// hands QML the texts in the interface language. Choosing a plan gives the upload page's address.
class CheckoutLogic : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString courseId READ courseId WRITE setCourseId NOTIFY changed)
    Q_PROPERTY(QString language READ language WRITE setLanguage NOTIFY changed)
    // The support WhatsApp number named by the first answer.
    Q_PROPERTY(QString supportNumber READ supportNumber WRITE setSupportNumber NOTIFY changed)
    // "loading", "error" or "ready".
    Q_PROPERTY(QString status READ status NOTIFY changed)
    // Why loading failed: "Missing course ID", "Course not found", the service's message or "Failed to
    // load checkout data".
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QStringList benefits READ benefits NOTIFY changed)
    // The promotion banner: title, description (interface language), imageUrl, endAt, endDateText (BS).
    Q_PROPERTY(bool hasBanner READ hasBanner NOTIFY changed)
    Q_PROPERTY(QVariantMap banner READ banner NOTIFY changed)
    // One per tier: id, label, monthlyPriceText, priceText, originalText, badgeText, hasDeal, mostPopular.
    Q_PROPERTY(QVariantList plans READ plans NOTIFY changed)
    Q_PROPERTY(QVariantList faqs READ faqs NOTIFY changed)
    Q_PROPERTY(QString whatsAppMessage READ whatsAppMessage NOTIFY changed)
public:
    explicit CheckoutLogic(QObject *parent = nullptr);
    ~CheckoutLogic() override;

    QString courseId() const { return m_courseId; }
    void setCourseId(const QString &id);
    QString language() const { return m_language; }
    void setLanguage(const QString &language);
    QString supportNumber() const { return m_supportNumber; }
    void setSupportNumber(const QString &number);
    QString status() const { return m_status; }
    QString error() const { return m_error; }
    QString title() const;
    QStringList benefits() const;
    bool hasBanner() const;
    QVariantMap banner() const;
    QVariantList plans() const;
    QVariantList faqs() const;
    QString whatsAppMessage() const;

    Q_INVOKABLE void reload();
    // The upload page's address for the plan at `index` ("" for none).
    Q_INVOKABLE QString planPath(int index) const;

    // The loaded data (course, pricing_tiers, promotion_context), for tests.
    QJsonObject data() const { return m_data; }

signals:
    void changed();

private:
    QString m_courseId;
    QString m_language = QStringLiteral("np");
    QString m_supportNumber;
    QString m_status = QStringLiteral("loading");
    QString m_error;
    QJsonObject m_data;
    int m_load = 0;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
