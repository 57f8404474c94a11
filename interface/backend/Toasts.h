#pragma once

// Toasts and message boxes. The QML hosts (ToastHost.qml, MessageBoxHost.qml) draw what these hold.
//
//   toasts().showErrorMessage("Could not save.");           // "Error:", 4 s, dismissed by a press
//   toasts().showWarningMessage("Login required");          // warning and danger notices: 4 s
//   toasts().showDangerMessage("Failed to update status");
//   toasts().showSuccessMessage("Saved", "Your profile was updated.");   // 3 s
//   toasts().showPersistentOfflineMessage(); toasts().hidePersistentOfflineMessage();
//   toasts().showError(errorBody);                           // "Error", extractError text, 4 s
//   messageBoxes().show("Sign In Error", message);           // one "OK" that only closes
//   messageBoxes().show("Logout", "Sure?", {{"Cancel", {}}, {"Logout", [] { ... }}});

#include <QAbstractListModel>
#include <QJsonValue>
#include <QObject>
#include <QString>
#include <QVariantList>

#include <functional>

namespace korvana {

class ClockTimer;

class ToastCenter : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role { IdRole = Qt::UserRole + 1, KindRole, TitleRole, TextRole, DurationRole, PersistentRole };
    static constexpr int kErrorMs = 4'000;
    static constexpr int kSuccessMs = 3'000;
    static constexpr int kNoticeMs = 4'000;

    explicit ToastCenter(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return int(m_items.size()); }

    Q_INVOKABLE int showErrorMessage(const QString &description);
    Q_INVOKABLE int showSuccessMessage(const QString &title, const QString &description);
    // Notices in their own tone, titled by their text: a warning (something to do first) and a danger
    // (something that did not happen).
    Q_INVOKABLE int showWarningMessage(const QString &title, const QString &description = {});
    Q_INVOKABLE int showDangerMessage(const QString &title, const QString &description = {});
    Q_INVOKABLE int showPersistentOfflineMessage();
    Q_INVOKABLE void hidePersistentOfflineMessage();
    // The older family: showError(error response data) and showErrorMessage with the default message.
    int showError(const QJsonValue &errorData);
    Q_INVOKABLE int showLegacyErrorMessage(const QString &message = QStringLiteral("Something went wrong "));
    Q_INVOKABLE void dismiss(int id);

    struct Item {
        int id;
        QString kind; // "error", "success", "warning", "danger", "offline"
        QString title;
        QString text;
        int durationMs; // 0: until hidden
        ClockTimer *timer;
    };
    const QList<Item> &items() const { return m_items; }

    static ToastCenter &instance();

signals:
    void countChanged();
    void shown(const QString &kind, const QString &title, const QString &text);

private:
    int add(const QString &kind, const QString &title, const QString &text, int durationMs);
    QList<Item> m_items;
    int m_nextId = 1;
};

inline ToastCenter &toasts()
{
    return ToastCenter::instance();
}

class MessageBoxCenter : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool visible READ visible NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString text READ text NOTIFY changed)
    Q_PROPERTY(QStringList buttons READ buttons NOTIFY changed)
public:
    struct Button {
        QString text;
        std::function<void()> action; // may be empty: the button only closes
    };

    explicit MessageBoxCenter(QObject *parent = nullptr);
    void show(const QString &title, const QString &text, const QList<Button> &buttons = {});
    Q_INVOKABLE void showBox(const QString &title, const QString &text) { show(title, text); }
    Q_INVOKABLE void press(int index); // closes, then runs the button's action
    Q_INVOKABLE void close();

    bool visible() const { return m_visible; }
    QString title() const { return m_title; }
    QString text() const { return m_text; }
    QStringList buttons() const;

    static MessageBoxCenter &instance();

signals:
    void changed();

private:
    bool m_visible = false;
    QString m_title;
    QString m_text;
    QList<Button> m_buttons;
};

inline MessageBoxCenter &messageBoxes()
{
    return MessageBoxCenter::instance();
}

// Error text of any value (see extractError in the backend notes): text as is, lists and objects item
// by item, anything else "Something went wrong ".
QString extractError(const QJsonValue &value);

} // namespace korvana
