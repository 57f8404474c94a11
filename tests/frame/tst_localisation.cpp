/*
 * Checks the frame library's localisation helpers with Qt Test data-driven rows. The helpers
 * covered are: choosing a language from a JSON localized string, deciding whether such a string is
 * empty, key lookup with interpolation and fallbacks in Translations, and formatting of clock
 * times, dates and Nepali calendar dates. Each *_data slot builds a table of named rows, and the
 * slot of the same name fetches one row per run, so both must agree on column names and types.
 * Localized values are written as JSON text and parsed by the json helper. Each selection and
 * emptiness check runs on both the QJsonValue and its QVariant form.
 */
#include "Clock.h"
#include "DateFormat.h"
#include "Localized.h"
#include "Translations.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

using namespace korvana::frame;

namespace {
// Wraps the text in brackets and parses it as a one-element array. QJsonDocument::fromJson only
// takes an object or array at top level, so this lets rows give bare scalars such as null or a
// quoted string. For example, "null" becomes [null] and at(0) is a null QJsonValue.
QJsonValue json(const char *text)
{
    const QByteArray wrapped = QByteArray("[") + text + "]";
    return QJsonDocument::fromJson(wrapped).array().at(0);
}
} // namespace

class TstLocalisation : public QObject {
    Q_OBJECT
private slots:
    void selectTranslation_data();
    void selectTranslation();
    void emptiness_data();
    void emptiness();
    void translate_data();
    void translate();
    void tablesOfOtherFeaturesMerge();
    void formatTime_data();
    void formatTime();
    void formatDate();
    void createLocalTargetDate();
    void formatNepaliDate_data();
    void formatNepaliDate();
};

// Rows fix the fallback order. The requested language comes first, and an empty language counts as
// en. Then en is used when the requested text is blank, then the first member holding non-blank
// text. Plain strings pass through with their spaces kept. Null and an empty object give an empty
// string.
void TstLocalisation::selectTranslation_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain text as it is") << R"("  Hello ")"
                                         << "np"
                                         << "  Hello ";
    QTest::newRow("requested language") << R"({"en":"Home","np":"गृह"})"
                                        << "np"
                                        << "गृह";
    QTest::newRow("english requested") << R"({"en":"Home","np":"गृह"})"
                                       << "en"
                                       << "Home";
    QTest::newRow("no language given means en") << R"({"en":"Home","np":"गृह"})"
                                                << ""
                                                << "Home";
    // With no en member, the first member with text wins, whatever language was asked for.
    QTest::newRow("only np, asked in en") << R"({"np":"गृह"})"
                                          << "en"
                                          << "गृह";
    // A whitespace-only entry counts as missing here, while the plain-text row keeps its spaces,
    // so blankness is tested on trimmed text only.
    QTest::newRow("blank np falls back to en") << R"({"en":"Home","np":"  "})"
                                               << "np"
                                               << "Home";
    QTest::newRow("first non-empty member") << R"({"en":"","np":"","hi":"घर"})"
                                            << "np"
                                            << "घर";
    QTest::newRow("non-text members skipped") << R"({"en":null,"np":5,"x":"ok"})"
                                              << "np"
                                              << "ok";
    QTest::newRow("empty object") << R"({})"
                                  << "np"
                                  << "";
    QTest::newRow("null") << R"(null)"
                          << "en"
                          << "";
}

void TstLocalisation::selectTranslation()
{
    QFETCH(QString, value);
    QFETCH(QString, language);
    QFETCH(QString, expected);
    // The row holds JSON source text, and toUtf8 hands the Devanagari characters to the parser as
    // UTF-8 bytes.
    const QJsonValue v = json(value.toUtf8().constData());
    QCOMPARE(korvana::frame::selectTranslation(v, language), expected);
    // The same through the variant form that QML hands over.
    QCOMPARE(korvana::frame::selectTranslation(v.toVariant(), language), expected);
}

// A value is empty when it holds no text with a non-whitespace character. That covers null, blank
// text, or an object whose string members are all blank. A number member is not text, so {"en":1}
// is empty.
void TstLocalisation::emptiness_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("empty");
    QTest::newRow("null") << "null" << true;
    QTest::newRow("blank text") << R"("  \n ")" << true;
    QTest::newRow("text") << R"(" a ")" << false;
    QTest::newRow("object of blanks") << R"({"en":" ","np":""})" << true;
    QTest::newRow("object with numbers only") << R"({"en":1})" << true;
    QTest::newRow("object with one member") << R"({"en":"","np":"क"})" << false;
}

