#pragma once

// Every query's cache key must hold every parameter of the request it caches: when two calls of an
// operation send different requests, their keys must differ, or the second would be answered from the
// first one's entry (two users sharing one "user-preferences" entry, for instance).
//
//   QueryKeyAudit audit;
//   audit.add("userPreferencesQuery", userPreferencesQuery("a"));   // one row per parameter set
//   audit.add("userPreferencesQuery", userPreferencesQuery("b"));
//   QString failure;
//   QVERIFY2(audit.run(&failure), qPrintable(failure));
//
// run() calls each operation's fetch function once (against whatever client is installed; a backend
// out of reach is enough, the requests leave either way) and records what it sent: method, address and
// body. operationsInSource() lists the operations the client's sources define, so a test can require
// that each one is audited.

#include "HttpTransport.h"
#include "QueryClient.h"

#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <QCoroTask>

namespace korvana::test {

class QueryKeyAudit {
public:
    void add(const QString &operation, const QueryOptions &options) { m_rows.append({ operation, options }); }

    QSet<QString> operations() const
    {
        QSet<QString> names;
        for (const Row &r : m_rows)
            names.insert(r.operation);
        return names;
    }

    bool run(QString *failure)
    {
        // operation -> key -> (requests -> the parameter set's position)
        QMap<QString, QMap<QString, QMap<QString, int>>> seen;
        for (int i = 0; i < m_rows.size(); ++i) {
            const Row &row = m_rows.at(i);
            const QString key = QString::fromUtf8(QJsonDocument(row.options.key).toJson(QJsonDocument::Compact));
            QStringList sent;
            auto conn = QObject::connect(&http(), &HttpTransport::requestSent,
                [&sent](const QByteArray &method, const QUrl &url, const QByteArray &body) {
                    sent << QString::fromUtf8(method + ' ' + url.toEncoded() + '\n' + body);
                });
            QCoro::waitFor(call(row.options));
            QObject::disconnect(conn);
            auto &byRequest = seen[row.operation][key];
            byRequest.insert(sent.join(QStringLiteral("\n---\n")), i);
            if (byRequest.size() > 1) {
                *failure = QStringLiteral("%1: key %2 caches different requests:\n%3")
                               .arg(row.operation, key, byRequest.keys().join(QStringLiteral("\n======\n")));
                return false;
            }
        }
        return true;
    }

    // Functions under `root` that build a query (a local QueryOptions variable).
    static QSet<QString> operationsInSource(const QString &root)
    {
        static const QRegularExpression local(QStringLiteral("^\\s+QueryOptions\\s+\\w+\\s*;"));
        static const QRegularExpression definition(QStringLiteral("^[A-Za-z].*?(\\w+)\\s*\\("));
        QSet<QString> names;
        QDirIterator it(root, { QStringLiteral("*.cpp") }, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile f(it.next());
            if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
                continue;
            QString function;
            const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
            for (const QString &line : lines) {
                if (const auto m = definition.match(line); m.hasMatch())
                    function = m.captured(1);
                else if (local.match(line).hasMatch() && !function.isEmpty())
                    names.insert(function);
            }
        }
        // The query layer's own plumbing is not an operation.
        for (const char *plumbing : { "setQueryData", "fetchQuery", "prefetchQuery", "ensureQueryData" })
            names.remove(QLatin1String(plumbing));
        return names;
    }

private:
    struct Row {
        QString operation;
        QueryOptions options;
    };

    // Failures stay inside: QCoro's waitFor() never returns when the task it waits for throws.
    static QCoro::Task<void> call(QueryOptions options)
    {
        try {
            if (options.isInfinite())
                co_await options.pageFn(options.initialPageParam);
            else
                co_await options.fn();
        } catch (...) {
            // A failed answer is fine: what was asked is what counts.
        }
    }

    QList<Row> m_rows;
};

} // namespace korvana::test
