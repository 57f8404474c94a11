#pragma once

#include "KeyValueStore.h"

#include <QObject>

namespace korvana::frame {

// The theme choice ("system", "light" or "dark", stored under "SELECTED_THEME") and the scheme it
// resolves to. "system" follows the operating system live: Qt 6.4 has no colour-scheme hint, so the
// system side is read from the application palette and re-read on every palette change.
class ThemeStore : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString selectedTheme READ selectedTheme NOTIFY selectedThemeChanged)
    Q_PROPERTY(bool systemDark READ systemDark NOTIFY systemDarkChanged)
    Q_PROPERTY(bool dark READ dark NOTIFY darkChanged)
    Q_PROPERTY(QString scheme READ scheme NOTIFY darkChanged)
public:
    static constexpr const char *Key = "SELECTED_THEME";

    explicit ThemeStore(KeyValueStore &store, QObject *parent = nullptr);

    QString selectedTheme() const { return m_selected; }
    bool systemDark() const { return m_systemDark; }
    bool dark() const;
    QString scheme() const { return dark() ? QStringLiteral("dark") : QStringLiteral("light"); }

    // `loadSelectedTheme`: applies the stored choice ("system" when absent or unknown).
    Q_INVOKABLE void loadSelectedTheme();
    // `setSelectedThemeOnClient`: applies and stores a choice; unknown choices are refused.
    Q_INVOKABLE bool setSelectedThemeOnClient(const QString &choice);

    static bool isKnownTheme(const QString &choice);
    // Reads the system side from the current application palette (false without a GUI application).
    static bool paletteIsDark();
    // Tests and platform glue may report the system side directly.
    void setSystemDark(bool dark);

signals:
    void selectedThemeChanged();
    void systemDarkChanged();
    void darkChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void apply(const QString &choice);

    KeyValueStore &m_store;
    QString m_selected = QStringLiteral("system");
    bool m_systemDark = false;
};

} // namespace korvana::frame
