// The reference for the start-up benchmark: the smallest Qt Quick window, reporting its first frame
// the same way the client does.
#include <QGuiApplication>
#include <QQuickView>

#include <cstdio>
#include <ctime>

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    QQuickView view;
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.resize(1200, 800);
    view.setSource(QUrl(QStringLiteral("qrc:/bench/Minimal.qml")));
    QObject::connect(
        &view, &QQuickWindow::frameSwapped, &app,
        [] {
            timespec ts {};
            clock_gettime(CLOCK_MONOTONIC, &ts);
            std::printf(
                "first-frame-monotonic-ns=%lld\n", static_cast<long long>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec);
            std::fflush(stdout);
            QCoreApplication::exit(0);
        },
        Qt::QueuedConnection);
    view.setWindowStates(Qt::WindowMaximized);
    view.show();
    return app.exec();
}
