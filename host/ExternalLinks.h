#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

namespace korvana::host {

// Opens targets outside the program with the system's default handler (browser, mail, dialler).
//
// C++:  ExternalLinks::instance()->openExternalLink(url)
// QML:  import Korvana.Host — ExternalLinks.openExternalLink(url), openWhatsApp(), makePhoneCall()
//
// Failures return false and emit failed(message) with the text the interface shows.
class ExternalLinks : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString supportPhone READ supportPhone CONSTANT)
public:
    explicit ExternalLinks(const QString &supportPhone, QObject *parent = nullptr);
    ~ExternalLinks() override;

    static ExternalLinks *instance();

    static inline const QString defaultWhatsAppMessage = QStringLiteral("Hello! I have a question.");
    static inline const QString whatsAppFailure = QStringLiteral("Could not open WhatsApp. Please try again.");
    static inline const QString dialerFailure = QStringLiteral("Could not open the dialer. Please try again.");

    QString supportPhone() const { return m_supportPhone; }

    // The program's external-link rule (LinkRule.h); anything else is refused.
    static bool isOpenable(const QUrl &url);

    // Opens the URL outside; false when it is refused or the system cannot open it.
    Q_INVOKABLE bool openExternalLink(const QString &url);
    // The WhatsApp application link first, then the https form of the same chat. Empty arguments
    // mean the support number and the default message.
    Q_INVOKABLE bool openWhatsApp(const QString &phone = {}, const QString &message = {});
    Q_INVOKABLE bool makePhoneCall(const QString &phone = {});

    static QUrl whatsAppAppUrl(const QString &phone, const QString &message);
    static QUrl whatsAppWebUrl(const QString &phone, const QString &message);

signals:
    void failed(const QString &message);

private:
    QString m_supportPhone;
};

} // namespace korvana::host
