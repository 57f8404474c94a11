#pragma once

// The profile form's option tables and rules (`useProfileForm`), and the interest sections of the
// soft-gate, as plain functions. Every message is the text the form shows.

#include <QDate>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

namespace korvana::account {

struct Option {
    QString value;
    QString label;
};

const QList<Option> &genderOptions(); // male, female, other, prefer_not_to_say
const QStringList &educationLevels();
const QStringList &currentStatuses();

struct Province {
    QString name;
    QStringList districts;
};
// `provincesWithDistricts`, in order.
const QList<Province> &provincesWithDistricts();
QStringList provinceNames();
QStringList allDistricts(); // in table order
QStringList districtsOf(const QString &province); // empty for an unknown province

// The form's values; dates as QDate (written as yyyy-MM-dd).
struct ProfileValues {
    QString username;
    QString phone_number;
    QDate dob;
    QString gender;
    QString location_province;
    QString location_district;
    QString school;
    QString education_level;
    QString current_status;

    // The saved profile's values, else empty texts and a birth date of today 14 years ago.
    static ProfileValues initial(const QJsonObject &profile, const QDate &today);
};

// Each returns the first failing rule's message, or an empty text.
QString validateUsername(const QString &username);
QString validatePhoneNumber(const QString &phone);
QString validateDob(const QDate &dob, const QDate &today);
QString validateGender(const QString &gender);
QString validateProvince(const QString &province);
QString validateDistrict(const QString &district, const QString &province);
QString validateEducationLevel(const QString &level);
QString validateCurrentStatus(const QString &status);

// Field name → message, for the fields that fail.
QMap<QString, QString> validateProfile(const ProfileValues &values, const QDate &today);

// The two steps of onboarding: the fields each checks, and which of them are required.
QStringList stepFields(int step); // 1: username, phone_number, dob, gender; 2: the rest
QStringList stepRequiredFields(int step);
// "Next"/"Finish" enabled: the step's required fields are filled and none of its fields fails.
bool canCompleteStep(int step, const ProfileValues &values, const QDate &today);

// The row written by saving the profile. `role` is sent only for a new row (there is no saved profile):
// saving an existing profile must not touch the role an operator gave it.
QJsonObject profileRow(const ProfileValues &values, const QString &userId, bool existingRow, const QDateTime &now);

// One section of the interest screen.
struct InterestSection {
    QString id; // the top-level category's id as text, or "general-others"
    QString title;
    QJsonArray items; // category nodes (CategoryNode records as JSON)
};
// A category name: plain text as it is; bilingual: English, else Nepali, else "Category".
QString categoryDisplayName(const QJsonValue &name);
// Sections from a category tree (top-level nodes with `children`): every top-level node with children
// becomes a section of its children, in ascending `order` (missing: 999); the childless top-level nodes
// are gathered last into "Other Interests".
QList<InterestSection> interestSections(const QJsonArray &tree);

// The footer: "Selected" count with "Topic" (exactly one) or "Topics".
QString selectedTopicsWord(int count);

} // namespace korvana::account
