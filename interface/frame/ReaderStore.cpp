/*
 * Loads and saves the reader's font-scale index and theme. The constructor reads the persisted
 * record and accepts only known themes and in-range indexes. Records older than Version are
 * rewritten with the default index. Each setter validates its input, skips a change that changes
 * nothing, persists, then emits changed.
 */
#include "ReaderStore.h"

#include <algorithm>

namespace korvana::frame {

const QStringList &ReaderStore::themes()
{
    // These are the only theme names accepted on load and by setTheme.
    static const QStringList list { QStringLiteral("system"), QStringLiteral("light"), QStringLiteral("sepia"),
        QStringLiteral("vintage"), QStringLiteral("gray"), QStringLiteral("dark"), QStringLiteral("midnight"),
        QStringLiteral("solar"), QStringLiteral("forest") };
    return list;
}

ReaderStore::ReaderStore(KeyValueStore &store, QObject *parent)
    : QObject(parent)
    , m_store(store)
{
    const auto rec = readPersisted(m_store, QString::fromLatin1(Key));
    if (!rec)
        return;
    const QString theme = rec->state.value(QLatin1String("theme")).toString();
    // An unknown or missing theme keeps the default, "sepia".
    if (themes().contains(theme))
        m_theme = theme;
    if (rec->version >= Version) {
        const QJsonValue idx = rec->state.value(QLatin1String("fontScaleIndex"));
        const int i = idx.toInt(-1);
        // Both a non-number and an out-of-range number leave the default index 2; for example 7 or
        // "3" is ignored.
        if (idx.isDouble() && i >= 0 && i < int(FONT_SCALE_STEPS.size()))
            m_index = i;
    } else {
        // Format 0 indexed a different step list: start again from the display base, keep the theme.
        m_index = DefaultFontScaleIndex;
        // The upgraded record is written at once, so the reset happens only once.
        persist();
    }
}

void ReaderStore::persist()
{
    const QJsonObject state { { QStringLiteral("fontScaleIndex"), m_index }, { QStringLiteral("theme"), m_theme } };
    writePersisted(m_store, QString::fromLatin1(Key), state, Version);
}

void ReaderStore::setFontScaleIndex(int index)
{
    // For example, 9 becomes 5 and -1 becomes 0 before the no-change check.
    index = std::clamp(index, 0, int(FONT_SCALE_STEPS.size()) - 1);
    if (index == m_index)
        return;
    m_index = index;
    persist();
    emit changed();
}

bool ReaderStore::setTheme(const QString &theme)
{
    if (!themes().contains(theme))
        return false;
    if (theme != m_theme) {
        m_theme = theme;
        persist();
        emit changed();
    }
    // Returns true for any known theme, including the one already set.
    return true;
}

} // namespace korvana::frame
