// Text of both palettes stays readable: every text colour on every background it is drawn on has a
// contrast of at least 4.5:1 (WCAG AA). Outlines, focus rings and state icons (not text) need 3:1.
#include <QColor>
#include <QMetaProperty>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QSet>
#include <QtTest>

#include <cmath>

// The Style plugin is linked statically, so this import registers Korvana.Style and makes the
// Tokens singleton loadable from the in-memory QML document.
Q_IMPORT_QML_PLUGIN(Korvana_StylePlugin)

namespace {

// Converts one sRGB channel in 0..1 to linear light. At or below 0.04045 it uses a straight line;
// above that, a 2.4 power curve. For example, 0.5 gives ((0.5 + 0.055) / 1.055)^2.4 ≈ 0.214, and
// 1.0 gives exactly 1.
double channel(double c)
{
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// Relative luminance is a weighted sum of the linear channels. The weights add up to 1, so white
// gives 1.0 and black gives 0.
double luminance(const QColor &c)
{
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

// The ratio does not depend on argument order, and the 0.05 added to each side keeps black from
// dividing by zero. White on black gives 1.05 / 0.05 = 21, identical colours give 1, so results
// lie in 1..21.
double contrast(const QColor &a, const QColor &b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (qMax(la, lb) + 0.05) / (qMin(la, lb) + 0.05);
}

// One check: the names of two colour properties on Tokens, looked up at run time, and the ratio
// they must reach.
struct Pair {
    const char *foreground;
    const char *background;
    double minimum;
};

// Pairs whose minimum is at least this value count as text pairs in everyTextColourIsChecked;
// NonText pairs do not.
constexpr double Text = 4.5;
// Non-text: control outlines, the focus ring, fills that carry state and icons beside a text label.
constexpr double NonText = 3.0;

// Where each text colour is drawn.
const Pair kPairs[] = {
    { "textPrimary", "background", Text },
    { "textPrimary", "surface", Text },
    { "textPrimary", "surfaceRaised", Text },
    { "textPrimary", "surfaceMuted", Text },
    { "textPrimary", "surfaceHover", Text },
    { "textSecondary", "background", Text },
    { "textSecondary", "surface", Text },
    { "textSecondary", "surfaceRaised", Text },
    { "textSecondary", "surfaceMuted", Text },
    { "textMuted", "background", Text },
    { "textMuted", "surface", Text },
    { "textMuted", "surfaceRaised", Text },
    { "textMuted", "surfaceMuted", Text },
    { "textPlaceholder", "surface", Text },
    { "accentText", "background", Text },
    { "accentText", "surface", Text },
    { "accentText", "surfaceRaised", Text },
    { "accentText", "accentSubtle", Text },
    { "textOnAccent", "accent", Text },
    { "textOnAccent", "accentHover", Text },
    { "textOnAccent", "accentPressed", Text },
    { "textOnAccentSubtle", "accentSubtle", Text },
    { "textOnSuccess", "success", Text },
    { "textOnSuccessSubtle", "successSubtle", Text },
    { "textOnWarningSubtle", "warningSubtle", Text },
    { "textOnDanger", "danger", Text },
    { "textOnDanger", "dangerHover", Text },
    { "textOnDangerSubtle", "dangerSubtle", Text },
    { "danger", "surface", Text },
    { "danger", "background", Text },
    { "textOnToast", "toastBackground", Text },
    { "controlOutline", "surface", NonText },
    { "controlOutline", "background", NonText },
    { "focusRing", "background", NonText },
    { "focusRing", "surface", NonText },
    { "focusRing", "surfaceRaised", NonText },
    { "accent", "surface", NonText },
    { "accent", "accentSubtle", NonText },
    { "success", "successSubtle", NonText },
    { "danger", "dangerSubtle", NonText },
    { "success", "surface", NonText },
};

// Disabled controls are exempt from contrast minimums; they are drawn faded on purpose.
const QSet<QString> exempt = { QStringLiteral("textDisabled") };

} // namespace

// Each pair is checked once in the light palette and once in the dark one, by writing the `dark`
// property of the shared Tokens object before reading colours.
class tst_kit_contrast : public QObject {
    Q_OBJECT

private:
    // Owns the engine that created the Tokens holder, so it must outlive m_tokens.
    QQmlEngine m_engine;
    // Null until initTestCase succeeds; every later test dereferences it without a check.
    QObject *m_tokens = nullptr;

    // An unknown name stops the whole run through qFatal rather than comparing an invalid QColor,
    // so a misspelt name in kPairs cannot pass as black.
    QColor colour(const char *name) const
    {
        const QVariant v = m_tokens->property(name);
        if (!v.isValid())
            qFatal("Tokens has no colour %s", name);
        return v.value<QColor>();
    }

private slots:
    void initTestCase()
    {
        m_engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        QQmlComponent component(&m_engine);
        // The one-line document binds a property to the Tokens singleton, so C++ can reach the
        // singleton through an ordinary QObject property.
        component.setData(
            "import QtQuick\nimport Korvana.Style\nQtObject { readonly property QtObject tokens: Tokens }",
            QUrl(QStringLiteral("memory:/contrast.qml")));
        // Loading can be asynchronous, so the test waits for it to end before checking readiness.
        QTRY_VERIFY2(!component.isLoading(), "the tokens load");
        QVERIFY2(component.isReady(), qPrintable(component.errorString()));
        std::unique_ptr<QObject> holder(component.create());
        QVERIFY2(holder, qPrintable(component.errorString()));
        m_tokens = holder->property("tokens").value<QObject *>();
        QVERIFY(m_tokens);
        // The holder is handed to this test object as parent, so Tokens stays alive for every test
        // function and is deleted with the test.
        holder.release()->setParent(this);
    }

    // This makes two rows per entry of kPairs, light first, with names such as "dark textMuted on
    // surface".
    void pairs_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("foreground");
        QTest::addColumn<QString>("background");
        QTest::addColumn<double>("minimum");
        for (const bool dark : { false, true }) {
            for (const Pair &p : kPairs) {
                QTest::addRow("%s %s on %s", dark ? "dark" : "light", p.foreground, p.background)
                    << dark << QString::fromLatin1(p.foreground) << QString::fromLatin1(p.background) << p.minimum;
            }
        }
    }

    void pairs()
    {
        QFETCH(bool, dark);
        QFETCH(QString, foreground);
        QFETCH(QString, background);
        QFETCH(double, minimum);
        // Colours are read after `dark` is written, so each row sees the palette it names.
        m_tokens->setProperty("dark", dark);
        const QColor fg = colour(foreground.toLatin1().constData());
        const QColor bg = colour(background.toLatin1().constData());
        // The contrast formula ignores alpha, so both colours must be opaque for the ratio to mean
        // what is drawn.
        QCOMPARE(fg.alpha(), 255);
        QCOMPARE(bg.alpha(), 255);
        const double ratio = contrast(fg, bg);
        QVERIFY2(ratio >= minimum,
            qPrintable(QStringLiteral("%1 %2 on %3 %4: %5:1, needs %6:1")
                           .arg(foreground, fg.name(), background, bg.name())
                           .arg(ratio, 0, 'f', 2)
                           .arg(minimum)));
    }

    // A text colour added to the palette without saying where it is drawn would escape the check.
    void everyTextColourIsChecked()
    {
        // Only foregrounds of pairs held to the text minimum count; "accent" appears only in
        // NonText pairs and is not counted here.
        QSet<QString> checked;
        for (const Pair &p : kPairs) {
            if (p.minimum >= Text)
                checked << QString::fromLatin1(p.foreground);
        }
        const QMetaObject *meta = m_tokens->metaObject();
        int textColours = 0;
        for (int i = 0; i < meta->propertyCount(); ++i) {
            const QMetaProperty prop = meta->property(i);
            const QString name = QString::fromLatin1(prop.name());
            // Only QColor properties are considered; other Tokens properties are skipped.
            if (prop.metaType().id() != QMetaType::QColor)
                continue;
            // A colour counts as text by name: a "text" or "on" prefix, or a "Text" suffix.
            // "textOnAccent" matches by prefix and "accentText" by suffix.
            const bool isText = name.startsWith(QLatin1String("text")) || name.startsWith(QLatin1String("on"))
                || name.endsWith(QLatin1String("Text"));
            if (!isText || exempt.contains(name))
                continue;
            ++textColours;
            QVERIFY2(checked.contains(name), qPrintable(name + QStringLiteral(" has no background it is checked on")));
        }
        // This keeps the check from passing vacuously if a renaming made no property match the
        // rule.
        QVERIFY(textColours >= 10);
    }

    // The two palettes really differ: binding `dark` switches every surface.
    void darkSwitchesThePalette()
    {
        // The palette is left dark afterwards; pairs sets `dark` on every row, so its rows do not
        // depend on this.
        m_tokens->setProperty("dark", false);
        const QColor lightSurface = colour("surface");
        const QColor lightText = colour("textPrimary");
        m_tokens->setProperty("dark", true);
        QVERIFY(luminance(colour("surface")) < luminance(lightSurface));
        QVERIFY(luminance(colour("textPrimary")) > luminance(lightText));
    }
};

QTEST_MAIN(tst_kit_contrast)
#include "tst_kit_contrast.moc"
