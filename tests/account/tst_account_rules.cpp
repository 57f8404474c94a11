// Profile, sign-in form and account-deletion rules, table-driven.
#include "AccountDeletion.h"
#include "EmailAuth.h"
#include "ProfileRules.h"

#include <QtTest>

using namespace korvana::account;

// Each *_data slot fills a table that QtTest runs through the slot of the same name without the
// suffix, once per row.
class TstAccountRules : public QObject {
    Q_OBJECT
private slots:
    void phone_data();
    void phone();
    void dob_data();
    void dob();
    void provinceAndDistrict_data();
    void provinceAndDistrict();
    void tables();
    void stepCompletion();
    void profileRowRole();
    void initialValues();
    void interestSections();
    void login_data();
    void login();
    void deletionText_data();
    void deletionText();
    void deletionDialog();
};

void TstAccountRules::phone_data()
{
    QTest::addColumn<QString>("phone");
    QTest::addColumn<QString>("message");
    // This message is for numbers of the right length that break the digit or prefix rule. The
    // length rules have their own messages.
    const QString nepali = "Please enter a valid Nepali phone number (e.g., 98xxxxxxxx or 97xxxxxxxx)";
    // The rows show the order of the checks. An empty or 9-digit number reads as "required", an
    // 11-digit one as "must be 10 digits", and only at exactly 10 characters are the prefix and
    // digits checked.
    QTest::newRow("empty") << ""
                           << "Phone number is required";
    QTest::newRow("9 digits") << "984123456"
                              << "Phone number is required";
    QTest::newRow("11 digits") << "98412345678"
                               << "Phone number must be 10 digits";
    QTest::newRow("starts 96") << "9641234567" << nepali;
    QTest::newRow("starts 98") << "9841234567"
                               << "";
    QTest::newRow("starts 97") << "9741234567"
                               << "";
    QTest::newRow("letters") << "98412345ab" << nepali;
    // "+9779841234" is 11 characters, so it fails on length before its '+' is looked at.
    QTest::newRow("+977 form is too long") << "+9779841234"
                                           << "Phone number must be 10 digits";
    // The blank makes it 10 characters, so length passes and the digit rule rejects it.
    QTest::newRow("10 with blank") << "98 4123456" << nepali;
}

void TstAccountRules::phone()
{
    QFETCH(QString, phone);
    QFETCH(QString, message);
    // An empty string means the number is accepted.
    QCOMPARE(validatePhoneNumber(phone), message);
}

void TstAccountRules::dob_data()
{
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QDate>("dob");
    QTest::addColumn<bool>("ok");
    // A fixed "today" keeps every row independent of the clock.
    const QDate today(2026, 3, 5);
    QTest::newRow("exactly 16 years") << today << QDate(2010, 3, 5) << true;
    QTest::newRow("one day short") << today << QDate(2010, 3, 6) << false;
    QTest::newRow("older") << today << QDate(1990, 1, 1) << true;
    // Fourteen years to the day is the same age that ProfileValues::initial gives an empty
    // profile.
    QTest::newRow("initial 14 years") << today << today.addYears(-14) << false;
    QTest::newRow("leap day today") << QDate(2028, 2, 29) << QDate(2012, 2, 29) << true;
    QTest::newRow("leap day birth, common year") << QDate(2029, 2, 28) << QDate(2013, 2, 28) << true;
    // A null QDate fails with the same age message, not a separate one.
    QTest::newRow("no date") << today << QDate() << false;
}

void TstAccountRules::dob()
{
    QFETCH(QDate, today);
    QFETCH(QDate, dob);
    QFETCH(bool, ok);
    // Acceptance is read as an empty message. On refusal the exact wording is also checked.
    QCOMPARE(validateDob(dob, today).isEmpty(), ok);
    if (!ok)
        QCOMPARE(validateDob(dob, today), QStringLiteral("You must be at least 16 years old"));
}

