#pragma once

// A screen's handle on one cached query (QML type `Query`). Creating it mounts an observer on the
// query cache; deleting it unmounts. Owned by the screen that made it.
//
//   auto *q = new Query(options, this);        // fetches if there is no fresh data
//   QML:  q.data, q.status ("pending"|"error"|"success"), q.error, q.isLoading, q.isFetching, q.refetch()
//   q->setKey(newKey);                          // follows new arguments (keepPreviousData keeps showing old data)

#include "QueryClient.h"

#include <QObject>
#include <QVariant>

namespace korvana {

class Query : public QObject {
    Q_OBJECT
    Q_PROPERTY(QVariant data READ data NOTIFY changed)
    Q_PROPERTY(QString status READ statusText NOTIFY changed)
    Q_PROPERTY(QVariant error READ errorVariant NOTIFY changed)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY changed)
    Q_PROPERTY(bool isPending READ isPending NOTIFY changed)
    Q_PROPERTY(bool isFetching READ isFetching NOTIFY changed)
    Q_PROPERTY(bool isError READ isError NOTIFY changed)
    Q_PROPERTY(bool isSuccess READ isSuccess NOTIFY changed)
    Q_PROPERTY(bool isPlaceholderData READ isPlaceholderData NOTIFY changed)
    Q_PROPERTY(bool hasNextPage READ hasNextPage NOTIFY changed)
    Q_PROPERTY(bool isFetchingNextPage READ isFetchingNextPage NOTIFY changed)
    Q_PROPERTY(bool enabled READ enabled WRITE setEnabled NOTIFY changed)

public:
    Query(const QueryOptions &options, QObject *parent = nullptr, QueryClient *client = nullptr);
    ~Query() override;

    // C++ view of the state.
    QJsonValue json() const;
    std::optional<BackendError> errorValue() const;
    QueryStatus status() const;
    QueryEntry *entry() const { return m_entry; }
    const QueryOptions &options() const { return m_options; }

    QVariant data() const;
    QString statusText() const;
    QVariant errorVariant() const;
    bool isLoading() const { return isPending() && isFetching(); }
    bool isPending() const { return status() == QueryStatus::Pending; }
    bool isFetching() const;
    bool isError() const { return status() == QueryStatus::Error; }
    bool isSuccess() const { return status() == QueryStatus::Success; }
    bool isPlaceholderData() const;
    bool hasNextPage() const;
    bool isFetchingNextPage() const;
    bool enabled() const { return m_options.enabled; }
    void setEnabled(bool enabled);

    void setKey(const QueryKey &key); // switches to another entry
    void setOptions(const QueryOptions &options);

    Q_INVOKABLE void refetch();
    Q_INVOKABLE void fetchNextPage();
    QCoro::Task<void> refetchAsync();

signals:
    void changed();

private:
    friend class QueryClient;
    void attach(bool mount);
    void detach();
    void onEntryChanged();

    QueryClient *m_client;
    QueryOptions m_options;
    QPointer<QueryEntry> m_entry;
    // Data of the previous key shown while a new key loads (keepPreviousData).
    QJsonValue m_previous;
    bool m_hasPrevious = false;
    mutable QVariant m_dataCache;
    mutable bool m_dataCacheValid = false;
};

} // namespace korvana
