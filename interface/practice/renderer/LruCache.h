/*
 * Keeps entries in a list ordered from most to least recently used, and a hash from each key to
 * its list node for constant-time lookup. Moving an entry to the front uses `splice`, which
 * relinks the node without invalidating the iterator the hash holds, so the index stays valid
 * across every reorder.
 */
#pragma once

#include <QHash>
#include <list>
#include <utility>

namespace korvana::practice {

// Bounded map: a hit makes the entry most recent; inserting past the limit drops the least recent.
template<typename K, typename V> class LruCache {
public:
    explicit LruCache(int capacity)
        : m_capacity(capacity)
    {
    }

    // Not const because a hit reorders; the returned pointer stays valid until that entry is
    // evicted, overwritten or cleared.
    const V *find(const K &key)
    {
        auto it = m_index.find(key);
        if (it == m_index.end())
            return nullptr;
        m_order.splice(m_order.begin(), m_order, it.value());
        return &it.value()->second;
    }

    // Checks presence without touching recency.
    bool contains(const K &key) const { return m_index.contains(key); }

    void insert(const K &key, V value)
    {
        auto it = m_index.find(key);
        // An existing key keeps its node: the value is replaced and moved to the front, and the
        // size is unchanged, so nothing is evicted.
        if (it != m_index.end()) {
            it.value()->second = std::move(value);
            m_order.splice(m_order.begin(), m_order, it.value());
            return;
        }
        m_order.emplace_front(key, std::move(value));
        m_index.insert(key, m_order.begin());
        // Evicts from the back, the least recent; with a capacity of 0 or less the entry just
        // inserted is dropped at once.
        while (int(m_order.size()) > m_capacity) {
            m_index.remove(m_order.back().first);
            m_order.pop_back();
        }
    }

    int size() const { return int(m_order.size()); }
    int capacity() const { return m_capacity; }
    void clear()
    {
        m_order.clear();
        m_index.clear();
    }

private:
    using Entry = std::pair<K, V>;
    int m_capacity;
    std::list<Entry> m_order;
    QHash<K, typename std::list<Entry>::iterator> m_index;
};

} // namespace korvana::practice