void TstAccountRules::provinceAndDistrict_data()
{
    QTest::addColumn<QString>("province");
    QTest::addColumn<QString>("district");
    QTest::addColumn<QString>("provinceMessage");
    QTest::addColumn<QString>("districtMessage");
    // The province must be the full name with " Province". The district is checked against that
    // province, and the two messages are independent.
    QTest::newRow("matching") << "Gandaki Province"
                              << "Kaski"
                              << ""
                              << "";
    QTest::newRow("province switched") << "Bagmati Province"
                                       << "Kaski"
                                       << ""
                                       << "District is not valid for the selected province";
    // An empty district and a district found in no list both give "Please select a district.". A
    // real district from another province gives the "not valid" message instead.
    QTest::newRow("no district") << "Bagmati Province"
                                 << ""
                                 << ""
                                 << "Please select a district.";
    QTest::newRow("unknown district") << "Bagmati Province"
                                      << "Atlantis"
                                      << ""
                                      << "Please select a district.";
    // With no province the district is not judged, so a valid district still yields an empty
    // message.
    QTest::newRow("no province") << ""
                                 << "Kaski"
                                 << "Please select a province."
                                 << "";
    // "Gandaki" fails as a province and also makes "Kaski" invalid, because no district list
    // matches that spelling.
    QTest::newRow("seed spelling is not a province") << "Gandaki"
                                                     << "Kaski"
                                                     << "Please select a province."
                                                     << "District is not valid for the selected province";
    // Only Eastern Rukum belongs to Lumbini in the table. Western Rukum is refused there.
    QTest::newRow("Eastern Rukum in Lumbini") << "Lumbini Province"
                                              << "Eastern Rukum"
                                              << ""
                                              << "";
    QTest::newRow("Western Rukum not in Lumbini") << "Lumbini Province"
                                                  << "Western Rukum"
                                                  << ""
                                                  << "District is not valid for the selected province";
}

void TstAccountRules::provinceAndDistrict()
{
    QFETCH(QString, province);
    QFETCH(QString, district);
    QFETCH(QString, provinceMessage);
    QFETCH(QString, districtMessage);
    QCOMPARE(validateProvince(province), provinceMessage);
    QCOMPARE(validateDistrict(district, province), districtMessage);
}

void TstAccountRules::tables()
{
    // There are seven provinces in a fixed order, from Koshi first to Sudurpashchim last.
    QCOMPARE(provinceNames().size(), 7);
    QCOMPARE(provinceNames().first(), QStringLiteral("Koshi Province"));
    QCOMPARE(provinceNames().last(), QStringLiteral("Sudurpashchim Province"));
    // Each term is one province's district count in province order. 14 + 8 + 13 + 11 + 12 + 10 + 9
    // = 77.
    QCOMPARE(allDistricts().size(), 14 + 8 + 13 + 11 + 12 + 10 + 9);
    // removeDuplicates() returns how many entries it dropped, so 0 proves that no district appears
    // under two provinces.
    QCOMPARE(allDistricts().removeDuplicates(), 0);
    QCOMPARE(districtsOf("Madhesh Province").first(), QStringLiteral("Bara"));
    // The fourth option shows "Prefer not to say". Its stored value is "prefer_not_to_say".
    QCOMPARE(genderOptions().at(3).label, QStringLiteral("Prefer not to say"));
    QCOMPARE(validateGender("prefer_not_to_say"), QString());
    QCOMPARE(validateGender("Female"), QStringLiteral("Please select a gender.")); // the value, not the label
    // The minimum username length is three characters, so "ab" fails and "abc" passes.
    QCOMPARE(validateUsername("ab"), QStringLiteral("Username must be at least 3 characters"));
    QCOMPARE(validateUsername("abc"), QString());
    // Education level is optional, so an empty value passes, and "+2" is one of the accepted
    // levels.
    QCOMPARE(validateEducationLevel(""), QString());
    QCOMPARE(validateEducationLevel("+2"), QString());
    // "Employed" is not an accepted current status.
    QVERIFY(!validateCurrentStatus("Employed").isEmpty());
}

void TstAccountRules::stepCompletion()
{
    // Step 1 covers username, phone, date of birth and gender. Step 2 covers province, district
    // and the optional education level.
    const QDate today(2026, 3, 5);
    ProfileValues v;
    v.username = "Sita";
    v.phone_number = "9841234567";
    v.dob = QDate(2000, 1, 1);
    v.gender = "female";
    QVERIFY(canCompleteStep(1, v, today));
    QVERIFY(!canCompleteStep(2, v, today)); // province and district missing
    v.location_province = "Gandaki Province";
    v.location_district = "Kaski";
    QVERIFY(canCompleteStep(2, v, today));
    // Changing the province does not clear the district, so Kaski now fails under Bagmati until a
    // matching district is chosen.
    v.location_province = "Bagmati Province"; // the old district stays and fails
    QVERIFY(!canCompleteStep(2, v, today));
    QVERIFY(canCompleteStep(1, v, today)); // step 1 does not look at step 2's fields
    v.location_district = "Lalitpur";
    v.education_level = "Doctorate";
    QVERIFY(!canCompleteStep(2, v, today)); // an optional field that fails blocks "Finish"
    v.education_level.clear();
    QVERIFY(canCompleteStep(2, v, today));
    // Nine digits fail step 1. validateProfile reports the failure under the field's own name,
    // "phone_number".
    v.phone_number = "984123456";
    QVERIFY(!canCompleteStep(1, v, today));
    QVERIFY(validateProfile(v, today).contains("phone_number"));
}

