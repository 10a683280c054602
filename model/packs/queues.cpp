/*
 * Holds print queues in a vector, with a map from key to position beside it, both in one block
 * that copies share until one of them changes. Access by index goes to the vector, access by key
 * through the map. Because the map stores positions and not pointers, it stays right when the
 * vector grows or the block is copied, but erasing or reordering queues would require rebuilding
 * it.
 */
#include "model/packs/queues.h"

#include "foundation/errors/myexception.h"

#include <stdexcept>

CQueues::DATA &CQueues::Detach()
{
    if (!m_data)
        m_data = std::make_shared<DATA>();
    else if (m_data.use_count() > 1)
        m_data = std::make_shared<DATA>(*m_data); // the index holds positions, valid in the copy too
    return *m_data;
}

const CQueues::DATA &CQueues::GetData() const
{
    // Creates the block even for a const reader, so the returned reference has something to refer
    // to; this is why m_data is mutable.
    if (!m_data)
        m_data = std::make_shared<DATA>();
    return *m_data;
}

CString CQueues::GetName(int index) const
{
    return GetData().queues.at(size_t(index)).key;
}

const CQueues::QUEUE &CQueues::GetQueue(const CString &key) const
{
    const DATA &data = GetData();
    const auto it = data.index.find(key);
    if (it == data.index.end())
        throw CMyException(E_INVALIDARG, "E_INVALIDARG", __FILE__, __LINE__);
    return data.queues[it->second];
}

void CQueues::AddQueue(const CString &key, const CString &description, const CString &packSetKey)
{
    DATA &data = Detach();
    data.queues.push_back({key, description, packSetKey});
    // The position is taken after the append: the third queue gets 3 - 1 = 2.
    data.index.emplace(key, data.queues.size() - 1);
}

void CQueues::Clear()
{
    // Detaching first lets other holders of a shared block keep their queues.
    DATA &data = Detach();
    data.queues.clear();
    data.index.clear();
}

void ReadQueues(Archive &ar, CQueues &queues)
{
    ar.ReadKnownSchema(1, __FILE__, __LINE__);
    queues.Clear();
    LONG count = 0;
    ar.ReadInt32(count);
    for (LONG i = 0; i < count; ++i) {
        ar.ReadKnownSchema(1, __FILE__, __LINE__);
        CString key, description, packSetKey;
        ReadId(ar, key);
        ar.ReadString(description);
        ReadId(ar, packSetKey);
        queues.AddQueue(key, description, packSetKey);
    }
}

void WriteQueues(Archive &ar, const CQueues &queues)
{
    ar.WriteSchema(0x0100);
    const auto &list = queues.GetData().queues;
    ar.WriteDword(LONG(list.size()));
    for (const CQueues::QUEUE &queue : list) {
        ar.WriteSchema(0x0100);
        WriteId(ar, queue.key);
        ar.WriteString(queue.description);
        WriteId(ar, queue.packSetKey);
    }
}
