/*
 * Checks the note page builders through data-driven QtTest rows. buildFinalHtml either wraps a
 * fragment in a full document or patches a whole document's head. buildHeadContent emits CSS
 * variables, class rules and local KaTeX links. Theme names resolve to palettes, and every palette
 * must reach a 4.5:1 text contrast. The luminance and contrast helpers give that last test a
 * numeric ratio to compare.
 */
#include <QtTest>

#include <QColor>

#include "NotePage.h"
#include "NotePalettes.h"

using namespace korvana::courses;

namespace {

// Any fixed head string works here, since the expectations only check where buildFinalHtml places
// it, verbatim.
const QString head = QStringLiteral("<style id=\"korvana-style\">x</style>");

// Relative luminance of an sRGB colour: each channel in 0..1 is linearised, then weighted towards
// green. White gives 1.0 and black gives 0.
double luminance(const QColor &c)
{
    // Channels at or below 0.03928 are linear (divided by 12.92); brighter ones follow the 2.4
    // power curve.
    auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

double contrast(const QString &a, const QString &b)
{
    const double la = luminance(QColor(a)), lb = luminance(QColor(b));
    // Lighter over darker, each plus 0.05, so argument order does not matter and the ratio runs
    // from 1 to 21. White on black gives (1 + 0.05) / (0 + 0.05) = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

} // namespace

class TestNotePage : public QObject {
    Q_OBJECT
private slots:
    void finalHtml_data()
    {
        QTest::addColumn<QString>("note");
        QTest::addColumn<QString>("expected");
        const QString viewport = noteViewportMeta();
        // Expected wrapper for a bare fragment: doctype, charset, the viewport meta, then the head
        // just before </head>.
        const QString wrapOpen = "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n" + viewport + "\n" + head
            + "</head>\n<body>\n";
        const QString wrapClose = "\n</body>\n</html>\n";
        QTest::newRow("fragment wrapped") << "<p>Hi</p>" << wrapOpen + "<p>Hi</p>" + wrapClose;
        // Multi-line comments are dropped, and the four newlines left between the paragraphs
        // collapse to one blank line. Surrounding whitespace is trimmed, giving
        // "<p>a</p>\n\n<p>b</p>".
        QTest::newRow("comments removed, blank runs reduced, trimmed")
            << "\n\n<p>a</p><!-- hidden\nnote -->\n\n\n\n<p>b</p>  " << wrapOpen + "<p>a</p>\n\n<p>b</p>" + wrapClose;
        // A maths span is replaced by its data-math source in $$ (display) or $ (inline)
        // delimiters, and its rendered content is discarded. Attribute order, quote style and
        // extra classes do not matter.
        QTest::newRow("display maths span")
            << "<span class=\"math-display\" data-math=\"x^2\">rendered</span>" << wrapOpen + "$$x^2$$" + wrapClose;
        QTest::newRow("inline maths span, single quotes, other classes")
            << "a <span data-math='\\alpha' class='note-x math-inline'></span> b"
            << wrapOpen + "a $\\alpha$ b" + wrapClose;
        QTest::newRow("other spans untouched") << "<span class=\"note-text-bold\">B</span>"
                                               << wrapOpen + "<span class=\"note-text-bold\">B</span>" + wrapClose;
        // A whole document keeps its own tags and letter case; an existing viewport meta is
        // replaced in place and the head goes before the closing head tag.
        QTest::newRow("whole document: viewport replaced, head inserted")
            << "<HTML><head><meta name=\"viewport\" content=\"width=500\"><title>t</title></head><body>x</body></html>"
            << "<HTML><head>" + viewport + "<title>t</title>" + head + "</head><body>x</body></html>";
        // Without a viewport meta, the viewport, a newline and the head are inserted together
        // before </HEAD>, matched regardless of case.
        QTest::newRow("whole document without viewport gets one")
            << "<html><head><title>t</title></HEAD><body>x</body></html>"
            << "<html><head><title>t</title>" + viewport + "\n" + head + "</HEAD><body>x</body></html>";
        // A document without a head element comes back untouched, with no viewport or head added.
        QTest::newRow("whole document without head unchanged") << "<html><body>x</body></html>"
                                                               << "<html><body>x</body></html>";
        QTest::newRow("doctype document kept whole")
            << "<!DOCTYPE html><html><head></head><body>y</body></html>"
            << "<!DOCTYPE html><html><head>" + viewport + "\n" + head + "</head><body>y</body></html>";
    }
    void finalHtml()
    {
        QFETCH(QString, note);
        QFETCH(QString, expected);
        QCOMPARE(buildFinalHtml(note, head), expected);
    }

    void headContent()
    {
        // The last argument is a base URL; the KaTeX stylesheet and auto-render script paths are
        // appended to it, and no http link may appear anywhere.
        const QString h = buildHeadContent("forest", 1.44, 64, false, "korvana-app://localhost/katex/");
        QVERIFY(h.startsWith("<style id=\"korvana-style\">"));
        QVERIFY(h.contains("--font-scale: 1.44;"));
        QVERIFY(h.contains("--header-height: 64px;"));
        QVERIFY(h.contains("--color-paper: #121E18;"));
        for (const char *var : { "--color-body", "--color-heading", "--color-caption", "--color-link", "--color-border",
                 "--color-gray", "--color-purple", "--color-bg-gray", "--color-bg-purple", "--color-code-bg",
                 "--color-code-text", "--color-quote-border", "--color-quote-bg", "--color-table-border",
                 "--color-table-header-bg", "--color-table-body-bg" })
            QVERIFY2(h.contains(QLatin1String(var) + QLatin1String(":")), var);
        for (const char *cls : { ".note-h1", ".note-h5", ".note-paragraph", ".note-text-super", ".note-text-code",
                 ".note-text-magenta", ".note-bg-lime", ".note-align-justify", ".note-code", ".note-link", ".note-hr",
                 ".note-quote-important", ".note-table-cell-header", ".note-image-caption", ".math-display", ".note-li",
                 ".question-card", ".marks-chip", ".no-answer" })
            QVERIFY2(h.contains(QLatin1String(cls)), cls);
        // Two clamped sizes scale 16px by --font-scale within different bounds, 12–22px and
        // 14–34px.
        QVERIFY(h.contains("clamp(12px, calc(16px * var(--font-scale)), 22px)"));
        QVERIFY(h.contains("clamp(14px, calc(16px * var(--font-scale)), 34px)"));
        QVERIFY(h.contains("href=\"korvana-app://localhost/katex/katex.min.css\""));
        QVERIFY(h.contains("src=\"korvana-app://localhost/katex/contrib/auto-render.min.js\""));
        QVERIFY(!h.contains("http"));
    }

    void themes_data()
    {
        QTest::addColumn<QString>("theme");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("paper");
        // The dark flag only changes the outcome for "system"; "dark" with the flag false still
        // yields the dark paper.
        QTest::newRow("light") << "light" << false << "#ffffff";
        QTest::newRow("sepia") << "sepia" << false << "#F9F5EB";
        QTest::newRow("vintage") << "vintage" << false << "#EFE6D5";
        QTest::newRow("gray") << "gray" << false << "#F3F4F6";
        QTest::newRow("dark") << "dark" << false << "#020617";
        QTest::newRow("midnight") << "midnight" << false << "#0F172A";
        QTest::newRow("solar") << "solar" << false << "#002B36";
        QTest::newRow("forest") << "forest" << false << "#121E18";
        QTest::newRow("system light") << "system" << false << "#ffffff";
        QTest::newRow("system dark") << "system" << true << "#020617";
        // An unknown name falls back to the light paper even when dark is requested.
        QTest::newRow("unknown") << "neon" << true << "#ffffff";
    }
    void themes()
    {
        QFETCH(QString, theme);
        QFETCH(bool, dark);
        QFETCH(QString, paper);
        QCOMPARE(notePalette(resolveNoteTheme(theme, dark)).paper, paper);
    }

    // Every palette reads well: text at least 4.5:1 against the surface it sits on.
    void contrastOfEveryPalette()
    {
        // Exactly eight named palettes, the eight explicit themes listed in themes_data.
        QCOMPARE(notePaletteNames().size(), 8);
        for (const QString &name : notePaletteNames()) {
            const NotePalette &p = notePalette(name);
            // Each text colour is checked on paper, body text on every tinted background, and code
            // text on the code background.
            const QList<QPair<QString, QString>> pairs = { { p.body, p.paper }, { p.heading, p.paper },
                { p.caption, p.paper }, { p.link, p.paper }, { p.gray, p.paper }, { p.teal, p.paper },
                { p.lime, p.paper }, { p.yellow, p.paper }, { p.magenta, p.paper }, { p.purple, p.paper },
                { p.body, p.bgGray }, { p.body, p.bgTeal }, { p.body, p.bgLime }, { p.body, p.bgYellow },
                { p.body, p.bgMagenta }, { p.body, p.bgPurple }, { p.body, p.quoteBg }, { p.body, p.tableHeaderBg },
                { p.body, p.tableBodyBg }, { p.codeText, p.codeBg } };
            for (const auto &[fg, bg] : pairs)
                QVERIFY2(contrast(fg, bg) >= 4.5, qPrintable(name + ": " + fg + " on " + bg));
        }
    }
};

QTEST_GUILESS_MAIN(TestNotePage)
#include "tst_note_page.moc"
