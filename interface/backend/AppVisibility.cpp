#include "AppVisibility.h"

#include <QGuiApplication>

namespace korvana {

AppVisibility::AppVisibility(QObject *parent)
    : QObject(parent)
{
}

void AppVisibility::setVisible(bool visible)
{
    if (m_visible == visible)
        return;
    m_visible = visible;
    emit visibleChanged(visible);
}

void AppVisibility::followApplicationState()
{
    auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    if (!app)
        return;
    connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState s) {
        // Hidden (minimised) and suspended windows count as hidden; merely inactive ones stay visible.
        setVisible(s == Qt::ApplicationActive || s == Qt::ApplicationInactive);
    });
}

AppVisibility &AppVisibility::instance()
{
    static AppVisibility *v = new AppVisibility();
    return *v;
}

} // namespace korvana
