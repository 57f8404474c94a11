/*
 * Shows the payment history through a Query. Each change of the query rescans the rows for proof
 * thumbnails and then emits changed(). Every thumbnail is read once per screenshot path: first
 * from the authenticated address, then from the public one, and it is stored as a data address.
 * m_thumbnails holds finished results, m_loading holds reads in flight, and m_alive stops
 * coroutines from touching the object once it is destroyed.
 */
#include "PaymentHistoryLogic.h"

#include "CourseQueries.h"
#include "CourseServices.h"
#include "HttpTransport.h"
#include "Log.h"
#include "PaymentQueries.h"
#include "PaymentScreenText.h"
#include "Pricing.h"
#include "Query.h"
#include "QueryClient.h"
#include "SupabaseClient.h"

#include <QJsonArray>
#include <QMimeDatabase>

#include <QCoroTask>

using namespace korvana;
using namespace korvana::courses;

namespace {

// Any response that is not ok gives empty bytes, so callers treat a failure the same as an empty
// body. Requests time out after 20 seconds.
QCoro::Task<QByteArray> readObject(QString url, bool authenticated)
{
    HttpRequest r;
    r.url = QUrl(url);
    if (authenticated)
        r.headers = supabase().authHeaders();
    r.timeoutMs = 20000;
    const HttpResponse res = co_await http().send(r);
    co_return res.ok() ? res.body : QByteArray();
}

// The MIME type is sniffed from the bytes; any non-image content gives an empty string, which
// makes the caller try the other address.
QString dataAddress(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return {};
    const QString mime = QMimeDatabase().mimeTypeForData(bytes).name();
    if (!mime.startsWith(QLatin1String("image/")))
        return {};
    return QStringLiteral("data:%1;base64,%2").arg(mime, QString::fromLatin1(bytes.toBase64()));
}

} // namespace

PaymentHistoryLogic::PaymentHistoryLogic(QObject *parent)
    : QObject(parent)
    , m_history(new Query(paymentHistoryQuery(), this))
{
    // Thumbnails are scanned before notifying, so new proof paths start loading as soon as the
    // rows arrive.
    connect(m_history, &Query::changed, this, [this] {
        loadThumbnails();
        emit changed();
    });
}

PaymentHistoryLogic::~PaymentHistoryLogic()
{
    *m_alive = false;
}

void PaymentHistoryLogic::setLanguage(const QString &language)
{
    if (m_language == language)
        return;
    m_language = language;
    emit changed();
}

QString PaymentHistoryLogic::status() const
{
    const QJsonValue rows = m_history->json();
    // Cached rows take precedence: a failed or running refetch that still has an earlier array
    // reports "ready" or "empty" rather than "error" or "loading".
    if (m_history->isSuccess() || rows.isArray())
        return m_history->json().toArray().isEmpty() ? QStringLiteral("empty") : QStringLiteral("ready");
    return m_history->isError() ? QStringLiteral("error") : QStringLiteral("loading");
}

QString PaymentHistoryLogic::countText() const
{
    // Data that is not an array counts as 0 and uses the plural text with "0".
    const qsizetype n = m_history->json().toArray().size();
    return paymentText(n == 1 ? QStringLiteral("history.count_one") : QStringLiteral("history.count_other"), m_language,
        { { QStringLiteral("count"), QString::number(n) } });
}

QVariantList PaymentHistoryLogic::payments() const
{
    QVariantList out;
    for (const QJsonValue &v : m_history->json().toArray()) {
        QVariantMap m = v.toObject().toVariantMap();
        const QJsonObject course = v.toObject().value(QLatin1String("course")).toObject();
        m.insert(QStringLiteral("title"), localText(course.value(QLatin1String("title")), m_language));
        const QString status = v.toObject().value(QLatin1String("status")).toString();
        // A translation equal to the full key "payments.status.<status>" is treated as missing,
        // and the record's own statusLabel is used instead.
        const QString key = QStringLiteral("status.") + status;
        const QString translated = paymentText(key, m_language);
        m.insert(QStringLiteral("statusText"),
            translated == QStringLiteral("payments.") + key ? m.value(QStringLiteral("statusLabel")) : translated);
        const QString path = v.toObject().value(QLatin1String("payment_screenshot_path")).toString();
        // An unknown or unreadable path gives an empty string. The thumbnail then falls back to
        // the course image, and hasProof is false.
        const QString proof = m_thumbnails.value(path);
        m.insert(QStringLiteral("thumbnailUrl"),
            !proof.isEmpty() ? proof : v.toObject().value(QLatin1String("courseImageUrl")).toString());
        m.insert(QStringLiteral("hasProof"), !proof.isEmpty());
        // A discount that cannot be parsed counts as zero, and no discountText is added.
        const Money discount = Money::fromJson(v.toObject().value(QLatin1String("discount_amount"))).value_or(Money());
        if (discount.paisa() != 0) {
            m.insert(QStringLiteral("discountText"),
                frame::Translations::instance().translate(QStringLiteral("settings.payment_history.offer_discount"),
                    { { QStringLiteral("currency"), v.toObject().value(QLatin1String("currency")).toString() },
                        { QStringLiteral("amount"), groupThousands(discount) } },
                    m_language));
        }
        m.insert(QStringLiteral("offerText"),
            frame::Translations::instance().translate(
                QStringLiteral("settings.payment_history.offer_applied"), {}, m_language));
        out << m;
    }
    return out;
}

bool PaymentHistoryLogic::refreshing() const
{
    return m_history->isFetching();
}

void PaymentHistoryLogic::refresh()
{
    refreshEnrollmentAccessQueries(queryClient(), useEnrollmentStatusCache());
}

void PaymentHistoryLogic::retry()
{
    m_history->refetch();
}

void PaymentHistoryLogic::loadThumbnails()
{
    for (const QJsonValue &v : m_history->json().toArray()) {
        const QJsonObject p = v.toObject();
        const QString path = p.value(QLatin1String("payment_screenshot_path")).toString();
        // Paths already resolved, including those stored as "", and paths still loading are
        // skipped, so each path is read at most once per object.
        if (path.isEmpty() || m_thumbnails.contains(path) || m_loading.contains(path))
            continue;
        m_loading.insert(path);
        // The coroutine gets a raw self plus the alive flag, and checks the flag after every await
        // before touching members.
        auto run = [](PaymentHistoryLogic *self, std::shared_ptr<bool> alive, QString path, QString privateUrl,
                       QString publicUrl) -> QCoro::Task<void> {
            QByteArray bytes = co_await readObject(privateUrl, true);
            if (!*alive)
                co_return;
            // The public address is tried only when the private read did not produce an image.
            if (dataAddress(bytes).isEmpty()) {
                bytes = co_await readObject(publicUrl, false);
                if (!*alive)
                    co_return;
            }
            self->m_loading.remove(path);
            // An empty result is stored as well, so an unreadable proof is not retried and its
            // path leaves m_loading.
            self->m_thumbnails.insert(path, dataAddress(bytes));
            emit self->changed();
        };
        // The task is not awaited; it reports back only through its own changed() emission.
        [[maybe_unused]] auto task = run(this, m_alive, path, p.value(QLatin1String("screenshotUrl")).toString(),
            p.value(QLatin1String("screenshotPublicUrl")).toString());
    }
}
