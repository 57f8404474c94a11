#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QVariant>

#include <QQuickWindow>

// The question-text transformations for QML views (see renderer/TextTransforms.h).
class ContentTransforms : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // Interface language used when a view names none ("np" until the frame sets it).
    Q_PROPERTY(QString appLanguage READ appLanguage WRITE setAppLanguage NOTIFY appLanguageChanged)
    Q_PROPERTY(bool mathReady READ mathReady NOTIFY mathReadyChanged)
public:
    static ContentTransforms *instance();
    static ContentTransforms *create(QQmlEngine *, QJSEngine *);

    QString appLanguage() const { return m_appLanguage; }
    void setAppLanguage(const QString &language);
    bool mathReady() const;

    // Bilingual text ({en, np} or string) for a language: that variant, else English, else any.
    Q_INVOKABLE QString resolveText(const QVariant &content, const QString &language = {}) const;
    Q_INVOKABLE QString extractDisplayText(const QString &text) const;
    Q_INVOKABLE QString preProcessMarkdown(const QString &text) const;
    Q_INVOKABLE QVariantList parseContent(const QString &text) const;
    Q_INVOKABLE QVariantList markdownBlocks(
        const QString &text, const QString &codeBackground = {}, const QString &linkColor = {}) const;
    Q_INVOKABLE QVariantMap mathPlan(const QString &tex, bool display, double baseSize) const;
    // Flat items of one inline segment for a wrapping row: text, break and maths (Devanagari
    // inside inline maths split into its text and maths parts).
    Q_INVOKABLE QVariantList inlineItems(const QVariantList &tokens, double baseSize) const;
    Q_INVOKABLE bool openLink(const QString &url) const;
    Q_INVOKABLE void startMathEngine(QQuickWindow *window = nullptr) const;

signals:
    void appLanguageChanged();
    void mathReadyChanged();

private:
    explicit ContentTransforms(QObject *parent = nullptr);
    QString m_appLanguage = QStringLiteral("np");
};