void TstAccountRules::profileRowRole()
{
    ProfileValues v;
    v.username = "Admin";
    v.dob = QDate(1990, 1, 2);
    // A fixed UTC time is passed in so that the row's timestamps are repeatable.
    const QDateTime now(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC);
    // The third argument false marks a new profile. The row gets the student role, an ISO date of
    // birth, onboarding marked done and "u1" as creator, and an unset education level is sent as
    // JSON null.
    const QJsonObject fresh = profileRow(v, "u1", false, now);
    QCOMPARE(fresh.value("role").toString(), QStringLiteral("student"));
    QCOMPARE(fresh.value("dob").toString(), QStringLiteral("1990-01-02"));
    QCOMPARE(fresh.value("has_completed_onboarding").toBool(), true);
    QCOMPARE(fresh.value("created_by").toString(), QStringLiteral("u1"));
    QVERIFY(fresh.value("education_level").isNull());
    // Saving an existing profile never sends a role: an admin stays an admin.
    QVERIFY(!profileRow(v, "u1", true, now).contains("role"));
}

void TstAccountRules::initialValues()
{
    const QDate today(2026, 3, 5);
    // An empty saved map gives a birth date fourteen years back, which fails the sixteen-year
    // rule, so the form cannot finish until a real date is picked.
    const ProfileValues empty = ProfileValues::initial({}, today);
    QCOMPARE(empty.dob, QDate(2012, 3, 5));
    QVERIFY(!validateDob(empty.dob, today).isEmpty());
    const ProfileValues saved
        = ProfileValues::initial({ { "username", "Sita" }, { "dob", "2000-04-14" }, { "gender", "female" } }, today);
    QCOMPARE(saved.dob, QDate(2000, 4, 14));
    QCOMPARE(saved.username, QStringLiteral("Sita"));
}

void TstAccountRules::interestSections()
{
    // The helper builds a top-level category with a null parent_id, and adds "children" only when
    // some are given.
    auto node = [](int id, QJsonValue name, QJsonValue order, QJsonArray children = {}) {
        QJsonObject o { { "id", id }, { "parent_id", QJsonValue::Null }, { "category_name", name },
            { "order", order } };
        if (!children.isEmpty())
            o.insert("children", children);
        return o;
    };
    // Node 1 has an empty English name and order 3. Node 2 has children but a null order. Node 3
    // has an empty name object and order 1.
    const QJsonArray tree {
        node(1, QJsonObject { { "en", "" }, { "np", "प्रहरी" } }, 3),
        node(2, "Banking", QJsonValue(),
            { QJsonObject { { "id", 21 }, { "parent_id", 2 }, { "category_name", "NRB" }, { "order", 2 } },
                QJsonObject { { "id", 20 }, { "parent_id", 2 }, { "category_name", "ADB" }, { "order", 1 } } }),
        node(3, QJsonObject {}, 1),
    };
    const QList<InterestSection> sections = korvana::account::interestSections(tree);
    QCOMPARE(sections.size(), 2);
    // Banking's children are sorted by their own order, so ADB (order 1) comes before NRB (order
    // 2).
    QCOMPARE(sections[0].title, QStringLiteral("Banking")); // sections with children first, even at order 999
    QCOMPARE(sections[0].id, QStringLiteral("2"));
    QCOMPARE(sections[0].items.at(0).toObject().value("category_name").toString(), QStringLiteral("ADB"));
    // The two childless nodes are gathered into one "general-others" section, in ascending order:
    // node 3 (order 1), then node 1 (order 3).
    QCOMPARE(sections[1].id, QStringLiteral("general-others"));
    QCOMPARE(sections[1].title, QStringLiteral("Other Interests"));
    QCOMPARE(sections[1].items.size(), 2);
    QCOMPARE(sections[1].items.at(0).toObject().value("id").toInt(), 3); // ascending order
    // An empty English name falls back to the "np" name, and an object with neither falls back to
    // "Category".
    QCOMPARE(categoryDisplayName(QJsonObject { { "en", "" }, { "np", "प्रहरी" } }), QStringLiteral("प्रहरी"));
    QCOMPARE(categoryDisplayName(QJsonObject {}), QStringLiteral("Category"));
    // The word is singular only for exactly one topic, so zero takes the plural.
    QCOMPARE(selectedTopicsWord(1), QStringLiteral("Topic"));
    QCOMPARE(selectedTopicsWord(0), QStringLiteral("Topics"));
}

