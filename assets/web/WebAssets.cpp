/*
 * Gives the MathJax bundle as a resource path, KaTeX's folder as a qrc URL.
 */
#include "WebAssets.h"

namespace korvana::web {

QString mathJaxBundlePath()
{
    return QStringLiteral(":/web/mathjax/mathjax-bundle.js");
}

QString katexBaseUrl()
{
    return QStringLiteral("qrc:/web/katex/");
}

} // namespace korvana::web
