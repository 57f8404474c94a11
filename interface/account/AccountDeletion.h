#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>

#include <QCoroTask>

#include <functional>

namespace korvana::frame {
class Router;
}

namespace korvana::account {

// The text of a failed `delete-account` answer: the body's `error`, `message` or `msg`, with
// "stage=", "table=" and "column=" parts when present, joined by " | "; empty when the body has none.
QString deletionFailureText(const QByteArray &body);

// `deleteAccount`: POST delete-account without a body. Throws BackendError with the texts above, or
// "Account deletion did not complete." when the answer lacks `success` true.
QCoro::Task<void> deleteAccount();

// `DeleteAccountConfirmationModal` with its flow. `clearUserStores` clears the enrollment status cache
// and the course store (the courses feature's stores; the composition root fills it).
class AccountDeletion : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isOpen READ isOpen NOTIFY changed)
    Q_PROPERTY(bool isConfirming READ isConfirming NOTIFY changed)
    Q_PROPERTY(bool isDeleting READ isDeleting NOTIFY changed)
    Q_PROPERTY(QString typedEmail READ typedEmail WRITE setTypedEmail NOTIFY changed)
    Q_PROPERTY(QString placeholder READ placeholder NOTIFY changed)
    Q_PROPERTY(QString validationMessage READ validationMessage NOTIFY changed)
    Q_PROPERTY(bool canConfirm READ canConfirm NOTIFY changed)
    Q_PROPERTY(QString primaryButtonText READ primaryButtonText NOTIFY changed)
public:
    explicit AccountDeletion(
        frame::Router *router = nullptr, std::function<void()> clearUserStores = {}, QObject *parent = nullptr);

    bool isOpen() const { return m_open; }
    bool isConfirming() const { return m_confirming; }
    bool isDeleting() const { return m_deleting; }
    QString typedEmail() const { return m_typed; }
    void setTypedEmail(const QString &text);
    QString placeholder() const;
    QString validationMessage() const;
    bool canConfirm() const;
    QString primaryButtonText() const;

    // Opens for the account's e-mail (empty when unknown).
    Q_INVOKABLE void open(const QString &accountEmail);
    // Cannot close while deleting; closing resets the dialog.
    Q_INVOKABLE void close();
    // "Delete My Account" reveals the field; "Permanently Delete Account" confirms.
    Q_INVOKABLE void pressPrimary();
    QCoro::Task<bool> confirm();

signals:
    void changed();

private:
    QPointer<frame::Router> m_router;
    std::function<void()> m_clearUserStores;
    QString m_email;
    QString m_typed;
    bool m_open = false;
    bool m_confirming = false;
    bool m_deleting = false;
};

} // namespace korvana::account
