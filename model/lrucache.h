#pragma once
// A small map that drops its least recently used entry when a new key arrives and it is full. Uses
// are counted rather than timed, so two uses in the same millisecond are still told apart and the
// cache never grows past its capacity. The loaded-picture caches of the stores are made of it.
#include <cstdint>
#include <iterator>
#include <map>

template <class Key, class Value, class Less = std::less<Key>> class LruCache {
public:
    explicit LruCache(int capacity) : m_capacity(capacity) {}

    bool Contains(const Key &key) const { return m_entries.count(key) != 0; }
    // The entry's value, which becomes the most recently used; null when there is none.
    Value *Find(const Key &key)
    {
        const auto it = m_entries.find(key);
        if (it == m_entries.end())
            return nullptr;
        it->second.lastUse = ++m_uses;
        return &it->second.value;
    }
    // The entry's value without counting a use; null when there is none.
    const Value *Peek(const Key &key) const
    {
        const auto it = m_entries.find(key);
        return it == m_entries.end() ? nullptr : &it->second.value;
    }
    // Stores the value under the key, most recently used: an existing entry takes it; a new entry
    // first drops the least recently used one when the cache is full.
    void Put(const Key &key, Value value)
    {
        auto it = m_entries.find(key);
        if (it == m_entries.end()) {
            if (int(m_entries.size()) >= m_capacity)
                dropLeastRecentlyUsed();
            it = m_entries.emplace(key, Entry()).first;
        }
        it->second.value = std::move(value);
        it->second.lastUse = ++m_uses;
    }
    void Remove(const Key &key) { m_entries.erase(key); }
    // Erases every entry whose key satisfies `pred`.
    template <class Pred> void RemoveIf(Pred pred)
    {
        for (auto it = m_entries.begin(); it != m_entries.end();)
            it = pred(it->first) ? m_entries.erase(it) : std::next(it);
    }
    void Clear() { m_entries.clear(); }
    int GetCount() const { return int(m_entries.size()); }

private:
    struct Entry {
        Value value{};
        uint64_t lastUse = 0;
    };

    void dropLeastRecentlyUsed()
    {
        auto oldest = m_entries.begin();
        for (auto it = m_entries.begin(); it != m_entries.end(); ++it)
            if (it->second.lastUse < oldest->second.lastUse)
                oldest = it;
        if (oldest != m_entries.end())
            m_entries.erase(oldest);
    }

    int m_capacity;
    uint64_t m_uses = 0; // a later use always has a greater number
    std::map<Key, Entry, Less> m_entries;
};
