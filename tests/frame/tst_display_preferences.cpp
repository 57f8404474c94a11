/*
 * Exercises the display preference stores (language, theme, category and reader) over a
 * LocalStoreKeyValue that wraps a korvana::LocalStore. init gives every test function a new
 * temporary folder and store, so no stored value carries over between tests, and cleanup tears
 * them down in reverse order. Checks read the raw stored strings through storedRaw to see exactly
 * what each store wrote. They also write raw strings to simulate earlier or damaged records.
 * QTEST_MAIN creates a QGuiApplication, which the palette and font checks need.
 */
#include "BundledFonts.h"
#include "FrameServices.h"
#include "LocalStore.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QPalette>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace korvana::frame;

// The display preferences over the real local store (SQLite in a temporary folder).
class TstDisplayPreferences : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void firstStartWritesNepali();
    void languageSwitchRerendersAndPersists();
    void unknownStoredLanguageCountsAsAbsent();
    void themeChoiceAndSystemFollowing();
    void categoryPreferences_data();
    void categoryPreferences();
    void categoryPreferencesSurviveRestart();
    void readerPreferences_data();
    void readerPreferences();
    void bundledFontsLoad();

private:
    // Reads the LocalStore directly, past the key-value wrapper, so tests see the exact stored
    // text; firstStartWritesNepali treats a null result as an unset key.
    QString storedRaw(const QString &key) const { return m_store->getString(key); }
    // The fields are declared in dependency order: the store's file lives in the folder, and the
    // wrapper holds the store's raw pointer.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<korvana::LocalStore> m_store;
    std::unique_ptr<LocalStoreKeyValue> m_kv;
};

void TstDisplayPreferences::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_store = std::make_unique<korvana::LocalStore>(m_dir->filePath(QStringLiteral("store.sqlite")));
    QVERIFY(m_store->isOpen());
    // The wrapper gets a raw pointer, so m_store must outlive m_kv.
    m_kv = std::make_unique<LocalStoreKeyValue>(m_store.get());
}

void TstDisplayPreferences::cleanup()
{
    // The reset order is the reverse of creation, so the wrapper never outlives the store and the
    // store closes before its folder is removed.
    m_kv.reset();
    m_store.reset();
    m_dir.reset();
}

void TstDisplayPreferences::firstStartWritesNepali()
{
    // A fresh store has no language key, which is the first-start case.
    QVERIFY(storedRaw(QStringLiteral("local")).isNull());
    Translations tr;
    tr.loadEmbedded();
    LanguageStore lang(*m_kv, tr);
    QCOMPARE(lang.language(), QStringLiteral("np"));
    // On construction the default is written back to the store, not only returned.
    QCOMPARE(storedRaw(QStringLiteral("local")), QStringLiteral("np"));
    QCOMPARE(lang.translate(QStringLiteral("settings.nepali")), QStringLiteral("नेपाली"));

    ThemeStore theme(*m_kv);
    QCOMPARE(theme.selectedTheme(), QStringLiteral("system"));
    // Unlike the language default, the theme default is not written to the store.
    QVERIFY(storedRaw(QStringLiteral("SELECTED_THEME")).isNull());
}

void TstDisplayPreferences::languageSwitchRerendersAndPersists()
{
    Translations tr;
    tr.loadEmbedded();
    LanguageStore lang(*m_kv, tr);
    QSignalSpy changed(&lang, &LanguageStore::languageChanged);
    // revision counts re-renders, and one effective language change adds exactly one.
    const int rev = lang.revision();

    QVERIFY(lang.setLanguageOnClient(QStringLiteral("en")));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(lang.revision(), rev + 1);
    QCOMPARE(lang.translate(QStringLiteral("settings.nepali")), QStringLiteral("Nepali"));
    // selectTranslation picks the map entry keyed by the current language code.
    QCOMPARE(lang.selectTranslation(QVariantMap { { "en", "Home" }, { "np", "गृह" } }), QStringLiteral("Home"));
    QCOMPARE(storedRaw(QStringLiteral("local")), QStringLiteral("en"));

    // An unsupported code returns false and leaves the language unchanged.
    QVERIFY(!lang.setLanguageOnClient(QStringLiteral("fr")));
    QCOMPARE(lang.language(), QStringLiteral("en"));
    QVERIFY(lang.setLanguageOnClient(QStringLiteral("en"))); // same language: no re-render
    QCOMPARE(changed.count(), 1);

    // A second store over the same key-value wrapper reads back the persisted choice.
    LanguageStore again(*m_kv, tr);
    QCOMPARE(again.language(), QStringLiteral("en"));
}

