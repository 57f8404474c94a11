/*
 * Computes the buy button's state on demand. Each property getter calls state(), which takes the
 * course from the `course` property, or from the course store by id when that is empty. It
 * combines the course with the enrollment rows of one Query and hands both to purchaseButton.
 * Nothing is cached, so the change sources (the enrollment query, the store entry for this course
 * and the setters) only emit changed and QML reads again. Labels are looked up by key in the
 * current language.
 */
#include "PurchaseButtonLogic.h"

#include "AccessRules.h"
#include "CheckoutRules.h"
#include "CourseQueries.h"
#include "CourseRecords.h"
#include "CourseServices.h"
#include "PaymentScreenText.h"
#include "Query.h"

using namespace korvana;
using namespace korvana::courses;

struct PurchaseButtonLogic::State {
    PurchaseButton button;
};

PurchaseButtonLogic::PurchaseButtonLogic(QObject *parent)
    : QObject(parent)
    , m_enrollment(new Query(enrollmentDetailsQuery(), this))
{
    connect(m_enrollment, &Query::changed, this, &PurchaseButtonLogic::changed);
    // Store updates matter only while no explicit course is set, because course() does not read
    // the store once `course` holds one.
    connect(&useCourseStore(), &CourseStore::changed, this, [this](const QString &id) {
        if (id == m_courseId && m_course.isEmpty())
            emit changed();
    });
}

void PurchaseButtonLogic::setCourseId(const QString &id)
{
    if (m_courseId == id)
        return;
    m_courseId = id;
    emit changed();
}

void PurchaseButtonLogic::setCourse(const QVariant &course)
{
    m_course = QJsonObject::fromVariantMap(course.toMap());
    emit changed();
}

void PurchaseButtonLogic::setLanguage(const QString &language)
{
    if (m_language == language)
        return;
    m_language = language;
    emit changed();
}

QJsonObject PurchaseButtonLogic::course() const
{
    if (!m_course.isEmpty())
        return m_course;
    const CourseEntry *entry = useCourseStore().courseById(m_courseId);
    return entry ? entry->data : QJsonObject();
}

PurchaseButtonLogic::State PurchaseButtonLogic::state() const
{
    QJsonObject c = course();
    if (c.isEmpty())
        return {}; // nothing to sell until the course is known
    // A course passed without an id gets the screen's courseId, so the enrollment match below has
    // a value to compare.
    if (!c.contains(QLatin1String("id")))
        c.insert(QStringLiteral("id"), m_courseId);
    const bool free = CourseSummary::fromJson(c).isFree();
    // Rows count as loading while the query has no result yet, or while it fetches without a prior
    // success. A refetch after a success keeps using the old rows.
    const bool rowsLoading = m_enrollment->isPending() || (m_enrollment->isFetching() && !m_enrollment->isSuccess());
    const AccessState enrolled = enrolledFromRows(
        EnrollmentRecord::listFromJson(m_enrollment->json()), c.value(QLatin1String("id")), rowsLoading);
    return { purchaseButton(c, free, enrolled.value, enrolled.isLoading) };
}

bool PurchaseButtonLogic::isVisible() const
{
    return state().button.visible;
}

bool PurchaseButtonLogic::placeholder() const
{
    return state().button.placeholder;
}

bool PurchaseButtonLogic::hasPromotion() const
{
    return state().button.hasPromotion;
}

QString PurchaseButtonLogic::promotionTitle() const
{
    return localText(state().button.promotionTitle, m_language);
}

QString PurchaseButtonLogic::heading() const
{
    const PurchaseButton b = state().button;
    // Only whether the helper produced a heading is used. The shown words come from localized
    // keys, chosen by whether there is an offer.
    if (b.heading.isEmpty())
        return {};
    return paymentText(
        b.hasPromotion ? QStringLiteral("fab.access_offer") : QStringLiteral("fab.enroll_now"), m_language);
}

QString PurchaseButtonLogic::caption() const
{
    const PurchaseButton b = state().button;
    if (b.caption.isEmpty())
        return {};
    return paymentText(b.hasPromotion ? QStringLiteral("fab.ends_in") : QStringLiteral("fab.view_details"), m_language);
}

QString PurchaseButtonLogic::countdownEnd() const
{
    return state().button.countdownEnd;
}

QString PurchaseButtonLogic::priceText() const
{
    const QString text = state().button.priceText;
    // The literal "Free" from the shared rule is swapped for its localized form; any other price
    // passes through as it was formatted.
    return text == QLatin1String("Free") ? paymentText(QStringLiteral("fab.free"), m_language) : text;
}

QString PurchaseButtonLogic::target() const
{
    return state().button.target;
}
