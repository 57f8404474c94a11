#pragma once

// `usePaymentHandler`: the proof upload screen's submission. One submission at a time; the notices of
// the flow; the upload kept for a retry of the same picture; the order recomputed when its offer has
// ended, and reloaded when the service says the price changed.

#include "Pricing.h"
#include "ProofImage.h"

#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>

#include <QCoroTask>

#include <functional>
#include <optional>

namespace korvana::courses {

class PaymentHandler : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool submitting READ submitting NOTIFY submittingChanged)
    Q_PROPERTY(bool hasImage READ hasImage NOTIFY imageChanged)
    Q_PROPERTY(QString imageSource READ imageSource NOTIFY imageChanged)
    Q_PROPERTY(QVariantMap orderSummary READ orderSummaryMap NOTIFY orderChanged)
public:
    // What the handler does with the outside world; the defaults use the backend client.
    struct Operations {
        std::function<QCoro::Task<QString>(QString userId, QByteArray jpeg)> upload;
        std::function<QCoro::Task<QJsonValue>(QJsonObject args)> submit;
        // The course's tiers and promotion context read again (after the service refused the price).
        std::function<QCoro::Task<QJsonObject>(QString courseId)> reloadCourse;
        // After a successful submission, while the screen is open: the query families to refresh.
        std::function<void(std::function<bool()> stillOpen)> invalidate;
        std::function<QString()> userId;
    };
    static Operations backendOperations();

    explicit PaymentHandler(QObject *parent = nullptr, Operations ops = backendOperations());
    ~PaymentHandler() override;

    // The course (title, pricing_tiers, promotion_context) once known; `loaded` false while it loads.
    void setCourse(const QString &courseId, const QJsonObject &course, bool loaded);
    Q_INVOKABLE void setTierId(const QJsonValue &tierId);
    QJsonObject course() const { return m_course; }

    // A picture chosen in the file dialog, prepared (or refused) by ProofPreparer. A pick that is not
    // the newest one is ignored. Returns false and announces the refusal for a refused picture.
    bool acceptPick(int pick, const PreparedProof &proof);
    int beginPick() { return ++m_pick; }
    Q_INVOKABLE void removeImage();
    // The screen closed: later answers change nothing.
    Q_INVOKABLE void close() { m_open = false; }

    bool submitting() const { return m_submitting; }
    bool hasImage() const { return m_proof.has_value(); }
    QString imageSource() const;
    std::optional<OrderSummary> orderSummary() const;
    QVariantMap orderSummaryMap() const;

    // Starts `submit` (the screen's "Submit Payment").
    Q_INVOKABLE void submitPayment();
    QCoro::Task<void> submit();

signals:
    void submittingChanged();
    void imageChanged();
    void orderChanged();
    // A dialog: a title and a text.
    void notice(const QString &title, const QString &text);
    // Success: the screen is replaced by the confirmation at this address.
    void submitted(const QString &successPath);

private:
    void setSubmitting(bool on);
    std::optional<OrderSummary> summaryAt(const QDateTime &now) const;

    Operations m_ops;
    QString m_courseId;
    QJsonValue m_tierId;
    QJsonObject m_course;
    bool m_courseLoaded = false;
    std::optional<PreparedProof> m_proof;
    QString m_uploadedPath; // the current picture, already stored
    int m_pick = 0;
    bool m_submitting = false;
    bool m_open = true;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

// "/payments/success?amount=…&courseTitle=…&currency=NPR".
QString paymentSuccessPath(Money amount, const QString &courseTitle, const QString &currency = QStringLiteral("NPR"));
// Whether a refused submission means the price the screen shows is out of date.
bool isPriceChangedRefusal(const QString &code, const QString &hint);

} // namespace korvana::courses
