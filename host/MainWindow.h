#pragma once

#include <QString>
#include <QUrl>

class QQmlEngine;
class QQuickView;
class QWindow;

namespace korvana::host {

// The one main window: label "main", title "Korvana", 1200 × 800 (minimum 900 × 640), maximised,
// native frame; created hidden, shown by the set-up step.
inline constexpr char mainWindowLabel[] = "main";

// Creates the hidden window with `rootQml` as its content. On failure returns nullptr with `error`.
QQuickView *createMainWindow(QQmlEngine *engine, const QUrl &rootQml, QString *error);

// The top-level window with that label, or nullptr.
QWindow *findWindow(const QString &label);

// Makes the main window visible, then brings it to the front with keyboard focus. False with
// `error` ("main window is unavailable") when there is no such window.
bool showMainWindow(QString *error);

} // namespace korvana::host
