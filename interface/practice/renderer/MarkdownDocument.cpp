/*
 * Parses markdown with cmark-gfm and walks the tree top-down: `blocksOf` and `blockOf` turn each
 * block node into a variant map, and every paragraph-like node (paragraph, heading, table cell,
 * raw HTML block) goes through an `InlineBuilder`. The builder emits both one rich-text string for
 * the whole block and a list of word, space, maths and break pieces for rows that mix text with
 * maths. Footnote definitions get their labels from a list of references gathered before the walk
 * and reached through a thread-local pointer set only while `markdownToBlocks` runs.
 */
#include "MarkdownDocument.h"

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm-extension_api.h>
#include <cmark-gfm.h>

namespace korvana::practice {

namespace {

QString literal(cmark_node *node)
{
    return QString::fromUtf8(cmark_node_get_literal(node));
}

QString typeName(cmark_node *node)
{
    return QString::fromLatin1(cmark_node_get_type_string(node));
}

// Definitions carry no readable label; cmark-gfm puts them last, in the order of their first
// reference, so they take the reference labels in that order.
struct FootnoteLabels {
    QStringList labels;
    int next = 0;
};
// Non-null only inside `markdownToBlocks`; outside it a definition keeps its own literal as label.
// Being thread-local, conversions on other threads do not share the counter.
thread_local FootnoteLabels *footnotes = nullptr;

// Collects labels in order of first appearance, without duplicates: references to b, a, b give [b,
// a], so the first definition is labelled b.
QStringList footnoteReferences(cmark_node *doc)
{
    QStringList labels;
    cmark_iter *iter = cmark_iter_new(doc);
    for (cmark_event_type ev; (ev = cmark_iter_next(iter)) != CMARK_EVENT_DONE;) {
        cmark_node *node = cmark_iter_get_node(iter);
        if (ev == CMARK_EVENT_ENTER && cmark_node_get_type(node) == CMARK_NODE_FOOTNOTE_REFERENCE) {
            const QString label = literal(node);
            if (!labels.contains(label))
                labels << label;
        }
    }
    cmark_iter_free(iter);
    return labels;
}

// Collects one block's inline content as rich text and as word pieces (for rows with maths).
struct InlineBuilder {
    const MarkdownStyle &style;
    QString html;
    QVariantList pieces;
    bool hasMath = false;
    // Holds escaped text and inline fragments of the current word; the active style tags are added
    // only when it is flushed.
    QString word; // rich text of the word being built
    QStringList open; // closing tags of the active styles, innermost last

    void flushWord()
    {
        if (word.isEmpty())
            return;
        // Each piece is self-contained: `wrapOpen` reopens every active style before the word and
        // closes them after it.
        pieces.append(QVariantMap {
            { QStringLiteral("kind"), QStringLiteral("text") }, { QStringLiteral("html"), wrapOpen(word) } });
        word.clear();
    }

    // The opening tags of the active styles, outermost first, appended by `push` and cut back by
    // `pop`.
    QString openTags;
    QString wrapOpen(const QString &inner) const
    {
        QString closing;
        // Closes innermost first: with `open` = [</b>, </i>] the word b inside bold then italic
        // becomes <b><i>b</i></b>.
        for (auto it = open.crbegin(); it != open.crend(); ++it)
            closing += *it;
        return openTags + inner + closing;
    }

    void push(const QString &tag, const QString &close)
    {
        flushWord();
        html += tag;
        openTags += tag;
        open.append(close);
    }

    void pop(const QString &tag)
    {
        flushWord();
        html += open.last();
        open.removeLast();
        // Removes the last tag by length, so `pop` must receive the same tag that the matching
        // `push` added, in reverse order of pushing.
        openTags.chop(tag.size());
    }

    // Plain text, split into words at white space for the piece list.
    void text(const QString &t)
    {
        // The whole-block text keeps every character escaped, so raw HTML shows as written; only
        // the piece list is split at white space.
        html += t.toHtmlEscaped();
        for (QChar c : t) {
            if (c.isSpace()) {
                flushWord();
                appendSpace();
            } else {
                word += QString(c).toHtmlEscaped();
            }
        }
    }

