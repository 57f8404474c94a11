#pragma once

// The view logic of the sign-in and set-up screens: the password form, the onboarding form and the
// interest picker. Rules and operations live in ProfileRules and ProfileOperations.

#include "AccountDeletion.h"
#include "EmailAuth.h"
#include "ProfileOperations.h"
#include "ProfileRules.h"
#include "SignOut.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QSet>
#include <QVariantList>
#include <QVariantMap>

namespace korvana {
class Query;
}

namespace korvana::account {

// `useEmailAuth` on the program's router.
class EmailAuthQml : public EmailAuth {
    Q_OBJECT
    QML_NAMED_ELEMENT(EmailAuth)
public:
    explicit EmailAuthQml(QObject *parent = nullptr);
};

// `useSignOut` on the program's router, flushing the program's activity tracking.
class SignOutQml : public SignOut {
    Q_OBJECT
    QML_NAMED_ELEMENT(SignOut)
public:
    explicit SignOutQml(QObject *parent = nullptr);
};

// The account-deletion dialog's flow on the program's router; a deleted account leaves the course
// stores without a user.
class AccountDeletionQml : public AccountDeletion {
    Q_OBJECT
    QML_NAMED_ELEMENT(AccountDeletion)
public:
    explicit AccountDeletionQml(QObject *parent = nullptr);
};

// The onboarding screen's form: values, the messages of touched fields, the step and its buttons.
class OnboardingForm : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int step READ step NOTIFY changed)
    Q_PROPERTY(bool editMode MEMBER m_editMode NOTIFY changed)
    Q_PROPERTY(QVariantMap values READ values NOTIFY changed)
    Q_PROPERTY(QVariantMap errors READ errors NOTIFY changed)
    Q_PROPERTY(bool canContinue READ canContinue NOTIFY changed)
    Q_PROPERTY(bool isSaving READ isSaving NOTIFY changed)
    Q_PROPERTY(QVariantList genderOptions READ genderOptionList CONSTANT)
    Q_PROPERTY(QStringList provinces READ provinces CONSTANT)
    Q_PROPERTY(QStringList districts READ districts NOTIFY changed)
    Q_PROPERTY(QStringList educationLevels READ educationLevelList CONSTANT)
    Q_PROPERTY(QStringList currentStatuses READ currentStatusList CONSTANT)
    Q_PROPERTY(QString maxDob READ maxDob CONSTANT)
public:
    explicit OnboardingForm(QObject *parent = nullptr);

    int step() const { return m_step; }
    QVariantMap values() const;
    QVariantMap errors() const;
    bool canContinue() const;
    bool isSaving() const { return m_saver->isSaving(); }
    QVariantList genderOptionList() const;
    QStringList provinces() const { return provinceNames(); }
    QStringList districts() const { return districtsOf(m_values.location_province); }
    QStringList educationLevelList() const { return educationLevels(); }
    QStringList currentStatusList() const { return currentStatuses(); }
    QString maxDob() const;

    // Field names as in the profile row; `dob` as yyyy-MM-dd.
    Q_INVOKABLE void setField(const QString &name, const QString &value);
    // "Next" on step 1, "Finish" on step 2 (saves). Returns whether it moved on or started saving.
    Q_INVOKABLE bool next();
    Q_INVOKABLE void back();
    // Reloads the values from the session's profile.
    Q_INVOKABLE void reset();

signals:
    void changed();
    void saved();

private:
    QDate today() const;

    ProfileValues m_values;
    QSet<QString> m_touched;
    ProfileSaver *m_saver;
    int m_step = 1;
    bool m_editMode = false;
};

// The soft-gate's interest picker: the sections from the category tree and the ordered selection.
class InterestPicker : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString status READ status NOTIFY changed) // "loading", "error", "ready"
    Q_PROPERTY(QVariantList sections READ sections NOTIFY changed)
    Q_PROPERTY(QVariantList selection READ selection NOTIFY changed)
    Q_PROPERTY(QString countWord READ countWord NOTIFY changed)
    Q_PROPERTY(bool isSaving READ isSaving NOTIFY changed)
public:
    explicit InterestPicker(QObject *parent = nullptr);

    QString status() const;
    QVariantList sections() const;
    QVariantList selection() const;
    QString countWord() const;
    bool isSaving() const { return m_saving; }

    // 1-based position in the selection, 0 when not selected.
    Q_INVOKABLE int position(const QVariant &id) const;
    Q_INVOKABLE void toggle(const QVariant &id);
    Q_INVOKABLE void retry();
    // "Continue": saves the selection; returns at once, emits finished() on success.
    Q_INVOKABLE void submit();

signals:
    void changed();
    void finished();

private:
    QCoro::Task<void> save();

    Query *m_query;
    bool m_saving = false;
};

} // namespace korvana::account
