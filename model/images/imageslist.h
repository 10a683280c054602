#pragma once
// The image records of one kind of image of a job file, kept per group (a number the caller gives
// with each image) in image-number order, with indexes by id, number, file name and title, key and
// global id.
//
// It departs from the job list pattern (joblist.h) in three ways, which is why it is a class of its
// own: its records are ordered by number within their group rather than by adding; its contents are
// shared between copies of a list until one of them changes (copy on write); and records handed out
// by reference may be changed in place by the store, which does not re-index them. Each record is
// therefore indexed under the values it had when it was added, and removing it takes out exactly
// those entries, so an index never points at a destroyed record.
#include "foundation/archive/archive.h"
#include "model/images/imagerecord.h"
#include "platform/text/cstring.h"
#include "platform/types.h"

#include <memory>
#include <string>
#include <vector>

class DuplicateIdsReport;

class CImagesList {
public:
    using IMAGE = CImageRecord;
    class DATA;

    CImagesList();
    CImagesList(const CImagesList &other);
    CImagesList &operator=(const CImagesList &other);
    ~CImagesList();

    // Set by every change; the store sets it after changing a record in place. Never reset.
    bool IsChanged() const { return m_changed; }
    void SetChanged() { m_changed = true; }

    // Stores the record under the group (a record handed over is taken, not copied), before any record
    // of the group whose number is not less than its number. An id, number, key or global id already
    // held keeps its first record. Answers whether the id was new.
    bool Add(IMAGE &&image, LONG group);
    bool Add(const IMAGE &image, LONG group);
    // Room for `count` records of the group, for a reader that knows how many come.
    void Reserve(int count, LONG group);
    void Remove(const CString &id);
    // Removes the group's first record with the record's number; nothing when the group has none.
    void RemoveImage(const IMAGE &image, LONG group);
    void RemoveAt(int index, LONG group);
    void Replace(int index, IMAGE image, LONG group);
    // Adds one to the number of the group's records from the index on (making room for a record
    // before them); their order stays, so only the number look-up changes.
    void ShiftNumbersFrom(int index, LONG group);
    // Drops every record of every group.
    void Clear();

    // Records by reference: the non-const forms make the data this list's own first. A reference stays
    // valid until the list changes or is copied.
    IMAGE &GetImage(const CString &id);
    const IMAGE &GetImage(const CString &id) const;
    bool Contains(const CString &id) const;
    // The record with the id; null when the list has none. One look-up, and the data stays shared.
    const IMAGE *Find(const CString &id) const;
    int GetCount(LONG group) const;
    IMAGE &GetAt(int index, LONG group);
    const IMAGE &GetAt(int index, LONG group) const;
    bool ContainsNumber(LONG number, LONG group) const;
    IMAGE &GetByNumber(LONG number, LONG group);
    const IMAGE &GetByNumber(LONG number, LONG group) const;
    bool ContainsKey(const CString &key) const;
    IMAGE &GetByKey(const CString &key);
    const IMAGE &GetByKey(const CString &key) const;
    bool ContainsGid(const std::string &gid) const;
    IMAGE &GetByGid(const std::string &gid);
    const IMAGE &GetByGid(const std::string &gid) const;

    // The ids of the group's images whose file name equals the text without regard to case; when
    // there are none, of those whose file title does.
    std::vector<CString> FindByName(const CString &text, LONG group) const;

private:
    // Reads each record into the place the list keeps it.
    friend void ReadImagesList(Archive &ar, CImagesList &list, bool extraText, LONG group,
                               DuplicateIdsReport *duplicates);

    // The data, made this list's own when another list shares it.
    DATA &own();

    bool m_changed = false;
    std::shared_ptr<DATA> m_data;
};

// Stored form: schema word 0x0100, two reserved 32-bit values, the count and the group's records in
// its order. The reader clears the whole list and adds every record read under the group; records
// read before a failure stay. Records whose ids compare equal are all kept and, with a report, their
// later ids reported after a complete read.
void ReadImagesList(Archive &ar, CImagesList &list, bool extraText, LONG group,
                    DuplicateIdsReport *duplicates = nullptr);
void WriteImagesList(Archive &ar, const CImagesList &list, bool extraText, LONG group);
