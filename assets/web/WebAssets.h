#pragma once

#include <QString>

namespace korvana::web {

// Resource locations of the embedded typesetting assets.
QString mathJaxBundlePath();
QString katexBaseUrl();

} // namespace korvana::web
