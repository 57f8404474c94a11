#pragma once

#include <QList>
#include <QObject>
#include <QUrl>

namespace korvana::test {

// Stands in for the system's handlers of outside addresses (browser, mail, dialler): after
// QDesktopServices::setUrlHandler(scheme, &recorder, "open") it keeps what the program opened.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl &url) { urls.append(url); }
};

} // namespace korvana::test
