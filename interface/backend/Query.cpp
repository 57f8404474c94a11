/*
 * Gives one observer's view of a cached query entry. A Query gets a QueryEntry from its client for
 * the current key, registers as an observer, relays the entry's changes and may start a fetch on
 * attach. Changing the key moves it to another entry. With keepPreviousData, the last shown value
 * stays visible as placeholder data, reported as success, until the new entry has data.
 */
#include "Query.h"

namespace korvana {

Query::Query(const QueryOptions &options, QObject *parent, QueryClient *client)
    : QObject(parent)
    , m_client(client ? client : &queryClient())
    , m_options(options)
{
    attach(true);
}

Query::~Query()
{
    detach();
}

void Query::attach(bool mount)
{
    QueryEntry *e = m_client->build(m_options);
    m_entry = e;
    e->addObserver(this);
    connect(e, &QueryEntry::changed, this, &Query::onEntryChanged);
    // Fresh data from the new entry ends any placeholder left from the previous key.
    if (e->hasData())
        m_hasPrevious = false;
    m_dataCacheValid = false;
    emit changed();
    // Listeners hear of the new entry even when no fetch follows. A disabled query never fetches
    // here, whatever the mount rule says.
    if (!mount || !m_options.enabled)
        return;
    // Without data every mount fetches; with data the mount rule decides.
    const bool fetch = !e->hasData() || m_options.refetchOnMount == QueryOptions::OnMount::Always
        || (m_options.refetchOnMount == QueryOptions::OnMount::IfStale && e->isStaleFor(m_options.staleTime));
    if (fetch)
        e->fetch();
}

void Query::detach()
{
    if (!m_entry)
        return;
    // Drops every connection from the entry to this query, not just changed.
    disconnect(m_entry, nullptr, this, nullptr);
    m_entry->removeObserver(this);
    m_entry = nullptr;
}

void Query::onEntryChanged()
{
    if (m_entry && m_entry->hasData())
        m_hasPrevious = false;
    m_dataCacheValid = false;
    emit changed();
}

QJsonValue Query::json() const
{
    if (m_entry && m_entry->hasData())
        return m_entry->data();
    if (m_hasPrevious)
        return m_previous;
    // Undefined marks no data at all; data() turns it into an invalid QVariant.
    return QJsonValue(QJsonValue::Undefined);
}

std::optional<BackendError> Query::errorValue() const
{
    if (m_entry && m_entry->status() == QueryStatus::Error)
        return m_entry->error();
    return std::nullopt;
}

QueryStatus Query::status() const
{
    if (!m_entry)
        return QueryStatus::Pending;
    if (m_entry->status() == QueryStatus::Pending && m_hasPrevious)
        return QueryStatus::Success; // showing the previous key's data meanwhile
    return m_entry->status();
}

QVariant Query::data() const
{
    // The conversion runs once per change, because attach and onEntryChanged clear the flag.
    if (!m_dataCacheValid) {
        const QJsonValue v = json();
        m_dataCache = v.isUndefined() ? QVariant() : v.toVariant();
        m_dataCacheValid = true;
    }
    return m_dataCache;
}

QString Query::statusText() const
{
    switch (status()) {
    case QueryStatus::Pending:
        return QStringLiteral("pending");
    case QueryStatus::Error:
        return QStringLiteral("error");
    case QueryStatus::Success:
        return QStringLiteral("success");
    }
    return {};
}

QVariant Query::errorVariant() const
{
    const auto e = errorValue();
    return e ? QVariant(e->toVariantMap()) : QVariant();
}

bool Query::isFetching() const
{
    return m_entry && m_entry->isFetching();
}

bool Query::isPlaceholderData() const
{
    return m_hasPrevious && !(m_entry && m_entry->hasData());
}

bool Query::hasNextPage() const
{
    return m_entry && m_entry->hasNextPage();
}

bool Query::isFetchingNextPage() const
{
    return m_entry && m_entry->isFetchingNextPage();
}

void Query::setEnabled(bool enabled)
{
    if (m_options.enabled == enabled)
        return;
    m_options.enabled = enabled;
    emit changed();
    // Only a switch from false to true fetches, and only without data or with stale data;
    // refetchOnMount is not consulted.
    if (enabled && m_entry && (!m_entry->hasData() || m_entry->isStaleFor(m_options.staleTime)))
        m_entry->fetch();
}

void Query::setKey(const QueryKey &key)
{
    // Keys are compared by hash, so a new key with an equal hash keeps the current entry.
    if (QueryClient::hashKey(key) == QueryClient::hashKey(m_options.key))
        return;
    if (m_options.keepPreviousData) {
        // The value shown now carries over, even when it is itself previous data; when nothing is
        // shown, no placeholder is set.
        const QJsonValue current = json();
        if (!current.isUndefined()) {
            m_previous = current;
            m_hasPrevious = true;
        }
    } else {
        m_hasPrevious = false;
    }
    detach();
    m_options.key = key;
    attach(true);
}

void Query::setOptions(const QueryOptions &options)
{
    const bool keyChanged = QueryClient::hashKey(options.key) != QueryClient::hashKey(m_options.key);
    const QueryKey key = options.key;
    if (keyChanged) {
        QueryOptions o = options;
        // The old key is kept here so setKey sees the change. The other new options are already in
        // place when the new entry is built.
        o.key = m_options.key;
        m_options = o;
        setKey(key);
        return;
    }
    // This is computed before the assignment, so a fetch follows only when this call turns the
    // query on.
    const bool enable = options.enabled && !m_options.enabled;
    m_options = options;
    if (m_entry)
        m_entry->setOptions(options);
    emit changed();
    if (enable && m_entry && (!m_entry->hasData() || m_entry->isStaleFor(m_options.staleTime)))
        m_entry->fetch();
}

void Query::refetch()
{
    if (m_entry)
        m_entry->fetch();
}

void Query::fetchNextPage()
{
    if (m_entry && m_entry->hasNextPage())
        m_entry->fetch(true);
}

QCoro::Task<void> Query::refetchAsync()
{
    QPointer<QueryEntry> e = m_entry;
    if (e)
        co_await e->fetch();
}

} // namespace korvana
