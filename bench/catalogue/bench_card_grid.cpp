// Frame time while scrolling the catalogue's grid of 300 course cards (pictures, badges, offer ribbons,
// two lines of text), against the same grid of plain rectangles measured in the same run. The grid
// scrolls a fixed distance every frame, down and back up, and every frame's time (from the frame's
// animation step to its swap) is kept; the report gives the median and p95 of both grids and the p95
// ratio (goal: at most 1.5).
//
//   bench_card_grid [--frames N]      (run under xvfb-run, or with QT_QPA_PLATFORM=offscreen)
#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>

namespace {

const char *kGrid = R"(
import QtQuick
import Korvana.Style
import Korvana.Courses

GridView {
    id: grid
    property bool plain: false
    property var images: []
    width: 1100; height: 760
    cellWidth: 275; cellHeight: 275 * 9 / 16 + 96
    model: 300
    delegate: Item {
        required property int index
        width: grid.cellWidth
        height: grid.cellHeight
        Loader {
            anchors.fill: parent
            anchors.margins: Tokens.space2
            sourceComponent: grid.plain ? plainCell : cardCell
        }
        Component {
            id: cardCell
            CourseCard {
                title: "Course " + index + ": Loksewa preparation, all papers"
                subtitle: "Officer level · " + (index % 7 + 1) + " books"
                imageUrl: grid.images[index % grid.images.length]
                statusBadge: ["PREMIUM", "FREE", "Enrolled", "COMING SOON"][index % 4]
                showOffer: index % 3 === 0
            }
        }
        Component {
            id: plainCell
            Rectangle {
                radius: Tokens.radiusLarge
                color: Tokens.surface
                border.color: Tokens.border
            }
        }
    }
}
)";

struct Result {
    double medianMs = 0;
    double p95Ms = 0;
    int frames = 0;
};

double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t i = std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5));
    return v[i];
}

Result scroll(const QString &qmlFile, bool plain, const QStringList &images, int frames)
{
    QQuickView view;
    view.engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.resize(1100, 760);
    view.setInitialProperties({ { QStringLiteral("plain"), plain }, { QStringLiteral("images"), images } });
    view.setSource(QUrl::fromLocalFile(qmlFile));
    if (view.status() != QQuickView::Ready) {
        for (const auto &e : view.errors())
            std::fprintf(stderr, "%s\n", qPrintable(e.toString()));
        return {};
    }
    view.show();
    QQuickItem *grid = view.rootObject();
    // Let the first pictures arrive before measuring.
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 1500)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);

    std::vector<double> times;
    times.reserve(size_t(frames));
    QElapsedTimer frame;
    const double step = 24; // units per frame
    double direction = 1;
    QObject::connect(&view, &QQuickWindow::afterAnimating, grid, [&] {
        const double maxY = grid->property("contentHeight").toDouble() - grid->height();
        double y = grid->property("contentY").toDouble() + direction * step;
        if (y >= maxY || y <= 0)
            direction = -direction;
        grid->setProperty("contentY", std::clamp(y, 0.0, maxY));
        frame.start();
    });
    QObject::connect(&view, &QQuickWindow::frameSwapped, grid, [&] {
        if (frame.isValid())
            times.push_back(double(frame.nsecsElapsed()) / 1e6);
        if (int(times.size()) < frames)
            view.update();
    });
    view.update();
    QElapsedTimer limit;
    limit.start();
    while (int(times.size()) < frames && limit.elapsed() < 120000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return { percentile(times, 0.5), percentile(times, 0.95), int(times.size()) };
}

} // namespace

int main(int argc, char **argv)
{
    // One thread renders and animates, so a frame's time is the work of that frame.
    qputenv("QSG_RENDER_LOOP", "basic");
    QGuiApplication app(argc, argv);
    int frames = 600;
    const QStringList args = app.arguments();
    const qsizetype at = args.indexOf(QStringLiteral("--frames"));
    if (at >= 0 && at + 1 < args.size())
        frames = std::max(50, args.at(at + 1).toInt());

    // Ten course pictures as files, as the image cache would hold them.
    QTemporaryDir dir;
    QStringList images;
    for (int i = 0; i < 10; ++i) {
        QImage img(640, 360, QImage::Format_RGB32);
        img.fill(QColor::fromHsv(i * 36, 120, 200));
        QPainter p(&img);
        p.setPen(Qt::white);
        p.setFont(QFont(QStringLiteral("DejaVu Sans"), 48));
        p.drawText(img.rect(), Qt::AlignCenter, QStringLiteral("Course %1").arg(i));
        p.end();
        const QString path = dir.filePath(QStringLiteral("course-%1.png").arg(i));
        img.save(path);
        images << QUrl::fromLocalFile(path).toString();
    }

    const QString qmlFile = dir.filePath(QStringLiteral("Grid.qml"));
    {
        QFile f(qmlFile);
        if (!f.open(QIODevice::WriteOnly) || f.write(kGrid) < 0)
            return 1;
    }
    const Result baseline = scroll(qmlFile, true, images, frames);
    const Result cards = scroll(qmlFile, false, images, frames);
    if (baseline.frames == 0 || cards.frames == 0) {
        std::fprintf(stderr, "bench_card_grid: the grid did not draw\n");
        return 1;
    }
    std::printf("plain rectangles: %d frames, median %.3f ms, p95 %.3f ms\n", baseline.frames, baseline.medianMs,
        baseline.p95Ms);
    std::printf(
        "course cards:     %d frames, median %.3f ms, p95 %.3f ms\n", cards.frames, cards.medianMs, cards.p95Ms);
    std::printf("p95 ratio (cards / rectangles): %.2f (goal: at most 1.5)\n", cards.p95Ms / baseline.p95Ms);
    return 0;
}
