#pragma once

#include <QObject>
#include <QFont>
#include <QQmlEngine>
#include <QVariant>

#include <QQuickWindow>

// The question-text transformations for QML views (see renderer/TextTransforms.h). Bilingual texts
// are resolved by the language store (LanguageStore.selectTranslation), the one holder of the language.
class ContentTransforms : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool mathReady READ mathReady NOTIFY mathReadyChanged)
public:
    static ContentTransforms *instance();
    static ContentTransforms *create(QQmlEngine *, QJSEngine *);

    bool mathReady() const;

    Q_INVOKABLE QString extractDisplayText(const QString &text) const;
    Q_INVOKABLE QString preProcessMarkdown(const QString &text) const;
    Q_INVOKABLE QVariantList parseContent(const QString &text) const;
    Q_INVOKABLE QVariantList markdownBlocks(
        const QString &text, const QString &codeBackground = {}, const QString &linkColor = {}) const;
    Q_INVOKABLE QVariantMap mathPlan(const QString &tex, bool display, double baseSize) const;
    // Flat items of one inline segment for a wrapping row: text, break and maths (Devanagari
    // inside inline maths split into its text and maths parts).
    Q_INVOKABLE QVariantList inlineItems(const QVariantList &tokens, double baseSize) const;
    // How far a word's reported width (its ink) reaches past its advance: a word ending in a vowel
    // sign drawn before its consonant (कति) reports that sign's ink as if it stood last.
    Q_INVOKABLE qreal trailingOverhang(const QString &text, const QFont &font) const;
    Q_INVOKABLE bool openLink(const QString &url) const;
    Q_INVOKABLE void startMathEngine(QQuickWindow *window = nullptr) const;

signals:
    void mathReadyChanged();

private:
    explicit ContentTransforms(QObject *parent = nullptr);
};
