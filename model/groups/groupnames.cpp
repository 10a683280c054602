/*
 * Holds the rows of names behind a shared pointer and copies them at the first change, so copying
 * a CGroupNames copies no rows. Row edits get their data from Detach, mostly by way of
 * rowToChange, while the getters go straight to the shared rows. Reading builds the rows through
 * AddRow and AddPosition, and the stored form gives each place only the fields that its type and
 * affixes need.
 */
#include "model/groups/groupnames.h"

#include "foundation/errors/myexception.h"
#include "model/objectid.h"

namespace {

constexpr const char *GroupNamesFile = "groupnames.cpp";

// The caller passes its own line, so the exception names the check that failed and not this
// helper.
void checkIndex(bool valid, int line)
{
    if (!valid)
        throw CMyException(E_INVALIDARG, "E_INVALIDARG", GroupNamesFile, line);
}

} // namespace

const CGroupNames::ROW &CGroupNames::GetRow(UINT row) const
{
    // Without data the row count is 0 and every index fails here, so the null pointer is not
    // followed.
    checkIndex(row < GetRowCount(), __LINE__);
    return (*m_data)[row];
}

const CGroupNames::POSITION &CGroupNames::GetPosition(UINT row, UINT position) const
{
    const ROW &r = GetRow(row);
    checkIndex(position < r.Positions.size(), __LINE__);
    return r.Positions[position];
}

CGroupNames::DATA &CGroupNames::Detach()
{
    // Missing data becomes an empty list, shared data is copied whole, and data held by this
    // handle alone is changed in place. After a copy, a reference taken earlier from GetRow still
    // points into the other handles' rows.
    if (!m_data)
        m_data = std::make_shared<DATA>();
    else if (m_data.use_count() > 1)
        m_data = std::make_shared<DATA>(*m_data);
    return *m_data;
}

CGroupNames::ROW &CGroupNames::rowToChange(UINT row)
{
    // Checked before Detach, so a bad index raises without copying shared rows.
    checkIndex(row < GetRowCount(), __LINE__);
    return Detach()[row];
}

UINT CGroupNames::AddRow(const CString &description, LONG type)
{
    DATA &rows = Detach();
    rows.push_back({description, type, {}});
    return UINT(rows.size() - 1);
}

void CGroupNames::InsertRow(UINT index, const CString &description, LONG type)
{
    // The row count itself is allowed: with 3 rows, index 3 appends and 4 raises.
    checkIndex(index <= GetRowCount(), __LINE__);
    DATA &rows = Detach();
    rows.insert(rows.begin() + index, ROW{description, type, {}});
}

void CGroupNames::SetRow(UINT row, const CString &description, LONG type)
{
    ROW &r = rowToChange(row);
    r.Description = description;
    r.Type = type;
}

void CGroupNames::SetRowDescription(UINT row, const CString &description)
{
    rowToChange(row).Description = description;
}

UINT CGroupNames::AddPosition(UINT row, const POSITION &position)
{
    ROW &r = rowToChange(row);
    r.Positions.push_back(position);
    return UINT(r.Positions.size() - 1);
}

void CGroupNames::SetPosition(UINT row, UINT index, const POSITION &position)
{
    // GetPositionCount checks the row as well, so both indexes are tested before any shared data
    // is copied.
    checkIndex(index < GetPositionCount(row), __LINE__);
    rowToChange(row).Positions[index] = position;
}

void CGroupNames::SetPositionCount(UINT row, UINT count)
{
    rowToChange(row).Positions.resize(count);
}

void ReadGroupNames(Archive &ar, CGroupNames &names)
{
    ar.ReadKnownSchema(1, GroupNamesFile, __LINE__);
    // Drops only this handle's share; other copies keep their rows. The first AddRow makes new
    // data, and with no stored rows the pointer stays null, which counts as empty.
    names.m_data.reset();
    LONG rows = 0;
    ar.ReadInt32(rows);
    for (LONG r = 0; r < rows; ++r) {
        ar.ReadKnownSchema(1, GroupNamesFile, __LINE__);
        CString description;
        LONG type = 0;
        ar.ReadString(description);
        ar.ReadInt32(type);
        const UINT row = names.AddRow(description, type);
        LONG positions = 0;
        ar.ReadInt32(positions);
        for (LONG p = 0; p < positions; ++p) {
            // The version is the high byte: 0x0200 >> 8 is 2, the form with prefix and suffix.
            const int version = ar.ReadKnownSchema(2, GroupNamesFile, __LINE__) >> 8;
            CGroupNames::POSITION position;
            ar.ReadInt32(position.Type);
            // Other types store neither text nor id, so an empty place without affixes is just its
            // schema word and type.
            if (position.Type == CGroupNames::POSITION::TypeText)
                ar.ReadString(position.Text);
            else if (position.Type == CGroupNames::POSITION::TypeSubject)
                ReadId(ar, position.SubjectKey);
            if (version == 2) {
                ar.ReadString(position.Prefix);
                ar.ReadString(position.Suffix);
            }
            names.AddPosition(row, position);
        }
    }
}

void WriteGroupNames(Archive &ar, const CGroupNames &names)
{
    ar.WriteSchema(0x0100);
    const UINT rows = names.GetRowCount();
    ar.WriteDword(LONG(rows));
    for (UINT r = 0; r < rows; ++r) {
        const CGroupNames::ROW &row = names.GetRow(r);
        ar.WriteSchema(0x0100);
        ar.WriteString(row.Description);
        ar.WriteDword(row.Type);
        ar.WriteDword(LONG(row.Positions.size()));
        for (const CGroupNames::POSITION &position : row.Positions) {
            // Chosen for each place, so one row can mix both forms. If either affix is set both
            // are written, as the reader takes two strings for version 2.
            const bool affixes = !position.Prefix.IsEmpty() || !position.Suffix.IsEmpty();
            ar.WriteSchema(affixes ? 0x0200 : 0x0100);
            ar.WriteDword(position.Type);
            if (position.Type == CGroupNames::POSITION::TypeText)
                ar.WriteString(position.Text);
            else if (position.Type == CGroupNames::POSITION::TypeSubject)
                WriteId(ar, position.SubjectKey);
            if (affixes) {
                ar.WriteString(position.Prefix);
                ar.WriteString(position.Suffix);
            }
        }
    }
}
