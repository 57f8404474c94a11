/*
 * Filters command-line arguments down to URLs of the configured schemes, and registers one scheme
 * with the operating system. The first DeepLinks constructed becomes the process-wide instance
 * through a guarded pointer, which clears itself when that object is destroyed. Start arguments
 * are stored as the current list, and currentChanged fires only when that list changes. Arguments
 * handed over later produce a newUrl signal instead. Registration writes per-user registry keys on
 * Windows. Elsewhere it writes a desktop entry and runs xdg-mime, skipping both when the entry and
 * the association already match, and always reports through the `done` callback.
 */
#include "DeepLinks.h"

#include "korvana/buildinfo.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QUrl>

namespace korvana::host {

namespace {
// A QPointer becomes null when its object is destroyed, so instance() returns null rather than a
// dangling pointer, and a later DeepLinks can then claim the slot.
QPointer<DeepLinks> g_instance;
}

DeepLinks::DeepLinks(const QStringList &schemes, QObject *parent)
    : QObject(parent)
    , m_schemes(schemes)
{
    // Only the first live object claims the slot; objects constructed while it exists stay private
    // to their owner.
    if (!g_instance)
        g_instance = this;
}

DeepLinks::~DeepLinks() = default;

DeepLinks *DeepLinks::instance()
{
    return g_instance;
}

QStringList DeepLinks::pickUrls(const QStringList &args, const QStringList &schemes)
{
    QStringList urls;
    for (const QString &arg : args) {
        // StrictMode rejects arguments with characters that would otherwise be silently repaired,
        // so only well-formed URLs survive.
        const QUrl url(arg, QUrl::StrictMode);
        if (!url.isValid() || url.scheme().isEmpty())
            continue;
        // Both tests ignore case. The prefix test also requires the raw argument to begin with
        // "<scheme>:" itself, so "KORVANA-DESKTOP:open" is kept when "korvana-desktop" is
        // configured.
        if (schemes.contains(url.scheme(), Qt::CaseInsensitive)
            && arg.startsWith(url.scheme() + QLatin1Char(':'), Qt::CaseInsensitive))
            urls << arg;
    }
    return urls;
}

void DeepLinks::setStartArguments(const QStringList &args)
{
    const QStringList urls = pickUrls(args, m_schemes);
    // An unchanged list leaves `current` alone and emits nothing, so repeating the same start
    // arguments signals at most once.
    if (urls == m_current)
        return;
    m_current = urls;
    emit currentChanged();
}

void DeepLinks::handleArguments(const QStringList &args)
{
    const QStringList urls = pickUrls(args, m_schemes);
    // A relaunch with no matching URL, such as a plain second start, emits nothing.
    if (!urls.isEmpty())
        emit newUrl(urls);
}

QString desktopEntryText(const QString &scheme, const QString &executable)
{
    // Exec quoting rules of the desktop entry format: quote, and escape " ` $ and backslash.
    QString quoted = executable;
    // Two levels of escaping: the Exec quoting and then the desktop entry's own string escaping. A
    // path containing a$b is written as a\\$b. Backslashes are handled first so the backslashes
    // added by the next three replacements are not doubled again.
    quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\\\\\"));
    quoted.replace(QLatin1Char('"'), QStringLiteral("\\\\\""));
    quoted.replace(QLatin1Char('`'), QStringLiteral("\\\\`"));
    quoted.replace(QLatin1Char('$'), QStringLiteral("\\\\$"));
    // %u lets the launcher substitute the opened URL; NoDisplay keeps the entry out of application
    // menus while it still serves as the scheme handler.
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=%1\n"
                          "Exec=\"%2\" %u\n"
                          "Terminal=false\n"
                          "NoDisplay=true\n"
                          "MimeType=x-scheme-handler/%3;\n")
        .arg(QString::fromUtf8(buildinfo::productName), quoted, scheme);
}

