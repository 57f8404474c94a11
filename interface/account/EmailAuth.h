#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <QCoroTask>

namespace korvana::frame {
class Router;
}

namespace korvana::account {

// `loginSchema`: the first failing rule's message per field, empty when it passes.
struct LoginErrors {
    QString email;
    QString password;
    bool ok() const { return email.isEmpty() && password.isEmpty(); }
};
LoginErrors validateLogin(const QString &email, const QString &password);

// Roles allowed to use the password sign-in.
bool isPasswordSignInRole(const QString &role);

// `useEmailAuth`: password sign-in for reviewers and administrators. A user of any other role is signed
// out again before the alert "Sign In Error" with "Access Denied: …".
class EmailAuth : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY changed)
    Q_PROPERTY(QString emailError READ emailError NOTIFY changed)
    Q_PROPERTY(QString passwordError READ passwordError NOTIFY changed)
public:
    explicit EmailAuth(frame::Router *router = nullptr, QObject *parent = nullptr);

    bool isLoading() const { return m_loading; }
    QString emailError() const { return m_errors.email; }
    QString passwordError() const { return m_errors.password; }

    // The form's "Sign In": checks the rules and signs in only when they pass (no call otherwise).
    Q_INVOKABLE bool submit(const QString &email, const QString &password);
    // Returns whether the user ended signed in.
    QCoro::Task<bool> signIn(QString email, QString password);

signals:
    void changed();
    void alert(const QString &title, const QString &message);

private:
    QPointer<frame::Router> m_router;
    LoginErrors m_errors;
    bool m_loading = false;
};

} // namespace korvana::account
