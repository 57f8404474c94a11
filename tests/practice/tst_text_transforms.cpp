/*
 * Qt Test cases for the text transforms: plain display text from HTML or a JSON node tree, maths
 * preprocessing of markdown, parsing content into inline and block segments, markdown-to-block
 * maps, wrapping Devanagari runs for MathJax, maths font sizes, the row-or-svg layout plan and the
 * cache limits. Most slots are data-driven, with a matching _data slot supplying named rows of
 * input and expected result. The helper describe overloads flatten parsed content and maths parts
 * into short strings, so one QCOMPARE checks a whole result. firstBlock sends markdown through
 * preprocessing and then block conversion.
 */
#include <QtTest>

#include "LruCache.h"
#include "MarkdownDocument.h"
#include "TextTransforms.h"

using namespace korvana::practice;

namespace {

// Compact form of parsed content: "B[tex]" for blocks, "I[t:word|m:tex|…]" for inline segments.
QString describe(const ParsedContent &content)
{
    // Blocks and inline segments each add one piece, and the pieces are joined with single spaces,
    // e.g. "B[x+1] I[t: |t:now]".
    QStringList out;
    for (const ContentSegment &s : content) {
        // A block contributes only its math text, so a block's tokens are never described.
        if (s.kind == ContentSegment::Block) {
            out << QStringLiteral("B[%1]").arg(s.math);
            continue;
        }
        // Math tokens get an "m:" prefix and all other kinds get "t:", joined by '|', so "Let
        // $x^2$ be" reads "I[t:Let|t: |m:x^2|t: |t:be]".
        QStringList tokens;
        for (const ContentToken &t : s.tokens)
            tokens << (t.kind == ContentToken::Math ? QStringLiteral("m:") : QStringLiteral("t:")) + t.value;
        out << QStringLiteral("I[%1]").arg(tokens.join(u'|'));
    }
    return out.join(u' ');
}

// Fractions print as F(numerator/denominator), Text parts as T(...) and any other kind as M(...).
// An empty list gives an empty string, which is what the svg rows in devanagariPlan expect.
QString describe(const QList<MathPart> &parts)
{
    QStringList out;
    for (const MathPart &p : parts) {
        if (p.kind == MathPart::Fraction)
            out << QStringLiteral("F(%1/%2)").arg(p.numerator, p.denominator);
        else
            out << (p.kind == MathPart::Text ? QStringLiteral("T(") : QStringLiteral("M(")) + p.value + u')';
    }
    return out.join(u' ');
}

// An empty map is returned when no block is produced, so the value() lookups in the tests give
// empty results instead of indexing an empty list.
QVariantMap firstBlock(const QString &markdown)
{
    const QVariantList blocks = markdownToBlocks(preProcessMarkdown(markdown));
    return blocks.isEmpty() ? QVariantMap() : blocks.first().toMap();
}

} // namespace

