#pragma once
// Global ids of job objects: the byte text by which other jobs and the database find a subject, a
// family or a folder. They are made from the object's id on first use and never stored in the job file.
#include "platform/text/cstring.h"

#include <string>

// The global id of an object id: an id of exactly 22 characters (already a key) is taken unchanged,
// any other is digested: MD5 of its ANSI bytes in the 22-character key form. An empty id gives an
// empty global id.
std::string MakeObjectGid(const CString &id);

// The global id of a record with members `id` and `gid`, made and kept in the record when it is
// still empty.
template <class Record> const std::string &GetObjectGid(Record &record)
{
    if (record.gid.empty())
        record.gid = MakeObjectGid(record.id);
    return record.gid;
}
