#pragma once

// Whether the main window is visible and active. The query cache refetches stale queries and the auth
// session re-announces itself when the window comes back after being hidden.
//
//   appVisibility().setVisible(false);   // the host, or the QML layer from Window.visibility
//   connect(&appVisibility(), &AppVisibility::visibleChanged, ...);

#include <QObject>

namespace korvana {

class AppVisibility : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool visible READ visible WRITE setVisible NOTIFY visibleChanged)
public:
    explicit AppVisibility(QObject *parent = nullptr);
    bool visible() const { return m_visible; }
    void setVisible(bool visible);
    // Follows QGuiApplication's application state when a GUI application runs.
    void followApplicationState();

    static AppVisibility &instance();

signals:
    void visibleChanged(bool visible);

private:
    bool m_visible = true;
};

inline AppVisibility &appVisibility()
{
    return AppVisibility::instance();
}

} // namespace korvana
