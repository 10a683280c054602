/*
 * Turns a sort description into comparisons of rows read beforehand. The sort's keys are resolved
 * to field ids or pseudo-fields, a reader loads each object and fills one cell per key, and after
 * the last row the numbers of the tie texts become ranks. The comparer then works on the rows
 * alone, apart from the caller's own comparison. Cells, resolved entries and sort keys share one
 * index, so reader and comparer must be given a sort and the resolution made from it. Both keep
 * references to the sort, which must outlive them.
 */
#include "document/subjects/objectsorting.h"

#include "document/document.h"
#include "document/subjects/rankedsort.h"
#include "model/details/detailvalue.h"
#include "model/objectid.h"

#include <QCollator>

#include <algorithm>
#include <numeric>

namespace {

const CString kPseudoFields[] = {u"{label}",  u"{image:tag}",       u"{image:no}",
                                 u"{height}", u"{relative-height}", u"{sort}"};

bool asciiUpper(ushort unit)
{
    return unit >= u'A' && unit <= u'Z';
}

ushort asciiLower(ushort unit)
{
    return asciiUpper(unit) ? ushort(unit - u'A' + u'a') : unit;
}

// The text in lower case: ASCII text (the usual case) by a plain loop, other text by QString.
QString lowerCase(const QString &text)
{
    const int length = text.size();
    int i = 0;
    // Stops at the first capital. A text without one and wholly ASCII is returned as it is,
    // sharing its data instead of being copied.
    for (; i < length && !asciiUpper(text[i].unicode()); ++i)
        if (text[i].unicode() >= 0x80)
            return text.toLower();
    if (i == length)
        return text;
    QString lower = text;
    // The non-const data() detaches the copy, so the writes below leave the caller's text alone.
    ushort *units = reinterpret_cast<ushort *>(lower.data());
    for (; i < length; ++i) {
        // Starts again from the untouched original, since the copy may already be partly lowered.
        if (units[i] >= 0x80)
            return text.toLower();
        units[i] = asciiLower(units[i]);
    }
    return lower;
}

// Whether lowerCase(text) is `lower`; made only when the text is not ASCII. Lowering a unit changes
// no unit before it, so an ASCII unit that differs decides at once.
bool lowersTo(const QString &text, const QString &lower)
{
    const int length = text.size();
    for (int i = 0; i < length; ++i) {
        const ushort unit = text[i].unicode();
        if (unit >= 0x80)
            return lowerCase(text) == lower;
        if (i >= lower.size() || asciiLower(unit) != lower[i].unicode())
            return false;
    }
    // The loop also ends without a difference when the text is only a start of the other, as "ab"
    // is of "abc".
    return length == lower.size();
}

// The key of a text already in lower case.
QCollatorSortKey lowerCaseKey(const QString &lower)
{
    // One collator per thread: making one loads the locale's rules.
    thread_local const QCollator collator = [] {
        QCollator c;
        c.setCaseSensitivity(Qt::CaseInsensitive);
        return c;
    }();
    return collator.sortKey(lower);
}

// Compares rather than subtracts, so large values of opposite sign cannot overflow.
template <class T> int sign(T a, T b)
{
    return a < b ? -1 : b < a ? 1 : 0;
}

int compareKeys(const std::optional<QCollatorSortKey> &a, const std::optional<QCollatorSortKey> &b)
{
    // A missing key comes before a present one, and two missing keys are equal.
    if (!a || !b)
        return sign(bool(a), bool(b));
    const int c = a->compare(*b);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

} // namespace

ResolvedSort ResolveSort(const CObjectsSort &sort, const CDetailsFields &ownFields, const CDetailsFields &folderFields)
{
    ResolvedSort resolved;
    for (int i = 0; i < CObjectsSort::KeyCount; ++i) {
        const CSortKey &key = sort.keys[size_t(i)];
        ResolvedSortKey &entry = resolved[size_t(i)];
        const CDetailsFields *fields = key.Type == 1 ? &ownFields : key.Type == 2 ? &folderFields : nullptr;
        // Other types keep an empty entry; the reader tells them apart by the key's type.
        if (!fields)
            continue;
        // A real field wins over a pseudo-field of the same name. A key that matches neither stays
        // empty, which the reader takes as the object's name for type 1 and the folder's text for
        // type 2.
        if (fields->ContainsKey(key.Field)) {
            const CDetailsField &field = fields->LookupKey(key.Field);
            entry.fieldId = field.id;
            entry.valueType = field.type;
        } else if (key.Type == 1 && std::find(std::begin(kPseudoFields), std::end(kPseudoFields), key.Field) !=
                                        std::end(kPseudoFields)) {
            entry.pseudoField = key.Field;
        }
    }
    return resolved;
}

QCollatorSortKey CollationKey(const CString &text)
{
    // Lower-cased first, as CString::CollateNoCase does: in the C locale the collator's keys are the
    // bytes, case and all.
    return lowerCaseKey(lowerCase(text.qstring()));
}

bool LowerCaseAlike(const QString &a, const QString &b)
{
    // ASCII units are compared lowered in place, the usual case, without a text made; lowering any
    // other unit may change the length, so from the first one on the lowered texts are compared.
    const int length = std::min(a.size(), b.size());
    for (int i = 0; i < length; ++i) {
        const ushort x = a[i].unicode(), y = b[i].unicode();
        if (x >= 0x80 || y >= 0x80)
            return lowerCase(a) == lowerCase(b);
        if (asciiLower(x) != asciiLower(y))
            return false;
    }
    // One is an ASCII start of the other: the longer lowers to more units.
    return a.size() == b.size();
}

QCollatorSortKey CollationKeyMemo::key(const CString &id, const CString &text)
{
    Entry &entry = m_entries[id];
    // A new entry has run 0 while runs count from 1, so it too is counted here. An object asked
    // for several times in a run counts once.
    if (entry.run != m_run) {
        entry.run = m_run;
        ++m_asked;
    }
    // Going from "Smith" to "SMITH" keeps the stored key; going to "Smyth" makes a new one.
    if (!entry.key || !lowersTo(text.qstring(), entry.lower)) {
        entry.lower = lowerCase(text.qstring());
        entry.key = lowerCaseKey(entry.lower);
    }
    return *entry.key;
}

void CollationKeyMemo::endRun()
{
    m_largest = std::max(m_largest, m_asked);
    // With a largest run of 100 objects the memo may grow to 200 entries. At 201, after a run of
    // 10, only those 10 stay and the limit falls to 20.
    if (m_entries.size() > 2 * m_largest) {
        for (auto it = m_entries.begin(); it != m_entries.end();)
            it = it->run == m_run ? std::next(it) : m_entries.erase(it);
        m_largest = m_asked;
    }
    // Must follow the clearing above, which knows this run's entries by the current number.
    ++m_run;
    m_asked = 0;
}

SortRowComparer::SortRowComparer(const CObjectsSort &sort, const ResolvedSort &resolved, ObjectComparison compare,
                                 bool keysOnly)
    : m_sort(sort), m_compare(std::move(compare)), m_keysOnly(keysOnly)
{
    for (int i = 0; i < CObjectsSort::KeyCount; ++i) {
        const ResolvedSortKey &entry = resolved[size_t(i)];
        // Such a key compares the names themselves, so the tie-break need not compare them again.
        if (sort.keys[size_t(i)].Type == 1 && entry.fieldId.IsEmpty() && entry.pseudoField.IsEmpty())
            m_namesCompared = true;
    }
}

int SortRowComparer::compareCell(const SortRow &a, const SortRow &b, int index) const
{
    const CSortKey &key = m_sort.keys[size_t(index)];
    const SortCell &x = a.cells[size_t(index)];
    const SortCell &y = b.cells[size_t(index)];
    // The reader gives caller keys this kind whether or not the object exists, so looking at one
    // cell is enough. Without a caller's comparison the key decides nothing.
    if (x.kind == SortCell::Caller)
        return m_compare ? m_compare(a.id, b.id, int(key.Type - CObjectsSort::FirstExtraType), key.Field) : 0;
    // The reader leaves this kind for a missing object under most type 1 keys; the decision then
    // passes to the later keys and the tie-break.
    if (x.kind == SortCell::Nothing || y.kind == SortCell::Nothing)
        return 0;
    // The caller negates this result like any other, so under a descending key the objects without
    // the compared thing come first.
    if (x.present != y.present)
        return x.present ? -1 : 1;
    // Both are absent, and their values were never filled in.
    if (!x.present)
        return 0;
    switch (x.kind) {
    case SortCell::Text:
        return compareKeys(x.text, y.text);
    case SortCell::Value:
        return CompareDetailValues(x.value, y.value, x.valueType);
    case SortCell::Number:
        return sign(x.number, y.number);
    default:
        return 0;
    }
}

int SortRowComparer::operator()(const SortRow &a, const SortRow &b) const
{
    for (int i = 0; i < CObjectsSort::KeyCount; ++i) {
        const CSortKey &key = m_sort.keys[size_t(i)];
        if (!IsActiveSortKey(key))
            continue;
        if (const int c = compareCell(a, b, i))
            return key.Ascending ? c : -c;
    }
    // Outside the negation, so ties run in ascending order even when the keys descend.
    return CompareAfterKeys(a, b);
}

int SortRowComparer::CompareAfterKeys(const SortRow &a, const SortRow &b) const
{
    if (m_keysOnly)
        return 0;
    // Must come before the ranks: a missing row was given no texts, and its ranks are still the
    // initial zeros.
    if (!a.exists || !b.exists) {
        if (a.exists != b.exists)
            return a.exists ? 1 : -1;
        return IdLess()(a.id, b.id) ? -1 : IdLess()(b.id, a.id) ? 1 : 0;
    }
    if (const int c = sign(a.tieRanks[0], b.tieRanks[0]))
        return c;
    // When a key has compared the names, rows that reach this point were equal in them.
    if (!m_namesCompared)
        if (const int c = sign(a.tieRanks[1], b.tieRanks[1]))
            return c;
    return compareKeys(a.fullText, b.fullText);
}

// Numbers a text by its place in m_texts, so a repeated text gets its first number again. The
// numbers follow arrival and say nothing about order until ranks() maps them.
int TieRanks::DistinctTexts::number(const CString &text)
{
    const auto found = m_numbers.constFind(text);
    if (found != m_numbers.constEnd())
        return found.value();
    m_texts.push_back(text);
    return m_numbers.insert(text, int(m_texts.size()) - 1).value();
}

std::vector<int> TieRanks::DistinctTexts::ranks() const
{
    std::vector<QCollatorSortKey> keys;
    keys.reserve(m_texts.size());
    for (const CString &text : m_texts)
        keys.push_back(CollationKey(text));
    std::vector<int> order(m_texts.size());
    std::iota(order.begin(), order.end(), 0);
    // Sorts indexes instead of the keys, so each key can still be found by its text's number.
    std::sort(order.begin(), order.end(),
              [&keys](int a, int b) { return keys[size_t(a)].compare(keys[size_t(b)]) < 0; });
    std::vector<int> ranks(m_texts.size());
    int rank = 0;
    for (size_t i = 0; i < order.size(); ++i) {
        // The rank rises only where the key does: keys b, a, a numbered 0, 1, 2 get the ranks 1,
        // 0, 0.
        if (i > 0 && keys[size_t(order[i - 1])].compare(keys[size_t(order[i])]) < 0)
            ++rank;
        ranks[size_t(order[i])] = rank;
    }
    return ranks;
}

void TieRanks::set(SortRow &row, const TieTexts &texts)
{
    // These are numbers for now; rows must not be compared before rank() has replaced them.
    row.tieRanks = {m_texts[0].number(texts.shortText), m_texts[1].number(texts.name)};
    row.fullText = m_fullTexts.key(row.id, texts.fullText);
}

// Texts from earlier reads of the same reader stay and are ranked along. The order within one read
// is not affected, but ranks from different reads must not be compared with each other.
void TieRanks::rank(std::vector<SortRow> &rows) const
{
    for (size_t t = 0; t < m_texts.size(); ++t) {
        const std::vector<int> ranks = m_texts[t].ranks();
        // A missing row's zeros are not numbers given out here; when no row exists there is not
        // even a rank 0 to look up.
        for (SortRow &row : rows)
            if (row.exists)
                row.tieRanks[t] = ranks[size_t(row.tieRanks[t])];
    }
}

SortRowReader::SortRowReader(CTheDocument &document, const CObjectsSort &sort, const ResolvedSort &resolved,
                             CollationKeyMemo &fullTexts)
    : m_document(document), m_sort(sort), m_resolved(resolved), m_fullTexts(fullTexts), m_ties(fullTexts)
{
}

int SortRowReader::compare(const CString &a, const CString &b, const SortRowComparer &comparer)
{
    // Both rows come from one read, because ranks mean something only within it. The read also
    // ends a run of the memo.
    const std::vector<SortRow> rows = read(std::array<CString, 2>{a, b});
    return comparer(rows[0], rows[1]);
}

SortRow SortRowReader::readRow(const CString &id)
{
    SortRow row;
    row.id = id;
    TieTexts ties;
    // Must precede the cells: the hooks that cell() calls answer for the object loaded last.
    row.exists = load(id, ties);
    if (row.exists)
        m_ties.set(row, ties);
    for (size_t i = 0; i < row.cells.size(); ++i)
        row.cells[i] = cell(row.exists, i);
    return row;
}

// Makes the cell of one key for the loaded object. The kind is set even when the compared thing is
// absent, so that compareCell gets as far as comparing presence.
SortCell SortRowReader::cell(bool exists, size_t index)
{
    const CSortKey &key = m_sort.keys[index];
    const ResolvedSortKey &entry = m_resolved[index];
    SortCell result;
    if (key.Type >= CObjectsSort::FirstExtraType) {
        result.kind = SortCell::Caller;
        return result;
    }
    if (key.Type == 2) {
        // The hook may be asked only about a loaded object; a missing one gets an empty folder and
        // so counts as having none.
        const CString folder = exists ? homeFolder() : CString();
        result.kind = entry.fieldId.IsEmpty() ? SortCell::Text : SortCell::Value;
        result.valueType = entry.valueType;
        result.present = !folder.IsEmpty() && m_document.FolderExists(folder);
        if (result.present && entry.fieldId.IsEmpty())
            result.text = CollationKey(folderText(folder));
        else if (result.present)
            result.value = m_document.GetFolderDetailValue(folder, entry.fieldId);
        return result;
    }
    if (key.Type != 1)
        return result;
    // Handled before the test for existence, so a missing object sorts like one without an image
    // rather than equal to everything.
    if (entry.pseudoField == u"{image:tag}" || entry.pseudoField == u"{image:no}")
        return imageCell(exists ? image() : CString(), entry.pseudoField);
    if (!exists)
        return result;
    if (entry.pseudoField == u"{label}") {
        result.kind = SortCell::Text;
        result.text = CollationKey(label());
    } else if (!entry.pseudoField.IsEmpty()) {
        result = pseudoCell(entry.pseudoField);
    } else if (entry.fieldId.IsEmpty()) {
        // The key named neither a field nor a pseudo-field.
        result.kind = SortCell::Text;
        result.text = CollationKey(name());
    } else {
        result.kind = SortCell::Value;
        result.valueType = entry.valueType;
        result.value = fieldValue(entry.fieldId);
    }
    return result;
}

SortCell SortRowReader::imageCell(const CString &imageId, const CString &pseudoField)
{
    SortCell result;
    result.present = !imageId.IsEmpty() && m_document.ImageExists(imageId);
    if (pseudoField == u"{image:tag}") {
        result.kind = SortCell::Text;
        if (result.present)
            result.text = CollationKey(m_document.GetImageFileNames(imageId, false).image);
    } else {
        result.kind = SortCell::Number;
        // Anything but the image number gives the head mark. An image without that mark counts as
        // 0 and compares equal to one marked 0.
        if (result.present)
            result.number = pseudoField == u"{image:no}" ? m_document.GetImageNumber(imageId)
                                                         : m_document.GetImageMarks(imageId).head.value_or(0);
    }
    return result;
}
