#pragma once

#include <QString>

namespace korvana::test {

// The source tree (fixtures, scripts) and build tree (binaries) of this build.
QString sourceDir();
QString binaryDir();
// A folder under the build tree where tests keep artifacts (screenshots) worth looking at.
QString artifactDir(const QString &sub);

} // namespace korvana::test
