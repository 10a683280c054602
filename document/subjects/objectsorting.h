#pragma once
// Sorting subjects, families and folders by a sort description (the sort keys). Each object's values are read from
// the document once per sort run into a row (texts as case-blind collation keys), and the Shell sort
// compares rows only, so a comparison asks the store nothing.
#include "foundation/shellsort.h"
#include "model/details/detailsfields.h"
#include "model/objectssort.h"
#include "platform/text/cstring.h"
#include "platform/com/variant.h"

#include <QCollatorSortKey>
#include <QHash>
#include <QList>

#include <array>
#include <functional>
#include <optional>
#include <vector>

class CTheDocument;

// One key of a sort resolved against the job's fields: a detail field's id and value type, or one of
// the pseudo-fields "{label}", "{image:tag}", "{image:no}", "{height}", "{relative-height}",
// "{sort}"; both empty when the key names neither.
struct ResolvedSortKey {
    CString fieldId;
    CString pseudoField;
    int valueType = DetailText;
};
using ResolvedSort = std::array<ResolvedSortKey, CObjectsSort::KeyCount>;

// The caller's comparison for keys of type 256 and above: the two ids, the type less 256 and the
// key's field name; negative, 0 or positive.
using ObjectComparison = std::function<int(const CString &a, const CString &b, int type, const CString &field)>;

// Type 1 keys name a field of `ownFields` or a pseudo-field; type 2 keys a field of `folderFields`.
ResolvedSort ResolveSort(const CObjectsSort &sort, const CDetailsFields &ownFields, const CDetailsFields &folderFields);

// The text's key under the collation of the user's locale without regard to case.
QCollatorSortKey CollationKey(const CString &text);
// Whether the texts are the same once lower-cased (QString::toLower), as the keys above lower them:
// changing one into the other leaves every key made of it, and so every order, as it was.
bool LowerCaseAlike(const QString &a, const QString &b);

// The collation keys one kind's objects had for a text in the sort runs so far, by object id. Keys
// are made from lower-cased text, so an object whose text is the same but for case keeps its key:
// a change of case costs no new key. A thread's sorts keep one memo per kind across runs.
class CollationKeyMemo {
public:
    // The object's key for `text`, as CollationKey gives it; made only when the object's text lowered
    // is not the one it had.
    QCollatorSortKey key(const CString &id, const CString &text);
    // Ends a sort run. The memo holds up to twice as many objects as the largest run asked for since
    // it last shrank; past that it keeps only those of this run.
    void endRun();

private:
    struct Entry {
        QString lower;
        std::optional<QCollatorSortKey> key;
        unsigned run = 0;
    };

    QHash<CString, Entry> m_entries;
    unsigned m_run = 1;
    int m_asked = 0;
    int m_largest = 0;
};

// What one sort key compares for one object.
struct SortCell {
    enum Kind { Nothing, Text, Value, Number, Caller };
    Kind kind = Nothing;
    // Without the compared thing (no image, no home folder) the object sorts after one with it.
    bool present = true;
    std::optional<QCollatorSortKey> text;
    Variant value; // compared by CompareDetailValues for `valueType`
    int valueType = DetailText;
    double number = 0;
};

// One object's values for a sort run.
struct SortRow {
    CString id;
    bool exists = false;
    std::array<SortCell, CObjectsSort::KeyCount> cells;
    // The tie-break, compared in turn: the ranks of the short sort text and of the name among the
    // run's rows (the name skipped when a key compared names already), then the full sort text.
    std::array<int, 2> tieRanks{};
    std::optional<QCollatorSortKey> fullText;
};

// The texts an existing object breaks ties with.
struct TieTexts {
    CString shortText, name, fullText;
};

// Ranks the short sort texts and the names of one sort run's rows, so that comparisons compare
// integers instead of collation keys: the objects of a job often share these texts, and comparing
// two equal keys reads both in full. Texts with equal keys get equal ranks; each distinct text's key
// is made once. The full texts' keys come from the kind's memo.
class TieRanks {
public:
    explicit TieRanks(CollationKeyMemo &fullTexts) : m_fullTexts(fullTexts) {}
    // Gives the row its full text's key and, for the other two texts, their numbers among the
    // distinct texts given so far.
    void set(SortRow &row, const TieTexts &texts);
    // Turns the numbers of the existing rows, given their texts here, into ranks.
    void rank(std::vector<SortRow> &rows) const;

private:
    class DistinctTexts {
    public:
        int number(const CString &text);
        // The rank of each number.
        std::vector<int> ranks() const;

