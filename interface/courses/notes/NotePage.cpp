/*
 * Builds the HTML document a note is shown in. buildHeadContent turns a resolved palette, the
 * reader's font scale and the header height into CSS custom properties, puts them before
 * noteBaseStyleSheet, and links the KaTeX files from the asset base. buildFinalHtml then cleans
 * the note's HTML and rewrites maths spans into TeX delimiters for KaTeX auto-render. It then
 * places that head either into the note's own document or into a new wrapper. The style sheet uses
 * var() names that buildHeadContent writes, so a colour renamed on one side must be renamed on the
 * other.
 */
#include "NotePage.h"

#include "AppConfig.h"
#include "NotePalettes.h"

#include <QRegularExpression>

namespace korvana::courses {

// The result ends in "/katex/"; buildHeadContent adds the file names to it, and adds the trailing
// slash itself when a caller's base lacks one.
QString defaultNoteAssetBase()
{
    // Pages are served by the embedded-asset scheme, which also serves KaTeX (resources under :/web).
    return QString::fromLatin1(host::webAssetScheme) + QStringLiteral("://") + QString::fromLatin1(host::webAssetHost)
        + QStringLiteral("/katex/");
}

// Replaces any viewport tag in a whole document and is added to every wrapped fragment, so pages
// scale the same way.
QString noteViewportMeta()
{
    return QStringLiteral(
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1, viewport-fit=cover\">");
}

// Every --color-*, --font-scale and --header-height used here comes from the :root block that
// buildHeadContent writes before this sheet. The body's top padding equals --header-height, so
// text starts below the header. The root font size is clamped: on a screen 1024px or wider, a
// scale of 3 gives 48px, which is capped at 34px.
QString noteBaseStyleSheet()
{
    return QStringLiteral(R"CSS(
:root { font-size: clamp(12px, calc(16px * var(--font-scale)), 22px); }
@media (max-width: 768px) { :root { font-size: clamp(12px, calc(13px * var(--font-scale)), 22px); } }
html { background: var(--color-desk); -webkit-text-size-adjust: 100%; }
body { margin: 0; padding: var(--header-height) 16px 120px 16px; line-height: 1.6; color: var(--color-body);
  background: var(--color-paper); font-family: "Inter", "Noto Sans", "Noto Sans Devanagari", sans-serif;
  word-wrap: break-word; overflow-wrap: anywhere; min-height: 100vh; box-sizing: border-box; }
@media (min-width: 1024px) {
  :root { font-size: clamp(14px, calc(16px * var(--font-scale)), 34px); }
  body { max-width: 1000px; margin: 0 auto; padding-left: 32px; padding-right: 32px; }
}
h1, h2, h3, h4, h5, h6, .note-h1, .note-h2, .note-h3, .note-h4, .note-h5 { color: var(--color-heading); line-height: 1.3; margin: 1.2em 0 0.5em; }
.note-h1 { font-size: 2em; } .note-h2 { font-size: 1.6em; } .note-h3 { font-size: 1.35em; }
.note-h4 { font-size: 1.15em; } .note-h5 { font-size: 1em; text-transform: uppercase; letter-spacing: 0.04em; }
p, .note-paragraph { margin: 0 0 1em; }
a, .note-link { color: var(--color-link); text-decoration: underline; text-underline-offset: 2px; }
.note-text-bold { font-weight: 700; } .note-text-italic { font-style: italic; }
.note-text-underline { text-decoration: underline; } .note-text-strikethrough { text-decoration: line-through; }
.note-text-sub { vertical-align: sub; font-size: 0.75em; } .note-text-super { vertical-align: super; font-size: 0.75em; }
code, .note-text-code { font-family: "JetBrains Mono", "DejaVu Sans Mono", monospace; font-size: 0.9em;
  background: var(--color-code-bg); color: var(--color-code-text); padding: 0.1em 0.35em; border-radius: 4px; }
pre, .note-code { font-family: "JetBrains Mono", "DejaVu Sans Mono", monospace; font-size: 0.9em; background: var(--color-code-bg);
  color: var(--color-code-text); border: 1px solid var(--color-border); border-radius: 8px; padding: 12px 14px; overflow-x: auto; }
pre code, .note-code code { background: none; padding: 0; }
.note-text-gray { color: var(--color-gray); } .note-text-teal { color: var(--color-teal); }
.note-text-lime { color: var(--color-lime); } .note-text-yellow { color: var(--color-yellow); }
.note-text-magenta { color: var(--color-magenta); } .note-text-purple { color: var(--color-purple); }
.note-bg-gray { background: var(--color-bg-gray); } .note-bg-teal { background: var(--color-bg-teal); }
.note-bg-lime { background: var(--color-bg-lime); } .note-bg-yellow { background: var(--color-bg-yellow); }
.note-bg-magenta { background: var(--color-bg-magenta); } .note-bg-purple { background: var(--color-bg-purple); }
[class*="note-bg-"] { padding: 0.05em 0.25em; border-radius: 3px; }
.note-align-left { text-align: left; } .note-align-center { text-align: center; }
.note-align-right { text-align: right; } .note-align-justify { text-align: justify; }
hr, .note-hr { border: none; border-top: 1px solid var(--color-border); margin: 1.6em 0; }
blockquote, .note-quote { margin: 1.2em 0; padding: 0.8em 1em; border-left: 4px solid var(--color-quote-border);
  background: var(--color-quote-bg); border-radius: 0 8px 8px 0; }
.note-quote[data-title]::before { content: attr(data-title); display: block; text-transform: uppercase;
  font-size: 0.75em; font-weight: 700; letter-spacing: 0.06em; color: var(--color-caption); margin-bottom: 0.4em; }
.note-quote-note { border-left-color: var(--color-teal); }
.note-quote-important { border-left-color: var(--color-magenta); background: var(--color-bg-magenta); }
table, .note-table { border-collapse: collapse; width: 100%; margin: 1em 0; background: var(--color-table-body-bg); }
th, td, .note-table-cell { border: 1px solid var(--color-table-border); padding: 0.5em 0.75em; vertical-align: top; }
th, .note-table-cell-header { background: var(--color-table-header-bg); color: var(--color-heading); font-weight: 700; text-align: left; }
.note-table tbody tr:nth-child(even), table tbody tr:nth-child(even) {
  background-image: linear-gradient(rgba(127, 127, 127, 0.08), rgba(127, 127, 127, 0.08)); }
img { max-width: 100%; height: auto; }
.note-image-figure { margin: 1.2em 0; text-align: center; }
.note-image-figure img { border-radius: 8px; }
.note-image-caption { color: var(--color-caption); font-size: 0.85em; margin-top: 0.4em; }
.math-display, .katex-display { overflow-x: auto; overflow-y: hidden; padding: 0.3em 0; }
.katex { font-size: 1.1em; }
ul, ol, .note-ul, .note-ol { padding-left: 1.5em; margin: 0 0 1em; }
li, .note-li { margin: 0.25em 0; }
.question-card { border: 1px solid var(--color-border); border-radius: 12px; padding: 1em 1.2em; margin: 1em 0;
  background: var(--color-paper); }
.question-label, .answer-label { font-size: 0.8em; font-weight: 700; text-transform: uppercase; letter-spacing: 0.05em;
  color: var(--color-caption); margin-bottom: 0.4em; }
.answer-label { margin-top: 1em; }
.question-body { color: var(--color-heading); }
.question-meta { display: flex; flex-wrap: wrap; gap: 0.5em; align-items: center; color: var(--color-caption);
  font-size: 0.85em; margin-top: 0.6em; }
.source-name { font-style: italic; }
.marks-chip { background: var(--color-bg-teal); color: var(--color-teal); border-radius: 999px; padding: 0.1em 0.7em;
  font-weight: 600; }
.no-answer { color: var(--color-caption); font-style: italic; }
)CSS");
}

QString buildHeadContent(
    const QString &theme, double fontScale, int headerHeight, bool systemDark, const QString &assetBase)
{
    // Resolving first means "system" follows systemDark and an unknown theme name falls back to
    // light.
    const NotePalette &p = notePalette(resolveNoteTheme(theme, systemDark));
    // 'g' with six significant digits keeps the scale short: 1.25 stays "1.25" and 1.0 becomes
    // "1".
    QString style = QStringLiteral(":root {\n  --font-scale: %1;\n  --header-height: %2px;\n")
                        .arg(QString::number(fontScale, 'g', 6))
                        .arg(headerHeight);
    // Each palette member becomes one variable, so renaming a NotePalette key renames the CSS
    // variable the sheet must refer to.
    for (const auto &[key, colour] : notePaletteColours(p)) {
        // Member names in CSS spelling: "tableHeaderBg" -> "table-header-bg".
        QString name;
        for (const QChar c : key)
            name += c.isUpper() ? QString(u'-') + c.toLower() : QString(c);
        style += QStringLiteral("  --color-%1: %2;\n").arg(name, colour);
    }
    style += QStringLiteral("}\n");
    // A base given as ".../katex" and one given as ".../katex/" produce the same links.
    const QString base = assetBase.endsWith(u'/') ? assetBase : assetBase + u'/';
    // The style element comes before the KaTeX links. Deferred scripts run in document order after
    // parsing, so auto-render runs after katex.min.js, which it depends on, and the note's
    // start-up script runs last.
    return QStringLiteral("<style id=\"korvana-style\">\n") + style + noteBaseStyleSheet()
        + QStringLiteral("</style>\n")
        + QStringLiteral("<link rel=\"stylesheet\" href=\"%1katex.min.css\">\n").arg(base)
        + QStringLiteral("<script defer src=\"%1katex.min.js\"></script>\n").arg(base)
        + QStringLiteral("<script defer src=\"%1contrib/auto-render.min.js\"></script>\n").arg(base)
        + QStringLiteral("<script defer src=\"%1korvana-note.js\"></script>\n").arg(base);
}

namespace {

// Replaces each span that has both a class and a data-math attribute, and whose classes include
// math-display or math-inline, with the data-math TeX wrapped in $$…$$ or $…$. The span's inner
// text is dropped. Other spans, and all text between matches, are copied unchanged.
QString convertMathSpans(const QString &html)
{
    // Non-greedy, so a match ends at the first closing span tag after its opening tag.
    static const QRegularExpression span(
        QStringLiteral("<span\\b([^>]*)>[\\s\\S]*?</span>"), QRegularExpression::CaseInsensitiveOption);
    // Either quoting style matches. Group 2 holds a double-quoted value and group 3 a
    // single-quoted one, and the other group is empty, so joining them yields whichever matched.
    static const QRegularExpression cls(
        QStringLiteral("\\bclass\\s*=\\s*(\"([^\"]*)\"|'([^']*)')"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression data(
        QStringLiteral("\\bdata-math\\s*=\\s*(\"([^\"]*)\"|'([^']*)')"), QRegularExpression::CaseInsensitiveOption);
    QString out;
    qsizetype last = 0;
    for (auto it = span.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        const QString attrs = m.captured(1);
        const auto c = cls.match(attrs);
        const auto d = data.match(attrs);
        // A span missing either attribute is skipped here and is later copied as part of the text
        // between replacements.
        if (!c.hasMatch() || !d.hasMatch())
            continue;
        const QStringList classes = (c.captured(2) + c.captured(3)).split(u' ', Qt::SkipEmptyParts);
        const QString tex = d.captured(2) + d.captured(3);
        QString replacement;
        // Display wins when both classes are present: class="math-inline math-display" with
        // data-math="x^2" becomes $$x^2$$.
        if (classes.contains(QLatin1String("math-display")))
            replacement = QStringLiteral("$$") + tex + QStringLiteral("$$");
        else if (classes.contains(QLatin1String("math-inline")))
            replacement = u'$' + tex + u'$';
        else
            continue;
        // Copies the untouched stretch since the previous replacement, then moves the copy cursor
        // past this span.
        out += html.mid(last, m.capturedStart() - last) + replacement;
        last = m.capturedEnd();
    }
    // The tail after the last replacement, or the whole input when nothing matched.
    out += html.mid(last);
    return out;
}

} // namespace

QString buildFinalHtml(const QString &noteHtml, const QString &headContent)
{
    static const QRegularExpression comments(QStringLiteral("<!--[\\s\\S]*?-->"));
    static const QRegularExpression blankLines(QStringLiteral("\\n{3,}"));
    // Matches a meta tag whose name is viewport, quoted or not, with any attributes before or
    // after the name.
    static const QRegularExpression viewport(QStringLiteral("<meta\\b[^>]*\\bname\\s*=\\s*[\"']?viewport[\"']?[^>]*>"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression headEnd(QStringLiteral("</head>"), QRegularExpression::CaseInsensitiveOption);

    QString html = noteHtml;
    // Comments are removed first so the blank lines they leave get collapsed next (five newlines
    // become two). Trimming then lets the lead test see the first tag.
    html.remove(comments);
    html.replace(blankLines, QStringLiteral("\n\n"));
    html = convertMathSpans(html.trimmed());

    // Sixteen characters cover "<!doctype html", the longer of the two openings. Lowercasing lets
    // either case match.
    const QString lead = html.left(16).toLower();
    // A whole document (a doctype counts too) keeps its own structure.
    if (lead.startsWith(QLatin1String("<html")) || lead.startsWith(QLatin1String("<!doctype html"))) {
        // Checked before the replacement below, which itself inserts the word. Any mention, even
        // outside a meta tag, stops a second viewport tag from being added.
        const bool mentionsViewport = html.contains(QLatin1String("viewport"), Qt::CaseInsensitive);
        html.replace(viewport, noteViewportMeta());
        const auto end = headEnd.match(html);
        // Without a closing head tag the document is returned without the theme head, so no styles
        // or KaTeX are added.
        if (!end.hasMatch())
            return html;
        const QString insert = (mentionsViewport ? QString() : noteViewportMeta() + u'\n') + headContent;
        // Inserted just before the first closing head tag, so the note's own head content comes
        // before the theme styles.
        html.insert(end.capturedStart(), insert);
        return html;
    }
    // A fragment is wrapped into a complete UTF-8 document with the viewport meta and head
    // content, and the fragment becomes the body.
    return QStringLiteral("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n") + noteViewportMeta() + u'\n'
        + headContent + QStringLiteral("</head>\n<body>\n") + html + QStringLiteral("\n</body>\n</html>\n");
}

} // namespace korvana::courses
