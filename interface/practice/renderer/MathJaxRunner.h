#pragma once

#include <QJSEngine>
#include <QObject>
#include <QString>

namespace korvana::practice {

// Text widths for MathJax's unknown characters, from the same fonts QtSvg will draw with.
class MathTextMetrics : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    Q_INVOKABLE double measure(const QString &text, const QString &family, double size, bool italic, bool bold) const;
};

// One MathJax instance in one QJSEngine. Not thread-safe: the thread that loads it uses it.
class MathJaxRunner {
public:
    MathJaxRunner();
    ~MathJaxRunner();

    // Evaluates the bundle (embedded resource unless given) and sets MathJax up.
    bool load(const QString &bundlePath = defaultBundlePath());
    bool isLoaded() const { return m_loaded; }
    QString errorString() const { return m_error; }

    // Raw MathJax SVG (ex units, currentColor); empty on an engine failure.
    QString convert(const QString &tex);

    static QString defaultBundlePath();
    // The family used for Devanagari inside maths (loaded from the bundled or system font).
    static QString devanagariFamily();

private:
    QJSEngine *m_engine = nullptr;
    MathTextMetrics *m_metrics = nullptr;
    QJSValue m_convert;
    bool m_loaded = false;
    QString m_error;
};

} // namespace korvana::practice
