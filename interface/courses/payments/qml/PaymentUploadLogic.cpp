/*
 * Drives the payment upload screen. The course comes from the shared course store when it has
 * data, otherwise from m_paymentCourse. followCourse() passes it to the PaymentHandler, which
 * computes the order summary and submits. Picked files are prepared off the main thread by
 * ProofPreparer, and each preparer number is mapped back to the handler's pick. The handler's
 * notices are translated by key, the payment QR is downloaded and saved as PNG, and one changed()
 * signal covers every property.
 */
#include "PaymentUploadLogic.h"

#include "CourseRecords.h"
#include "CourseServices.h"
#include "HttpTransport.h"
#include "PaymentHandler.h"
#include "PaymentQueries.h"
#include "PaymentRecords.h"
#include "PaymentScreenText.h"
#include "ProofImage.h"
#include "Query.h"
#include "SupabaseClient.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QSaveFile>
#include <QStandardPaths>

#include <QCoroTask>

using namespace korvana;
using namespace korvana::courses;

namespace {

// The handler's notices by their English title: the key of both texts in the tables.
QString noticeKey(const QString &title)
{
    // Titles not in this table give an empty key, which the notice handler passes through
    // untranslated.
    static const QHash<QString, QString> keys {
        { QStringLiteral("Missing Details"), QStringLiteral("missing_details") },
        { QStringLiteral("Could not load course"), QStringLiteral("course_not_loaded") },
        { QStringLiteral("Pricing unavailable"), QStringLiteral("pricing_unavailable") },
        { QStringLiteral("Submission Failed"), QStringLiteral("submission_failed") },
        { QStringLiteral("Price changed"), QStringLiteral("price_changed") },
        { QStringLiteral("Unsupported image"), QStringLiteral("unsupported_image") },
    };
    return keys.value(title);
}

// Sends the session's headers; any failed response gives empty bytes.
QCoro::Task<QByteArray> download(QUrl url)
{
    HttpRequest r;
    r.url = url;
    r.headers = supabase().authHeaders();
    r.timeoutMs = 20000;
    const HttpResponse res = co_await http().send(r);
    co_return res.ok() ? res.body : QByteArray();
}

// The first of these folders that exists, else home (a dialog opened on a missing folder shows another).
QUrl firstFolder(std::initializer_list<QStandardPaths::StandardLocation> locations)
{
    // writableLocation may be empty, or may name a folder not yet created, so both cases are
    // checked.
    for (const auto location : locations) {
        const QString dir = QStandardPaths::writableLocation(location);
        if (!dir.isEmpty() && QFileInfo(dir).isDir())
            return QUrl::fromLocalFile(dir);
    }
    return QUrl::fromLocalFile(QDir::homePath());
}

} // namespace

PaymentUploadLogic::PaymentUploadLogic(QObject *parent)
    : QObject(parent)
    , m_handler(new PaymentHandler(this))
    , m_preparer(new ProofPreparer(this))
    , m_paymentCourse(new Query(paymentCourseQuery(QString()), this))
{
    connect(m_handler, &PaymentHandler::orderChanged, this, &PaymentUploadLogic::changed);
    connect(m_handler, &PaymentHandler::submitted, this, &PaymentUploadLogic::submitted);
    // There are three cases. An unknown title passes title and text unchanged; unsupported_image
    // gets a translated title with the handler's own text; every other key gets both texts
    // translated.
    connect(m_handler, &PaymentHandler::notice, this, [this](const QString &title, const QString &text) {
        const QString key = noticeKey(title);
        if (key.isEmpty() || key == QLatin1String("unsupported_image")) {
            // The refusal's own reason stays (it names the file's problem).
            emit notice(
                key.isEmpty() ? title : paymentText(QStringLiteral("notice.%1.title").arg(key), m_language), text);
            return;
        }
        emit notice(paymentText(QStringLiteral("notice.%1.title").arg(key), m_language),
            paymentText(QStringLiteral("notice.%1.text").arg(key), m_language));
    });
    // m_picks maps the preparer's number to the handler's pick; take() removes the entry, since
    // each number is answered once.
    connect(m_preparer, &ProofPreparer::prepared, this, [this](int number, const PreparedProof &proof) {
        // m_preparing counts outstanding preparations and drops with every answer, prepared or
        // refused.
        --m_preparing;
        const int pick = m_picks.take(number);
        m_handler->acceptPick(pick, proof);
        emit changed();
    });
    connect(m_paymentCourse, &Query::changed, this, &PaymentUploadLogic::followCourse);
    // Store updates for other courses are ignored.
    connect(&useCourseStore(), &CourseStore::changed, this, [this](const QString &id) {
        if (id == m_courseId)
            followCourse();
    });
}

