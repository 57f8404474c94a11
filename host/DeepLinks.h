#pragma once

#include <QObject>
#include <QStringList>

#include <functional>

namespace korvana::host {

// URLs of the program's own scheme ("korvana-desktop") that reach the process from the command line.
//
// C++:  DeepLinks::instance()->current(); connect(DeepLinks::instance(), &DeepLinks::newUrl, …)
// QML:  import Korvana.Host — DeepLinks.current, DeepLinks.onNewUrl: (urls) => …
//
// `current` holds the URLs the first launch was started with (empty when none); a later launch
// hands its arguments to the running copy, and its URLs arrive, once, as the event "deep-link://new-url"
// (the newUrl signal).
class DeepLinks : public QObject {
    Q_OBJECT
    Q_PROPERTY(QStringList current READ current NOTIFY currentChanged)
public:
    static inline constexpr char newUrlEvent[] = "deep-link://new-url";

    explicit DeepLinks(const QStringList &schemes, QObject *parent = nullptr);
    ~DeepLinks() override;

    // The process-wide object (set by the host's start-up; tests may create their own).
    static DeepLinks *instance();

    QStringList current() const { return m_current; }
    QStringList schemes() const { return m_schemes; }

    // Keeps the URLs among the first launch's arguments as `current`.
    void setStartArguments(const QStringList &args);
    // Emits newUrl with the URLs among `args`; nothing when there are none.
    void handleArguments(const QStringList &args);
    // The arguments that are URLs of one of `schemes`, in order.
    static QStringList pickUrls(const QStringList &args, const QStringList &schemes);

signals:
    void currentChanged();
    void newUrl(const QStringList &urls);

private:
    QStringList m_schemes;
    QStringList m_current;
};

// Outcome of registering the scheme with the operating system.
struct SchemeRegistration {
    bool ok = false;
    QString error;
};

// Registers `scheme` for the current user so that opening such a URL starts `executable` with the URL
// as an argument. Linux: a desktop entry under $XDG_DATA_HOME/applications and `xdg-mime default`;
// Windows: HKCU\Software\Classes\<scheme>. `done` runs on the calling thread when finished; on Linux
// the work is asynchronous so start-up does not wait for xdg-mime.
void registerUrlScheme(const QString &scheme, const QString &executable, std::function<void(SchemeRegistration)> done);

// The desktop entry text written for the scheme (Linux).
QString desktopEntryText(const QString &scheme, const QString &executable);

} // namespace korvana::host
