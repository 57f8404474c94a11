/*
 * Resolves the source and build trees from KORVANA_SOURCE_DIR and KORVANA_BINARY_DIR, falling back
 * to buildinfo's compiled-in paths; artifactDir() creates <binaryDir>/test-artifacts/<sub> before
 * returning it.
 */
#include "TestEnv.h"

#include <QDir>

#include "korvana/buildinfo.h"

namespace korvana::test {

QString sourceDir()
{
    const QString env = qEnvironmentVariable("KORVANA_SOURCE_DIR");
    return env.isEmpty() ? QString::fromUtf8(buildinfo::sourceDir) : env;
}

QString binaryDir()
{
    const QString env = qEnvironmentVariable("KORVANA_BINARY_DIR");
    return env.isEmpty() ? QString::fromUtf8(buildinfo::binaryDir) : env;
}

QString artifactDir(const QString &sub)
{
    const QString path = binaryDir() + QStringLiteral("/test-artifacts/") + sub;
    QDir().mkpath(path);
    return path;
}

} // namespace korvana::test
