/*
 * Adapts the account logic for QML. The sign-in, sign-out and deletion wrappers take the router of
 * the current FrameRoot, or none when there is no FrameRoot. OnboardingForm keeps the form values,
 * the set of touched fields and the current step, validates on every read, and hands the final
 * save to its ProfileSaver. InterestPicker reads the category hierarchy from a query and the
 * selection from the preferences store, and submits through continueWithInterests.
 */
#include "ScreenLogic.h"

#include "AuthProvider.h"
#include "CourseQueries.h"
#include "CourseServices.h"
#include "CourseStore.h"
#include "EnrollmentStatusCache.h"
#include "FrameRoot.h"
#include "FrameServices.h"
#include "Query.h"
#include "TrackingServices.h"

#include <QJsonArray>
#include <QPointer>

namespace korvana::account {

EmailAuthQml::EmailAuthQml(QObject *parent)
    : EmailAuth(frame::FrameRoot::current() ? &frame::FrameRoot::current()->router() : nullptr, parent)
{
}

namespace {
frame::Router *programRouter()
{
    return frame::FrameRoot::current() ? &frame::FrameRoot::current()->router() : nullptr;
}
} // namespace

// The flush hook wraps the tracking flush; the revocation hook is left empty so the SignOut
// constructor installs revokeGoogleToken.
SignOutQml::SignOutQml(QObject *parent)
    : SignOut(programRouter(), SignOutHooks { [] { return home::flushTrackingOnSignOut(); }, {}, true }, parent)
{
}

AccountDeletionQml::AccountDeletionQml(QObject *parent)
    : AccountDeletion(
        programRouter(),
        [] {
            // The callback handed to AccountDeletion clears the active user of both the
            // enrollment-status cache and the course store.
            courses::useEnrollmentStatusCache().setActiveUser(QString());
            courses::useCourseStore().setActiveUser(QString());
        },
        parent)
{
}

// ---- onboarding

OnboardingForm::OnboardingForm(QObject *parent)
    : QObject(parent)
    , m_saver(new ProfileSaver(this))
{
    // Forwarding the saver's changed lets canContinue, which reads isSaving, be re-read when a
    // save starts or ends.
    connect(m_saver, &ProfileSaver::changed, this, &OnboardingForm::changed);
    connect(m_saver, &ProfileSaver::saved, this, &OnboardingForm::saved);
    // reset loads the initial values, so a new form starts from the saved profile when there is
    // one.
    reset();
}

QDate OnboardingForm::today() const
{
    return QDate::currentDate();
}

void OnboardingForm::reset()
{
    const AuthProvider *auth = AuthProvider::current();
    // Without a provider or a saved profile an empty object is used, giving empty fields and the
    // 14-years-ago birth date.
    m_values = ProfileValues::initial(auth && auth->hasProfile() ? auth->profile() : QJsonObject(), today());
    // Clearing the touched set hides every error until fields are changed or Next is pressed.
    m_touched.clear();
    m_step = 1;
    emit changed();
}

QVariantMap OnboardingForm::values() const
{
    return { { QStringLiteral("username"), m_values.username },
        { QStringLiteral("phone_number"), m_values.phone_number },
        { QStringLiteral("dob"), m_values.dob.toString(Qt::ISODate) }, { QStringLiteral("gender"), m_values.gender },
        { QStringLiteral("location_province"), m_values.location_province },
        { QStringLiteral("location_district"), m_values.location_district },
        { QStringLiteral("school"), m_values.school }, { QStringLiteral("education_level"), m_values.education_level },
        { QStringLiteral("current_status"), m_values.current_status } };
}

QVariantMap OnboardingForm::errors() const
{
    // Messages show for the fields the user changed, and for all of a step once "Next" was pressed.
    QVariantMap shown;
    // All fields are validated each time, but a message is shown only for a touched field.
    const QMap<QString, QString> all = validateProfile(m_values, today());
    for (auto it = all.cbegin(); it != all.cend(); ++it) {
        if (m_touched.contains(it.key()))
            shown.insert(it.key(), it.value());
    }
    return shown;
}

bool OnboardingForm::canContinue() const
{
    return !isSaving() && canCompleteStep(m_step, m_values, today());
}

QVariantList OnboardingForm::genderOptionList() const
{
    QVariantList list;
    for (const Option &o : genderOptions())
        list << QVariantMap { { QStringLiteral("value"), o.value }, { QStringLiteral("label"), o.label } };
    return list;
}

QString OnboardingForm::maxDob() const
{
    return today().toString(Qt::ISODate);
}

void OnboardingForm::setField(const QString &name, const QString &value)
{
    if (name == QLatin1String("username"))
        m_values.username = value;
    else if (name == QLatin1String("phone_number"))
        m_values.phone_number = value;
    else if (name == QLatin1String("dob"))
        m_values.dob = QDate::fromString(value, Qt::ISODate);
    else if (name == QLatin1String("gender"))
        m_values.gender = value;
    else if (name == QLatin1String("location_province"))
        m_values.location_province = value; // the old district stays and then fails the province rule
    else if (name == QLatin1String("location_district"))
        m_values.location_district = value;
    else if (name == QLatin1String("school"))
        m_values.school = value;
    else if (name == QLatin1String("education_level"))
        m_values.education_level = value;
    else if (name == QLatin1String("current_status"))
        m_values.current_status = value;
    else
        return;
    m_touched.insert(name);
    emit changed();
}

bool OnboardingForm::next()
{
    // Marking every field of the step touched makes all its errors visible at once.
    for (const QString &f : stepFields(m_step))
        m_touched.insert(f);
    const QMap<QString, QString> all = validateProfile(m_values, today());
    bool failing = false;
    for (const QString &f : stepFields(m_step))
        failing = failing || all.contains(f);
    // Emitted before any early return so the newly shown errors reach the screen even when the
    // step fails.
    emit changed();
    if (failing || isSaving())
        return false;
    if (m_step == 1) {
        m_step = 2;
        emit changed();
        return true;
    }
    const AuthProvider *auth = AuthProvider::current();
    // The task is started and not awaited; the outcome arrives through the forwarded saved signal,
    // and a saved profile counts as an existing row, so no role is sent.
    [[maybe_unused]] auto task = m_saver->save(m_values, auth ? auth->userId() : QString(), auth && auth->hasProfile());
    return true;
}

void OnboardingForm::back()
{
    // Going back is blocked on step 1 and while a save runs.
    if (m_step == 2 && !isSaving()) {
        m_step = 1;
        emit changed();
    }
}

// ---- interests

InterestPicker::InterestPicker(QObject *parent)
    : QObject(parent)
    , m_query(new Query(courses::categoryHierarchyQuery(), this))
{
    connect(m_query, &Query::changed, this, &InterestPicker::changed);
    // Re-notifying on preference changes keeps selection, countWord and position current after
    // each toggle.
    connect(&frame::usePreferencesStore(), &frame::PreferencesStore::changed, this, &InterestPicker::changed);
}

QString InterestPicker::status() const
{
    if (m_query->isSuccess())
        return QStringLiteral("ready");
    if (m_query->isError())
        return QStringLiteral("error");
    return QStringLiteral("loading");
}

QVariantList InterestPicker::sections() const
{
    QVariantList list;
    if (!m_query->isSuccess())
        return list;
    // Sections are rebuilt from the query's JSON on every read.
    for (const InterestSection &s : interestSections(m_query->json().toArray())) {
        QVariantList items;
        for (const QJsonValue &node : s.items) {
            const QJsonObject o = node.toObject();
            items << QVariantMap { { QStringLiteral("id"), o.value(QStringLiteral("id")).toVariant() },
                { QStringLiteral("name"), categoryDisplayName(o.value(QStringLiteral("category_name"))) },
                { QStringLiteral("image"), o.value(QStringLiteral("image_url")).toString() } };
        }
        list << QVariantMap { { QStringLiteral("id"), s.id }, { QStringLiteral("title"), s.title },
            { QStringLiteral("items"), items } };
    }
    return list;
}

QVariantList InterestPicker::selection() const
{
    return frame::usePreferencesStore().selectedCategoryIdsVariant();
}

QString InterestPicker::countWord() const
{
    return selectedTopicsWord(int(frame::usePreferencesStore().selectedCategoryIds().size()));
}

// Returns the 1-based place in the selection, or 0 when not selected; ids compare as text, so 3
// and "3" match. With ids 7, 3, asking for 3 gives 2.
int InterestPicker::position(const QVariant &id) const
{
    const QJsonArray ids = frame::usePreferencesStore().selectedCategoryIds();
    const QString wanted = id.toString();
    for (qsizetype i = 0; i < ids.size(); ++i) {
        if (ids.at(i).toVariant().toString() == wanted)
            return int(i) + 1;
    }
    return 0;
}

void InterestPicker::toggle(const QVariant &id)
{
    frame::usePreferencesStore().toggleCategory(id);
}

void InterestPicker::retry()
{
    m_query->refetch();
}

void InterestPicker::submit()
{
    // While a save runs, further submits are ignored.
    if (!m_saving) {
        [[maybe_unused]] auto task = save();
    }
}

QCoro::Task<void> InterestPicker::save()
{
    QPointer<InterestPicker> self(this);
    m_saving = true;
    emit changed();
    const AuthProvider *auth = AuthProvider::current();
    frame::PreferencesStore &preferences = frame::usePreferencesStore();
    const bool ok = co_await continueWithInterests(
        preferences.selectedCategoryIds(), auth ? auth->userId() : QString(), preferences);
    // The picker may have been destroyed during the await; then nothing of it is touched.
    if (!self)
        co_return;
    m_saving = false;
    emit changed();
    // finished is emitted only when continueWithInterests reports success; on failure the picker
    // stays open.
    if (ok)
        emit finished();
}

} // namespace korvana::account