    private:
        QHash<CString, int> m_numbers;
        std::vector<CString> m_texts;
    };

    CollationKeyMemo &m_fullTexts;
    std::array<DistinctTexts, 2> m_texts;
};

// Compares two rows of one sort: the keys in order (skipped below type 1 and from 3 to 255), each
// result negated for a descending key; then, unless `keysOnly`, a missing object before an existing
// one, two missing ones by IdLess, two existing ones by their tie-break. The rows of one id, read in
// one run, compare equal.
class SortRowComparer {
public:
    SortRowComparer(const CObjectsSort &sort, const ResolvedSort &resolved, ObjectComparison compare, bool keysOnly);
    int operator()(const SortRow &a, const SortRow &b) const;
    // What follows the keys: the comparison of two rows that the keys found equal.
    int CompareAfterKeys(const SortRow &a, const SortRow &b) const;

private:
    int compareCell(const SortRow &a, const SortRow &b, int index) const;

    const CObjectsSort &m_sort;
    ObjectComparison m_compare;
    bool m_keysOnly;
    bool m_namesCompared = false;
};

// Reads the rows of one sort run for one kind of object. The keys common to the kinds are read
// here; a kind supplies its object's parts and its own pseudo-fields. A missing object's cells
// compare equal but for its absent image or folder and the caller's keys.
class SortRowReader {
public:
    // `fullTexts` is the memo of the kind's full tie texts.
    SortRowReader(CTheDocument &document, const CObjectsSort &sort, const ResolvedSort &resolved,
                  CollationKeyMemo &fullTexts);
    virtual ~SortRowReader() = default;
    // The rows of `ids`, in their order.
    template <class Ids> std::vector<SortRow> read(const Ids &ids)
    {
        std::vector<SortRow> rows;
        rows.reserve(ids.size());
        for (const CString &id : ids)
            rows.push_back(readRow(id));
        m_ties.rank(rows);
        m_fullTexts.endRun();
        return rows;
    }
    // The comparison of the rows of `a` and `b`.
    int compare(const CString &a, const CString &b, const SortRowComparer &comparer);

protected:
    // Whether the object exists; when it does, reads what the other hooks answer and gives its tie texts.
    virtual bool load(const CString &id, TieTexts &ties) = 0;
    // Of the loaded object: its name text, a detail value, its label, image and home folder.
    virtual CString name() = 0;
    virtual Variant fieldValue(const CString &fieldId) = 0;
    virtual CString label() = 0;
    virtual CString image() = 0;
    virtual CString homeFolder() = 0;
    // The text a type 2 key without a field compares for an existing folder.
    virtual CString folderText(const CString &folderId) = 0;
    // A pseudo-field other than "{label}", "{image:tag}" and "{image:no}"; by default compares equal.
    virtual SortCell pseudoCell(const CString &pseudoField)
    {
        (void)pseudoField;
        return {};
    }
    // The cell of an image key for the image; an empty or missing image is absent.
    SortCell imageCell(const CString &imageId, const CString &pseudoField);

    CTheDocument &m_document;

private:
    SortRow readRow(const CString &id);
    SortCell cell(bool exists, size_t index);

    const CObjectsSort &m_sort;
    const ResolvedSort &m_resolved;
    CollationKeyMemo &m_fullTexts;
    TieRanks m_ties;
};

// The ids of the rows (anything with an `id`), Shell-sorted by `compare` from the rows' order.
template <class Row, class Compare> QList<CString> SortRowIds(const std::vector<Row> &rows, const Compare &compare)
{
    std::vector<const Row *> order;
    order.reserve(rows.size());
    for (const Row &row : rows)
        order.push_back(&row);
    ShellSort(order, [&compare](const Row *a, const Row *b) { return compare(*a, *b); });
    QList<CString> ids;
    ids.reserve(int(order.size()));
    for (const Row *row : order)
        ids.append(row->id);
    return ids;
}
