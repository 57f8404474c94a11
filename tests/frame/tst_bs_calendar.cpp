/*
 * Checks the Bikram Sambat month table and the conversions built on it. Dates are counted as day
 * numbers from AD 1943-04-13 as day 0. BS 2000-01-01 is day 1 and the table's last day, BS
 * 2090-12-30, is day 33238. Anything outside 1..33238 throws NepaliDateError. fromBs and the list
 * form take months 0-based while format() prints them 1-based, and the d token prints
 * QDate::dayOfWeek() % 7, so Sunday is 0. Each data row holds either the expected text or the
 * expected error message, and the catch branch compares the message against that same column.
 */
#include "BsCalendar.h"
#include "Clock.h"

#include <QFile>
#include <QtTest>

using namespace korvana::frame;

class TstBsCalendar : public QObject {
    Q_OBJECT
private slots:
    void tableAddsUp();
    void tableWithWrongSumIsRefused();
    void adToBs_data();
    void adToBs();
    void bsToAd_data();
    void bsToAd();
    void parseText_data();
    void parseText();
    void otherArgumentsAreRefused();
    void format_data();
    void format();
    void todayFollowsTheClock();
    void everyDayRoundTrips();
};

void TstBsCalendar::tableAddsUp()
{
    // The year lengths must add up to the highest valid day number, so the table agrees with the
    // 1..33238 bounds that adToBs checks.
    const BsCalendar &cal = BsCalendar::instance();
    int total = 0;
    for (int y = BsCalendar::FirstYear; y <= BsCalendar::LastYear; ++y)
        total += cal.yearLength(y);
    QCOMPARE(total, 33238);
    // Month indices are 0-based: month 0 is the first month of the year and month 11 the last.
    QCOMPARE(cal.monthLength(2000, 0), 30);
    QCOMPARE(cal.monthLength(2000, 1), 32);
    QCOMPARE(cal.monthLength(2001, 11), 30);
}