void TstDisplayPreferences::unknownStoredLanguageCountsAsAbsent()
{
    // The stored value is JSON-quoted, so it matches no known code and is treated as absent, then
    // overwritten with the default.
    m_store->setString(QStringLiteral("local"), QStringLiteral("\"en\""));
    Translations tr;
    // Translations are not loaded here because only the language choice is checked.
    LanguageStore lang(*m_kv, tr);
    QCOMPARE(lang.language(), QStringLiteral("np"));
    QCOMPARE(storedRaw(QStringLiteral("local")), QStringLiteral("np"));
}

void TstDisplayPreferences::themeChoiceAndSystemFollowing()
{
    // The system theme is driven through the application palette, and the original palette is
    // restored at the end.
    const QPalette original = QGuiApplication::palette();
    QPalette light = original;
    light.setColor(QPalette::Window, QColor("#f0f0f0"));
    light.setColor(QPalette::WindowText, QColor("#101010"));
    // Dark text on a light window makes the system count as light before the store is created.
    QGuiApplication::setPalette(light);

    ThemeStore theme(*m_kv);
    QSignalSpy darkChanged(&theme, &ThemeStore::darkChanged);
    QVERIFY(!theme.dark());

    // "system" follows a live change of the operating system's palette.
    QPalette dark = light;
    dark.setColor(QPalette::Window, QColor("#202020"));
    dark.setColor(QPalette::WindowText, QColor("#f0f0f0"));
    QGuiApplication::setPalette(dark);
    // The palette change may reach the store asynchronously, so QTRY_VERIFY spins the event loop
    // until systemDark updates.
    QTRY_VERIFY(theme.systemDark());
    QVERIFY(theme.dark());
    QCOMPARE(theme.scheme(), QStringLiteral("dark"));
    // One switch from light to dark must emit exactly one darkChanged.
    QCOMPARE(darkChanged.count(), 1);

    // An explicit choice wins over the system and is stored.
    QVERIFY(theme.setSelectedThemeOnClient(QStringLiteral("light")));
    QVERIFY(!theme.dark());
    QCOMPARE(storedRaw(QStringLiteral("SELECTED_THEME")), QStringLiteral("light"));
    // Only known names are accepted, so sepia is refused and the choice stays light.
    QVERIFY(!theme.setSelectedThemeOnClient(QStringLiteral("sepia")));
    QCOMPARE(theme.selectedTheme(), QStringLiteral("light"));

    // loadSelectedTheme applies what is stored.
    m_store->setString(QStringLiteral("SELECTED_THEME"), QStringLiteral("dark"));
    // The key is written behind the store's back, so this checks that loadSelectedTheme rereads
    // it.
    theme.loadSelectedTheme();
    QVERIFY(theme.dark());
    m_store->setString(QStringLiteral("SELECTED_THEME"), QStringLiteral("purple"));
    theme.loadSelectedTheme();
    // An unknown stored name falls back to system, which then follows the palette that is still
    // dark.
    QCOMPARE(theme.selectedTheme(), QStringLiteral("system"));
    QVERIFY(theme.dark()); // the system is still dark

    QGuiApplication::setPalette(light);
    // Back on the light palette, the system choice stops being dark.
    QTRY_VERIFY(!theme.dark());
    QGuiApplication::setPalette(original);
}