void TstAccountRules::login_data()
{
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("emailError");
    QTest::addColumn<QString>("passwordError");
    // The rows cover both messages at once, a malformed address with a valid password, and the
    // six-character boundary, where 5 fails and 6 passes.
    QTest::newRow("empty") << ""
                           << ""
                           << "Email is required"
                           << "Password is required";
    QTest::newRow("bad address") << "reviewer"
                                 << "secret1"
                                 << "Invalid email format"
                                 << "";
    QTest::newRow("five characters") << "a@b.co"
                                     << "12345"
                                     << ""
                                     << "Password must be at least 6 characters";
    QTest::newRow("six characters") << "a@b.co"
                                    << "123456"
                                    << ""
                                    << "";
}

void TstAccountRules::login()
{
    QFETCH(QString, email);
    QFETCH(QString, password);
    QFETCH(QString, emailError);
    QFETCH(QString, passwordError);
    // Each field gets its own message, and an empty string means that field is accepted.
    const LoginErrors e = validateLogin(email, password);
    QCOMPARE(e.email, emailError);
    QCOMPARE(e.password, passwordError);
    // The form refuses before any call (the service test checks that nothing reaches the service).
    if (!e.ok()) {
        // An EmailAuth without a router still validates. submit returns false without entering the
        // loading state and exposes the same per-field messages.
        EmailAuth auth;
        QVERIFY(!auth.submit(email, password));
        QVERIFY(!auth.isLoading());
        QCOMPARE(auth.emailError(), emailError);
        QCOMPARE(auth.passwordError(), passwordError);
    }
}

void TstAccountRules::deletionText_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("text");
    // The text comes from "error", "message" or "msg", followed by any stage, table and column,
    // each joined with " | ".
    QTest::newRow("error with details") << QByteArray(R"({"error":"boom","stage":"delete","currentTable":"user",
        "currentColumn":"id"})") << "boom | stage=delete | table=user | column=id";
    QTest::newRow("message only") << QByteArray(R"({"message":"nope"})") << "nope";
    QTest::newRow("msg with stage") << QByteArray(R"({"msg":"x","stage":"auth"})") << "x | stage=auth";
    // Without a message key the result is empty, even when a stage is present. A body that is not
    // JSON also gives empty.
    QTest::newRow("no message") << QByteArray(R"({"stage":"auth"})") << "";
    QTest::newRow("not json") << QByteArray("Internal error") << "";
}

void TstAccountRules::deletionText()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, text);
    QCOMPARE(deletionFailureText(body), text);
}

void TstAccountRules::deletionDialog()
{
    // The dialog has two steps. The first press only switches to confirming and relabels the
    // button, and confirming stays impossible until the typed email matches.
    AccountDeletion d;
    d.open(QStringLiteral("Sita.Sharma@Korvana.local"));
    QCOMPARE(d.primaryButtonText(), QStringLiteral("Delete My Account"));
    QVERIFY(!d.canConfirm());
    d.pressPrimary();
    QVERIFY(d.isConfirming());
    QCOMPARE(d.primaryButtonText(), QStringLiteral("Permanently Delete Account"));
    // Nothing is typed yet, so no mismatch message shows.
    QCOMPARE(d.validationMessage(), QString());
    d.setTypedEmail("sita@korvana.local");
    QCOMPARE(d.validationMessage(), QStringLiteral("Email does not match this account."));
    // The match ignores case and surrounding blanks, so this padded upper-case address confirms.
    d.setTypedEmail("  SITA.SHARMA@KORVANA.LOCAL ");
    QVERIFY(d.canConfirm());
    QCOMPARE(d.validationMessage(), QString());
    // close() leaves the confirming state and clears the typed text, so the next open starts
    // fresh.
    d.close();
    QVERIFY(!d.isConfirming());
    QVERIFY(d.typedEmail().isEmpty());

    // With no account email, the dialog says so as soon as it is confirming, and nothing typed can
    // ever confirm.
    d.open(QString());
    d.pressPrimary();
    QCOMPARE(d.placeholder(), QStringLiteral("Enter your email"));
    QCOMPARE(d.validationMessage(),
        QStringLiteral("We could not verify your account email. Please try again after signing in."));
    d.setTypedEmail("");
    QVERIFY(!d.canConfirm());
}

// The rules need no GUI application object, so a core application is enough.
QTEST_GUILESS_MAIN(TstAccountRules)
#include "tst_account_rules.moc"
