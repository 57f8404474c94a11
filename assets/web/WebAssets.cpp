#include "WebAssets.h"

#include <QFile>

namespace korvana::web {

void ensureWebAssetsLinked()
{
    // The resources are registered by their own object files; touching one keeps the link honest.
    static const bool present = QFile::exists(mathJaxBundlePath());
    Q_UNUSED(present);
}

} // namespace korvana::web