    void appendSpace()
    {
        // Runs of white space collapse into one space piece, while the rich text keeps them all.
        if (!pieces.isEmpty() && pieces.last().toMap().value(QStringLiteral("kind")) == QLatin1String("space"))
            return;
        pieces.append(QVariantMap { { QStringLiteral("kind"), QStringLiteral("space") } });
    }

    // Adds a fragment to the current word without splitting it, so a code span or footnote mark
    // stays attached to adjacent letters.
    void rich(const QString &fragment, const QString &wordHtml)
    {
        html += fragment;
        word += wordHtml;
    }

    void math(const QString &tex)
    {
        flushWord();
        hasMath = true;
        // The rich text keeps the maths as escaped TeX between dollar signs; the piece carries the
        // raw TeX.
        html += QStringLiteral("$") + tex.toHtmlEscaped() + QStringLiteral("$");
        pieces.append(
            QVariantMap { { QStringLiteral("kind"), QStringLiteral("math") }, { QStringLiteral("tex"), tex } });
    }

    void lineBreak()
    {
        flushWord();
        html += QStringLiteral("<br/>");
        pieces.append(QVariantMap { { QStringLiteral("kind"), QStringLiteral("break") } });
    }

    void walk(cmark_node *node)
    {
        for (cmark_node *child = cmark_node_first_child(node); child; child = cmark_node_next(child))
            inlineNode(child);
    }

    QString plainText(cmark_node *node)
    {
        QString out;
        for (cmark_node *c = cmark_node_first_child(node); c; c = cmark_node_next(c)) {
            const char *lit = cmark_node_get_literal(c);
            // Nodes with a literal contribute it; others (such as emphasis inside the alt text)
            // are searched recursively.
            out += lit ? QString::fromUtf8(lit) : plainText(c);
        }
        return out;
    }

    void inlineNode(cmark_node *node)
    {
        const cmark_node_type type = cmark_node_get_type(node);
        switch (type) {
        case CMARK_NODE_TEXT:
        case CMARK_NODE_HTML_INLINE: // shown as written
            text(literal(node));
            return;
        case CMARK_NODE_SOFTBREAK:
            text(QStringLiteral(" "));
            return;
        case CMARK_NODE_LINEBREAK:
            lineBreak();
            return;
        case CMARK_NODE_CODE: {
            const QString code = literal(node);
            // A code span beginning with "math:" is maths: for `math:x^2` the TeX is x^2.
            if (code.startsWith(QLatin1String("math:"))) {
                math(code.mid(5));
                return;
            }
            const QString tag = QStringLiteral("<span style=\"font-family:monospace;background-color:%1\">")
                                    .arg(style.codeBackground);
            // Spaces become non-breaking spaces so the span keeps its inner spacing in rich text.
            const QString span
                = tag + code.toHtmlEscaped().replace(u' ', QStringLiteral("&nbsp;")) + QStringLiteral("</span>");
            rich(span, span);
            return;
        }
        case CMARK_NODE_EMPH:
            push(QStringLiteral("<i>"), QStringLiteral("</i>"));
            walk(node);
            pop(QStringLiteral("<i>"));
            return;
        case CMARK_NODE_STRONG:
            push(QStringLiteral("<b>"), QStringLiteral("</b>"));
            walk(node);
            pop(QStringLiteral("<b>"));
            return;
        case CMARK_NODE_LINK: {
            const QString url = QString::fromUtf8(cmark_node_get_url(node));
            const QString tag
                = QStringLiteral("<a href=\"%1\" style=\"color:%2\">").arg(url.toHtmlEscaped(), style.linkColor);
            push(tag, QStringLiteral("</a>"));
            walk(node);
            pop(tag);
            return;
        }
        case CMARK_NODE_IMAGE: {
            // Never fetched: the alternative text stands in.
            QString alt = plainText(node);
            // An image without alt text is shown by its address.
            if (alt.isEmpty())
                alt = QString::fromUtf8(cmark_node_get_url(node));
            push(QStringLiteral("<i>"), QStringLiteral("</i>"));
            text(QStringLiteral("[Image: ") + alt + QStringLiteral("]"));
            pop(QStringLiteral("<i>"));
            return;
        }
        case CMARK_NODE_FOOTNOTE_REFERENCE: {
            const QString label = literal(node);
            const QString sup = QStringLiteral("<sup>[%1]</sup>").arg(label.toHtmlEscaped());
            rich(sup, sup);
            return;
        }
        default:
            break;
        }
        // The strikethrough extension node is matched by its type name after the switch.
        if (typeName(node) == QLatin1String("strikethrough")) {
            push(QStringLiteral("<s>"), QStringLiteral("</s>"));
            walk(node);
            pop(QStringLiteral("<s>"));
            return;
        }
        // Any other inline container contributes its children unstyled.
        walk(node);
    }