class TestTextTransforms : public QObject {
    Q_OBJECT
private slots:
    // Rows cover HTML input, JSON trees with a "root" key, and JSON that fails to parse.
    void displayText_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("plain trimmed") << "  Kathmandu  "
                                       << "Kathmandu";
        QTest::newRow("html entity") << "<p>A &amp; B</p>"
                                     << "A & B";
        // The trailing "&amp;lt;" ends as "<", which requires &amp; to be replaced before &lt;.
        // &nbsp; becomes a plain space, and the text left by the removed span tags is trimmed.
        QTest::newRow("all entities in order") << "<span>&lt;x&gt;&nbsp;&quot;q&quot; &#39;s&#39; &amp;lt;</span>"
                                               << "<x> \"q\" 's' <"; // decoded in the fixed order
        // Each tag and the newline turn into separators, and runs of them collapse to one space
        // between the words.
        QTest::newRow("tags become spaces") << "<b>one</b><i>two</i>\n<br/>three"
                                            << "one two three";
        // Text nodes are concatenated, and a linebreak node contributes "\n".
        QTest::newRow("tree with linebreak")
            << R"({"root":{"type":"root","children":[{"type":"paragraph","children":[{"type":"text","text":"first"},{"type":"linebreak"},{"type":"text","text":"second"}]}]}})"
            << "first\nsecond";
        // A heading adds its children's text with no separator, and a childless list adds nothing,
        // which gives "ab".
        QTest::newRow("tree other nodes flatten")
            << R"({"root":{"children":[{"type":"heading","children":[{"type":"text","text":"a"}]},{"type":"list"},{"type":"text","text":"b"}]}})"
            << "ab";
        // The JSON does not parse, so the input is stripped as HTML: the tags go and the trailing
        // space is trimmed.
        QTest::newRow("broken tree falls back to html") << R"({"root": <b>x</b>)"
                                                        << "{\"root\": x";
        // With no tags to strip, the fallback only trims the trailing space.
        QTest::newRow("broken tree falls back to plain") << R"({"root": [ )"
                                                         << R"({"root": [)";
        QTest::newRow("devanagari") << "<p>नेपाल&nbsp;राष्ट्र</p>"
                                    << "नेपाल राष्ट्र";
    }
    void displayText()
    {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QCOMPARE(extractDisplayText(input), expected);
    }

    // Inline $...$ becomes a `math:` code span. $$ fences on their own lines become a fenced math
    // block with a blank line on each side.
    void preProcess_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("inline") << "area $\\pi r^2$ here"
                                << "area `math:\\pi r^2` here";
        // " x^2 = 4 " is trimmed to "x^2 = 4" inside the ```math fence.
        QTest::newRow("display multi-line") << "Solve:\n$$\n x^2 = 4 \n$$\ndone"
                                            << "Solve:\n\n```math\nx^2 = 4\n```\n\ndone";
        // The newline between the two dollar signs stops the inline match, so the text is returned
        // unchanged.
        QTest::newRow("inline does not span lines") << "cost $5\nand $6"
                                                    << "cost $5\nand $6";
        QTest::newRow("two inline") << "$a$ and $b$"
                                    << "`math:a` and `math:b`";
    }
    void preProcess()
    {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QCOMPARE(preProcessMarkdown(input), expected);
        QCOMPARE(preProcessMarkdown(input), expected); // memoised answer is the same
    }

    // The expected strings use the describe format for ParsedContent.
    void parse_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        // Words and the spaces between them become separate text tokens.
        QTest::newRow("plain words") << "two words"
                                     << "I[t:two|t: |t:words]";
        // A dollar sign with no closing partner stays inside the text token "$5".
        QTest::newRow("lone dollar is text") << "It costs $5 only"
                                             << "I[t:It|t: |t:costs|t: |t:$5|t: |t:only]";
        QTest::newRow("inline maths") << "Let $x^2$ be"
                                      << "I[t:Let|t: |m:x^2|t: |t:be]";
        // Formulas separated only by whitespace merge into one math token whose parts are joined
        // by a single space.
        QTest::newRow("merged inline formulas") << "$a$ $b$"
                                                << "I[m:a b]";
        // The double space between $a$ and $b$ still merges, and three formulas in a row merge
        // into "a b c".
        QTest::newRow("merge repeats") << "see $a$  $b$ $c$ end"
                                       << "I[t:see|t: |m:a b c|t: |t:end]";
        // A word between the formulas keeps them as separate math tokens.
        QTest::newRow("text between prevents merge") << "$a$ or $b$"
                                                     << "I[m:a|t: |t:or|t: |m:b]";
        // $$...$$ on one line splits the content into an inline segment, a block and another
        // inline segment. The spaces on either side stay as text tokens.
        QTest::newRow("one-line display") << "Find $$x+1$$ now"
                                          << "I[t:Find|t: ] B[x+1] I[t: |t:now]";
        // The outer dollars are read as text, and the inner pair encloses inline maths that keeps
        // both newlines.
        QTest::newRow("multi-line display is not display") << "$$\nx+1\n$$"
                                                           << "I[t:$|m:\nx+1\n|t:$]";
        // Unlike preProcessMarkdown, the parser lets inline maths cross a newline.
        QTest::newRow("inline maths may span lines") << "$a\nb$"
                                                     << "I[m:a\nb]";
        // The newline between the two blocks is whitespace only, so it yields no inline segment.
        QTest::newRow("whitespace-only pieces dropped") << "$$a$$\n$$b$$"
                                                        << "B[a] B[b]";
        QTest::newRow("devanagari text") << "मान $x$ हो"
                                         << "I[t:मान|t: |m:x|t: |t:हो]";
    }
    void parse()
    {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QCOMPARE(describe(parseContent(input)), expected);
        // The cached path must give the same result as the direct parser.
        QCOMPARE(describe(getCachedParsedContent(input)), expected);
    }

    void markdown()
    {
        // Multi-line display maths becomes display maths only through markdown.
        const QVariantMap math = firstBlock("$$\n\\frac{a}{b}\n$$");
        // The "tex" value holds the formula without the $$ fences or their newlines.
        QCOMPARE(math.value("type").toString(), QString("math"));
        QCOMPARE(math.value("tex").toString(), QString("\\frac{a}{b}"));

        // HTML written in markdown is shown as written.
        const QVariantMap html = firstBlock("Press <b>here</b> & go");
        QCOMPARE(html.value("type").toString(), QString("paragraph"));
        QVERIFY(html.value("html").toString().contains("&lt;b&gt;here&lt;/b&gt;"));
        // A block-level HTML element is also escaped rather than passed through.
        const QVariantMap htmlBlock = firstBlock("<div>\nraw\n</div>");
        QVERIFY(htmlBlock.value("html").toString().contains("&lt;div&gt;"));

        // Images are never fetched.
        QCOMPARE(firstBlock("![map of Nepal](http://x/y.png)").value("html").toString(),
            QString("<i>[Image: map of Nepal]</i>"));
        // With empty alt text, the placeholder shows the image URL instead.
        QCOMPARE(firstBlock("![](http://x/y.png)").value("html").toString(), QString("<i>[Image: http://x/y.png]</i>"));

        // Inline maths pieces.
        const QVariantMap inlineMath = firstBlock("Area is $\\pi r^2$ **now**");
        QVERIFY(inlineMath.value("hasMath").toBool());
        const QVariantList pieces = inlineMath.value("pieces").toList();
        QStringList kinds;
        for (const QVariant &p : pieces)
            kinds << p.toMap().value("kind").toString();
        // The words "Area" and "is" are text, the formula is one math piece, and the bold word
        // comes last.
        QCOMPARE(kinds.join(','), QString("text,space,text,space,math,space,text"));
        // Index 6 is the final "now" piece, and its markdown bold is rendered as <b>.
        QCOMPARE(pieces.at(6).toMap().value("html").toString(), QString("<b>now</b>"));
    }

    void markdownStructures()
    {
        // One document with nine blank-line-separated blocks: heading, task list, ordered list,
        // table, quote, rule, code, a paragraph with a bare URL and a footnote reference, and the
        // footnote definition.
        const QVariantList blocks = markdownToBlocks(
            "# Title\n\n- [x] done\n- [ ] todo\n\n1. one\n\n| a | b |\n|:-|-:|\n| 1 | ~~2~~ |\n\n> quote\n\n---\n\n"
            "```\ncode\n```\n\nSee https://example.com and note[^1].\n\n[^1]: The note.\n");
        QStringList types;
        for (const QVariant &b : blocks)
            types << b.toMap().value("type").toString();
        QCOMPARE(types.join(','), QString("heading,list,list,table,quote,rule,code,paragraph,footnote"));
        // "[x]" and "[ ]" both mark task items, and only the first is checked.
        const QVariantList tasks = blocks.at(1).toMap().value("items").toList();
        QVERIFY(tasks.at(0).toMap().value("task").toBool());
        QVERIFY(tasks.at(0).toMap().value("checked").toBool());
        QVERIFY(!tasks.at(1).toMap().value("checked").toBool());
        QVERIFY(blocks.at(2).toMap().value("ordered").toBool());
        // The alignment line is not a row, so the table has the header row and one body row.
        const QVariantList rows = blocks.at(3).toMap().value("rows").toList();
        QCOMPARE(rows.size(), 2);
        QVERIFY(rows.at(0).toMap().value("header").toBool());
        const QVariantList cells = rows.at(1).toMap().value("cells").toList();
        // The ~~2~~ cell becomes <s>2</s>, and the "-:" alignment marker makes the second column
        // right-aligned.
        QCOMPARE(cells.at(1).toMap().value("html").toString(), QString("<s>2</s>"));
        QCOMPARE(cells.at(1).toMap().value("align").toString(), QString("right"));
        // The bare URL is turned into a link, and the [^1] reference is rendered as a superscript.
        const QString link = blocks.at(7).toMap().value("html").toString();
        QVERIFY(link.contains("<a href=\"https://example.com\""));
        QVERIFY(link.contains("<sup>[1]</sup>"));
        QCOMPARE(blocks.at(8).toMap().value("label").toString(), QString("1"));
    }

    // Devanagari runs outside \text or \mathrm groups are wrapped in \text{}, and the rest of the
    // string is kept except for trimming.
    void normalize_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        QTest::newRow("latin only trimmed") << "  x^2 + 1 "
                                            << "x^2 + 1";
        // The run keeps its trailing space, so the closing brace comes before "+": "\text{क }+ 1".
        QTest::newRow("run wrapped") << "x = क + 1"
                                     << "x = \\text{क }+ 1";
        // The run carries on over spaces, brackets, the comma and the danda, and stops at '='.
        QTest::newRow("run over punctuation") << "राम (श्याम), हरि।=1"
                                              << "\\text{राम (श्याम), हरि।}=1";
        QTest::newRow("text group kept") << "\\text{नेपाल} + 2"
                                         << "\\text{नेपाल} + 2";
        // The \mathrm group is skipped with its nested braces, and only the later bare क is
        // wrapped.
        QTest::newRow("mathrm kept") << "\\mathrm{क{ख}} + क"
                                     << "\\mathrm{क{ख}} + \\text{क}";
        // ^ and _ end a run, so each letter is wrapped on its own before its script.
        QTest::newRow("stops at tex specials") << "क^2 ख_1"
                                               << "\\text{क}^2 \\text{ख}_1";
        // Each \frac argument is wrapped inside its own braces.
        QTest::newRow("fraction") << "\\frac{अ}{ब}"
                                  << "\\frac{\\text{अ}}{\\text{ब}}";
        // An unclosed \text group is left as it is, with no wrapping inside it.
        QTest::newRow("unclosed text group") << "\\text{क + 1"
                                             << "\\text{क + 1";
    }
    void normalize()
    {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QCOMPARE(normalizeLatexForMathJax(input), expected);
    }

    // The expected sizes are factors of base 17: fractions and matrices get the display factor
    // even inline, and long display formulas shrink once they pass 40, 60 and 90 characters. At
    // exactly 40 the size is unchanged, so the threshold is strictly greater than 40.
    void sizes_data()
    {
        QTest::addColumn<QString>("tex");
        QTest::addColumn<bool>("display");
        QTest::addColumn<double>("expected");
        QTest::newRow("inline short") << "x+1" << false << 17.51;
        QTest::newRow("inline floor 14") << "x" << false << 14.0;
        QTest::newRow("display short") << "x" << true << 1.18 * 17;
        QTest::newRow("tall inline") << "\\frac{a}{b}" << false << 1.18 * 17;
        QTest::newRow("matrix inline") << "\\begin{pmatrix}a\\end{pmatrix}" << false << 1.18 * 17;
        QTest::newRow("over 40") << QString(41, 'x') << true << 1.08 * 17;
        QTest::newRow("over 60") << QString(61, 'x') << true << 1.0 * 17;
        QTest::newRow("over 90") << QString(91, 'x') << true << 0.9 * 17;
        QTest::newRow("exactly 40") << QString(40, 'x') << true << 1.18 * 17;
    }
    void sizes()
    {
        QFETCH(QString, tex);
        QFETCH(bool, display);
        QFETCH(double, expected);
        // Only the inline "x" row uses base 10, and its expected 14.0 shows a minimum size above
        // the scaled base.
        const double base = tex == "x" && !display ? 10 : 17;
        // A tolerance is used because the expected sizes are products of doubles.
        QVERIFY(qAbs(mathFontSize(tex, display, base) - expected) < 1e-9);
    }

    // Mode is either "row" or "svg", and parts use the describe format for maths parts.
    void devanagariPlan_data()
    {
        QTest::addColumn<QString>("tex");
        QTest::addColumn<bool>("display");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("parts");
        // Formulas without Devanagari stay a single svg with no parts.
        QTest::newRow("latin stays svg") << "\\frac{a}{b}" << true << "svg"
                                         << "";
        // In display mode, a \frac whose arguments are \text groups becomes a native Fraction
        // part, and the remainder becomes a maths part.
        QTest::newRow("display native fraction") << "\\frac{\\text{कुल अङ्क}}{\\text{जम्मा}} \\times 100" << true << "row"
                                                 << "F(कुल अङ्क/जम्मा) M(\\times 100)";
        // The leading Devanagari word becomes a Text part that keeps its trailing space.
        QTest::newRow("display text and maths") << "क्षेत्रफल = \\pi r^2" << true << "row"
                                                << "T(क्षेत्रफल ) M(= \\pi r^2)";
        // An unmatched \left\{ still allows a row, but an unmatched plain brace on the next row
        // forces svg.
        QTest::newRow("display unbalanced") << "\\text{क} + \\left\\{ x" << true << "row"
                                            << "T(क) M(+ \\left\\{ x)";
        QTest::newRow("display broken braces") << "\\text{क} + {x" << true << "svg"
                                               << "";
        // A tall inline formula stays one svg even though it contains Devanagari.
        QTest::newRow("tall inline is one svg") << "\\frac{\\text{क}}{2}" << false << "svg"
                                                << "";
        QTest::newRow("inline row") << "x = \\text{मान}" << false << "row"
                                    << "M(x =) T(मान)";
        // A fraction with only Latin content stays inside the surrounding maths part.
        QTest::newRow("latin fraction in devanagari display") << "\\frac{a}{b} = \\text{भाग}" << true << "row"
                                                              << "M(\\frac{a}{b} =) T(भाग)";
    }
    void devanagariPlan()
    {
        QFETCH(QString, tex);
        QFETCH(bool, display);
        QFETCH(QString, mode);
        QFETCH(QString, parts);
        // The base size of 17 matches the sizes rows.
        const MathPlan plan = planMath(tex, display, 17);
        QCOMPARE(plan.mode == MathPlan::Row ? QString("row") : QString("svg"), mode);
        QCOMPARE(describe(plan.parts), parts);
    }

    void caches()
    {
        // The 200 distinct inputs exceed both cache limits, so the sizes below are the caps
        // whatever earlier tests stored.
        for (int i = 0; i < 200; ++i) {
            preProcessMarkdown(QStringLiteral("text %1 $x$").arg(i));
            getCachedParsedContent(QStringLiteral("text %1 $x$").arg(i));
        }
        QCOMPARE(preProcessCacheSize(), 64);
        QCOMPARE(parsedContentCacheSize(), 128);

        // The cache has capacity 2, so the third insert must evict the least recently used key.
        LruCache<QString, int> lru(2);
        lru.insert("a", 1);
        lru.insert("b", 2);
        QVERIFY(lru.find("a")); // a becomes the most recent
        lru.insert("c", 3); // evicts b
        QVERIFY(lru.contains("a"));
        QVERIFY(!lru.contains("b"));
        // find returns a pointer to the stored value.
        QCOMPARE(*lru.find("c"), 3);
    }
};

QTEST_GUILESS_MAIN(TestTextTransforms)
#include "tst_text_transforms.moc"