void registerUrlScheme(const QString &scheme, const QString &executable, std::function<void(SchemeRegistration)> done)
{
#if defined(Q_OS_WIN)
    // HKEY_CURRENT_USER\Software\Classes holds per-user registrations, so no elevated rights are
    // needed.
    QSettings reg(QStringLiteral("HKEY_CURRENT_USER\\Software\\Classes\\") + scheme, QSettings::NativeFormat);
    // On Windows, QSettings maps the name "Default" to the key's unnamed default value.
    reg.setValue(QStringLiteral("Default"), QStringLiteral("URL:%1").arg(QString::fromUtf8(buildinfo::productName)));
    // The empty "URL Protocol" value is what marks the key as a URL scheme handler.
    reg.setValue(QStringLiteral("URL Protocol"), QString());
    // The literal "%1" is passed as an argument to arg(), so it is inserted as text and not
    // substituted again. The stored command becomes "<exe>" "%1", and Windows puts the URL in
    // place of %1.
    reg.setValue(QStringLiteral("shell/open/command/Default"),
        QStringLiteral("\"%1\" \"%2\"").arg(QDir::toNativeSeparators(executable), QStringLiteral("%1")));
    // sync() writes pending values now, so status() reflects any write failure.
    reg.sync();
    SchemeRegistration r;
    r.ok = reg.status() == QSettings::NoError;
    if (!r.ok)
        r.error = QStringLiteral("could not write HKCU\\Software\\Classes\\") + scheme;
    done(r);
#else
    const QString appsDir
        = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/applications");
    const QString entryName = QString::fromUtf8(buildinfo::identifier) + QStringLiteral(".desktop");
    const QString entryPath = appsDir + QLatin1Char('/') + entryName;
    const QByteArray text = desktopEntryText(scheme, executable).toUtf8();
    const QString mime = QStringLiteral("x-scheme-handler/") + scheme;

    QFile existing(entryPath);
    // A missing or unreadable file fails to open, which makes sameEntry false and forces a write.
    // An identical file is left untouched.
    const bool sameEntry = existing.open(QIODevice::ReadOnly) && existing.readAll() == text;
    existing.close();
    if (!sameEntry) {
        // mkpath also succeeds when the folder already exists.
        if (!QDir().mkpath(appsDir)) {
            done({ false, QStringLiteral("cannot create ") + appsDir });
            return;
        }
        QFile out(entryPath);
        // A short write counts as a failure just like a failed open.
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(text) != text.size()) {
            done({ false, QStringLiteral("cannot write ") + entryPath + QStringLiteral(": ") + out.errorString() });
            return;
        }
    }

    // Nothing to do when the association is already in place (the usual start).
    QFile mimeapps(
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/mimeapps.list"));
    // The association check only applies when the entry was not rewritten; a changed entry always
    // reruns xdg-mime. The test is a plain substring search for "x-scheme-handler/<scheme>=<entry
    // name>" in mimeapps.list.
    if (sameEntry && mimeapps.open(QIODevice::ReadOnly)
        && mimeapps.readAll().contains((mime + QLatin1Char('=') + entryName).toUtf8())) {
        done({ true, {} });
        return;
    }

    // The process lives on the heap because this function returns before xdg-mime ends. Each
    // handler below deletes it with deleteLater, and using proc as the connection context drops
    // the handlers along with it.
    auto *proc = new QProcess;
    QObject::connect(proc, &QProcess::finished, proc, [proc, done](int code, QProcess::ExitStatus status) {
        SchemeRegistration r;
        // A crash and a non-zero exit code both count as failure; xdg-mime's error output is added
        // to the message.
        r.ok = status == QProcess::NormalExit && code == 0;
        if (!r.ok)
            r.error = QStringLiteral("xdg-mime exited with status %1: %2")
                          .arg(code)
                          .arg(QString::fromLocal8Bit(proc->readAllStandardError()).trimmed());
        proc->deleteLater();
        done(r);
    });
    QObject::connect(proc, &QProcess::errorOccurred, proc, [proc, done](QProcess::ProcessError e) {
        // Other errors are followed by finished, which reports them. FailedToStart emits no
        // finished, so only that case reports here, and `done` runs exactly once.
        if (e != QProcess::FailedToStart)
            return;
        const QString error = QStringLiteral("cannot run xdg-mime: ") + proc->errorString();
        proc->deleteLater();
        done({ false, error });
    });
    proc->start(QStringLiteral("xdg-mime"), { QStringLiteral("default"), entryName, mime });
#endif
}

} // namespace korvana::host