    QVariantMap finish()
    {
        flushWord();
        return { { QStringLiteral("html"), html }, { QStringLiteral("hasMath"), hasMath },
            { QStringLiteral("pieces"), pieces } };
    }
};

QVariantMap inlineBlock(cmark_node *node, const MarkdownStyle &style)
{
    // The seven initialisers follow member order: style, html, pieces, hasMath, word, open,
    // openTags.
    InlineBuilder b { style, {}, {}, false, {}, {}, {} };
    b.walk(node);
    return b.finish();
}

QVariantMap literalParagraph(const QString &text, const MarkdownStyle &style)
{
    InlineBuilder b { style, {}, {}, false, {}, {}, {} };
    // Lines are joined by break pieces, and `text` escapes each one, so an HTML block shows its
    // markup literally.
    const QStringList lines = text.split(u'\n');
    for (int i = 0; i < lines.size(); ++i) {
        if (i)
            b.lineBreak();
        b.text(lines.at(i));
    }
    QVariantMap m = b.finish();
    m.insert(QStringLiteral("type"), QStringLiteral("paragraph"));
    return m;
}

QVariantList blocksOf(cmark_node *parent, const MarkdownStyle &style);

QVariantMap blockOf(cmark_node *node, const MarkdownStyle &style)
{
    const cmark_node_type type = cmark_node_get_type(node);
    switch (type) {
    case CMARK_NODE_PARAGRAPH: {
        QVariantMap m = inlineBlock(node, style);
        m.insert(QStringLiteral("type"), QStringLiteral("paragraph"));
        return m;
    }
    case CMARK_NODE_HEADING: {
        QVariantMap m = inlineBlock(node, style);
        m.insert(QStringLiteral("type"), QStringLiteral("heading"));
        m.insert(QStringLiteral("level"), cmark_node_get_heading_level(node));
        return m;
    }
    case CMARK_NODE_CODE_BLOCK: {
        const QString info = QString::fromUtf8(cmark_node_get_fence_info(node)).trimmed();
        QString code = literal(node);
        // Drops the one newline the parser keeps at the end of a code block's literal.
        if (code.endsWith(u'\n'))
            code.chop(1);
        // A fence whose info string is exactly "math" after trimming becomes a maths block of the
        // trimmed body.
        if (info == QLatin1String("math"))
            return { { QStringLiteral("type"), QStringLiteral("math") }, { QStringLiteral("tex"), code.trimmed() } };
        return { { QStringLiteral("type"), QStringLiteral("code") }, { QStringLiteral("text"), code } };
    }
    case CMARK_NODE_HTML_BLOCK: {
        QString html = literal(node);
        while (html.endsWith(u'\n'))
            html.chop(1);
        return literalParagraph(html, style);
    }
    case CMARK_NODE_THEMATIC_BREAK:
        return { { QStringLiteral("type"), QStringLiteral("rule") } };
    case CMARK_NODE_BLOCK_QUOTE:
        return { { QStringLiteral("type"), QStringLiteral("quote") },
            { QStringLiteral("blocks"), blocksOf(node, style) } };
    case CMARK_NODE_FOOTNOTE_DEFINITION: {
        QString label = literal(node);
        // Definitions take reference labels in order through the shared counter; beyond the list,
        // the node's own literal is used.
        if (footnotes && footnotes->next < footnotes->labels.size())
            label = footnotes->labels.at(footnotes->next++);
        return { { QStringLiteral("type"), QStringLiteral("footnote") }, { QStringLiteral("label"), label },
            { QStringLiteral("blocks"), blocksOf(node, style) } };
    }
    case CMARK_NODE_LIST: {
        QVariantList items;
        for (cmark_node *item = cmark_node_first_child(node); item; item = cmark_node_next(item)) {
            // Task items come from the tasklist extension; `checked` is true only for a task item
            // that is ticked.
            const bool task = typeName(item) == QLatin1String("tasklist");
            items.append(QVariantMap { { QStringLiteral("task"), task },
                { QStringLiteral("checked"), task && cmark_gfm_extensions_get_tasklist_item_checked(item) },
                { QStringLiteral("blocks"), blocksOf(item, style) } });
        }
        return { { QStringLiteral("type"), QStringLiteral("list") },
            { QStringLiteral("ordered"), cmark_node_get_list_type(node) == CMARK_ORDERED_LIST },
            { QStringLiteral("items"), items } };
    }
    default:
        break;
    }
    if (typeName(node) == QLatin1String("table")) {
        const uint8_t *aligns = cmark_gfm_extensions_get_table_alignments(node);
        const int columns = int(cmark_gfm_extensions_get_table_columns(node));
        QVariantList rows;
        for (cmark_node *row = cmark_node_first_child(node); row; row = cmark_node_next(row)) {
            QVariantList cells;
            int col = 0;
            for (cmark_node *cell = cmark_node_first_child(row); cell; cell = cmark_node_next(cell), ++col) {
                QVariantMap c = inlineBlock(cell, style);
                // A cell past the alignment array's column count, or a table without alignments,
                // falls back to left.
                const char a = (aligns && col < columns) ? char(aligns[col]) : 0;
                c.insert(QStringLiteral("align"),
                    a == 'c'       ? QStringLiteral("center")
                        : a == 'r' ? QStringLiteral("right")
                                   : QStringLiteral("left"));
                cells.append(c);
            }
            rows.append(
                QVariantMap { { QStringLiteral("header"), cmark_gfm_extensions_get_table_row_is_header(row) != 0 },
                    { QStringLiteral("cells"), cells } });
        }
        return { { QStringLiteral("type"), QStringLiteral("table") }, { QStringLiteral("columns"), columns },
            { QStringLiteral("rows"), rows } };
    }
    // Unknown containers: their children, as a quote-less group.
    return { { QStringLiteral("type"), QStringLiteral("group") }, { QStringLiteral("blocks"), blocksOf(node, style) } };
}

QVariantList blocksOf(cmark_node *parent, const MarkdownStyle &style)
{
    QVariantList blocks;
    for (cmark_node *node = cmark_node_first_child(parent); node; node = cmark_node_next(node))
        blocks.append(blockOf(node, style));
    return blocks;
}

} // namespace

QVariantList markdownToBlocks(const QString &markdown, const MarkdownStyle &style)
{
    // The syntax extensions must be registered before they can be found by name; any not found is
    // skipped.
    cmark_gfm_core_extensions_ensure_registered();
    cmark_parser *parser = cmark_parser_new(CMARK_OPT_FOOTNOTES);
    for (const char *name : { "table", "strikethrough", "tasklist", "autolink" })
        if (cmark_syntax_extension *ext = cmark_find_syntax_extension(name))
            cmark_parser_attach_syntax_extension(parser, ext);
    const QByteArray utf8 = markdown.toUtf8();
    cmark_parser_feed(parser, utf8.constData(), size_t(utf8.size()));
    cmark_node *doc = cmark_parser_finish(parser);
    // References are gathered before the walk, since definitions come after all text that cites
    // them.
    FootnoteLabels labels { footnoteReferences(doc), 0 };
    footnotes = &labels;
    QVariantList blocks = blocksOf(doc, style);
    // Cleared before returning so the pointer never outlives the local list it points to.
    footnotes = nullptr;
    // The tree is freed before the parser, after every literal has been copied into QStrings.
    cmark_node_free(doc);
    cmark_parser_free(parser);
    return blocks;
}

} // namespace korvana::practice
