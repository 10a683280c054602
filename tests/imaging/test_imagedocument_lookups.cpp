// Lookups by item and by name in a document large enough to be indexed, after every kind of change:
// each answer must be the one a scan from the bottom gives.
#include "documenttest.h"

#include <functional>
#include <vector>

namespace {

using ImageDocumentLookups = DocumentTest;

// What the document should hold, bottom first, with the scan that defines each answer.
struct Model {
    struct Entry {
        ComPtr<IImage> item;
        QString name;
        QString keyText; // empty: the key is no text
        int id;          // the frame's cx, which names the entry
    };
    std::vector<Entry> entries;
    // Holding references here keeps these objects alive, so a later new item cannot be allocated
    // at the address of one that must be refused.
    std::vector<ComPtr<IImage>> gone; // items no longer held

    int byItem(const ComPtr<IImage> &item) const
    {
        for (const Entry &e : entries)
            if (e.item == item)
                return e.id;
        // Ids start at 0, so -1 cannot be mistaken for an entry.
        return -1;
    }
    // The names of the whole document are tried before the key texts, so a name high up beats a
    // key text lower down. After the constructor "k8" is the name of entry 3 and the key text of
    // entry 8: the first loop returns 3 and the second is not reached.
    int byName(const QString &name) const
    {
        for (const Entry &e : entries)
            if (e.name == name)
                return e.id;
        for (const Entry &e : entries)
            if (!e.keyText.isEmpty() && e.keyText == name)
                return e.id;
        return -1;
    }
};

// Changes a document and its model in step: each helper calls the document first and touches the
// model only after S_OK.
class Lookups {
public:
    ComPtr<IImageItems> document = DocumentTest::newDocument();
    Model model;

    Lookups()
    {
        for (int i = 0; i < kEntries; ++i)
            add(QStringLiteral("n%1").arg(i), i % 2 == 0 ? QStringLiteral("k%1").arg(i) : QString());
        // A name equal to another entry's key text: names are tried first.
        rename(3, QStringLiteral("k8"));
    }

    ComPtr<IImage> newItem() { return DocumentTest::imageOf(DocumentTest::newDocument()); }

    void add(const QString &name, const QString &keyText, ComPtr<IImage> item = {})
    {
        if (!item)
            item = newItem();
        const int id = m_nextId++;
        const auto f = DocumentTest::frame(id, 0, 1, 1);
        const Variant key = keyText.isEmpty() ? Variant(int32_t(id)) : DocumentTest::textKey(keyText);
        ASSERT_EQ(document->Add(key, DocumentTest::wide(name), &f, nullptr, item.get()), S_OK);
        model.entries.push_back({item, name, keyText, id});
    }
    void insertAbove(int position, const QString &name)
    {
        const ComPtr<IImage> item = newItem();
        const int id = m_nextId++;
        const auto f = DocumentTest::frame(id, 0, 1, 1);
        // The new entry goes directly above the one whose item is the key, hence position + 1 in
        // the model: insertAbove(2, ...) puts it at index 3.
        ASSERT_EQ(document->Insert(objectKey(model.entries[size_t(position)].item), Variant(int32_t(id)),
                                   DocumentTest::wide(name), &f, nullptr, item.get()),
                  S_OK);
        model.entries.insert(model.entries.begin() + position + 1, {item, name, QString(), id});
    }
    void replace(int position, ComPtr<IImage> item = {})
    {
        if (!item)
            item = newItem();
        Model::Entry &e = model.entries[size_t(position)];
        // The document finds the entry by its item, and the lowest holder answers. The position
        // must therefore be that of the lowest entry holding the item, or document and model would
        // change different entries. Name, key and id stay with the entry.
        ASSERT_EQ(document->Replace(objectKey(e.item), item.get()), S_OK);
        // The exchange puts the new item into the model before retire() scans it, so the old one
        // counts as gone only if no other entry holds it.
        retire(std::exchange(e.item, item));
    }
    void remove(int position)
    {
        const ComPtr<IImage> item = model.entries[size_t(position)].item;
        ASSERT_EQ(document->Remove(Variant(int32_t(position))), S_OK);
        model.entries.erase(model.entries.begin() + position);
        retire(item);
    }
    void rename(int position, const QString &name)
    {
        Model::Entry &e = model.entries[size_t(position)];
        ASSERT_EQ(DocumentTest::as<IImageItems2>(document)->SetItemName(objectKey(e.item), DocumentTest::wide(name)),
                  S_OK);
        e.name = name;
    }
    void moveToTop(int position)
    {
        ASSERT_EQ(document->MoveToTop(Variant(int32_t(position))), S_OK);
        Model::Entry e = model.entries[size_t(position)];
        model.entries.erase(model.entries.begin() + position);
        model.entries.push_back(e);
    }