void TstDisplayPreferences::categoryPreferences_data()
{
    // Steps "op:arg" run in order; the expected state is "user|hasSet|ids".
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("expected");
    // An untouched store has no user and no selection, and hasSetPreferences is false.
    QTest::newRow("initial") << QStringList {} << "null|false|";
    QTest::newRow("select for a user") << QStringList { "user:u1", "set:3,5" } << "u1|true|3,5";
    // Switching to a different user drops the previous user's selection.
    QTest::newRow("another user clears") << QStringList { "user:u1", "set:3,5", "user:u2" } << "u2|false|";
    QTest::newRow("same user keeps") << QStringList { "user:u1", "set:3,5", "user:u1" } << "u1|true|3,5";
    // An empty list leaves hasSetPreferences false.
    QTest::newRow("empty list is not set") << QStringList { "user:u1", "set:" } << "u1|false|";
    // The text after @ is passed as the user id to setSelectedCategories.
    QTest::newRow("set with a user id") << QStringList { "set:7@u9" } << "u9|true|7";
    // toggle removes 5, which is already selected, and adds 8; with no user set, the id stays
    // null.
    QTest::newRow("toggle adds and removes") << QStringList { "set:3,5", "toggle:5", "toggle:8" } << "null|true|3,8";
    // The text "3" toggles off the number 3, so ids match regardless of their variant type.
    QTest::newRow("text and number ids are one") << QStringList { "set:3", "toggle:\"3\"" } << "null|true|";
    // resetPreferences clears the user as well as the selection.
    QTest::newRow("reset") << QStringList { "user:u1", "set:3", "reset:" } << "null|false|";
}

void TstDisplayPreferences::categoryPreferences()
{
    QFETCH(QStringList, steps);
    QFETCH(QString, expected);
    PreferencesStore prefs(*m_kv);
    for (const QString &step : steps) {
        // The step is split at the first colon only, so the rest stays whole as the argument.
        const QString op = step.section(u':', 0, 0);
        const QString arg = step.section(u':', 1);
        if (op == QLatin1String("user")) {
            prefs.setActiveUser(arg);
        } else if (op == QLatin1String("set")) {
            QVariantList ids;
            // SkipEmptyParts turns "set:" into an empty list, and ids are sent as ints.
            for (const QString &id : arg.section(u'@', 0, 0).split(u',', Qt::SkipEmptyParts))
                ids << id.toInt();
            prefs.setSelectedCategories(ids, arg.section(u'@', 1));
        } else if (op == QLatin1String("toggle")) {
            // A quoted argument is sent as a string without its quotes, and anything else as an
            // int.
            prefs.toggleCategory(arg.startsWith(u'"') ? QVariant(arg.mid(1, arg.size() - 2)) : QVariant(arg.toInt()));
        } else if (op == QLatin1String("reset")) {
            prefs.resetPreferences();
        }
    }
    QStringList ids;
    for (const QJsonValue &v : prefs.selectedCategoryIds())
        ids << QString::number(v.toInteger());
    const QString state = (prefs.userId().isNull() ? QStringLiteral("null") : prefs.userId()) + u'|'
        + (prefs.hasSetPreferences() ? QStringLiteral("true") : QStringLiteral("false")) + u'|' + ids.join(u',');
    QCOMPARE(state, expected);
    for (const QString &id : ids)
        QVERIFY(prefs.isCategorySelected(id.toInt()));
    // No row ever selects 999, so it must read as not selected.
    QVERIFY(!prefs.isCategorySelected(999));
}

void TstDisplayPreferences::categoryPreferencesSurviveRestart()
{
    {
        PreferencesStore prefs(*m_kv);
        // The block destroys the first store before the raw record is read.
        prefs.setSelectedCategories(QVariantList { 4, 2 }, QStringLiteral("u1"));
    }
    const QJsonObject rec = QJsonDocument::fromJson(storedRaw(QStringLiteral("preferences-storage")).toUtf8()).object();
    // toInt(-1) makes a missing version fail instead of reading as 0.
    QCOMPARE(rec.value("version").toInt(-1), 0);
    QCOMPARE(rec.value("state").toObject().value("userId").toString(), QStringLiteral("u1"));
    // A fresh store over the same data restores the user, the flag and the ids.
    PreferencesStore again(*m_kv);
    QCOMPARE(again.userId(), QStringLiteral("u1"));
    QVERIFY(again.hasSetPreferences());
    QVERIFY(again.isCategorySelected(4) && again.isCategorySelected(2));
}

