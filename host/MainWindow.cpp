/*
 * Builds the main QML window hidden, finds it again by object name among the top-level windows,
 * and shows it. The label set at creation is what findWindow matches, so showMainWindow needs no
 * stored pointer.
 */
#include "MainWindow.h"

#include "korvana/buildinfo.h"

#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickView>

namespace korvana::host {

QQuickView *createMainWindow(QQmlEngine *engine, const QUrl &rootQml, QString *error)
{
    auto *view = new QQuickView(engine, nullptr);
    // This object name is what findWindow and showMainWindow look for.
    view->setObjectName(QString::fromLatin1(mainWindowLabel));
    view->setTitle(QString::fromUtf8(buildinfo::productName));
    view->setResizeMode(QQuickView::SizeRootObjectToView);
    view->resize(1200, 800);
    view->setMinimumSize(QSize(900, 640));
    view->setFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint
        | Qt::WindowCloseButtonHint);
    view->setColor(QColor(0xf7, 0xf8, 0xfa));
    view->setSource(rootQml);
    // Any status other than Ready counts as failure, including a source that is still loading. The
    // error holds one line per QML error.
    if (view->status() != QQuickView::Ready) {
        QStringList messages;
        for (const QQmlError &e : view->errors())
            messages << e.toString();
        *error = messages.join(QLatin1Char('\n'));
        delete view;
        return nullptr;
    }
    // Applied when the set-up step shows it.
    view->setWindowStates(Qt::WindowMaximized);
    return view;
}

QWindow *findWindow(const QString &label)
{
    const auto windows = QGuiApplication::topLevelWindows();
    for (QWindow *w : windows) {
        if (w->objectName() == label)
            return w;
    }
    return nullptr;
}

bool showMainWindow(QString *error)
{
    QWindow *window = findWindow(QString::fromLatin1(mainWindowLabel));
    if (!window) {
        *error = QStringLiteral("main window is unavailable");
        return false;
    }
    // Only the minimized flag is cleared, so a window that was maximized before being minimized
    // comes back maximized.
    if (window->windowStates() & Qt::WindowMinimized)
        window->setWindowStates(window->windowStates() & ~Qt::WindowMinimized);
    window->setVisible(true);
    window->raise();
    window->requestActivate();
    return true;
}

} // namespace korvana::host
