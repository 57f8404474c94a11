/*
 * Holds the toast list drawn by QML, the single message box, and the text that error toasts show.
 * ToastCenter is a list model: add gives each toast a rising id, appends it with the model's
 * insert notifications and, for a positive duration, starts a single-shot ClockTimer that
 * dismisses it; dismiss removes it by id. The show methods only choose kind, title and duration
 * for add. extractError and valueText call each other to flatten nested JSON into text.
 * MessageBoxCenter keeps title, text, buttons and visibility, emitting changed on every change.
 */
#include "Toasts.h"
#include "CompositionRoot.h"

#include "Clock.h"
#include "JsonText.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace korvana {

namespace {
// Text for one item inside an array or object: booleans, null and undefined as words, numbers
// through json::compact, strings, arrays and objects through extractError.
QString valueText(const QJsonValue &v)
{
    switch (v.type()) {
    case QJsonValue::Bool:
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double:
        return QString::fromUtf8(json::compact(v));
    case QJsonValue::Null:
        return QStringLiteral("null");
    case QJsonValue::Undefined:
        return QStringLiteral("undefined");
    default:
        return extractError(v);
    }
}
} // namespace

// Array items are each preceded by two spaces: ["a", true] gives "  a  true". Object entries
// become "- key: value \n " in QJsonObject's key order, with ":\n " when the value is an array,
// plus one final space: {"name": "taken"} gives "- name: taken \n  ".
QString extractError(const QJsonValue &value)
{
    if (value.isString())
        return value.toString();
    if (value.isArray()) {
        QString out;
        for (const QJsonValue &item : value.toArray())
            out += QStringLiteral("  ") + valueText(item);
        return out;
    }
    if (value.isObject()) {
        const QJsonObject o = value.toObject();
        QString out;
        for (auto it = o.begin(); it != o.end(); ++it)
            out += QStringLiteral("- ") + it.key()
                + (it.value().isArray() ? QStringLiteral(":\n ") : QStringLiteral(": ")) + valueText(it.value())
                + QStringLiteral(" \n ");
        return out + QLatin1Char(' ');
    }
    // A top-level null, boolean, number or undefined gets this fixed text, trailing space
    // included.
    return QStringLiteral("Something went wrong ");
}

ToastCenter::ToastCenter(QObject *parent)
    : QAbstractListModel(parent)
{
}

int ToastCenter::rowCount(const QModelIndex &parent) const
{
    // A flat list: only the invalid root index has rows.
    return parent.isValid() ? 0 : int(m_items.size());
}

QVariant ToastCenter::data(const QModelIndex &index, int role) const
{
    // Out-of-range rows and unknown roles give an empty QVariant.
    if (!index.isValid() || index.row() >= m_items.size())
        return {};
    const Item &it = m_items.at(index.row());
    switch (role) {
    case IdRole:
        return it.id;
    case KindRole:
        return it.kind;
    case TitleRole:
        return it.title;
    case TextRole:
        return it.text;
    case DurationRole:
        return it.durationMs;
    case PersistentRole:
        // Derived, not stored: true only for duration 0, such as the offline toast.
        return it.durationMs == 0;
    }
    return {};
}

QHash<int, QByteArray> ToastCenter::roleNames() const
{
    return { { IdRole, "toastId" }, { KindRole, "kind" }, { TitleRole, "title" }, { TextRole, "text" },
        { DurationRole, "duration" }, { PersistentRole, "persistent" } };
}

int ToastCenter::add(const QString &kind, const QString &title, const QString &text, int durationMs)
{
    // Ids only grow, so a removed toast's id is not handed out again and a late dismiss with it
    // finds nothing.
    const int id = m_nextId++;
    ClockTimer *timer = nullptr;
    // Zero or negative durations get no timer, so such a toast stays until dismissed; the timer's
    // callback carries only the id.
    if (durationMs > 0)
        timer = ClockTimer::singleShot(durationMs, this, [this, id] { dismiss(id); });
    // The row is appended inside begin/endInsertRows so views see it before countChanged and shown
    // go out.
    beginInsertRows({}, int(m_items.size()), int(m_items.size()));
    m_items.append({ id, kind, title, text, durationMs, timer });
    endInsertRows();
    emit countChanged();
    emit shown(kind, title, text);
    return id;
}

