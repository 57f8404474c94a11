#pragma once

#include <QString>

namespace korvana::web {

// Resource locations of the embedded typesetting assets.
inline QString mathJaxBundlePath()
{
    return QStringLiteral(":/web/mathjax/mathjax-bundle.js");
}
inline QString katexBaseUrl()
{
    return QStringLiteral("qrc:/web/katex/");
}

// Keeps the resource objects of this static library linked into any program that uses it.
void ensureWebAssetsLinked();

} // namespace korvana::web
