#include "ErrorBoundary.h"

#include "ErrorReporter.h"
#include "Log.h"

#include <QRegularExpression>

namespace korvana {

ErrorBoundary::ErrorBoundary(QObject *parent)
    : QObject(parent)
{
}

bool ErrorBoundary::isFatalWarning(const QString &description)
{
    // Thrown script errors; binding noise ("Unable to assign …") is not a render failure.
    static const QRegularExpression re(
        QStringLiteral(R"(\b(Error|TypeError|ReferenceError|RangeError|SyntaxError|URIError|EvalError):)"));
    return re.match(description).hasMatch();
}

void ErrorBoundary::capture(const QString &error, const QString &componentStack)
{
    if (m_hasError)
        return; // the first failure is the one shown
    try {
        sentry::addBreadcrumb(QStringLiteral("Error boundary caught: ") + error, QStringLiteral("error-boundary"),
            QString::fromLatin1(sentry::Error));
        sentry::Context ctx;
        ctx.tags = { { QStringLiteral("component"), QStringLiteral("error-boundary") },
            { QStringLiteral("action"), QStringLiteral("unhandled-error") } };
        ctx.extra = { { QStringLiteral("componentStack"), componentStack } };
        ctx.level = QString::fromLatin1(sentry::Fatal);
        m_eventId = sentry::logError(error, ctx);
        sentry::flush();
    } catch (...) {
        logError(QStringLiteral("ErrorBoundary"), QStringLiteral("Failed to log error to Sentry:"), error);
    }
    m_errorText = error;
    m_hasError = true;
    emit changed();
}

void ErrorBoundary::rebuild()
{
    // Clearing a failure brings the tree back by itself; a healthy tree is torn down and built anew.
    const bool wasShowingError = m_hasError;
    m_hasError = false;
    m_errorText.clear();
    m_eventId.clear();
    ++m_generation;
    emit changed();
    if (!wasShowingError)
        emit rebuildRequested();
}

} // namespace korvana
