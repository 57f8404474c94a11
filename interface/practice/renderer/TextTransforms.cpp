/*
 * Prepares practice text for display: it pulls plain text out of a JSON tree or HTML, rewrites
 * dollar-delimited maths for the markdown renderer, splits content into block and inline segments
 * with word and formula tokens, and plans how each formula is drawn. The planning path is
 * normalizeLatexForMathJax, then isTallByPattern and mathFontSize, then splitMathParts when the
 * formula holds Devanagari. Two LRU caches share one mutex. Each lookup takes the lock, the work
 * runs unlocked, and the result is inserted under the lock again, so two threads may both compute
 * the same text.
 */
#include "TextTransforms.h"

#include "LruCache.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonArray>
#include <QMutex>
#include <QRegularExpression>

namespace korvana::practice {

namespace {

QMutex cacheMutex;

LruCache<QString, QString> &markdownCache()
{
    static LruCache<QString, QString> cache(64);
    return cache;
}

LruCache<QString, ParsedContent> &parsedCache()
{
    static LruCache<QString, ParsedContent> cache(128);
    return cache;
}

// Text nodes give their string and linebreak nodes give a newline. Any other node concatenates its
// children depth-first, so a node with no children gives an empty string.
QString flattenTree(const QJsonObject &node)
{
    const QString type = node.value(QLatin1String("type")).toString();
    if (type == QLatin1String("text") && node.value(QLatin1String("text")).isString())
        return node.value(QLatin1String("text")).toString();
    if (type == QLatin1String("linebreak"))
        return QStringLiteral("\n");
    QString out;
    for (const QJsonValue &child : node.value(QLatin1String("children")).toArray())
        if (child.isObject())
            out += flattenTree(child.toObject());
    return out;
}

bool isDevanagari(QChar c)
{
    return c.unicode() >= 0x0900 && c.unicode() <= 0x097F;
}

// Spaces and the listed punctuation let a Devanagari run continue, so "क, ख" stays one text run.
bool isTextLike(QChar c)
{
    if (isDevanagari(c) || c.isSpace())
        return true;
    static const QString punctuation = QStringLiteral(".,;:!?'\"()[]-");
    return punctuation.contains(c);
}

const QStringList &textCommands()
{
    static const QStringList commands = { QStringLiteral("\\text{"), QStringLiteral("\\textrm{"),
        QStringLiteral("\\textsf{"), QStringLiteral("\\mathrm{") };
    return commands;
}

// Length of the \text-like command opening at i ("\text{"), or 0.
int textCommandAt(const QString &s, int i)
{
    // Each prefix must end with its opening brace, so "\text{" never matches the start of
    // "\textrm{".
    for (const QString &c : textCommands())
        if (s.mid(i, c.size()) == c)
            return int(c.size());
    return 0;
}

// Index just past the brace closing the group whose content starts at i, or -1.
int matchingBrace(const QString &s, int i)
{
    // i is the index just past an opening brace, so the depth starts at one. A backslash skips the
    // next character, so \{ and \} never count. Example: for "\text{a{b}}" starting at 6, the
    // depth goes to 2 at 7 and back to 0 at 10, giving 11.
    int depth = 1;
    for (; i < s.size(); ++i) {
        const QChar c = s.at(i);
        if (c == u'\\') {
            ++i;
            continue;
        }
        if (c == u'{')
            ++depth;
        else if (c == u'}' && --depth == 0)
            return i + 1;
    }
    return -1;
}

QString unescapeText(const QString &s)
{
    QString out;
    out.reserve(s.size());
    // Only \\, \{ and \} lose their backslash; other command sequences are copied unchanged.
    for (int i = 0; i < s.size(); ++i) {
        if (s.at(i) == u'\\' && i + 1 < s.size()
            && (s.at(i + 1) == u'\\' || s.at(i + 1) == u'{' || s.at(i + 1) == u'}')) {
            out += s.at(++i);
            continue;
        }
        out += s.at(i);
    }
    return out;
}

// Inner text when `s` (trimmed) is exactly one \text-like group.
std::optional<QString> singleTextGroup(const QString &raw)
{
    const QString s = raw.trimmed();
    const int open = textCommandAt(s, 0);
    if (!open)
        return std::nullopt;
    const int end = matchingBrace(s, open);
    // The group must close exactly at the end of the trimmed string, so "\text{a} + 1" gives
    // nothing. An unclosed group gives -1 and fails here too.
    if (end != s.size())
        return std::nullopt;
    return unescapeText(s.mid(open, end - open - 1));
}

// Index past the brace group starting at s[i] == '{', or -1.
int groupEnd(const QString &s, int i)
{
    if (i >= s.size() || s.at(i) != u'{')
        return -1;
    return matchingBrace(s, i + 1);
}

void appendMath(QList<MathPart> &parts, const QString &tex)
{
    // Whitespace-only pending TeX is dropped, so text parts that sit next to each other leave no
    // empty math between them.
    const QString t = tex.trimmed();
    if (!t.isEmpty())
        parts.append({ MathPart::Math, t, {}, {} });
}

} // namespace

QString extractDisplayText(const QString &input)
{
    if (input.isEmpty())
        return {};
    const QString text = input.trimmed();
    // The JSON path is tried only when the text looks like a tree with a root. If root is not an
    // object, the whole object is flattened. Invalid JSON falls through to the HTML and plain-text
    // handling.
    if (text.startsWith(u'{') && text.contains(QLatin1String("\"root\""))) {
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
        if (error.error == QJsonParseError::NoError && doc.isObject()) {
            const QJsonObject obj = doc.object();
            const QJsonValue root = obj.value(QLatin1String("root"));
            return flattenTree(root.isObject() ? root.toObject() : obj);
        }
    }
    if (text.contains(u'<')) {
        static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
        static const QRegularExpression spaces(QStringLiteral("\\s+"));
        QString out = text;
        // Tags become spaces so words on both sides stay apart. The collapse of white space at the
        // end then folds them into single spaces.
        out.replace(tag, QStringLiteral(" "));
        out.replace(QLatin1String("&nbsp;"), QLatin1String(" "));
        out.replace(QLatin1String("&amp;"), QLatin1String("&"));
        out.replace(QLatin1String("&lt;"), QLatin1String("<"));
        out.replace(QLatin1String("&gt;"), QLatin1String(">"));
        out.replace(QLatin1String("&quot;"), QLatin1String("\""));
        out.replace(QLatin1String("&#39;"), QLatin1String("'"));
        out.replace(spaces, QStringLiteral(" "));
        return out.trimmed();
    }
    return text;
}

QString preProcessMarkdown(const QString &text)
{
    if (text.isEmpty())
        return {};
    {
        QMutexLocker lock(&cacheMutex);
        if (const QString *hit = markdownCache().find(text))
            return *hit;
    }
    // Display maths is converted before inline maths: the inline pattern would otherwise match the
    // inner "$x$" of "$$x$$". Example: "a $x$ b $$y$$" becomes "a `math:x` b " followed by a
    // fenced math block holding y.
    static const QRegularExpression display(QStringLiteral("\\$\\$([\\s\\S]*?)\\$\\$"));
    // The inline pattern never crosses a newline, so a stray dollar sign cannot pair with one on a
    // later line.
    static const QRegularExpression inlineMath(QStringLiteral("\\$([^$\\n]+?)\\$"));
    QString out;
    qsizetype last = 0;
    for (auto it = display.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        out += text.mid(last, m.capturedStart() - last);
        out += QStringLiteral("\n```math\n") + m.captured(1).trimmed() + QStringLiteral("\n```\n");
        last = m.capturedEnd();
    }
    out += text.mid(last);
    QString result;
    last = 0;
    for (auto it = inlineMath.globalMatch(out); it.hasNext();) {
        const auto m = it.next();
        result += out.mid(last, m.capturedStart() - last);
        result += QStringLiteral("`math:") + m.captured(1) + QStringLiteral("`");
        last = m.capturedEnd();
    }
    result += out.mid(last);
    QMutexLocker lock(&cacheMutex);
    markdownCache().insert(text, result);
    return result;
}

namespace {

QList<ContentToken> tokenizeInline(const QString &piece)
{
    // Every word and every run of white space becomes its own text token. The maths pattern pairs
    // dollar signs from left to right.
    static const QRegularExpression math(QStringLiteral("\\$([^$]+)\\$"));
    static const QRegularExpression runs(QStringLiteral("\\s+|\\S+"));
    QList<ContentToken> tokens;
    auto addText = [&](const QString &text) {
        for (auto it = runs.globalMatch(text); it.hasNext();)
            tokens.append({ ContentToken::Text, it.next().captured(0) });
    };
    qsizetype last = 0;
    for (auto it = math.globalMatch(piece); it.hasNext();) {
        const auto m = it.next();
        addText(piece.mid(last, m.capturedStart() - last));
        tokens.append({ ContentToken::Math, m.captured(1) });
        last = m.capturedEnd();
    }
    addText(piece.mid(last));
    // Formulas separated only by white space read as one formula.
    QList<ContentToken> merged;
    // Example: "$a$ $b$" gives Math a, Text " ", Math b, which merges into one Math token "a b". A
    // merged token can absorb the next one, so a chain of formulas becomes a single formula.
    for (int i = 0; i < tokens.size(); ++i) {
        const ContentToken &t = tokens.at(i);
        if (t.kind == ContentToken::Math && !merged.isEmpty() && merged.size() >= 2
            && merged.last().kind == ContentToken::Text && merged.last().value.trimmed().isEmpty()
            && merged.at(merged.size() - 2).kind == ContentToken::Math) {
            merged.removeLast();
            merged.last().value += QStringLiteral(" ") + t.value;
            continue;
        }
        merged.append(t);
    }
    return merged;
}

} // namespace

ParsedContent parseContent(const QString &text)
{
    // Only $$…$$ on one line forms a block. Pieces between blocks that hold nothing but white
    // space are dropped.
    static const QRegularExpression block(QStringLiteral("\\$\\$([^\\n]*?)\\$\\$"));
    ParsedContent segments;
    auto addInline = [&](const QString &piece) {
        if (piece.trimmed().isEmpty())
            return;
        segments.append({ ContentSegment::Inline, {}, tokenizeInline(piece) });
    };
    qsizetype last = 0;
    for (auto it = block.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        addInline(text.mid(last, m.capturedStart() - last));
        segments.append({ ContentSegment::Block, m.captured(1), {} });
        last = m.capturedEnd();
    }
    addInline(text.mid(last));
    return segments;
}

// Empty text is cached as an empty list, the same as any other input.
ParsedContent getCachedParsedContent(const QString &text)
{
    {
        QMutexLocker lock(&cacheMutex);
        if (const ParsedContent *hit = parsedCache().find(text))
            return *hit;
    }
    ParsedContent parsed = parseContent(text);
    QMutexLocker lock(&cacheMutex);
    parsedCache().insert(text, parsed);
    return parsed;
}

QVariantList parsedContentToVariant(const ParsedContent &content)
{
    // Each block becomes a map of kind and math. Each inline segment becomes a map of kind and a
    // list of tokens, each with a kind and a value.
    QVariantList out;
    for (const ContentSegment &s : content) {
        QVariantMap seg;
        if (s.kind == ContentSegment::Block) {
            seg.insert(QStringLiteral("kind"), QStringLiteral("block"));
            seg.insert(QStringLiteral("math"), s.math);
        } else {
            QVariantList tokens;
            for (const ContentToken &t : s.tokens)
                tokens.append(
                    QVariantMap { { QStringLiteral("kind"),
                                      t.kind == ContentToken::Math ? QStringLiteral("math") : QStringLiteral("text") },
                        { QStringLiteral("value"), t.value } });
            seg.insert(QStringLiteral("kind"), QStringLiteral("inline"));
            seg.insert(QStringLiteral("tokens"), tokens);
        }
        out.append(seg);
    }
    return out;
}

bool containsDevanagari(const QString &text)
{
    for (QChar c : text)
        if (isDevanagari(c))
            return true;
    return false;
}

QString normalizeLatexForMathJax(const QString &tex)
{
    // Text without Devanagari is only trimmed. Otherwise existing \text-like groups are copied
    // unchanged, up to the end of the string if unclosed, and bare Devanagari runs are wrapped in
    // \text{} with backslashes and braces escaped. Example: "क + 1" becomes "\text{क }+ 1",
    // because the run takes in the trailing space.
    if (!containsDevanagari(tex))
        return tex.trimmed();
    QString out;
    out.reserve(tex.size() + 16);
    int i = 0;
    while (i < tex.size()) {
        if (const int open = textCommandAt(tex, i)) {
            const int end = matchingBrace(tex, i + open);
            const int stop = end < 0 ? int(tex.size()) : end;
            out += tex.mid(i, stop - i);
            i = stop;
            continue;
        }
        if (isDevanagari(tex.at(i))) {
            int j = i;
            while (j < tex.size() && isTextLike(tex.at(j)))
                ++j;
            out += QStringLiteral("\\text{");
            for (int k = i; k < j; ++k) {
                const QChar c = tex.at(k);
                if (c == u'\\' || c == u'{' || c == u'}')
                    out += u'\\';
                out += c;
            }
            out += u'}';
            i = j;
            continue;
        }
        out += tex.at(i++);
    }
    return out.trimmed();
}

bool isTallByPattern(const QString &tex)
{
    // The tests are substring matches, so "\dfrac" is found through "\frac" as well, and "\limits"
    // counts through "\lim".
    static const QStringList commands
        = { QStringLiteral("\\dfrac"), QStringLiteral("\\frac"), QStringLiteral("\\tfrac"), QStringLiteral("\\sqrt"),
              QStringLiteral("\\sum"), QStringLiteral("\\prod"), QStringLiteral("\\int"), QStringLiteral("\\iint"),
              QStringLiteral("\\iiint"), QStringLiteral("\\oint"), QStringLiteral("\\lim"), QStringLiteral("\\over"),
              QStringLiteral("\\overset"), QStringLiteral("\\underset"), QStringLiteral("\\substack") };
    static const QStringList environments = { QStringLiteral("matrix"), QStringLiteral("pmatrix"),
        QStringLiteral("bmatrix"), QStringLiteral("vmatrix"), QStringLiteral("Vmatrix"), QStringLiteral("smallmatrix"),
        QStringLiteral("aligned"), QStringLiteral("gathered"), QStringLiteral("cases"), QStringLiteral("array") };
    for (const QString &c : commands)
        if (tex.contains(c))
            return true;
    for (const QString &e : environments)
        if (tex.contains(QStringLiteral("\\begin{") + e + u'}'))
            return true;
    return false;
}

double mathFontSize(const QString &normalizedTex, bool display, double baseSize)
{
    // Display or tall formulas shrink as they get longer. Example: 50 characters at base 16 gives
    // 1.08 × 16 = 17.28, while 100 characters gives 14.4. Inline formulas never go below 14: base
    // 12 gives 14, not 12.36.
    if (display || isTallByPattern(normalizedTex)) {
        const qsizetype n = normalizedTex.size();
        if (n > 90)
            return 0.9 * baseSize;
        if (n > 60)
            return 1.0 * baseSize;
        if (n > 40)
            return 1.08 * baseSize;
        return 1.18 * baseSize;
    }
    return std::max(14.0, 1.03 * baseSize);
}

bool hasBalancedBraces(const QString &tex)
{
    // Escaped braces are skipped. A closing brace with nothing open returns false at once, so "}{"
    // is unbalanced even though its counts match.
    int depth = 0;
    for (int i = 0; i < tex.size(); ++i) {
        const QChar c = tex.at(i);
        if (c == u'\\') {
            ++i;
            continue;
        }
        if (c == u'{')
            ++depth;
        else if (c == u'}' && --depth < 0)
            return false;
    }
    return depth == 0;
}

// Scans left to right and builds runs of TeX in pending, flushing them as Math whenever a text
// part starts. With fractions on, \frac, \dfrac or \tfrac whose numerator and denominator are each
// one \text-like group, at least one of them holding Devanagari, becomes a Fraction part. Any
// other fraction falls through, and its characters join pending one at a time.
QList<MathPart> splitMathParts(const QString &tex, bool fractions)
{
    static const QStringList fractionCommands
        = { QStringLiteral("\\dfrac"), QStringLiteral("\\tfrac"), QStringLiteral("\\frac") };
    QList<MathPart> parts;
    QString pending;
    int i = 0;
    while (i < tex.size()) {
        if (fractions) {
            bool taken = false;
            for (const QString &cmd : fractionCommands) {
                if (tex.mid(i, cmd.size()) != cmd)
                    continue;
                int j = int(i + cmd.size());
                while (j < tex.size() && tex.at(j).isSpace())
                    ++j;
                const int numEnd = groupEnd(tex, j);
                if (numEnd < 0)
                    break;
                int k = numEnd;
                while (k < tex.size() && tex.at(k).isSpace())
                    ++k;
                const int denEnd = groupEnd(tex, k);
                if (denEnd < 0)
                    break;
                // j and k point at the opening braces and the ends lie past the closing ones, so
                // subtracting two leaves just the content between the braces.
                const auto num = singleTextGroup(tex.mid(j + 1, numEnd - j - 2));
                const auto den = singleTextGroup(tex.mid(k + 1, denEnd - k - 2));
                if (!num || !den || !(containsDevanagari(*num) || containsDevanagari(*den)))
                    break;
                appendMath(parts, pending);
                pending.clear();
                parts.append({ MathPart::Fraction, {}, *num, *den });
                i = denEnd;
                taken = true;
                break;
            }
            if (taken)
                continue;
        }
        if (const int open = textCommandAt(tex, i)) {
            const int end = matchingBrace(tex, i + open);
            // An unclosed group gives -1 and is kept as ordinary TeX. A closed group with empty
            // text produces no part.
            if (end > 0) {
                appendMath(parts, pending);
                pending.clear();
                const QString inner = unescapeText(tex.mid(i + open, end - i - open - 1));
                if (!inner.isEmpty())
                    parts.append({ MathPart::Text, inner, {}, {} });
                i = end;
                continue;
            }
        }
        if (isDevanagari(tex.at(i))) {
            int j = i;
            while (j < tex.size() && isTextLike(tex.at(j)))
                ++j;
            appendMath(parts, pending);
            pending.clear();
            parts.append({ MathPart::Text, tex.mid(i, j - i), {}, {} });
            i = j;
            continue;
        }
        pending += tex.at(i++);
    }
    appendMath(parts, pending);
    return parts;
}

MathPlan planMath(const QString &tex, bool display, double baseSize)
{
    MathPlan plan;
    plan.tex = normalizeLatexForMathJax(tex);
    // Only inline formulas are flagged tall; for display formulas the flag stays false.
    plan.tallByPattern = !display && isTallByPattern(plan.tex);
    plan.size = mathFontSize(plan.tex, display, baseSize);
    if (!containsDevanagari(plan.tex))
        return plan;
    // A split can cut a command apart: "\sqrt{\text{क}}" splits into "\sqrt{", the text and "}".
    // The unbalanced math pieces reject such a split, and the plan keeps its default mode with the
    // whole formula.
    auto mathBalanced = [](const QList<MathPart> &parts) {
        for (const MathPart &p : parts)
            if (p.kind == MathPart::Math && !hasBalancedBraces(p.value))
                return false;
        return true;
    };
    if (display) {
        const QList<MathPart> parts = splitMathParts(plan.tex, true);
        const bool hasText
            = std::any_of(parts.begin(), parts.end(), [](const MathPart &p) { return p.kind != MathPart::Math; });
        // Display formulas switch to a row only when the split found text or fractions and every
        // math piece is balanced.
        if (hasText && mathBalanced(parts)) {
            plan.mode = MathPlan::Row;
            plan.parts = parts;
        }
        return plan;
    }
    // Tall inline formulas are never split and are drawn as one formula.
    if (plan.tallByPattern)
        return plan;
    const QList<MathPart> parts = splitMathParts(plan.tex, false);
    if (mathBalanced(parts)) {
        plan.mode = MathPlan::Row;
        plan.parts = parts;
    }
    return plan;
}

QVariantMap mathPlanToVariant(const MathPlan &plan)
{
    QVariantList parts;
    for (const MathPart &p : plan.parts) {
        QVariantMap m;
        m.insert(QStringLiteral("kind"),
            p.kind == MathPart::Text           ? QStringLiteral("text")
                : p.kind == MathPart::Fraction ? QStringLiteral("fraction")
                                               : QStringLiteral("math"));
        m.insert(QStringLiteral("value"), p.value);
        m.insert(QStringLiteral("numerator"), p.numerator);
        m.insert(QStringLiteral("denominator"), p.denominator);
        parts.append(m);
    }
    // Every mode other than Row is reported as "svg".
    return { { QStringLiteral("mode"), plan.mode == MathPlan::Row ? QStringLiteral("row") : QStringLiteral("svg") },
        { QStringLiteral("tex"), plan.tex }, { QStringLiteral("size"), plan.size },
        { QStringLiteral("tallByPattern"), plan.tallByPattern }, { QStringLiteral("parts"), parts } };
}

int preProcessCacheSize()
{
    // Sizes are read under the same lock the caches are written under.
    QMutexLocker lock(&cacheMutex);
    return markdownCache().size();
}

int parsedContentCacheSize()
{
    QMutexLocker lock(&cacheMutex);
    return parsedCache().size();
}

} // namespace korvana::practice
