/*
 * Derives the settings card's texts, progress and button states from a DesktopUpdater, re-reading
 * them whenever the updater emits changed. Presses and hides are forwarded to the updater. The
 * updater is held through a QPointer, so if it is destroyed, every getter falls back to its
 * no-updater value.
 */
#include "DesktopUpdateCard.h"

#include "DesktopUpdater.h"

namespace korvana::updater {

DesktopUpdateCard::DesktopUpdateCard(DesktopUpdater *updater, QObject *parent)
    : QObject(parent)
{
    setUpdater(updater);
}

void DesktopUpdateCard::setUpdater(DesktopUpdater *updater)
{
    // Drops the previous updater's connection, so only the current updater drives changed.
    disconnect(m_connection);
    m_updater = updater;
    if (updater)
        m_connection = connect(updater, &DesktopUpdater::changed, this, &DesktopUpdateCard::changed);
    // Emitted even when the updater is null, so bindings re-read every property.
    emit changed();
}

bool DesktopUpdateCard::visible() const
{
    return m_updater && m_updater->isEnabled();
}

QString DesktopUpdateCard::title() const
{
    if (m_updater && !m_updater->offeredVersion().isEmpty())
        return QStringLiteral("Version %1 is available").arg(m_updater->offeredVersion());
    return QStringLiteral("Desktop updates");
}

QString DesktopUpdateCard::text() const
{
    // An error takes precedence over an offered version.
    if (m_updater && m_updater->error().isValid())
        return m_updater->error().toString();
    if (m_updater && !m_updater->offeredVersion().isEmpty())
        return QStringLiteral("Download and install the latest desktop improvements.");
    return QStringLiteral("Check for the latest Korvana desktop version.");
}

bool DesktopUpdateCard::showProgress() const
{
    return m_updater && m_updater->progressValue().has_value();
}

double DesktopUpdateCard::progress() const
{
    // Without a known download size, progress reads as 0 while showProgress is false.
    return m_updater ? m_updater->progressValue().value_or(0) : 0;
}

QString DesktopUpdateCard::buttonText() const
{
    if (m_updater && !m_updater->offeredVersion().isEmpty())
        return QStringLiteral("Download and install");
    return QStringLiteral("Check for updates");
}

bool DesktopUpdateCard::busy() const
{
    if (!m_updater)
        return false;
    const QString s = m_updater->status();
    return s == QLatin1String("checking") || s == QLatin1String("downloading") || s == QLatin1String("installing");
}

bool DesktopUpdateCard::showHide() const
{
    return m_updater && !m_updater->offeredVersion().isEmpty() && m_updater->isDismissed();
}

void DesktopUpdateCard::press()
{
    // Presses are ignored while a check, download or install is running.
    if (!m_updater || busy())
        return;
    if (!m_updater->offeredVersion().isEmpty())
        m_updater->startInstall();
    else
        m_updater->startCheck();
}

void DesktopUpdateCard::hide()
{
    if (m_updater)
        m_updater->dismiss();
}

} // namespace korvana::updater