void ToastCenter::dismiss(int id)
{
    // Unknown ids are ignored; only the first match is removed.
    for (int i = 0; i < m_items.size(); ++i) {
        if (m_items.at(i).id != id)
            continue;
        // Deleted later rather than at once because dismiss runs from inside this timer's own
        // timeout when it expires.
        if (m_items.at(i).timer)
            m_items.at(i).timer->deleteLater();
        beginRemoveRows({}, i, i);
        m_items.removeAt(i);
        endRemoveRows();
        emit countChanged();
        return;
    }
}

int ToastCenter::showErrorMessage(const QString &description)
{
    return add(QStringLiteral("error"), QStringLiteral("Error:"), description, kErrorMs);
}

int ToastCenter::showSuccessMessage(const QString &title, const QString &description)
{
    return add(QStringLiteral("success"), title, description, kSuccessMs);
}

int ToastCenter::showWarningMessage(const QString &title, const QString &description)
{
    return add(QStringLiteral("warning"), title, description, kNoticeMs);
}

int ToastCenter::showDangerMessage(const QString &title, const QString &description)
{
    return add(QStringLiteral("danger"), title, description, kNoticeMs);
}

int ToastCenter::showPersistentOfflineMessage()
{
    // At most one offline toast: when one is shown, its id is returned instead of adding a second.
    for (const Item &it : std::as_const(m_items))
        if (it.kind == QLatin1String("offline"))
            return it.id;
    return add(QStringLiteral("offline"), QStringLiteral("No Network Connection"),
        QStringLiteral("You are currently offline."), 0);
}

void ToastCenter::hidePersistentOfflineMessage()
{
    for (const Item &it : std::as_const(m_items))
        if (it.kind == QLatin1String("offline")) {
            // Returns right after dismiss, which changes m_items while this loop walks it.
            dismiss(it.id);
            return;
        }
}

int ToastCenter::showError(const QJsonValue &errorData)
{
    QString text = extractError(errorData);
    // Trims the trailing whitespace extractError leaves, such as the " \n  " after object entries;
    // leading spaces of array items stay.
    while (!text.isEmpty() && text.back().isSpace())
        text.chop(1);
    return add(QStringLiteral("error"), QStringLiteral("Error"), text, kErrorMs);
}

int ToastCenter::showLegacyErrorMessage(const QString &message)
{
    return add(QStringLiteral("error"), QStringLiteral("Error"), message, kErrorMs);
}

ToastCenter &ToastCenter::instance()
{
    // Built once on first use, with no parent, after composition::lazyCreation is called with its
    // name; never deleted.
    static ToastCenter *t = (composition::lazyCreation("ToastCenter"), new ToastCenter());
    return *t;
}

MessageBoxCenter::MessageBoxCenter(QObject *parent)
    : QObject(parent)
{
}

void MessageBoxCenter::show(const QString &title, const QString &text, const QList<Button> &buttons)
{
    m_title = title;
    m_text = text;
    // An empty list becomes one "OK" with no action, so the box can always be closed.
    m_buttons = buttons.isEmpty() ? QList<Button> { { QStringLiteral("OK"), {} } } : buttons;
    m_visible = true;
    emit changed();
}

void MessageBoxCenter::press(int index)
{
    // Out-of-range indexes, from QML or otherwise, are ignored.
    if (index < 0 || index >= m_buttons.size())
        return;
    // The action is copied and the box closed before it runs, so an action that shows a new box is
    // not hidden by this close, and replacing m_buttons does not free the function while it runs.
    const auto action = m_buttons.at(index).action;
    close();
    if (action)
        action();
}

void MessageBoxCenter::close()
{
    // Title, text and buttons are kept; only visibility changes.
    m_visible = false;
    emit changed();
}

QStringList MessageBoxCenter::buttons() const
{
    // Only labels reach QML; press maps an index back to its action.
    QStringList out;
    for (const Button &b : m_buttons)
        out << b.text;
    return out;
}

MessageBoxCenter &MessageBoxCenter::instance()
{
    static MessageBoxCenter *m = (composition::lazyCreation("MessageBoxCenter"), new MessageBoxCenter());
    return *m;
}

} // namespace korvana
