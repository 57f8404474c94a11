/*
 * Tests the formula pipeline from TeX to painted image: MathJaxRunner's SVG for plain, coloured,
 * tagged and broken formulas, finalizeMathSvg's px sizing and colouring, and whether QtSvg paints
 * ink where the pieces should be. MathEngine is tested through its singleton as an asynchronous
 * service: drawn returns nothing while a drawing is pending, emits converted when it is ready, and
 * then answers the same request at once. Its disk cache goes to a temporary folder named through
 * KORVANA_MATH_CACHE_DIR in initTestCase, before anything converts. The engine slots share that
 * singleton and folder, so what one slot draws is still present in the next, and the disk checks
 * use waitForDiskWrites and clearMemoryCaches to see what a later run would find.
 */
#include <QtTest>
#include <QTemporaryDir>

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPainter>
#include <QSignalSpy>
#include <QSvgRenderer>

#include "MathEngine.h"
#include "MathJaxRunner.h"
#include "TestEnv.h"

using namespace korvana::practice;

namespace {

// Paints the SVG at twice its size on white, in an image one pixel larger than the scaled size:
// 30.4x12.6 scales to 61x25, plus one gives 62x26.
QImage draw(const DrawnMath &d, qreal scale = 2)
{
    QImage image((d.size * scale).toSize() + QSize(1, 1), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QSvgRenderer renderer(d.svg);
    renderer.render(&p, QRectF(QPointF(0, 0), d.size * scale));
    return image;
}

// Counts dark pixels, those with grey below 128; when `sample` is given, it ends up holding the
// colour of the last dark pixel in row order.
int inkPixels(const QImage &image, QRgb *sample = nullptr)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128) {
                ++n;
                if (sample)
                    *sample = image.pixel(x, y);
            }
    return n;
}

} // namespace

class TestMathEngine : public QObject {
    Q_OBJECT
private:
    MathJaxRunner runner;

    // The cache folder of this run, removed together with the test object.
    QTemporaryDir cacheDir;

private slots:
    void initTestCase()
    {
        // A cache folder of this run: an earlier run's drawings must not answer here.
        qputenv("KORVANA_MATH_CACHE_DIR", QFile::encodeName(cacheDir.path()));
        QVERIFY2(runner.load(), qPrintable(runner.errorString()));
    }

    void converts_data()
    {
        QTest::addColumn<QString>("tex");
        QTest::addColumn<QString>("mustContain");
        QTest::newRow("fraction") << "\\frac{a}{b}"
                                  << "data-mml-node=\"mfrac\"";
        QTest::newRow("root") << "\\sqrt{x^2+1}"
                              << "data-mml-node=\"msqrt\"";
        QTest::newRow("matrix") << "\\begin{pmatrix}1&2\\\\3&4\\end{pmatrix}"
                                << "data-mml-node=\"mtable\"";
        QTest::newRow("colour") << "\\color{red}{x}"
                                << "fill=\"red\"";
        QTest::newRow("tag has a label") << "E=mc^2 \\tag{3}"
                                         << "data-labels";
        QTest::newRow("undefined macro drawn as written") << "\\foo + 1"
                                                          << "data-c=\"5C\"";
        QTest::newRow("malformed drawn as written") << "\\frac{a}{"
                                                    << "data-mml-node=\"merror\"";
        QTest::newRow("devanagari run joined") << "\\text{क्षेत्रफल}"
                                               << ">क्षेत्रफल</text>";
        QTest::newRow("textmacros") << "\\text{a \\textbf{b}}"
                                    << "data-mml-node=\"mtext\"";
    }
    void converts()
    {
        QFETCH(QString, tex);
        QFETCH(QString, mustContain);
        const QString svg = runner.convert(tex);
        QVERIFY(svg.startsWith("<svg"));
        QVERIFY2(svg.contains(mustContain), qPrintable(svg.left(400)));
        // What QtSvg cannot draw never reaches it.
        QCOMPARE(svg.count("<svg"), 1);
        QVERIFY(!svg.contains("stroke-width=\"0\""));
        QVERIFY(!svg.contains("width=\"100%\""));
    }

    void finalizeSizesAndColours()
    {
        const QString raw = runner.convert("x^2");
        const DrawnMath d = finalizeMathSvg(raw, 20, QColor("#123456"));
        const QString svg = QString::fromUtf8(d.svg);
        QVERIFY(!svg.contains("currentColor"));
        QVERIFY(svg.contains("#123456"));
        QVERIFY(svg.contains(QRegularExpression("width=\"[\\d.]+px\"")));
        // width in ex times size / 2
        const auto m = QRegularExpression("width=\"([\\d.]+)ex\"").match(raw);
        QVERIFY(m.hasMatch());
        // Size 20 gives 10 px per ex, so a raw width of 2.2ex must come out 22 px wide.
        QVERIFY(qAbs(d.size.width() - m.captured(1).toDouble() * 10) < 0.01);
        QVERIFY(d.depth >= 0 && d.depth < d.size.height());
    }

