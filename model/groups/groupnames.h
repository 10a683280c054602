#pragma once
// The names of the people in a group photograph, row by row as they stand: each row has a caption
// and places from left to right, each naming a subject or carrying a typed-in name. Copies share the
// rows until one of them changes.
#include "foundation/archive/archive.h"
#include "platform/text/cstring.h"

#include <memory>
#include <vector>

class CGroupNames {
public:
    struct POSITION {
        enum : LONG { TypeEmpty = 0, TypeText = 1, TypeSubject = 2 };
        LONG Type = TypeEmpty;
        CString Text;       // the typed-in name (TypeText)
        CString SubjectKey; // the subject's id (TypeSubject)
        CString Prefix;
        CString Suffix;
    };
    struct ROW {
        CString Description; // the row's caption
        LONG Type = 0;       // carried and stored
        std::vector<POSITION> Positions;
    };
    using DATA = std::vector<ROW>;

    // Row and place indexes out of range raise CMyException E_INVALIDARG.
    UINT GetRowCount() const { return m_data ? UINT(m_data->size()) : 0; }
    bool IsEmpty() const { return GetRowCount() == 0; }
    const ROW &GetRow(UINT row) const;
    UINT GetPositionCount(UINT row) const { return UINT(GetRow(row).Positions.size()); }
    const POSITION &GetPosition(UINT row, UINT position) const;

    // Appends a row with no places; answers its index.
    UINT AddRow(const CString &description, LONG type);
    // Inserts a row with no places before the index; the row count as index appends.
    void InsertRow(UINT index, const CString &description, LONG type);
    void SetRow(UINT row, const CString &description, LONG type);
    void SetRowDescription(UINT row, const CString &description);
    void SetRowName(UINT row, const CString &name) { SetRowDescription(row, name); }
    // Appends a copy of the place; answers its index.
    UINT AddPosition(UINT row, const POSITION &position);
    void SetPosition(UINT row, UINT index, const POSITION &position);
    // Makes the row hold n places, dropping places from the end or adding empty ones.
    void SetPositionCount(UINT row, UINT count);
    // No rows, in new data of its own.
    void Clear() { m_data = std::make_shared<DATA>(); }

private:
    friend void ReadGroupNames(Archive &ar, CGroupNames &names);

    // Gives this handle data of its own to change.
    DATA &Detach();
    ROW &rowToChange(UINT row);

    std::shared_ptr<DATA> m_data;
};

// Stored form: schema word, row count, per row its schema word, caption, type, place count and
// places, each with the fields its type stores. Rows and places read before a failure stay.
void ReadGroupNames(Archive &ar, CGroupNames &names);
void WriteGroupNames(Archive &ar, const CGroupNames &names);
