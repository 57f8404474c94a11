#pragma once

#include "KeyValueStore.h"

#include <QObject>
#include <QStringList>

#include <array>

namespace korvana::frame {

// `useReaderStore`: the note reader's font scale and reading theme, persisted under "reader-preferences".
class ReaderStore : public QObject {
    Q_OBJECT
    Q_PROPERTY(int fontScaleIndex READ fontScaleIndex WRITE setFontScaleIndex NOTIFY changed)
    Q_PROPERTY(QString theme READ theme WRITE setTheme NOTIFY changed)
    Q_PROPERTY(double fontScale READ fontScale NOTIFY changed)
    Q_PROPERTY(QList<double> fontScaleSteps READ fontScaleSteps CONSTANT)
public:
    static constexpr const char *Key = "reader-preferences";
    static constexpr int Version = 1;
    static constexpr int DefaultFontScaleIndex = 2;
    // FONT_SCALE_STEPS; the display base is the step at index 2.
    static constexpr std::array<double, 6> FONT_SCALE_STEPS = { 0.78, 0.96, 1.2, 1.44, 1.74, 2.1 };

    explicit ReaderStore(KeyValueStore &store, QObject *parent = nullptr);

    int fontScaleIndex() const { return m_index; }
    QString theme() const { return m_theme; }
    double fontScale() const { return FONT_SCALE_STEPS.at(m_index); }
    QList<double> fontScaleSteps() const { return { FONT_SCALE_STEPS.begin(), FONT_SCALE_STEPS.end() }; }

    // Out-of-range indexes are clamped; unknown themes are refused.
    Q_INVOKABLE void setFontScaleIndex(int index);
    Q_INVOKABLE bool setTheme(const QString &theme);

    static const QStringList &themes();

signals:
    void changed();

private:
    void persist();

    KeyValueStore &m_store;
    int m_index = DefaultFontScaleIndex;
    QString m_theme = QStringLiteral("sepia");
};

} // namespace korvana::frame
