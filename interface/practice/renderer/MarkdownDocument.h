#pragma once

#include <QString>
#include <QVariant>

namespace korvana::practice {

struct MarkdownStyle {
    QString codeBackground = QStringLiteral("#f1f3f5");
    QString linkColor = QStringLiteral("#1d4ed8");
};

// GitHub-flavoured markdown (cmark-gfm with tables, strikethrough, task lists, footnotes and
// autolinks) reduced to plain blocks the QML views draw. Raw HTML stays literal text, images
// are never fetched, and `math:` code spans / "math" fences become maths.
//
// Block: {type: paragraph|heading|code|math|list|quote|rule|table|footnote, ...}
//   paragraph/heading: level, html (whole rich text), hasMath, pieces [{kind: text|math|break, html|tex}]
//   code: text; math: tex; list: ordered, items [{task, checked, blocks}]; quote/footnote: blocks
//   table: rows [{header, cells [{html, hasMath, pieces, align}]}]
QVariantList markdownToBlocks(const QString &markdown, const MarkdownStyle &style = {});

} // namespace korvana::practice