void TstBsCalendar::tableWithWrongSumIsRefused()
{
    QFile f(QStringLiteral(":/korvana/frame/bs-month-lengths.csv"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QByteArray csv = f.readAll();
    // The unedited resource parses and gives 2000 its 365 days, so the later failure can only come
    // from the one-day edit.
    QVERIFY(BsCalendar::fromCsv(csv).yearLength(2000) == 365);
    // One day more in Baisakh 2000 breaks the total.
    csv.replace("2000,30,32", "2000,31,32");
    // fromCsv reports the bad sum by throwing; reaching QFAIL means it returned normally.
    try {
        BsCalendar::fromCsv(csv);
        QFAIL("a table that does not add up was accepted");
    } catch (const NepaliDateError &e) {
        QCOMPARE(e.message(), QStringLiteral("Invalid constant initialization for Nepali Date."));
    }
}

void TstBsCalendar::adToBs_data()
{
    QTest::addColumn<QDate>("ad");
    QTest::addColumn<QString>("bs"); // "YYYY-MM-DD weekday" or the error text
    const QString epochErr = QStringLiteral("The epoch difference is not within the boundaries 1 - 33238");
    // Day number 1; the expected weekday 3 is Wednesday under dayOfWeek() % 7.
    QTest::newRow("first day") << QDate(1943, 4, 14) << "2000-01-01 3";
    QTest::newRow("day before the table") << QDate(1943, 4, 13) << epochErr;
    // 1943-04-12 is day -1; if its magnitude were used it would land on day 1, so it must be
    // refused just like day 0.
    QTest::newRow("mirror of day 1 is not day 1") << QDate(1943, 4, 12) << epochErr;
    // Baisakh 2000 has 30 days, so its last day is 1943-04-13 plus 30, which is 1943-05-13.
    QTest::newRow("end of Baisakh 2000") << QDate(1943, 5, 13) << "2000-01-30 4";
    QTest::newRow("new year 2080") << QDate(2023, 4, 14) << "2080-01-01 5";
    QTest::newRow("new year 2081") << QDate(2024, 4, 13) << "2081-01-01 6";
    QTest::newRow("leap day") << QDate(2024, 2, 29) << "2080-11-17 4";
    // The weekday is taken from the same AD date through dayOfWeek() % 7, so the row follows the
    // epoch arithmetic.
    QTest::newRow("last day of the table")
        << QDate(1943, 4, 13).addDays(33238)
        << "2090-12-30 " + QString::number(QDate(1943, 4, 13).addDays(33238).dayOfWeek() % 7);
    QTest::newRow("day after the table") << QDate(1943, 4, 13).addDays(33239) << epochErr;
}

void TstBsCalendar::adToBs()
{
    QFETCH(QDate, ad);
    QFETCH(QString, bs);
    try {
        const NepaliDate d = NepaliDate::fromAd(ad);
        QCOMPARE(d.format(QStringLiteral("YYYY-MM-DD d")), bs);
        // Converting back must give the same AD day, so fromAd and adDate use the same epoch.
        QCOMPARE(d.adDate(), ad);
    } catch (const NepaliDateError &e) {
        QCOMPARE(e.message(), bs);
    }
}

void TstBsCalendar::bsToAd_data()
{
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("day");
    QTest::addColumn<QString>("result"); // "AD yyyy-MM-dd / BS YYYY-MM-DD" or the error text
    const QString rangeErr = QStringLiteral("The date doesn't fall within 2000/01/01 - 2090/12/30");
    QTest::newRow("first day") << 2000 << 0 << 1 << "1943-04-14 / 2000-01-01";
    QTest::newRow("2091 refused") << 2091 << 0 << 1 << rangeErr;
    QTest::newRow("1999 refused") << 1999 << 11 << 30 << rangeErr;
    // Day 0 of month 0 is day number 0, one before the table, so it is refused and not clamped.
    QTest::newRow("day 0 of the table refused") << 2000 << 0 << 0 << rangeErr;
    // Out-of-range months are normalised, not refused: 12 becomes month 0 of the next year, and -1
    // becomes month 11 of the previous year.
    QTest::newRow("month 12 rolls into the next year") << 2000 << 12 << 1 << "1944-04-13 / 2001-01-01";
    QTest::newRow("month -1 rolls into the previous year") << 2001 << -1 << 1 << "1944-03-13 / 2000-12-01";
    // Rolling forward gives 2091-01-01, which lies past the table, so the range error wins.
    QTest::newRow("month past the end of 2090 refused") << 2090 << 12 << 1 << rangeErr;
    // Baisakh 2000 has 30 days, so day 31 overflows into day 1 of the next month, which is day
    // number 31, AD 1943-05-14.
    QTest::newRow("day past the month's end") << 2000 << 0 << 31 << "1943-05-14 / 2000-02-01";
    QTest::newRow("new year 2081") << 2081 << 0 << 1 << "2024-04-13 / 2081-01-01";
    QTest::newRow("last day") << 2090 << 11 << 30
                              << QDate(1943, 4, 13).addDays(33238).toString(Qt::ISODate) + " / 2090-12-30";
}

void TstBsCalendar::bsToAd()
{
    QFETCH(int, year);
    QFETCH(int, month);
    QFETCH(int, day);
    QFETCH(QString, result);
    try {
        const NepaliDate d = NepaliDate::fromBs(year, month, day);
        QCOMPARE(d.adDate().toString(Qt::ISODate) + " / " + d.format(QStringLiteral("YYYY-MM-DD")), result);
    } catch (const NepaliDateError &e) {
        QCOMPARE(e.message(), result);
    }
}

void TstBsCalendar::parseText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("result");
    // Year-first and day-first orders are both accepted with slash, dash or space separators; the
    // month in text is 1-based, unlike in fromBs.
    QTest::newRow("slashes") << "2081/04/05"
                             << "2081-04-05";
    QTest::newRow("dashes, one digit") << "2081-4-5"
                                       << "2081-04-05";
    QTest::newRow("spaces") << "2081 4 5"
                            << "2081-04-05";
    QTest::newRow("day first") << "05/04/2081"
                               << "2081-04-05";
    QTest::newRow("day first with dashes") << "5-4-2081"
                                           << "2081-04-05";
    QTest::newRow("words") << "Shrawan 5, 2081"
                           << "Invalid date format";
    QTest::newRow("empty") << ""
                           << "Invalid date format";
    // The year needs four digits; with three, the text matches neither order.
    QTest::newRow("three-digit year") << "208/04/05"
                                      << "Invalid date format";
    // Text that parses but lies outside the table fails with the range error, not the format
    // error.
    QTest::newRow("outside the table") << "2091-01-01"
                                       << "The date doesn't fall within 2000/01/01 - 2090/12/30";
}

void TstBsCalendar::parseText()
{
    QFETCH(QString, text);
    QFETCH(QString, result);
    // A row expected to fail throws from parse, so the catch sees that message and fromVariant is
    // not reached.
    try {
        QCOMPARE(NepaliDate::parse(text).format(QStringLiteral("YYYY-MM-DD")), result);
        // The text form goes through the variant entry as well.
        QCOMPARE(NepaliDate::fromVariant(text).format(QStringLiteral("YYYY-MM-DD")), result);
    } catch (const NepaliDateError &e) {
        QCOMPARE(e.message(), result);
    }
}

void TstBsCalendar::otherArgumentsAreRefused()
{
    // A map, a two-element list and a bool match no accepted form, whereas three-element lists,
    // text, QDate values and null variants are accepted elsewhere in this file.
    const QVariant bad[] = { QVariantMap { { "year", 2081 } }, QVariantList { 2081, 1 }, QVariant(true) };
    for (const QVariant &v : bad) {
        try {
            NepaliDate::fromVariant(v);
            QFAIL("accepted a bad argument");
        } catch (const NepaliDateError &e) {
            QCOMPARE(e.message(), QStringLiteral("Invalid constructor arguments"));
        }
    }
    // List elements are year, 0-based month and day, so month 3 prints as 04.
    QCOMPARE(NepaliDate::fromVariant(QVariantList { 2081, 3, 5 }).format(QStringLiteral("YYYY-MM-DD")),
        QStringLiteral("2081-04-05"));
    // A QDate goes through the AD conversion, and the day after the epoch is day number 1.
    QCOMPARE(NepaliDate::fromVariant(QDate(1943, 4, 14)).dayNumber(), 1);
}

void TstBsCalendar::format_data()
{
    // BS 2081 Shrawan 5 is AD 2024-07-20, a Saturday.
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("expected");
    // A null pattern selects toString(), the default long form, instead of format().
    QTest::newRow("default form") << QString() << "en"
                                  << "Saturday 05, Shrawan 2081";
    QTest::newRow("exam dates") << "MMMM DD, YYYY"
                                << "en"
                                << "Shrawan 05, 2081";
    // The np code switches both the names and the digits to Devanagari.
    QTest::newRow("exam dates in Nepali") << "MMMM DD, YYYY"
                                          << "np"
                                          << "श्रावण ०५, २०८१";
    QTest::newRow("numbers") << "YYYY/MM/DD M D"
                             << "en"
                             << "2081/04/05 4 5";
    // M and D are unpadded numbers, and d is the weekday number, 6 for Saturday.
    QTest::newRow("numbers in Nepali") << "YYYY/MM/DD M D d"
                                       << "np"
                                       << "२०८१/०४/०५ ४ ५ ६";
    // YY and YYY keep the last two and the last three digits of the year.
    QTest::newRow("short year") << "YY YYY"
                                << "en"
                                << "81 081";
    QTest::newRow("short names") << "MMM dd"
                                 << "en"
                                 << "Shr Sat";
    QTest::newRow("short names in Nepali") << "MMM dd"
                                           << "np"
                                           << "श्रा शनि";
    QTest::newRow("long weekday in Nepali") << "ddd"
                                            << "np"
                                            << "शनिबार";
    QTest::newRow("weekday number") << "d"
                                    << "en"
                                    << "6";
    // Characters that are not tokens, brackets included, pass through unchanged.
    QTest::newRow("other text kept") << "[YYYY] at x"
                                     << "en"
                                     << "[2081] at x";
}

void TstBsCalendar::format()
{
    QFETCH(QString, pattern);
    QFETCH(QString, language);
    QFETCH(QString, expected);
    const NepaliDate d = NepaliDate::fromAd(QDate(2024, 7, 20));
    // languageFromCode maps the row's code to the CalendarLanguage that format() takes.
    const CalendarLanguage lang = NepaliDate::languageFromCode(language);
    QCOMPARE(pattern.isNull() ? d.toString() : d.format(pattern, lang), expected);
}

void TstBsCalendar::todayFollowsTheClock()
{
    // Local noon on AD 2024-04-13 is BS 2081-01-01.
    korvana::ManualClock clock(QDateTime(QDate(2024, 4, 13), QTime(12, 0), Qt::LocalTime).toMSecsSinceEpoch());
    korvana::Clock::setInstance(&clock);
    // A default-constructed NepaliDate takes today's date from the installed Clock instance.
    const NepaliDate today;
    // The clock is uninstalled before any check, because a failing QCOMPARE returns early and
    // would leave the stack-allocated clock installed after it is destroyed.
    korvana::Clock::setInstance(nullptr);
    QCOMPARE(today.format(QStringLiteral("YYYY-MM-DD")), QStringLiteral("2081-01-01"));
    // An empty variant behaves like the default constructor and yields today's day number.
    QCOMPARE(NepaliDate::fromVariant(QVariant()).dayNumber(), NepaliDate().dayNumber());
}

void TstBsCalendar::everyDayRoundTrips()
{
    const BsCalendar &cal = BsCalendar::instance();
    int d = 0;
    // This is the weekday of day 0, so the first pass of the loop expects it plus one.
    int lastWeekday = QDate(1943, 4, 13).dayOfWeek() % 7;
    for (int y = BsCalendar::FirstYear; y <= BsCalendar::LastYear; ++y) {
        for (int m = 0; m < 12; ++m) {
            // The loop walks every day of the table in order; d is that day's number, so ad is the
            // matching AD date.
            for (int day = 1; day <= cal.monthLength(y, m); ++day) {
                ++d;
                const QDate ad = QDate(1943, 4, 13).addDays(d);
                const NepaliDate fromAd = NepaliDate::fromAd(ad);
                // date() is the day of the month, and month() is 0-based like m.
                if (fromAd.year() != y || fromAd.month() != m || fromAd.date() != day)
                    QFAIL(qPrintable(
                        QStringLiteral("AD %1 gave BS %2").arg(ad.toString(Qt::ISODate), fromAd.format("YYYY-MM-DD"))));
                const NepaliDate fromBs = NepaliDate::fromBs(y, m, day);
                if (fromBs.adDate() != ad)
                    QFAIL(qPrintable(QStringLiteral("BS %1-%2-%3 gave AD %4")
                                         .arg(y)
                                         .arg(m + 1)
                                         .arg(day)
                                         .arg(fromBs.adDate().toString(Qt::ISODate))));
                // Weekdays agree with the Gregorian calendar and advance one a day.
                const int wd = fromBs.day();
                // Here day() is the weekday number with Sunday as 0, unlike date().
                if (wd != ad.dayOfWeek() % 7 || wd != (lastWeekday + 1) % 7)
                    QFAIL(qPrintable(QStringLiteral("weekday of %1").arg(ad.toString(Qt::ISODate))));
                lastWeekday = wd;
            }
        }
    }
    // The walk must count exactly as many days as tableAddsUp sums.
    QCOMPARE(d, 33238);
}

QTEST_GUILESS_MAIN(TstBsCalendar)
#include "tst_bs_calendar.moc"
