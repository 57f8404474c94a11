/*
 * Loads a course's checkout data through a coroutine and derives the screen's texts from it for
 * QML. reload() bumps a generation number and starts load(). load() turns failures into a message
 * and calls back only while the object is alive, and the callback drops results from older
 * generations. Every getter re-derives its value from m_data on each read, and one changed()
 * signal notifies all properties.
 */
#include "CheckoutLogic.h"

#include "BackendError.h"
#include "CheckoutRules.h"
#include "DateFormat.h"
#include "PaymentQueries.h"
#include "PaymentScreenText.h"

#include <QJsonArray>

#include <QCoroTask>

#include <functional>

using namespace korvana;
using namespace korvana::courses;

namespace {

// Parameters are taken by value, so the coroutine frame owns them across its suspension.
QCoro::Task<void> load(
    QString courseId, int generation, std::shared_ptr<bool> alive, std::function<void(int, QJsonObject, QString)> done)
{
    QJsonObject data;
    QString error;
    try {
        data = co_await fetchCheckoutData(courseId);
    } catch (const BackendError &e) {
        // A BackendError with an empty message, or any other std::exception, gives the generic
        // text.
        error = e.message.isEmpty() ? QStringLiteral("Failed to load checkout data") : e.message;
    } catch (const std::exception &) {
        error = QStringLiteral("Failed to load checkout data");
    }
    // The destructor sets alive to false. Checking it keeps the callback, which captures the
    // object, from running after destruction.
    if (*alive)
        done(generation, data, error);
}

} // namespace

CheckoutLogic::CheckoutLogic(QObject *parent)
    : QObject(parent)
{
}

CheckoutLogic::~CheckoutLogic()
{
    *m_alive = false;
}

void CheckoutLogic::setCourseId(const QString &id)
{
    // m_load > 0 means a load has already started. Setting the same id before any load, such as
    // the initial empty id, still triggers reload().
    if (m_courseId == id && m_load > 0)
        return;
    m_courseId = id;
    reload();
}

void CheckoutLogic::setLanguage(const QString &language)
{
    if (m_language == language)
        return;
    m_language = language;
    emit changed();
}

void CheckoutLogic::setSupportNumber(const QString &number)
{
    if (m_supportNumber == number)
        return;
    m_supportNumber = number;
    emit changed();
}

void CheckoutLogic::reload()
{
    // Each reload gets a new generation; only the callback whose generation still equals m_load
    // writes its result.
    const int generation = ++m_load;
    m_status = QStringLiteral("loading");
    m_error.clear();
    emit changed();
    // The task is started and not awaited; its result reaches the object only through the
    // callback.
    [[maybe_unused]] auto task
        = load(m_courseId, generation, m_alive, [this](int generation, QJsonObject data, QString error) {
              if (generation != m_load)
                  return; // a newer load runs
              // On failure, data is still an empty object, so the getters fall back to empty
              // values instead of keeping the previous course.
              m_data = data;
              m_error = error;
              m_status = error.isEmpty() ? QStringLiteral("ready") : QStringLiteral("error");
              emit changed();
          });
}

QString CheckoutLogic::title() const
{
    // The title is read in English whatever m_language is; whatsAppMessage() uses it too.
    return localText(
        m_data.value(QLatin1String("course")).toObject().value(QLatin1String("title")), QStringLiteral("en"));
}

QStringList CheckoutLogic::benefits() const
{
    return checkoutBenefits(m_data.value(QLatin1String("course")).toObject().value(QLatin1String("benefits")));
}

bool CheckoutLogic::hasBanner() const
{
    // True only when banner is a JSON object; banner() gives an empty map for an empty object.
    return m_data.value(QLatin1String("promotion_context")).toObject().value(QLatin1String("banner")).isObject();
}

QVariantMap CheckoutLogic::banner() const
{
    const QJsonObject b
        = m_data.value(QLatin1String("promotion_context")).toObject().value(QLatin1String("banner")).toObject();
    if (b.isEmpty())
        return {};
    const QString endAt = b.value(QLatin1String("endAt")).toString();
    return {
        { QStringLiteral("title"), localText(b.value(QLatin1String("title")), m_language) },
        { QStringLiteral("description"), localText(b.value(QLatin1String("description")), m_language) },
        { QStringLiteral("imageUrl"), b.value(QLatin1String("imageUrl")).toString() },
        { QStringLiteral("endAt"), endAt },
        { QStringLiteral("endDateText"), frame::formatNepaliDate(endAt) },
    };
}

QVariantList CheckoutLogic::plans() const
{
    const QJsonArray tiers = m_data.value(QLatin1String("pricing_tiers")).toArray();
    // The plan entries are derived from the tiers together with the promotion context. Below, each
    // label is localised, and hasDeal is set when dealText is non-empty.
    const QJsonArray entries = checkoutPlanEntries(tiers, m_data.value(QLatin1String("promotion_context")));
    QVariantList out;
    for (const QJsonValue &e : entries) {
        const QJsonObject o = e.toObject();
        QVariantMap m = o.toVariantMap();
        m.insert(QStringLiteral("label"), localText(o.value(QLatin1String("label")), m_language));
        m.insert(QStringLiteral("hasDeal"), !o.value(QLatin1String("dealText")).toString().isEmpty());
        out << m;
    }
    return out;
}

QVariantList CheckoutLogic::faqs() const
{
    return checkoutFaqs(m_language, m_supportNumber).toVariantList();
}

QString CheckoutLogic::whatsAppMessage() const
{
    return checkoutWhatsAppMessage(title());
}

QString CheckoutLogic::planPath(int index) const
{
    const QJsonArray tiers = m_data.value(QLatin1String("pricing_tiers")).toArray();
    // An out-of-range index gives an empty string, as does any index before loading, when tiers is
    // empty. The tier's id is passed as its raw JSON value.
    if (index < 0 || index >= tiers.size())
        return {};
    return paymentUploadPath(m_courseId, tiers.at(index).toObject().value(QLatin1String("id")));
}
