#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QVariant>

// The note page renderer for QML: palettes and the page document (see notes/NotePage.h).
class NotePageBuilder : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QStringList paletteNames READ paletteNames CONSTANT)
    // Where pages load KaTeX from; the embedded-asset scheme can replace the qrc default.
    Q_PROPERTY(QString assetBase READ assetBase WRITE setAssetBase NOTIFY assetBaseChanged)
public:
    static NotePageBuilder *instance();
    static NotePageBuilder *create(QQmlEngine *, QJSEngine *);

    QStringList paletteNames() const;
    QString assetBase() const { return m_assetBase; }
    void setAssetBase(const QString &base);

    Q_INVOKABLE QString resolveTheme(const QString &theme, bool systemDark) const;
    Q_INVOKABLE QVariantMap palette(const QString &theme, bool systemDark = false) const;
    Q_INVOKABLE QString buildHeadContent(
        const QString &theme, double fontScale, int headerHeight, bool systemDark) const;
    Q_INVOKABLE QString buildFinalHtml(const QString &noteHtml, const QString &headContent) const;

signals:
    void assetBaseChanged();

private:
    explicit NotePageBuilder(QObject *parent = nullptr);
    QString m_assetBase;
};