void TstDisplayPreferences::readerPreferences_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("theme");
    QTest::addColumn<bool>("rewritten");
    // Without a record, the defaults are index 2 and theme sepia.
    QTest::newRow("nothing stored") << QString() << 2 << "sepia" << false;
    // Version 0, or no version field, keeps the theme but resets the index to 2 and rewrites the
    // record as version 1.
    QTest::newRow("version 0 migrates to the base step")
        << R"({"state":{"fontScaleIndex":4,"theme":"midnight"},"version":0})" << 2 << "midnight" << true;
    QTest::newRow("version 0 without a version field")
        << R"({"state":{"fontScaleIndex":0,"theme":"forest"}})" << 2 << "forest" << true;
    QTest::newRow("version 1 kept") << R"({"state":{"fontScaleIndex":4,"theme":"dark"},"version":1})" << 4 << "dark"
                                    << false;
    // An index past the steps falls back to 2 and an unknown theme to sepia; each fallback leaves
    // the other field as stored.
    QTest::newRow("index out of range") << R"({"state":{"fontScaleIndex":9,"theme":"gray"},"version":1})" << 2 << "gray"
                                        << false;
    QTest::newRow("unknown theme") << R"({"state":{"fontScaleIndex":1,"theme":"neon"},"version":1})" << 1 << "sepia"
                                   << false;
    // Text that does not parse is treated as no record.
    QTest::newRow("not JSON") << "{oops" << 2 << "sepia" << false;
}

void TstDisplayPreferences::readerPreferences()
{
    QFETCH(QString, stored);
    QFETCH(int, index);
    QFETCH(QString, theme);
    QFETCH(bool, rewritten);
    // A null stored value means the row leaves the key unset.
    if (!stored.isNull())
        m_store->setString(QStringLiteral("reader-preferences"), stored);
    ReaderStore reader(*m_kv);
    QCOMPARE(reader.fontScaleIndex(), index);
    QCOMPARE(reader.theme(), theme);
    // fontScale is the FONT_SCALE_STEPS entry at fontScaleIndex.
    QCOMPARE(reader.fontScale(), ReaderStore::FONT_SCALE_STEPS.at(index));
    // Only migrating rows check the rewritten record; the other rows do not inspect it.
    if (rewritten) {
        const QJsonObject rec
            = QJsonDocument::fromJson(storedRaw(QStringLiteral("reader-preferences")).toUtf8()).object();
        QCOMPARE(rec.value("version").toInt(), 1);
        QCOMPARE(rec.value("state").toObject().value("fontScaleIndex").toInt(), 2);
        QCOMPARE(rec.value("state").toObject().value("theme").toString(), theme);
    }
    // Index 7 is clamped down to 5, whose step is 2.1, and the clamped value is what gets stored.
    reader.setFontScaleIndex(7);
    QCOMPARE(reader.fontScaleIndex(), 5);
    QCOMPARE(reader.fontScale(), 2.1);
    ReaderStore again(*m_kv);
    QCOMPARE(again.fontScaleIndex(), 5);
}

void TstDisplayPreferences::bundledFontsLoad()
{
    // loadBundledFonts returns the family names it registered.
    const QStringList families = loadBundledFonts();
    QVERIFY2(families.contains(QStringLiteral("Inter")), qPrintable(families.join(", ")));
    QVERIFY(families.contains(QStringLiteral("Noto Sans Devanagari")));
    // The face must also be listed for the Devanagari writing system.
    QVERIFY(QFontDatabase::families(QFontDatabase::Devanagari).contains(QStringLiteral("Noto Sans Devanagari")));
    // The application's default font must use exactly the families that textFamilies() lists.
    QCOMPARE(QGuiApplication::font().families(), textFamilies());
    // Devanagari text is drawn with glyphs of the bundled face, not boxes.
    const QFont np(QStringLiteral("Noto Sans Devanagari"));
    // U+0928 is a Devanagari letter, and inFontUcs4 checks that the face has a glyph for it.
    QVERIFY(QFontMetrics(np).inFontUcs4(U'\u0928'));
    QVERIFY(QFontMetrics(np).horizontalAdvance(QStringLiteral("नेपाली")) > 0);
}

// QTEST_MAIN is used instead of the guiless form because palettes and fonts need a
// QGuiApplication.
QTEST_MAIN(TstDisplayPreferences)
#include "tst_display_preferences.moc"
