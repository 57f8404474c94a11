/*
 * Holds the onboarding profile form's fixed option tables, its per-field validators and step
 * checks, the row sent when saving, and the grouping of a category tree into interest-screen
 * sections. The tables are function-local statics built once on first call and returned by
 * reference, and the province helpers scan them in table order. validateProfile runs every field
 * validator and keeps only non-empty messages; canCompleteStep combines that map with a step's
 * required-field check. interestSections turns the top-level nodes of a fetched category tree into
 * ordered sections.
 */
#include "ProfileRules.h"

#include <QDateTime>
#include <QRegularExpression>

#include <algorithm>

namespace korvana::account {

const QList<Option> &genderOptions()
{
    // Built once on first call and shared by reference; validateGender accepts only the `value`
    // keys here, never the labels.
    static const QList<Option> list {
        { QStringLiteral("male"), QStringLiteral("Male") },
        { QStringLiteral("female"), QStringLiteral("Female") },
        { QStringLiteral("other"), QStringLiteral("Other") },
        { QStringLiteral("prefer_not_to_say"), QStringLiteral("Prefer not to say") },
    };
    return list;
}

const QStringList &educationLevels()
{
    static const QStringList list { "SEE", "SLC", "+2", "Intermediate", "Certificate", "Diploma", "Bachelor", "Master",
        "PhD", "Other" };
    return list;
}

const QStringList &currentStatuses()
{
    static const QStringList list { "Student", "Working", "Preparing full-time", "Job Seeker", "Entrepreneur",
        "Other" };
    return list;
}

const QList<Province> &provincesWithDistricts()
{
    // Province order here is the order provinceNames returns, and allDistricts concatenates the
    // district lists in this same order.
    static const QList<Province> list {
        { QStringLiteral("Koshi Province"),
            { "Bhojpur", "Dhankuta", "Ilam", "Jhapa", "Khotang", "Morang", "Okhaldhunga", "Panchthar", "Sankhuwasabha",
                "Solukhumbu", "Sunsari", "Taplejung", "Terhathum", "Udayapur" } },
        { QStringLiteral("Madhesh Province"),
            { "Bara", "Dhanusha", "Mahottari", "Parsa", "Rautahat", "Saptari", "Sarlahi", "Siraha" } },
        { QStringLiteral("Bagmati Province"),
            { "Bhaktapur", "Chitwan", "Dhading", "Dolakha", "Kathmandu", "Kavrepalanchok", "Lalitpur", "Makwanpur",
                "Nuwakot", "Ramechhap", "Rasuwa", "Sindhuli", "Sindhupalchok" } },
        { QStringLiteral("Gandaki Province"),
            { "Baglung", "Gorkha", "Kaski", "Lamjung", "Manang", "Mustang", "Myagdi", "Nawalpur", "Parbat", "Syangja",
                "Tanahun" } },
        { QStringLiteral("Lumbini Province"),
            { "Arghakhanchi", "Banke", "Bardiya", "Dang", "Gulmi", "Kapilvastu", "Palpa", "Parasi", "Pyuthan", "Rolpa",
                "Eastern Rukum", "Rupandehi" } },
        { QStringLiteral("Karnali Province"),
            { "Dailekh", "Dolpa", "Humla", "Jajarkot", "Jumla", "Kalikot", "Mugu", "Western Rukum", "Salyan",
                "Surkhet" } },
        { QStringLiteral("Sudurpashchim Province"),
            { "Achham", "Baitadi", "Bajhang", "Bajura", "Dadeldhura", "Darchula", "Doti", "Kailali", "Kanchanpur" } },
    };
    return list;
}

// Rebuilt from the table on every call, so each validateProvince call walks the table once.
QStringList provinceNames()
{
    QStringList out;
    for (const Province &p : provincesWithDistricts())
        out << p.name;
    return out;
}

QStringList allDistricts()
{
    QStringList out;
    for (const Province &p : provincesWithDistricts())
        out << p.districts;
    return out;
}

// Exact, case-sensitive name match; an unknown or empty province gives an empty list, which makes
// validateDistrict reject any district for it.
QStringList districtsOf(const QString &province)
{
    for (const Province &p : provincesWithDistricts()) {
        if (p.name == province)
            return p.districts;
    }
    return {};
}

ProfileValues ProfileValues::initial(const QJsonObject &profile, const QDate &today)
{
    ProfileValues v;
    // A missing or non-string key reads as an empty text, so an empty profile object gives
    // all-empty fields.
    auto text = [&profile](const char *key) { return profile.value(QLatin1String(key)).toString(); };
    v.username = text("username");
    v.phone_number = text("phone_number");
    v.gender = text("gender");
    v.location_province = text("location_province");
    v.location_district = text("location_district");
    v.school = text("school");
    v.education_level = text("education_level");
    v.current_status = text("current_status");
    // Only the first 10 characters are parsed, so a stored timestamp yields just its yyyy-MM-dd
    // date; an absent or unparsable value gives an invalid date.
    const QDate saved = QDate::fromString(text("dob").left(10), Qt::ISODate);
    // The fallback of 14 years before today is younger than validateDob's 16-year limit, so step 1
    // cannot complete until the birth date is changed.
    v.dob = saved.isValid() ? saved : today.addYears(-14);
    return v;
}

QString validateUsername(const QString &username)
{
    // Counts characters as they stand with no trimming, so "ab" fails while three spaces pass.
    if (username.size() < 3)
        return QStringLiteral("Username must be at least 3 characters");
    return {};
}

QString validatePhoneNumber(const QString &phone)
{
    // Length is checked before the pattern: under 10 characters reads as missing, over 10 as the
    // wrong length, and only a 10-character text reaches the expression, which then needs a 98 or
    // 97 prefix followed by eight digits.
    if (phone.isEmpty() || phone.size() < 10)
        return QStringLiteral("Phone number is required");
    if (phone.size() > 10)
        return QStringLiteral("Phone number must be 10 digits");
    static const QRegularExpression nepali(QStringLiteral("^(\\+977[0-9]{9}|98[0-9]{8}|97[0-9]{8})$"));
    if (!nepali.match(phone).hasMatch())
        return QStringLiteral("Please enter a valid Nepali phone number (e.g., 98xxxxxxxx or 97xxxxxxxx)");
    return {};
}

// With today's date T the limit is T minus 16 years: a birth date on that exact day passes and one
// a day later fails. An invalid date, which setField produces from unparsable text, also fails.
QString validateDob(const QDate &dob, const QDate &today)
{
    // addYears keeps the calendar day (29 February falls back to the 28th in a common year).
    if (!dob.isValid() || dob > today.addYears(-16))
        return QStringLiteral("You must be at least 16 years old");
    return {};
}

QString validateGender(const QString &gender)
{
    // Exact match on the option value, so an empty gender or a label such as "Male" fails.
    for (const Option &o : genderOptions()) {
        if (o.value == gender)
            return {};
    }
    return QStringLiteral("Please select a gender.");
}

QString validateProvince(const QString &province)
{
    if (!provinceNames().contains(province))
        return QStringLiteral("Please select a province.");
    return {};
}

QString validateDistrict(const QString &district, const QString &province)
{
    // Two checks in order: the district must exist somewhere in the table, then, only when a
    // province is set, it must be one of that province's districts. "Kaski" with "Koshi Province"
    // passes the first and fails the second; with an empty province it passes.
    if (!allDistricts().contains(district))
        return QStringLiteral("Please select a district.");
    if (!province.isEmpty() && !districtsOf(province).contains(district))
        return QStringLiteral("District is not valid for the selected province");
    return {};
}

QString validateEducationLevel(const QString &level)
{
    // Optional field: an empty level passes here and profileRow sends it as null; any other text
    // must equal one of the listed levels.
    if (!level.isEmpty() && !educationLevels().contains(level))
        return QStringLiteral("Please select a valid option.");
    return {};
}

QString validateCurrentStatus(const QString &status)
{
    // Same rule as the education level: empty passes, otherwise the text must be one of the listed
    // statuses.
    if (!status.isEmpty() && !currentStatuses().contains(status))
        return QStringLiteral("Please select a valid option.");
    return {};
}

QMap<QString, QString> validateProfile(const ProfileValues &v, const QDate &today)
{
    QMap<QString, QString> out;
    // Only failing fields get an entry, so an empty map means the whole form is valid; QMap orders
    // its keys alphabetically, not in check order.
    auto put = [&out](const char *field, const QString &message) {
        if (!message.isEmpty())
            out.insert(QLatin1String(field), message);
    };
    put("username", validateUsername(v.username));
    put("phone_number", validatePhoneNumber(v.phone_number));
    put("dob", validateDob(v.dob, today));
    put("gender", validateGender(v.gender));
    put("location_province", validateProvince(v.location_province));
    // The district is judged against the current province, so changing the province after picking
    // a district brings back a district error.
    put("location_district", validateDistrict(v.location_district, v.location_province));
    put("education_level", validateEducationLevel(v.education_level));
    put("current_status", validateCurrentStatus(v.current_status));
    return out;
}

QStringList stepFields(int step)
{
    // Any step other than 1 is treated as step 2, including 0 or 3.
    if (step == 1)
        return { "username", "phone_number", "dob", "gender" };
    return { "location_province", "location_district", "school", "education_level", "current_status" };
}

QStringList stepRequiredFields(int step)
{
    if (step == 1)
        return { "username", "phone_number", "dob", "gender" };
    return { "location_province", "location_district" };
}

bool canCompleteStep(int step, const ProfileValues &v, const QDate &today)
{
    // Only the required lists reach this lambda, so the final `return true` covers names none of
    // them contain.
    auto filled = [&v](const QString &field) {
        if (field == QLatin1String("username"))
            return !v.username.isEmpty();
        if (field == QLatin1String("phone_number"))
            return !v.phone_number.isEmpty();
        if (field == QLatin1String("dob"))
            return v.dob.isValid();
        if (field == QLatin1String("gender"))
            return !v.gender.isEmpty();
        if (field == QLatin1String("location_province"))
            return !v.location_province.isEmpty();
        if (field == QLatin1String("location_district"))
            return !v.location_district.isEmpty();
        return true;
    };
    for (const QString &f : stepRequiredFields(step)) {
        if (!filled(f))
            return false;
    }
    // The whole form is validated but only this step's fields are looked at, so on step 1 an
    // invalid or empty district does not block.
    const QMap<QString, QString> errors = validateProfile(v, today);
    for (const QString &f : stepFields(step)) {
        if (errors.contains(f))
            return false;
    }
    return true;
}

QJsonObject profileRow(const ProfileValues &v, const QString &userId, bool existingRow, const QDateTime &now)
{
    // education_level and current_status become JSON null when empty, while the other texts are
    // sent even if empty; dob is yyyy-MM-dd and modified_at is UTC with milliseconds.
    QJsonObject row {
        { QStringLiteral("id"), userId },
        { QStringLiteral("username"), v.username },
        { QStringLiteral("phone_number"), v.phone_number },
        { QStringLiteral("school"), v.school },
        { QStringLiteral("dob"), v.dob.toString(Qt::ISODate) },
        { QStringLiteral("gender"), v.gender },
        { QStringLiteral("location_province"), v.location_province },
        { QStringLiteral("location_district"), v.location_district },
        { QStringLiteral("education_level"),
            v.education_level.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(v.education_level) },
        { QStringLiteral("current_status"),
            v.current_status.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(v.current_status) },
        { QStringLiteral("has_completed_onboarding"), true },
        { QStringLiteral("is_active"), true },
        { QStringLiteral("modified_at"), now.toUTC().toString(Qt::ISODateWithMs) },
        { QStringLiteral("created_by"), userId },
    };
    if (!existingRow)
        row.insert(QStringLiteral("role"), QStringLiteral("student"));
    return row;
}

QString categoryDisplayName(const QJsonValue &name)
{
    // A plain string is returned as it is, even when empty.
    if (name.isString())
        return name.toString();
    // Anything that is neither string nor object, such as null or a number, reads as an empty
    // object and ends at "Category".
    const QJsonObject o = name.toObject();
    for (const char *lang : { "en", "np" }) {
        const QString t = o.value(QLatin1String(lang)).toString();
        if (!t.isEmpty())
            return t;
    }
    return QStringLiteral("Category");
}

namespace {
int orderOf(const QJsonObject &node)
{
    const QJsonValue v = node.value(QLatin1String("order"));
    // Any non-numeric value, such as a text order, also counts as 999 and sorts after the usual
    // orders.
    return v.isDouble() ? v.toInt() : 999;
}
} // namespace

QList<InterestSection> interestSections(const QJsonArray &tree)
{
    QList<QJsonObject> top;
    for (const QJsonValue &n : tree) {
        const QJsonObject o = n.toObject();
        const QJsonValue parent = o.value(QLatin1String("parent_id"));
        // Null or absent parent_id marks a top-level node; lower levels come only from each top
        // node's `children` array.
        if (parent.isNull() || parent.isUndefined())
            top << o;
    }
    // stable_sort keeps input order among equal orders; orders 2, missing, 1 come out as 1, 2,
    // missing.
    std::stable_sort(
        top.begin(), top.end(), [](const QJsonObject &a, const QJsonObject &b) { return orderOf(a) < orderOf(b); });
    QList<InterestSection> sections;
    InterestSection others { QStringLiteral("general-others"), QStringLiteral("Other Interests"), {} };
    for (const QJsonObject &o : top) {
        const QJsonArray children = o.value(QLatin1String("children")).toArray();
        // A childless top node becomes an item itself, in Other Interests, keeping the sorted
        // order among such nodes.
        if (children.isEmpty()) {
            others.items.append(o);
            continue;
        }
        QList<QJsonObject> kids;
        for (const QJsonValue &c : children)
            kids << c.toObject();
        std::stable_sort(kids.begin(), kids.end(),
            [](const QJsonObject &a, const QJsonObject &b) { return orderOf(a) < orderOf(b); });
        InterestSection s;
        // A numeric id is written as whole-number text (5 gives "5"), a string id is kept, and any
        // other type gives an empty id.
        s.id = o.value(QLatin1String("id")).isDouble() ? QString::number(o.value(QLatin1String("id")).toInteger())
                                                       : o.value(QLatin1String("id")).toString();
        s.title = categoryDisplayName(o.value(QLatin1String("category_name")));
        for (const QJsonObject &k : kids)
            s.items.append(k);
        sections << s;
    }
    // The Other Interests section is added last and only when it has at least one item.
    if (!others.items.isEmpty())
        sections << others;
    return sections;
}

QString selectedTopicsWord(int count)
{
    // Zero and every count above one read as "Topics".
    return count == 1 ? QStringLiteral("Topic") : QStringLiteral("Topics");
}

} // namespace korvana::account
