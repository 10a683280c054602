// Docfile, part three: the directory and the red-black trees of names within each storage.
#include "platform/storage/src/docfile.h"

#include "platform/storage/src/hrtry.h"

#include <algorithm>

namespace cfb {

// Edits one storage's red-black tree in place. `path` holds the ancestors of the entry being
// worked on, the top first; entries record no parent, so the path stands in for it. Every entry
// whose links or colour change is marked for writing, and no other.
struct Docfile::TreeEdit {
    Docfile &f;
    uint32_t storage;
    std::vector<uint32_t> path;

    DirEntry &e(uint32_t s) { return f.m_nodes[s].e; }
    bool red(uint32_t s) { return s != kNoStream && e(s).color == Red; }
    uint32_t child(uint32_t s, bool left) { return left ? e(s).left : e(s).right; }
    void setColor(uint32_t s, uint8_t color)
    {
        if (s != kNoStream && e(s).color != color) {
            e(s).color = color;
            f.markEntry(s);
        }
    }
    void setChild(uint32_t parent, bool left, uint32_t to)
    {
        uint32_t &link = left ? e(parent).left : e(parent).right;
        if (link != to) {
            link = to;
            f.markEntry(parent);
        }
    }
    // Points whatever held `from` (its parent path[depth - 1], or the storage) at `to`.
    void replace(size_t depth, uint32_t from, uint32_t to)
    {
        if (depth == 0) {
            e(storage).child = to;
            f.markEntry(storage);
        } else {
            const uint32_t parent = path[depth - 1];
            setChild(parent, e(parent).left == from, to);
        }
    }
    // x, whose parent is path[depth - 1], goes down to the given side; its other child takes its place.
    uint32_t rotate(size_t depth, uint32_t x, bool toLeft)
    {
        const uint32_t y = child(x, !toLeft);
        setChild(x, !toLeft, child(y, toLeft));
        setChild(y, toLeft, x);
        replace(depth, x, y);
        return y;
    }
    // Whether `name` goes before entry s's name (keys compared without being made).
    bool less(const QString &name, uint32_t s) { return NameKeyBefore(name, e(s).name); }
};

// ---- Directory ----

Docfile::NameMap &Docfile::names(uint32_t storage) const
{
    std::unique_ptr<NameMap> &map = m_nodes[storage].children;
    if (map)
        return *map;
    map = std::make_unique<NameMap>();
    // The tree as loaded, whose entries are this storage's (load checked that each is reached
    // once), in order: in a tree of ours each name goes at the end.
    // A stream's child field means nothing: load never followed it.
    std::vector<uint32_t> path;
    uint32_t x = m_nodes[storage].e.isStorage() ? m_nodes[storage].e.child : kNoStream;
    while (x != kNoStream || !path.empty()) {
        for (; x != kNoStream; x = m_nodes[x].e.left)
            path.push_back(x);
        x = path.back();
        path.pop_back();
        map->emplace_hint(map->end(), NameKey(m_nodes[x].e.name), x);
        x = m_nodes[x].e.right;
    }
    return *map;
}

HRESULT Docfile::find(uint32_t storage, const QString &name, uint32_t *sid) const
{
    // A storage without its map has its tree as loaded, which is then one of ours (load made a map
    // for every other): searched in place, so that finding one name among many makes no map.
    if (!m_nodes[storage].children) {
        for (uint32_t x = m_nodes[storage].e.child; x != kNoStream;) {
            const DirEntry &e = m_nodes[x].e;
            if (NameKeyBefore(name, e.name)) {
                x = e.left;
            } else if (NameKeyBefore(e.name, name)) {
                x = e.right;
            } else {
                *sid = x;
                return S_OK;
            }
        }
        return STG_E_FILENOTFOUND;
    }
    const NameMap &children = *m_nodes[storage].children;
    const auto it = children.find(NameKey(name));
    if (it == children.end())
        return STG_E_FILENOTFOUND;
    *sid = it->second;
    return S_OK;
}

std::vector<uint32_t> Docfile::children(uint32_t storage) const
{
    std::vector<uint32_t> out;
    const NameMap &map = names(storage);
    out.reserve(map.size());
    for (const auto &kv : map)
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
    if (names(storage).count(key))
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
    names(storage).emplace(key, s);
    markEntry(s);
    if (editableTree(storage))
        insertIntoTree(storage, s);
    *sid = s;
    return S_OK;
}

HRESULT Docfile::destroy(uint32_t sid)
{
    std::vector<uint32_t> doomed{sid};
    for (size_t i = 0; i < doomed.size(); ++i)
        for (const auto &kv : names(doomed[i]))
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
    if (editableTree(parent))
        removeFromTree(parent, sid);
    names(parent).erase(NameKey(m_nodes[sid].e.name));
    for (const uint32_t s : doomed) {
        m_nodes[s] = Node{};
        markEntry(s);
        m_freeEntries.insert(s);
        m_treeDirty.erase(s);
        m_treeForeign.erase(s);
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
    NameMap &siblings = names(node.parent);
    const QString key = NameKey(newName);
    if (siblings.count(key) && siblings.at(key) != sid)
        return STG_E_ACCESSDENIED;
    const bool inPlace = editableTree(node.parent);
    if (inPlace)
        removeFromTree(node.parent, sid);
    siblings.erase(NameKey(node.e.name));
    siblings.emplace(key, sid);
    node.e.name = newName;
    markEntry(sid);
    if (inPlace)
        insertIntoTree(node.parent, sid);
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

// Adds an entry to its storage's red-black tree, changing only entries on its path: the commit
// then writes a few directory sectors however many siblings the entry has.
void Docfile::insertIntoTree(uint32_t storage, uint32_t sid)
{
    TreeEdit t{*this, storage, {}};
    const QString name = t.e(sid).name;
    for (uint32_t x = t.e(storage).child; x != kNoStream; x = t.child(x, t.less(name, x)))
        t.path.push_back(x);
    DirEntry &e = t.e(sid);
    e.left = e.right = kNoStream;
    e.color = Red;
    markEntry(sid);
    if (t.path.empty())
        t.replace(0, kNoStream, sid);
    else
        t.setChild(t.path.back(), t.less(name, t.path.back()), sid);
    uint32_t z = sid;
    while (t.path.size() >= 2 && t.red(t.path.back())) {
        uint32_t p = t.path[t.path.size() - 1];
        const uint32_t g = t.path[t.path.size() - 2];
        const bool parentLeft = t.e(g).left == p;
        const uint32_t uncle = t.child(g, !parentLeft);
        if (t.red(uncle)) {
            t.setColor(p, Black);
            t.setColor(uncle, Black);
            t.setColor(g, Red);
            z = g;
            t.path.resize(t.path.size() - 2);
            continue;
        }
        if ((t.e(p).left == z) != parentLeft) {
            // The inner case turns into the outer one.
            p = t.rotate(t.path.size() - 1, p, parentLeft);
            t.path.back() = p;
        }
        t.setColor(p, Black);
        t.setColor(g, Red);
        t.rotate(t.path.size() - 2, g, !parentLeft);
        break;
    }
    t.setColor(t.e(storage).child, Black);
}

// Takes an entry out of its storage's red-black tree, changing only entries on its path.
void Docfile::removeFromTree(uint32_t storage, uint32_t sid)
{
    TreeEdit t{*this, storage, {}};
    const QString name = t.e(sid).name;
    for (uint32_t x = t.e(storage).child; x != sid; x = t.child(x, t.less(name, x))) {
        if (x == kNoStream)
            return; // not in the tree: nothing to take out
        t.path.push_back(x);
    }
    uint32_t x;      // what takes the place of the entry removed from its position
    bool xLeft;      // x's side under t.path.back()
    uint8_t removed; // the colour that left its position
    const DirEntry z = t.e(sid);
    if (z.left != kNoStream && z.right != kNoStream) {
        // The successor y takes sid's place and colour; y's own place goes to its right child.
        const size_t zDepth = t.path.size();
        t.path.push_back(kNoStream); // y's place, filled in below
        uint32_t y = z.right;
        while (t.e(y).left != kNoStream) {
            t.path.push_back(y);
            y = t.e(y).left;
        }
        x = t.e(y).right;
        removed = t.e(y).color;
        if (t.path.size() == zDepth + 1) {
            xLeft = false; // y was sid's right child and keeps its right subtree
        } else {
            t.setChild(t.path.back(), true, x);
            t.setChild(y, false, z.right);
            xLeft = true;
        }
        t.setChild(y, true, z.left);
        t.setColor(y, z.color);
        t.replace(zDepth, sid, y);
        t.path[zDepth] = y;
    } else {
        x = z.left != kNoStream ? z.left : z.right;
        removed = z.color;
        xLeft = !t.path.empty() && t.e(t.path.back()).left == sid;
        t.replace(t.path.size(), sid, x);
    }
    if (removed == Black) {
        // x carries an extra black up the path until a red entry or a rotation absorbs it.
        while (!t.path.empty() && !t.red(x)) {
            const uint32_t p = t.path.back();
            uint32_t w = t.child(p, !xLeft);
            if (t.red(w)) {
                t.setColor(w, Black);
                t.setColor(p, Red);
                t.rotate(t.path.size() - 1, p, xLeft);
                t.path.back() = w;
                t.path.push_back(p);
                w = t.child(p, !xLeft);
            }
            if (!t.red(t.e(w).left) && !t.red(t.e(w).right)) {
                t.setColor(w, Red);
                x = p;
                t.path.pop_back();
                xLeft = !t.path.empty() && t.e(t.path.back()).left == x;
                continue;
            }
            if (!t.red(t.child(w, !xLeft))) {
                t.setColor(t.child(w, xLeft), Black);
                t.setColor(w, Red);
                w = t.rotate(t.path.size(), w, !xLeft);
            }
            t.setColor(w, t.e(p).color);
            t.setColor(p, Black);
            t.setColor(t.child(w, !xLeft), Black);
            t.rotate(t.path.size() - 1, p, xLeft);
            x = t.e(storage).child;
            break;
        }
        t.setColor(x, Black);
    }
    DirEntry &gone = t.e(sid);
    gone.left = gone.right = kNoStream;
    markEntry(sid);
}

// Down the left links, checking each entry on the way and each empty link met, then from the entry
// on top of the stack to its right.
HRESULT Docfile::walkTree(uint32_t storage, TreeWalk &walk, bool *ours, uint32_t *members)
{
    uint32_t previous = kNoStream;
    uint64_t previousPrefix = 0;
    int height = -1;
    *ours = true;
    *members = 0;
    walk.stack.clear();
    uint32_t x = m_nodes[storage].e.child;
    int blacks = 0; // black entries above x
    bool redAbove = false;
    for (;;) {
        for (; x != kNoStream; x = m_nodes[x].e.left) {
            if (x >= m_nodes.size() || walk.marks[x] != TreeWalk::Unreached)
                return STG_E_DOCFILECORRUPT;
            Node &node = m_nodes[x];
            const DirEntry &e = node.e;
            if (e.type != Stream && e.type != Storage)
                return STG_E_DOCFILECORRUPT;
            const bool toWalk = e.type == Storage && e.child != kNoStream;
            walk.marks[x] = toWalk && x > walk.passAt ? TreeWalk::StorageToWalk : TreeWalk::Reached;
            if (toWalk && x <= walk.passAt)
                walk.behind.push_back(x);
            node.parent = storage;
            ++*members;
            const bool red = e.color == Red;
            if ((red && (redAbove || blacks == 0)) || (e.color != Red && e.color != Black))
                *ours = false;
            blacks += red ? 0 : 1;
            redAbove = red;
            walk.stack.push_back({x, blacks, red});
            // The right subtree comes after the left one: its top is fetched meanwhile, as the
            // entries of a large storage lie in no order in the directory.
            if (e.right < m_nodes.size()) {
                __builtin_prefetch(&m_nodes[e.right]);
                __builtin_prefetch(&walk.prefixKeys[e.right]);
            }
        }
        // An empty link: every path down ends below as many black entries.
        if (height < 0)
            height = blacks;
        *ours = *ours && blacks == height;
        if (walk.stack.empty())
            return S_OK;
        const TreeWalk::Frame f = walk.stack.back();
        walk.stack.pop_back();
        const DirEntry &e = m_nodes[f.sid].e;
        const uint64_t prefix = walk.prefixKeys[f.sid];
        *ours =
            *ours && (previous == kNoStream || NameKeyBefore(m_nodes[previous].e.name, previousPrefix, e.name, prefix));
        previous = f.sid;
        previousPrefix = prefix;
        x = e.right;
        blacks = f.blacks;
        redAbove = f.red;
    }
}

// A change to a storage whose loaded tree is not ours in form has the tree laid out anew at commit.
bool Docfile::editableTree(uint32_t storage)
{
    if (m_treeForeign.erase(storage))
        m_treeDirty.insert(storage);
    return !m_treeDirty.count(storage);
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
