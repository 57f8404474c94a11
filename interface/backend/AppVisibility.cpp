/*
 * Keeps one visibility flag and emits visibleChanged only when the flag flips. The host can set
 * the flag through setVisible. Alternatively, followApplicationState derives it from
 * QGuiApplication's state and top-level windows. instance() builds the shared object once and
 * hooks it to the application state straight away.
 */
#include "AppVisibility.h"
#include "CompositionRoot.h"

#include <QGuiApplication>
#include <QWindow>

namespace korvana {

AppVisibility::AppVisibility(QObject *parent)
    : QObject(parent)
{
}

void AppVisibility::setVisible(bool visible)
{
    // Repeated values are dropped, so listeners see each transition exactly once.
    if (m_visible == visible)
        return;
    m_visible = visible;
    emit visibleChanged(visible);
}

void AppVisibility::followApplicationState()
{
    auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    // In a non-GUI application nothing is tracked, and the flag keeps whatever setVisible last
    // gave it.
    if (!app)
        return;
    connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState s) {
        if (s == Qt::ApplicationHidden || s == Qt::ApplicationSuspended) {
            setVisible(false);
            return;
        }
        // Inactive is also what a minimised window reports: ask the windows themselves.
        bool shown = false;
        for (QWindow *w : QGuiApplication::topLevelWindows())
            if (w->isVisible() && w->visibility() != QWindow::Minimized && w->visibility() != QWindow::Hidden)
                shown = true;
        // Example: Inactive with one normal visible window gives true; Inactive with every window
        // minimised gives false. Active always counts as visible.
        setVisible(shown || s == Qt::ApplicationActive);
    });
}

AppVisibility &AppVisibility::instance()
{
    // The lambda runs once, so the connection to the application state is made only for the shared
    // instance.
    static AppVisibility *v = [] {
        composition::lazyCreation("AppVisibility");
        auto *a = new AppVisibility();
        a->followApplicationState();
        return a;
    }();
    return *v;
}

} // namespace korvana