    // Every item and name asked twice (the second round finds the index built), and every item let
    // go of refused.
    void check()
    {
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(round);
            for (const Model::Entry &e : model.entries) {
                hvzImage::THvzFrame f;
                ASSERT_EQ(document->GetItemFrame(objectKey(e.item), &f), S_OK) << e.id;
                // The expected id comes from the scan, not from e.id: when an item is held twice,
                // asking with the upper entry's item must give the lower entry's id. Names work
                // the same way.
                EXPECT_EQ(f.cx, model.byItem(e.item)) << e.id;
                ASSERT_EQ(document->GetItemFrame(DocumentTest::textKey(e.name), &f), S_OK) << e.name.toStdString();
                EXPECT_EQ(f.cx, model.byName(e.name)) << e.name.toStdString();
                if (!e.keyText.isEmpty()) {
                    ASSERT_EQ(document->GetItemFrame(DocumentTest::textKey(e.keyText), &f), S_OK);
                    EXPECT_EQ(f.cx, model.byName(e.keyText)) << e.keyText.toStdString();
                }
            }
            for (const ComPtr<IImage> &item : model.gone) {
                hvzImage::THvzFrame f;
                EXPECT_EQ(document->GetItemFrame(objectKey(item), &f), E_INVALIDARG);
            }
            hvzImage::THvzFrame f;
            EXPECT_EQ(document->GetItemFrame(DocumentTest::textKey("nobody"), &f), E_INVALIDARG);
        }
    }

private:
    // The steps use positions up to 30 and the names n1 and n30, so the count cannot drop to 30 or
    // below.
    static constexpr int kEntries = 40;

    static Variant objectKey(const ComPtr<IImage> &item) { return Variant(static_cast<IUnknown *>(item.get())); }
    // Call this once the model has dropped the entry; an item that an entry still holds is not
    // recorded.
    void retire(const ComPtr<IImage> &item)
    {
        if (model.byItem(item) < 0)
            model.gone.push_back(item);
    }

    int m_nextId = 0;
};

// The steps build on each other, so a position means what the earlier steps left there. By the
// rename of position 20, the insertion, removal and move have put entry 21 there; it takes the
// name n30, which entry 30 holds at position 29, and lookups of n30 switch from 30 to 21.
TEST_F(ImageDocumentLookups, AnswerAsAScanAfterEveryChange)
{
    struct Step {
        const char *what;
        std::function<void(Lookups &)> change;
    };
    const std::vector<Step> steps = {
        {"as added", [](Lookups &) {}},
        {"an item replaced", [](Lookups &l) { l.replace(5); }},
        {"the same item replaced again", [](Lookups &l) { l.replace(5); }},
        {"added at the top", [](Lookups &l) { l.add("top", "ktop"); }},
        {"inserted in the middle", [](Lookups &l) { l.insertAbove(2, "inserted"); }},
        {"removed from the middle", [](Lookups &l) { l.remove(10); }},
        {"moved to the top", [](Lookups &l) { l.moveToTop(0); }},
        {"renamed to a name held above", [](Lookups &l) { l.rename(20, "n30"); }},
        {"renamed to a name held below", [](Lookups &l) { l.rename(30, "n1"); }},
        {"an item held twice",
         [](Lookups &l) { l.add("again", QString(), l.model.entries[12].item); }},
        {"the lower of the two replaced", [](Lookups &l) { l.replace(12); }},
        {"an item taking the place of one below it, held above",
         [](Lookups &l) { l.replace(4, l.model.entries[25].item); }},
        {"that item replaced below", [](Lookups &l) { l.replace(4); }},
        {"everything removed",
         [](Lookups &l) {
             ASSERT_EQ(l.document->RemoveAll(), S_OK);
             // The items are added directly because retire() would record none of them while the
             // model still holds the entries.
             for (const Model::Entry &e : l.model.entries)
                 l.model.gone.push_back(e.item);
             l.model.entries.clear();
         }},
        {"added again after", [](Lookups &l) { l.add("fresh", "kfresh"); }},
    };
    Lookups lookups;
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        step.change(lookups);
        lookups.check();
        // A failed ASSERT in a helper or in check() returns only from that function; going on
        // would compare against a model that may no longer match.
        if (HasFatalFailure())
            return;
    }
}

} // namespace