    // The drawing library must show the pieces it used to drop or blot: stretchy bars, tags,
    // error boxes and stroked text.
    void drawsWhatQtSvgUsedToMiss()
    {
        const DrawnMath bar = finalizeMathSvg(runner.convert("\\overline{ABCDEFGH}"), 40, Qt::black);
        const QImage barImage = draw(bar);
        // The bar spans the letters: ink in the top band across most of the width.
        int covered = 0;
        // Each column counts once, at its first dark pixel in the top quarter; a 200 px wide image
        // needs more than 160 such columns.
        for (int x = 0; x < barImage.width(); ++x)
            for (int y = 0; y < barImage.height() / 4; ++y)
                if (qGray(barImage.pixel(x, y)) < 128) {
                    ++covered;
                    break;
                }
        QVERIFY2(covered > barImage.width() * 0.8, qPrintable(QString::number(covered)));

        const DrawnMath error = finalizeMathSvg(runner.convert("\\frac{a}{"), 40, Qt::black);
        const QImage errorImage = draw(error);
        const int ink = inkPixels(errorImage);
        // Text, not a solid box.
        QVERIFY(ink > 50);
        // A filled box would darken most of the image, so a third of it is the upper bound.
        QVERIFY(ink < errorImage.width() * errorImage.height() / 3);

        const DrawnMath text = finalizeMathSvg(runner.convert("\\text{कक्षा}"), 40, Qt::black);
        const int textInk = inkPixels(draw(text));
        QVERIFY(textInk > 50);
        // The image is drawn at scale 2, four times the size's area, so the bound is half the
        // image: a 60x20 size allows fewer than 2400 dark pixels.
        QVERIFY(textInk < text.size.width() * text.size.height() * 4 / 2);
    }

    void engineIsAsynchronous()
    {
        MathEngine &engine = MathEngine::instance();
        QSignalSpy converted(&engine, &MathEngine::converted);
        QElapsedTimer t;
        t.start();
        // Three formulas of a question: asking returns at once, drawing follows.
        for (const char *tex : { "a^2+b^2=c^2", "\\int_0^1 x\\,dx", "\\sqrt{2}" })
            QVERIFY(!engine.drawn(tex, 17, Qt::black));
        // The three requests together must take under 50 ms.
        QVERIFY2(t.elapsed() < 50, "asking for a formula must not wait for the engine");
        // One converted signal per formula, awaited for up to 20 s; after that, the same request
        // answers with a drawing.
        QTRY_COMPARE_WITH_TIMEOUT(converted.count(), 3, 20000);
        QVERIFY(engine.isReady());
        const auto drawn = engine.drawn("\\sqrt{2}", 17, Qt::black);
        QVERIFY(drawn);
        QVERIFY(drawn->size.width() > 10);
    }

    // A formula drawn in an earlier run comes from the disk, without the engine; another size or
    // colour is another drawing.
    void diskCacheDrawsWithoutTheEngine()
    {
        MathEngine &engine = MathEngine::instance();
        const auto first = engine.drawn("\\frac{1}{2}", 17, Qt::black);
        // The formula may already be drawn, either in this run or on disk; otherwise one converted
        // signal is awaited before asking again.
        if (!first) {
            QSignalSpy converted(&engine, &MathEngine::converted);
            QTRY_VERIFY_WITH_TIMEOUT(converted.count() >= 1, 20000);
        }
        const auto drawn = engine.drawn("\\frac{1}{2}", 17, Qt::black);
        QVERIFY(drawn);
        // Disk writes are awaited first, so the file check under diskKey's name does not race
        // them.
        MathEngine::waitForDiskWrites();
        QVERIFY(QFile::exists(cacheDir.filePath(MathEngine::diskKey("\\frac{1}{2}", 17, Qt::black))));

        engine.clearMemoryCaches(); // as the next run finds it
        QSignalSpy converted(&engine, &MathEngine::converted);
        const auto again = engine.drawn("\\frac{1}{2}", 17, Qt::black);
        QVERIFY(again);
        QCOMPARE(again->svg, drawn->svg);
        QCOMPARE(again->size, drawn->size);
        // No conversion was queued, so the drawing came from the disk.
        QCOMPARE(engine.pendingCount(), 0);
        // Red makes a different key, so nothing is on disk for it: the call returns nothing,
        // queues one conversion and later emits one converted.
        QVERIFY(!engine.drawn("\\frac{1}{2}", 17, Qt::red));
        QCOMPARE(engine.pendingCount(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(converted.count(), 1, 20000);
    }

    // The folder stays bounded: past the limit (with a small margin) the oldest drawings go and the
    // newest stay.
    void diskCacheStaysBounded()
    {
        // Sets a limit of 8 entries while 30 formulas, x^{100} to x^{129}, are drawn; the variable
        // is cleared afterwards so it does not reach the slots that follow.
        qputenv("KORVANA_MATH_CACHE_ENTRIES", "8");
        MathEngine &engine = MathEngine::instance();
        QSignalSpy converted(&engine, &MathEngine::converted);
        const int formulas = 30;
        for (int i = 0; i < formulas; ++i)
            engine.drawn(QStringLiteral("x^{%1}").arg(i + 100), 17, Qt::black);
        QTRY_VERIFY_WITH_TIMEOUT(converted.count() >= formulas, 60000);
        // Once converted, every formula is answered at once, whatever the disk kept.
        for (int i = 0; i < formulas; ++i)
            QVERIFY(engine.drawn(QStringLiteral("x^{%1}").arg(i + 100), 17, Qt::black));
        MathEngine::waitForDiskWrites();
        qunsetenv("KORVANA_MATH_CACHE_ENTRIES");
        const QStringList files = QDir(cacheDir.path()).entryList({ QStringLiteral("*.svgm") }, QDir::Files);
        // Allows 8 or 9 files: the limit plus a margin of one, and never fewer than the limit.
        QVERIFY2(files.size() <= 9, qPrintable(QString::number(files.size())));
        QVERIFY(files.size() >= 8);
        // The last formula drawn, x^{129}, must be among the files kept.
        QVERIFY(files.contains(MathEngine::diskKey(QStringLiteral("x^{%1}").arg(formulas - 1 + 100), 17, Qt::black)));
    }
};

QTEST_MAIN(TestMathEngine)
#include "tst_math_engine.moc"