PaymentUploadLogic::~PaymentUploadLogic()
{
    *m_alive = false;
}

void PaymentUploadLogic::setCourseId(const QString &id)
{
    if (m_courseId == id)
        return;
    m_courseId = id;
    // When the store already holds successful, non-empty data, the query is given an empty id and
    // the course comes from the store; otherwise the query fetches it by id.
    const CourseEntry *entry = useCourseStore().courseById(id);
    const bool stored = entry && entry->status == QLatin1String("success") && !entry->data.isEmpty();
    m_paymentCourse->setOptions(paymentCourseQuery(stored ? QString() : id));
    followCourse();
}

void PaymentUploadLogic::setTierId(const QString &id)
{
    if (m_tierId == id)
        return;
    m_tierId = id;
    // A numeric id becomes a JSON number: "3" gives 3, while "basic" stays a string.
    bool numeric = false;
    const qint64 n = id.toLongLong(&numeric);
    m_handler->setTierId(numeric ? QJsonValue(n) : QJsonValue(id));
    emit changed();
}

void PaymentUploadLogic::setLanguage(const QString &language)
{
    if (m_language == language)
        return;
    m_language = language;
    emit changed();
}

QJsonObject PaymentUploadLogic::course() const
{
    // Store data takes precedence over the query's result.
    const CourseEntry *entry = useCourseStore().courseById(m_courseId);
    if (entry && !entry->data.isEmpty())
        return entry->data;
    return m_paymentCourse->json().toObject();
}

bool PaymentUploadLogic::courseLoading() const
{
    const CourseEntry *entry = useCourseStore().courseById(m_courseId);
    if (entry && !entry->data.isEmpty())
        return false;
    // A refetch after a success does not count as loading; only a pending query, or one still
    // fetching with no success yet, does.
    return m_paymentCourse->isPending() || (m_paymentCourse->isFetching() && !m_paymentCourse->isSuccess());
}

void PaymentUploadLogic::followCourse()
{
    // The third argument tells the handler whether the course has settled.
    m_handler->setCourse(m_courseId, course(), !courseLoading());
    emit changed();
}

QString PaymentUploadLogic::status() const
{
    if (courseLoading())
        return QStringLiteral("loading");
    // Once loading ends, a missing order summary means "error".
    return m_handler->orderSummary() ? QStringLiteral("ready") : QStringLiteral("error");
}

QString PaymentUploadLogic::itemText() const
{
    const QJsonObject c = course();
    QString tierLabel;
    // The last matching tier wins; with no match the text ends in " ()".
    for (const QJsonValue &t : c.value(QLatin1String("pricing_tiers")).toArray())
        if (idText(t.toObject().value(QLatin1String("id"))) == m_tierId)
            tierLabel = localText(t.toObject().value(QLatin1String("label")), QStringLiteral("en"));
    return localText(c.value(QLatin1String("title")), QStringLiteral("en")) + QStringLiteral(" (") + tierLabel
        + QLatin1Char(')');
}

QString PaymentUploadLogic::baseText() const
{
    const auto s = m_handler->orderSummary();
    // The amounts are labelled NPR whatever currency the course has.
    return s ? moneyText(QStringLiteral("NPR"), s->basePrice) : QString();
}