void TstLocalisation::emptiness()
{
    QFETCH(QString, value);
    QFETCH(bool, empty);
    const QJsonValue v = json(value.toUtf8().constData());
    QCOMPARE(isLocalizedStringEmpty(v), empty);
    QCOMPARE(isLocalizedStringEmpty(v.toVariant()), empty);
}

// An empty lng means the current language is used. A key missing in that language falls back to
// en. A key missing everywhere, or naming a group of keys rather than a text, comes back as the
// key itself.
void TstLocalisation::translate_data()
{
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariantMap>("args");
    QTest::addColumn<QString>("lng");
    QTest::addColumn<QString>("expected");
    QTest::newRow("en") << "en"
                        << "settings.theme.dark" << QVariantMap() << ""
                        << "Dark";
    QTest::newRow("np") << "np"
                        << "settings.nepali" << QVariantMap() << ""
                        << "नेपाली";
    QTest::newRow("lng overrides current") << "np"
                                           << "settings.english" << QVariantMap() << "en"
                                           << "English";
    // Arguments may be numbers. The amount 250 is written as 250 in place of its placeholder.
    QTest::newRow("interpolation") << "en"
                                   << "settings.payment_history.offer_discount"
                                   << QVariantMap { { "currency", "Rs." }, { "amount", 250 } } << ""
                                   << "Rs. 250 off";
    // Interpolation inserts argument text verbatim, with no HTML escaping, so "<b>&" stays as it
    // is.
    QTest::newRow("interpolation not escaped")
        << "en"
        << "settings.payment_history.offer_discount" << QVariantMap { { "currency", "<b>&" }, { "amount", "1" } } << ""
        << "<b>& 1 off";
    QTest::newRow("interpolation in np") << "np"
                                         << "settings.payment_history.offer_discount"
                                         << QVariantMap { { "currency", "रु" }, { "amount", "१००" } } << ""
                                         << "रु १०० छुट";
    QTest::newRow("key only in en falls back") << "np"
                                               << "test.only_english" << QVariantMap() << ""
                                               << "Only English";
    QTest::newRow("missing everywhere gives the key") << "np"
                                                      << "no.such.key" << QVariantMap() << ""
                                                      << "no.such.key";
    QTest::newRow("group is not a text") << "en"
                                         << "settings.theme" << QVariantMap() << ""
                                         << "settings.theme";
}

void TstLocalisation::translate()
{
    QFETCH(QString, current);
    QFETCH(QString, key);
    QFETCH(QVariantMap, args);
    QFETCH(QString, lng);
    QFETCH(QString, expected);
    // Each row builds its own Translations, so the language and extra tables do not carry over
    // between rows. The embedded tables load first, and the en-only test table is added after them
    // for the fallback row.
    Translations t;
    t.loadEmbedded();
    t.addTable(QStringLiteral("en"), QJsonObject { { "test", QJsonObject { { "only_english", "Only English" } } } });
    t.setLanguage(current);
    QCOMPARE(t.translate(key, args, lng), expected);
}

// A table added after the embedded ones merges into the existing settings group. The new logout
// key is found, and the embedded settings.theme.light text is still there. Adding an np table does
// not drop en from languages().
void TstLocalisation::tablesOfOtherFeaturesMerge()
{
    Translations t;
    t.loadEmbedded();
    t.addTable(QStringLiteral("np"), QJsonObject { { "settings", QJsonObject { { "logout", "लगआउट" } } } });
    t.setLanguage(QStringLiteral("np"));
    // A later table adds keys to a group without losing the group's existing ones.
    QCOMPARE(t.translate(QStringLiteral("settings.logout")), QStringLiteral("लगआउट"));
    QCOMPARE(t.translate(QStringLiteral("settings.theme.light")), QStringLiteral("उज्यालो"));
    QVERIFY(t.languages().contains(QStringLiteral("en")));
}

