#pragma once

#include <QList>
#include <QString>
#include <QVariant>

// Text transformations behind the question text renderer: option display text, markdown
// pre-processing, the split of text into maths and text, and TeX preparation for MathJax.
namespace korvana::practice {

// Plain display text of an option: rich-text tree, HTML or plain text.
QString extractDisplayText(const QString &input);

// $$…$$ to fenced "math" blocks and $…$ to `math:` code spans; memoised (64 entries).
QString preProcessMarkdown(const QString &text);

struct ContentToken {
    enum Kind { Text, Math };
    Kind kind = Text;
    QString value;
    bool operator==(const ContentToken &o) const { return kind == o.kind && value == o.value; }
};

struct ContentSegment {
    enum Kind { Inline, Block };
    Kind kind = Inline;
    QString math; // block maths, delimiters removed
    QList<ContentToken> tokens; // inline segments
    bool operator==(const ContentSegment &o) const { return kind == o.kind && math == o.math && tokens == o.tokens; }
};

using ParsedContent = QList<ContentSegment>;

ParsedContent parseContent(const QString &text);
// parseContent memoised per text (128 entries).
ParsedContent getCachedParsedContent(const QString &text);
// [{kind: "block", math} | {kind: "inline", tokens: [{kind: "text"|"math", value}]}]
QVariantList parsedContentToVariant(const ParsedContent &content);

bool containsDevanagari(const QString &text);
QString normalizeLatexForMathJax(const QString &tex);

// Size rules of a formula (normalised TeX).
bool isTallByPattern(const QString &tex);
double mathFontSize(const QString &normalizedTex, bool display, double baseSize);

// Parts of TeX holding Devanagari: text (inside \text-like groups), maths, and native fractions
// whose numerator and denominator are single text groups.
struct MathPart {
    enum Kind { Text, Math, Fraction };
    Kind kind = Math;
    QString value; // text or TeX
    QString numerator; // fraction only
    QString denominator;
    bool operator==(const MathPart &o) const
    {
        return kind == o.kind && value == o.value && numerator == o.numerator && denominator == o.denominator;
    }
};

QList<MathPart> splitMathParts(const QString &normalizedTex, bool fractions);
bool hasBalancedBraces(const QString &tex);

// How a MathView draws its TeX.
struct MathPlan {
    enum Mode { Svg, Row };
    Mode mode = Svg;
    QString tex; // normalised
    double size = 17;
    bool tallByPattern = false;
    QList<MathPart> parts; // Row mode
};

MathPlan planMath(const QString &tex, bool display, double baseSize);
QVariantMap mathPlanToVariant(const MathPlan &plan);

// Memo sizes, for tests.
int preProcessCacheSize();
int parsedContentCacheSize();

} // namespace korvana::practice
