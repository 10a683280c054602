#include "platform/storage/src/docfile.h"

#include "platform/storage/src/hrtry.h"

#include <algorithm>

namespace cfb {

// ---- Directory ----

HRESULT Docfile::find(uint32_t storage, const QString &name, uint32_t *sid) const
{
    const auto &children = m_nodes[storage].children;
    const auto it = children.find(NameKey(name));
    if (it == children.end())
        return STG_E_FILENOTFOUND;
    *sid = it->second;
    return S_OK;
}

std::vector<uint32_t> Docfile::children(uint32_t storage) const
{
    std::vector<uint32_t> out;
    out.reserve(m_nodes[storage].children.size());
    for (const auto &kv : m_nodes[storage].children)
        out.push_back(kv.second);
    return out;
}

bool Docfile::within(uint32_t sid, uint32_t ancestor) const
{
    for (uint32_t s = sid; s != kNoStream; s = m_nodes[s].parent)
        if (s == ancestor)
            return true;
    return false;
}

uint32_t Docfile::newEntrySlot()
{
    if (!m_freeEntries.empty()) {
        const uint32_t sid = *m_freeEntries.begin();
        m_freeEntries.erase(m_freeEntries.begin());
        return sid;
    }
    m_nodes.emplace_back();
    return uint32_t(m_nodes.size() - 1);
}

HRESULT Docfile::createElement(uint32_t storage, const QString &name, EntryType type, uint32_t *sid)
{
    const QString key = NameKey(name);
    if (m_nodes[storage].children.count(key))
        return STG_E_FILEALREADYEXISTS;
    if (m_nodes.size() >= kMaxRegSect && m_freeEntries.empty())
        return STG_E_DOCFILETOOLARGE;
    const uint32_t s = newEntrySlot();
    Node &node = m_nodes[s];
    node = Node{};
    node.e.name = name;
    node.e.type = type;
    if (type == Storage)
        node.e.ctime = node.e.mtime = FileTimeNow();
    node.parent = storage;
    m_nodes[storage].children.emplace(key, s);
    markEntry(s);
    if (!m_treeDirty.count(storage))
        insertIntoTree(storage, s);
    *sid = s;
    return S_OK;
}

HRESULT Docfile::destroy(uint32_t sid)
{
    std::vector<uint32_t> doomed{sid};
    for (size_t i = 0; i < doomed.size(); ++i)
        for (const auto &kv : m_nodes[doomed[i]].children)
            doomed.push_back(kv.second);
    for (const uint32_t s : doomed) {
        if (m_nodes[s].e.type == Stream) {
            Chain *c = nullptr;
            if (SUCCEEDED(chainOf(s, &c)))
                CFB_TRY(resizeChain(*c, 0));
            m_chains.erase(s);
        }
        const auto open = m_open.find(s);
        if (open != m_open.end()) {
            open->second->markReverted();
            m_open.erase(open);
        }
    }
    const uint32_t parent = m_nodes[sid].parent;
    m_nodes[parent].children.erase(NameKey(m_nodes[sid].e.name));
    m_treeDirty.insert(parent);
    for (const uint32_t s : doomed) {
        m_nodes[s] = Node{};
        markEntry(s);
        m_freeEntries.insert(s);
        m_treeDirty.erase(s);
    }
    return S_OK;
}

HRESULT Docfile::empty(uint32_t sid, const QString &name)
{
    if (m_nodes[sid].e.type == Stream)
        CFB_TRY(setStreamSize(sid, 0));
    for (const uint32_t child : children(sid))
        CFB_TRY(destroy(child));
    DirEntry &e = m_nodes[sid].e;
    e.name = name;
    e.clsid = CLSID();
    e.stateBits = 0;
    if (e.type == Storage)
        e.ctime = e.mtime = FileTimeNow();
    markEntry(sid);
    return S_OK;
}

HRESULT Docfile::rename(uint32_t sid, const QString &newName)
{
    Node &node = m_nodes[sid];
    auto &siblings = m_nodes[node.parent].children;
    const QString key = NameKey(newName);
    if (siblings.count(key) && siblings.at(key) != sid)
        return STG_E_ACCESSDENIED;
    siblings.erase(NameKey(node.e.name));
    siblings.emplace(key, sid);
    node.e.name = newName;
    markEntry(sid);
    m_treeDirty.insert(node.parent);
    return S_OK;
}

void Docfile::setClass(uint32_t sid, const CLSID &clsid)
{
    m_nodes[sid].e.clsid = clsid;
    markEntry(sid);
}

void Docfile::setStateBits(uint32_t sid, DWORD bits, DWORD mask)
{
    DirEntry &e = m_nodes[sid].e;
    e.stateBits = (e.stateBits & ~mask) | (bits & mask);
    markEntry(sid);
}

void Docfile::setTimes(uint32_t sid, const FILETIME *ctime, const FILETIME *mtime)
{
    DirEntry &e = m_nodes[sid].e;
    if (!e.isStorage())
        return; // the format keeps stream times zero
    if (ctime)
        e.ctime = *ctime;
    if (mtime)
        e.mtime = *mtime;
    markEntry(sid);
}

// Adds an entry to its storage's red-black tree, changing only the entries on its path: the
// commit then writes a few directory sectors however many siblings the entry has.
void Docfile::insertIntoTree(uint32_t storage, uint32_t sid)
{
    const auto entry = [this](uint32_t s) -> DirEntry & { return m_nodes[s].e; };
    const NameKeyLess less;
    const QString key = NameKey(entry(sid).name);
    std::vector<uint32_t> path; // ancestors of the new entry, root first
    for (uint32_t x = entry(storage).child; x != kNoStream;) {
        path.push_back(x);
        x = less(key, NameKey(entry(x).name)) ? entry(x).left : entry(x).right;
    }
    DirEntry &e = entry(sid);
    e.left = e.right = kNoStream;
    e.color = Red;
    const auto setChild = [&](uint32_t parent, bool left, uint32_t child) {
        (left ? entry(parent).left : entry(parent).right) = child;
        markEntry(parent);
    };
    // Points whatever held `from` (its parent, or the storage) at `to`.
    const auto replace = [&](size_t depth, uint32_t from, uint32_t to) {
        if (depth == 0) {
            entry(storage).child = to;
            markEntry(storage);
        } else {
            const uint32_t parent = path[depth - 1];
            setChild(parent, entry(parent).left == from, to);
        }
    };
    const auto rotate = [&](size_t depth, uint32_t x, bool toLeft) {
        // x sits at path[depth]; its child on the other side takes its place.
        const uint32_t y = toLeft ? entry(x).right : entry(x).left;
        setChild(x, !toLeft, toLeft ? entry(y).left : entry(y).right);
        setChild(y, toLeft, x);
        replace(depth, x, y);
        return y;
    };
    if (path.empty()) {
        entry(storage).child = sid;
        markEntry(storage);
    } else {
        setChild(path.back(), less(key, NameKey(entry(path.back()).name)), sid);
    }
    uint32_t z = sid;
    while (path.size() >= 2 && entry(path.back()).color == Red) {
        uint32_t p = path[path.size() - 1];
        const uint32_t g = path[path.size() - 2];
        const bool parentLeft = entry(g).left == p;
        const uint32_t uncle = parentLeft ? entry(g).right : entry(g).left;
        if (uncle != kNoStream && entry(uncle).color == Red) {
            entry(p).color = Black;
            entry(uncle).color = Black;
            entry(g).color = Red;
            markEntry(p);
            markEntry(uncle);
            markEntry(g);
            z = g;
            path.resize(path.size() - 2);
            continue;
        }
        if ((entry(p).left == z) != parentLeft) {
            // The inner case turns into the outer one.
            path.push_back(z);
            p = rotate(path.size() - 2, p, parentLeft);
            path.pop_back();
            path.back() = p;
        }
        entry(p).color = Black;
        entry(g).color = Red;
        markEntry(p);
        markEntry(g);
        rotate(path.size() - 2, g, !parentLeft);
        break;
    }
    const uint32_t top = entry(storage).child;
    if (entry(top).color != Black) {
        entry(top).color = Black;
        markEntry(top);
    }
}

// Lays a storage's children out as a balanced tree in name order. Every level but the deepest is
// full, so colouring the deepest level red (below a black root) keeps the red-black invariants.
void Docfile::rebuildTree(uint32_t storage)
{
    const std::vector<uint32_t> kids = children(storage);
    int depthMax = 0;
    for (size_t n = kids.size(); n > 1; n >>= 1)
        ++depthMax;
    struct Builder {
        Docfile &f;
        const std::vector<uint32_t> &kids;
        int depthMax;
        uint32_t build(long lo, long hi, int depth)
        {
            if (lo > hi)
                return kNoStream;
            const long mid = (lo + hi) / 2;
            const uint32_t sid = kids[size_t(mid)];
            const uint32_t left = build(lo, mid - 1, depth + 1);
            const uint32_t right = build(mid + 1, hi, depth + 1);
            const uint8_t color = depth == depthMax && depth > 0 ? Red : Black;
            DirEntry &e = f.m_nodes[sid].e;
            if (e.left != left || e.right != right || e.color != color) {
                e.left = left;
                e.right = right;
                e.color = color;
                f.markEntry(sid);
            }
            return sid;
        }
    } builder{*this, kids, depthMax};
    const uint32_t top = builder.build(0, long(kids.size()) - 1, 0);
    if (m_nodes[storage].e.child != top) {
        m_nodes[storage].e.child = top;
        markEntry(storage);
    }
}

} // namespace cfb
