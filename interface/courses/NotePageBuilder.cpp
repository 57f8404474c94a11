/*
 * Serves QML the note page's palettes, theme resolution and HTML documents. Each call goes to the
 * free functions of the notes module; the builder adds only the asset base used in the head
 * content. One object exists per program, created by instance(). create gives that same object to
 * every engine, marked as owned by C++, so no engine deletes it.
 */
#include "NotePageBuilder.h"
#include "CompositionRoot.h"

#include "NotePage.h"
#include "NotePalettes.h"

using namespace korvana::courses;

NotePageBuilder::NotePageBuilder(QObject *parent)
    : QObject(parent)
    , m_assetBase(defaultNoteAssetBase())
{
}

NotePageBuilder *NotePageBuilder::instance()
{
    // Created on first call and never deleted. Its only state is the asset base, which starts at
    // defaultNoteAssetBase.
    static NotePageBuilder *self = new NotePageBuilder; // stateless: no per-program setup to miss
    return self;
}

NotePageBuilder *NotePageBuilder::create(QQmlEngine *, QJSEngine *)
{
    korvana::composition::requireRoot("NotePageBuilder");
    // With C++ ownership the QML engine never garbage-collects the shared instance. A second
    // engine therefore receives a live object.
    QJSEngine::setObjectOwnership(instance(), QJSEngine::CppOwnership);
    return instance();
}

QStringList NotePageBuilder::paletteNames() const
{
    return notePaletteNames();
}

void NotePageBuilder::setAssetBase(const QString &base)
{
    // An unchanged base emits nothing, so bindings on assetBase do not rebuild pages needlessly.
    if (base == m_assetBase)
        return;
    m_assetBase = base;
    emit assetBaseChanged();
}

QString NotePageBuilder::resolveTheme(const QString &theme, bool systemDark) const
{
    return resolveNoteTheme(theme, systemDark);
}

QVariantMap NotePageBuilder::palette(const QString &theme, bool systemDark) const
{
    return notePaletteToVariant(notePalette(resolveNoteTheme(theme, systemDark)));
}

QString NotePageBuilder::buildHeadContent(
    const QString &theme, double fontScale, int headerHeight, bool systemDark) const
{
    // The current asset base is passed to each head built. Pages built before a change keep the
    // old base.
    return korvana::courses::buildHeadContent(theme, fontScale, headerHeight, systemDark, m_assetBase);
}

QString NotePageBuilder::buildFinalHtml(const QString &noteHtml, const QString &headContent) const
{
    return korvana::courses::buildFinalHtml(noteHtml, headContent);
}
