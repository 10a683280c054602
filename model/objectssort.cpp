/*
 * Clears, fills, compares and stores a sort order of four keys, and supplies the field names and
 * tokens of the production queue's own key type. LoadKey normalises one key at a time, while
 * ReadObjectsSort fills the keys straight from the archive. Reader and writer walk the same
 * sequence of values, so a change in one needs the same change in the other.
 */
#include "model/objectssort.h"

#include <iterator>

namespace {

constexpr WORD Schema = 0x0100;

// Takes the caller's line because __LINE__ written here would give one number for both the sort's
// schema word and a key's.
void readSortVersion1(Archive &ar, int line)
{
    ar.ReadKnownSchema(1, __FILE__, line);
}

struct QueueField {
    const char *name;
    const char *token;
};

const QueueField queueFields[] = {
    {"[description]", "{description}"},
    {"[size code]", "{size-code}"},
    {"[price code]", "{price-code}"},
    {"[type]", "{type}"},
    {"[added order]", "{time}"},
    {"[printed]", "{printed}"},
    {"[customer]", "{customer}"},
    {"[order]", "{order}"},
    {"[delivery-code]", "{delivery-code}"},
    {"[order-source]", "{order-source}"},
};
// Follows the table, so a new row is counted without another edit; a row's position is the index
// both getters use.
constexpr int queueFieldCount = int(std::size(queueFields));

} // namespace

void CObjectsSort::Reset()
{
    flag = true;
    number = 0;
    keys.fill(CSortKey());
}

void CObjectsSort::LoadKey(int index, LONG type, LONG by, const CString &field, bool ascending)
{
    // The class's own types depend on the object: a CQueueSort has one, so 256 is kept and 257
    // becomes 0, while a CItemsSort turns 256 into 0 as well.
    const bool detailType = type >= 0 && type <= 2;
    const bool ownType = type >= FirstExtraType && type < FirstExtraType + GetExtraTypeCount();
    // at() throws std::out_of_range unless index is 0 to 3; a negative index becomes a huge size_t
    // and fails the same way.
    CSortKey &key = keys.at(size_t(index));
    key.Type = detailType || ownType ? type : 0;
    key.By = by == 0 || by == 1 ? by : 0;
    key.Field = field;
    key.Ascending = ascending;
}

bool operator==(const CObjectsSort &a, const CObjectsSort &b)
{
    if (a.flag != b.flag || a.number != b.number)
        return false;
    for (int i = 0; i < CObjectsSort::KeyCount; ++i) {
        const CSortKey &x = a.keys[i];
        const CSortKey &y = b.keys[i];
        if (x.Type != y.Type || x.By != y.By || x.Field != y.Field || x.Ascending != y.Ascending)
            return false;
    }
    return true;
}

CString CQueueSort::GetExtraTypeName() const
{
    return CString("Pack");
}

int CQueueSort::GetExtraFieldCount() const
{
    return queueFieldCount;
}

CString CQueueSort::GetExtraFieldName(int index) const
{
    return index >= 0 && index < queueFieldCount ? CString(queueFields[index].name) : CString();
}

CString CQueueSort::GetExtraFieldToken(int index) const
{
    return index >= 0 && index < queueFieldCount ? CString(queueFields[index].token) : CString();
}

void ReadObjectsSort(Archive &ar, CObjectsSort &sort)
{
    readSortVersion1(ar, __LINE__);
    ar.ReadByte(sort.flag);
    ar.ReadInt32(sort.number);
    LONG reserved = 0;
    // Has to be read although nothing uses it, or the first key's schema word would be taken from
    // the wrong place.
    ar.ReadInt32(reserved);
    for (CSortKey &key : sort.keys) {
        readSortVersion1(ar, __LINE__);
        ar.ReadInt32(key.Type);
        if (key.Type > 0) {
            ar.ReadString(key.Field);
            ar.ReadByte(key.Ascending);
        }
    }
}

void WriteObjectsSort(Archive &ar, const CObjectsSort &sort)
{
    ar.WriteSchema(Schema);
    ar.WriteByte(sort.flag);
    ar.WriteDword(sort.number);
    ar.WriteDword(LONG(0));
    for (const CSortKey &key : sort.keys) {
        ar.WriteSchema(Schema);
        ar.WriteDword(key.Type);
        if (key.Type > 0) {
            ar.WriteString(key.Field);
            ar.WriteByte(key.Ascending);
        }
    }
}
