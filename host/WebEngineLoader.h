#pragma once

// Qt WebEngine is large (loading it costs about as much as the whole start-up of a small Qt Quick
// window), so the program does not link it: the embedded web content lives in a module
// (libkorvana_webcontent, see WebContent.h) loaded the first time a web page is needed, and the QML
// WebEngineView type is loaded by the QML engine when a component importing QtWebEngine is first
// created. Keep such components behind a Loader, and call WebContent.ensure() (QML, import Korvana.Host)
// or korvana::host::ensureWebContent() (C++) before the first page is loaded.

#include <QObject>
#include <QString>
#include <QUrl>

#include <optional>

namespace korvana::host {

// The settings the web engine needs before the application object exists (a shared OpenGL context
// and the OpenGL scene graph). Call first thing in main().
void prepareWebEngine();

// Loads the web-content module and installs it on the default web profile, once. False with `error`
// when the module cannot be loaded.
bool ensureWebContent(QString *error = nullptr);

// The module's file: beside the executable, or $KORVANA_WEBCONTENT_MODULE.
QString webContentModulePath();

// Pages made at run time from service content (a note's document): published here, served by the
// embedded-asset scheme under korvana-app://localhost/.korvana/page/<key>.html with the stricter
// generated-page policy (AppConfig). The latest few stay available; older keys expire.
QUrl publishGeneratedPage(const QByteArray &html);
std::optional<QByteArray> generatedPage(const QString &key);
inline constexpr int generatedPagesKept = 12;

// QML face of ensureWebContent().
class WebContentService : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    Q_INVOKABLE bool ensure();
    // publishGeneratedPage() for QML: the page's address.
    Q_INVOKABLE QUrl publishPage(const QString &html);
};

} // namespace korvana::host
