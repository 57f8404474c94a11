#pragma once

#include <QJsonObject>
#include <QObject>
#include <QQmlEngine>
#include <QUrl>
#include <QVariant>

#include <memory>

namespace korvana {
class Query;
}
namespace korvana::courses {
class PaymentHandler;
class ProofPreparer;
} // namespace korvana::courses

// The payment proof upload ("/courses/<id>/payment-upload?tierId=…"): the course from the course store
// when it holds one (else the payment course read), the order summary's lines, the payment QR and its
// saving, the picked proof and the submission through PaymentHandler. Notices come in the interface
// language.
class PaymentUploadLogic : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString courseId READ courseId WRITE setCourseId NOTIFY changed)
    Q_PROPERTY(QString tierId READ tierId WRITE setTierId NOTIFY changed)
    Q_PROPERTY(QString language READ language WRITE setLanguage NOTIFY changed)
    // "loading", "error" (course, tier or summary missing once loaded) or "ready".
    Q_PROPERTY(QString status READ status NOTIFY changed)
    Q_PROPERTY(QObject *handler READ handlerObject CONSTANT)
    // The order's lines: "<title> (<tier>)" and the amounts as "NPR 1,234".
    Q_PROPERTY(QString itemText READ itemText NOTIFY changed)
    Q_PROPERTY(QString baseText READ baseText NOTIFY changed)
    Q_PROPERTY(bool hasSaving READ hasSaving NOTIFY changed)
    Q_PROPERTY(QString promotionLabel READ promotionLabel NOTIFY changed)
    Q_PROPERTY(QString savingText READ savingText NOTIFY changed)
    Q_PROPERTY(QString totalText READ totalText NOTIFY changed)
    Q_PROPERTY(QString qrUrl READ qrUrl CONSTANT)
    Q_PROPERTY(QString qrFileName READ qrFileName CONSTANT)
    // Where the save dialog opens: the downloads folder, else pictures, else home (the first that exists).
    Q_PROPERTY(QUrl qrSaveFolder READ qrSaveFolder CONSTANT)
    // Where the proof's file dialog opens: pictures, else downloads, else home.
    Q_PROPERTY(QUrl proofFolder READ proofFolder CONSTANT)
    Q_PROPERTY(bool preparing READ preparing NOTIFY changed)
    Q_PROPERTY(bool savingQr READ savingQr NOTIFY changed)
public:
    explicit PaymentUploadLogic(QObject *parent = nullptr);
    ~PaymentUploadLogic() override;

    QString courseId() const { return m_courseId; }
    void setCourseId(const QString &id);
    QString tierId() const { return m_tierId; }
    void setTierId(const QString &id);
    QString language() const { return m_language; }
    void setLanguage(const QString &language);
    QString status() const;
    korvana::courses::PaymentHandler *handler() const { return m_handler; }
    QObject *handlerObject() const;
    QString itemText() const;
    QString baseText() const;
    bool hasSaving() const;
    QString promotionLabel() const;
    QString savingText() const;
    QString totalText() const;
    QString qrUrl() const;
    QString qrFileName() const { return QStringLiteral("KorVana-Payment-QR.png"); }
    QUrl qrSaveFolder() const;
    QUrl proofFolder() const;
    bool preparing() const { return m_preparing > 0; }
    bool savingQr() const { return m_savingQr; }

    // A file chosen in the file dialog: prepared off the interface thread, then shown.
    Q_INVOKABLE void pickFile(const QUrl &file);
    // Writes the payment QR as a PNG at `file` (from the save dialog).
    Q_INVOKABLE void saveQr(const QUrl &file);
    Q_INVOKABLE void retry();
    // The screen goes away: answers that come later change nothing.
    Q_INVOKABLE void close();

signals:
    void changed();
    // A dialog: a title and a text.
    void notice(const QString &title, const QString &text);
    void qrSaved(const QString &path);
    // The screen is replaced by the confirmation at this address.
    void submitted(const QString &successPath);

private:
    void followCourse();
    QJsonObject course() const;
    bool courseLoading() const;

    QString m_courseId;
    QString m_tierId;
    QString m_language = QStringLiteral("np");
    korvana::courses::PaymentHandler *m_handler;
    korvana::courses::ProofPreparer *m_preparer;
    korvana::Query *m_paymentCourse;
    QHash<int, int> m_picks; // preparer's number -> handler's pick
    int m_preparing = 0;
    bool m_savingQr = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
