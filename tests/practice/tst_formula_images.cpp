// Draws a fixed set of formulas and compares them with the reference images kept beside this
// test, so a change in conversion or drawing shows up. KORVANA_UPDATE_REFERENCES=1 rewrites them.
#include <QtTest>

#include <QGuiApplication>
#include <QPainter>
#include <QSvgRenderer>

#include "MathEngine.h"
#include "MathJaxRunner.h"
#include "TestEnv.h"
#include "TextTransforms.h"

using namespace korvana::practice;

namespace {

// Follows the same steps as the app's drawing: normalize the TeX, convert it with MathJax,
// finalize it at size 34 in a dark grey, then paint the SVG on white with a 4 px margin on each
// side.
QImage render(MathJaxRunner &runner, const QString &tex)
{
    const DrawnMath d = finalizeMathSvg(runner.convert(normalizeLatexForMathJax(tex)), 34, QColor("#1f2937"));
    // The image is the drawing's size plus 8 px, so a 100x40 drawing gives a 108x48 image with the
    // formula placed at (4,4).
    QImage image(d.size.toSize() + QSize(8, 8), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QSvgRenderer(d.svg).render(&p, QRectF(QPointF(4, 4), d.size));
    return image;
}

struct Difference {
    double mean = 0; // mean absolute grey difference, 0..255
    double changed = 0; // share of pixels differing by more than a quarter of the range
};

// Compares only the overlapping area, so a size gap of a pixel or two, which the caller allows,
// drops the extra border instead of counting it as different.
Difference compare(const QImage &a, const QImage &b)
{
    Difference d;
    const int w = std::min(a.width(), b.width()), h = std::min(a.height(), b.height());
    qint64 sum = 0, changed = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int diff = std::abs(qGray(a.pixel(x, y)) - qGray(b.pixel(x, y)));
            sum += diff;
            // A pixel counts as changed past 64 grey levels: black on white (255) does, while a
            // pale grey of 200 on white (55) does not.
            changed += diff > 64;
        }
    d.mean = double(sum) / (w * h);
    d.changed = double(changed) / (w * h);
    return d;
}

} // namespace

class TestFormulaImages : public QObject {
    Q_OBJECT
private:
    MathJaxRunner runner;

private slots:
    void initTestCase() { QVERIFY(runner.load()); }

    void matchesReference_data()
    {
        QTest::addColumn<QString>("tex");
        QTest::newRow("fraction") << "\\frac{a+b}{c} + \\dfrac{1}{1+\\frac{1}{x}}";
        QTest::newRow("root") << "\\sqrt{x^2+y^2} + \\sqrt[3]{\\frac{a}{b}}";
        QTest::newRow("matrix")
            << "\\begin{pmatrix} 1 & 2 \\\\ 3 & 4 \\end{pmatrix} \\begin{vmatrix} x & y \\\\ z & w \\end{vmatrix}";
        QTest::newRow("brackets") << "\\left( \\frac{\\sum_{i=1}^n x_i}{n} \\right) \\left\\{ \\begin{array}{l} x+y=1 "
                                     "\\\\ x-y=3 \\end{array} \\right.";
        QTest::newRow("bars")
            << "\\overline{ABCDEF} + \\overbrace{a+b+c}^{3} \\xrightarrow{\\text{heat}} \\widehat{xyz}";
        QTest::newRow("colour") << "\\color{red}{x^2} + \\textcolor{blue}{y^2}";
        QTest::newRow("tag") << "E = mc^2 \\tag{1}";
        QTest::newRow("devanagari") << "\\text{क्षेत्रफल} = \\pi r^2 + श्रम";
        // An unfinished fraction still has a reference image, so the way a broken formula is drawn
        // is pinned as well.
        QTest::newRow("malformed") << "\\frac{a}{";
    }
    void matchesReference()
    {
        QFETCH(QString, tex);
        const QString name = QString::fromLatin1(QTest::currentDataTag());
        const QImage actual = render(runner, tex);
        // The drawing is saved to the artifacts before any check, so a failing row still leaves
        // its image to inspect.
        actual.save(korvana::test::artifactDir("formula-images") + "/" + name + ".png");
        const QString refPath = korvana::test::sourceDir() + "/tests/practice/reference/" + name + ".png";
        // With KORVANA_UPDATE_REFERENCES set, the current drawing becomes the reference and the
        // row is skipped rather than passed.
        if (qEnvironmentVariableIntValue("KORVANA_UPDATE_REFERENCES")) {
            QVERIFY(actual.save(refPath));
            QSKIP("reference rewritten");
        }
        const QImage reference(refPath);
        QVERIFY2(!reference.isNull(), qPrintable("missing reference " + refPath));
        QVERIFY2(
            std::abs(actual.width() - reference.width()) <= 2 && std::abs(actual.height() - reference.height()) <= 2,
            qPrintable(QString("size %1x%2, reference %3x%4")
                           .arg(actual.width())
                           .arg(actual.height())
                           .arg(reference.width())
                           .arg(reference.height())));
        const Difference d = compare(actual, reference.convertToFormat(QImage::Format_RGB32));
        // Both must hold: a mean under 4 grey levels and under 1% of the pixels changed.
        QVERIFY2(d.mean < 4 && d.changed < 0.01,
            qPrintable(QString("mean difference %1, changed share %2").arg(d.mean).arg(d.changed)));
    }

    // The comparison itself must notice a wrong drawing.
    void comparisonCatchesRegressions()
    {
        // Two fractions that differ in one letter must break at least one of the limits used by
        // matchesReference, so those limits are tight enough to notice a wrong glyph.
        const QImage a = render(runner, "\\frac{a}{b}");
        const QImage b = render(runner, "\\frac{a}{c}");
        const Difference d = compare(a, b);
        QVERIFY(d.mean >= 4 || d.changed >= 0.01);
    }
};

QTEST_MAIN(TestFormulaImages)
#include "tst_formula_images.moc"