// Input is 24-hour H:MM or HH:MM with optional seconds. Output is the 12-hour clock with no
// leading zero, and seconds are dropped. For example, 17:07 gives 17 − 12 = 5, so "5:07 PM". Hour
// 0 shows as 12 AM and hour 12 as 12 PM. Text that does not parse, or an hour such as 25, is
// returned unchanged.
void TstLocalisation::formatTime_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");
    QTest::newRow("afternoon") << "17:07"
                               << "5:07 PM";
    QTest::newRow("midnight") << "00:05"
                              << "12:05 AM";
    QTest::newRow("noon") << "12:00"
                          << "12:00 PM";
    QTest::newRow("one digit hour") << "9:30"
                                    << "9:30 AM";
    QTest::newRow("seconds ignored") << "09:30:59"
                                     << "9:30 AM";
    QTest::newRow("unreadable kept") << "soon"
                                     << "soon";
    QTest::newRow("out of range kept") << "25:00"
                                       << "25:00";
}

void TstLocalisation::formatTime()
{
    QFETCH(QString, input);
    QFETCH(QString, expected);
    QCOMPARE(korvana::frame::formatTime(input), expected);
}

// Dates come out in English as weekday, month name and day, with no year.
void TstLocalisation::formatDate()
{
    QCOMPARE(korvana::frame::formatDate(QDate(2025, 7, 4)), QStringLiteral("Friday, July 4"));
    QCOMPARE(korvana::frame::formatDate(QDate(2024, 12, 25)), QStringLiteral("Wednesday, December 25"));
}

// The result keeps the calendar day of the first argument and takes its time of day from the
// parsed text, in local time. The second case starts from 23:59:59.999 to show the old time is
// discarded entirely: "6:07:08" gives 06:07:08 with milliseconds 0. Unparseable text gives an
// invalid QDateTime.
void TstLocalisation::createLocalTargetDate()
{
    const QDateTime a = korvana::frame::createLocalTargetDate(QDate(2024, 7, 20), QStringLiteral("14:05"));
    QCOMPARE(a, QDateTime(QDate(2024, 7, 20), QTime(14, 5, 0, 0), Qt::LocalTime));
    const QDateTime b = korvana::frame::createLocalTargetDate(
        QDateTime(QDate(2024, 7, 20), QTime(23, 59, 59, 999), Qt::LocalTime), QStringLiteral("6:07:08"));
    QCOMPARE(b, QDateTime(QDate(2024, 7, 20), QTime(6, 7, 8, 0), Qt::LocalTime));
    QCOMPARE(b.time().msec(), 0);
    QVERIFY(!korvana::frame::createLocalTargetDate(QDate(2024, 7, 20), QStringLiteral("later")).isValid());
}

// The input may be a QDate, ISO date text or a local QDateTime. The output is the Nepali month
// name, a two-digit day and the year, so 2024-04-13 is the first day of 2081. Dates outside the
// conversion table and unreadable text come back as given, and a QDate comes back in ISO form.
void TstLocalisation::formatNepaliDate_data()
{
    QTest::addColumn<QVariant>("input");
    QTest::addColumn<QString>("expected");
    QTest::newRow("date") << QVariant(QDate(2024, 7, 20)) << "Shrawan 05, 2081";
    QTest::newRow("iso text") << QVariant(QStringLiteral("2024-04-13")) << "Baisakh 01, 2081";
    // A local moment late in the evening still converts using its own local calendar day.
    QTest::newRow("local moment") << QVariant(QDateTime(QDate(2024, 7, 20), QTime(23, 30), Qt::LocalTime))
                                  << "Shrawan 05, 2081";
    QTest::newRow("before the table, text kept") << QVariant(QStringLiteral("1900-01-01")) << "1900-01-01";
    QTest::newRow("after the table, date kept") << QVariant(QDate(2040, 1, 1)) << "2040-01-01";
    QTest::newRow("unreadable kept") << QVariant(QStringLiteral("tomorrow")) << "tomorrow";
}

void TstLocalisation::formatNepaliDate()
{
    QFETCH(QVariant, input);
    QFETCH(QString, expected);
    // Rows whose expected output is the input itself expect a logged warning. ignoreMessage must
    // be registered before the call, and an expected message that never arrives fails the test.
    if (expected.at(0).isDigit() || expected == QLatin1String("tomorrow"))
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Error formatting Nepali date:")));
    QCOMPARE(korvana::frame::formatNepaliDate(input), expected);
}

// QTEST_GUILESS_MAIN runs the slots under a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TstLocalisation)
#include "tst_localisation.moc"
