#pragma once
// The entries of a design document and the index that finds them by item and by name without a scan.
// Each of its two maps (items; names and key texts) is built once lookups have scanned as many entries
// as the list holds since the list last changed shape, so a list that changes between lookups costs
// about the scan it had before. A map is kept in step while it stands: appending extends it, replacing
// an item re-keys the one entry; any other change of order or of names drops both.
#include "imaging/include/hvz/records.h"
#include "platform/com/unknown.h"
#include "platform/com/variant.h"

#include <QHash>
#include <QString>

#include <deque>
#include <optional>
#include <unordered_map>

namespace imaging {

struct DocumentEntry {
    Variant key;
    QString name;
    hvzImage::THvzFrame frame;
    hvzImage::THvzRegion region;
    ComPtr<IImage> item;
    IUnknown *identity = nullptr; // the item's COM identity, for keys by object
};

using DocumentEntries = std::deque<DocumentEntry>;

class EntryIndex {
public:
    // The lowest position holding the item of that identity.
    std::optional<size_t> byIdentity(const DocumentEntries &entries, IUnknown *identity);
    // The lowest position of that name, else the lowest whose key is that text.
    std::optional<size_t> byName(const DocumentEntries &entries, const QString &name);

    // The entry at the end was added.
    void appended(const DocumentEntries &entries);
    // The entry at position took the item of identity replacement in place of that of original.
    void replaced(size_t position, IUnknown *original, IUnknown *replacement);
    // Positions or names changed otherwise.
    void dropped();

private:
    // Whether one map stands, and how many entries lookups have scanned since it last fell.
    struct Lazy {
        bool built = false;
        size_t scanned = 0;
        // Counts a scan of steps entries of count; true when the map should now be built.
        bool due(size_t steps, size_t count);
        void reset();
    };

    void buildIdentities(const DocumentEntries &entries);
    void buildNames(const DocumentEntries &entries);
    void addIdentity(const DocumentEntry &entry, size_t position);
    void addName(const DocumentEntry &entry, size_t position);

    Lazy m_identityState;
    Lazy m_nameState;
    // An item held twice: a replacement cannot tell which position comes next, so it drops the item map.
    bool m_repeatedItem = false;
    std::unordered_map<IUnknown *, size_t> m_identities;
    QHash<QString, size_t> m_names;
    QHash<QString, size_t> m_keyTexts;
};

} // namespace imaging