bool PaymentUploadLogic::hasSaving() const
{
    const auto s = m_handler->orderSummary();
    return s && s->savingsAmount.paisa() > 0;
}

QString PaymentUploadLogic::promotionLabel() const
{
    const auto s = m_handler->orderSummary();
    const QString label = s ? s->promotionLabel.toString() : QString();
    // An empty promotion label falls back to the translated generic one.
    return label.isEmpty() ? paymentText(QStringLiteral("upload.promotion"), m_language) : label;
}

QString PaymentUploadLogic::savingText() const
{
    const auto s = m_handler->orderSummary();
    return s ? moneyText(QStringLiteral("NPR"), s->savingsAmount) : QString();
}

QString PaymentUploadLogic::totalText() const
{
    const auto s = m_handler->orderSummary();
    return s ? moneyText(QStringLiteral("NPR"), s->finalPrice) : QString();
}

QString PaymentUploadLogic::qrUrl() const
{
    return supabase().storage().from(QStringLiteral("kor-vana")).getPublicUrl(QStringLiteral("payment/qr_detail.jpeg"));
}

QUrl PaymentUploadLogic::qrSaveFolder() const
{
    return firstFolder({ QStandardPaths::DownloadLocation, QStandardPaths::PicturesLocation });
}

QUrl PaymentUploadLogic::proofFolder() const
{
    return firstFolder({ QStandardPaths::PicturesLocation, QStandardPaths::DownloadLocation });
}

void PaymentUploadLogic::pickFile(const QUrl &file)
{
    if (!file.isValid() || file.isEmpty())
        return; // a cancelled choice changes nothing
    // The handler's pick is taken first. The preparer's number is then mapped to it, so the answer
    // finds its pick.
    const int pick = m_handler->beginPick();
    const int number = m_preparer->prepare(file.isLocalFile() ? file.toLocalFile() : file.toString());
    m_picks.insert(number, pick);
    ++m_preparing;
    emit changed();
}

void PaymentUploadLogic::saveQr(const QUrl &file)
{
    // Only one save runs at a time; m_savingQr blocks new saves until this one reports.
    if (m_savingQr || file.isEmpty())
        return;
    m_savingQr = true;
    emit changed();
    const std::shared_ptr<bool> alive = m_alive;
    const QString path = file.isLocalFile() ? file.toLocalFile() : file.toString();
    auto run
        = [](PaymentUploadLogic *self, std::shared_ptr<bool> alive, QUrl source, QString path) -> QCoro::Task<void> {
        const QByteArray bytes = co_await download(source);
        if (!*alive)
            co_return;
        // The file is named .png, so the picture is written as one whatever the service stored.
        const QImage image = QImage::fromData(bytes);
        bool ok = false;
        if (!image.isNull()) {
            QSaveFile out(path);
            // QSaveFile replaces the target only on commit, so a failed write leaves any existing
            // file unchanged.
            ok = out.open(QIODevice::WriteOnly) && image.save(&out, "PNG") && out.commit();
        }
        // The flag is cleared before the outcome is emitted, so a handler of qrSaved or notice can
        // start another save.
        self->m_savingQr = false;
        emit self->changed();
        if (ok)
            emit self->qrSaved(path);
        else
            emit self->notice(paymentText(QStringLiteral("upload.error"), self->m_language),
                paymentText(QStringLiteral("upload.qr_save_failed"), self->m_language));
    };
    [[maybe_unused]] auto task = run(this, alive, QUrl(qrUrl()), path);
}

void PaymentUploadLogic::retry()
{
    // A failed query is refetched; otherwise the course is fetched again into the store.
    if (m_paymentCourse->isError())
        m_paymentCourse->refetch();
    else [[maybe_unused]]
        auto task = useCourseStore().fetchCourseData(m_courseId);
}

void PaymentUploadLogic::close()
{
    m_handler->close();
}

// The handler is exposed as a QObject so that QML can reach its own properties.
QObject *PaymentUploadLogic::handlerObject() const
{
    return m_handler;
}
