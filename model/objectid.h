#pragma once
// Object identifiers: the key of a job object, its type code, the order of ids in every id-keyed map,
// and the stored forms of ids in records.
#include "foundation/archive.h"
#include "platform/cstring.h"

// A job object: its type code (1 folder, 2 item, 4 family, 6 image) and its key.
struct CObjectID {
    CObjectID() = default;
    CObjectID(DWORD type, const CString &id) : type(type), id(id) {}

    DWORD type = 0;
    CString id;

    friend bool operator==(const CObjectID &a, const CObjectID &b) { return a.type == b.type && a.id == b.id; }
    friend bool operator!=(const CObjectID &a, const CObjectID &b) { return !(a == b); }
};

// The order of ids: ids that are decimal numbers of at most 10 characters come first by their 32-bit
// value, then all other ids by UTF-16 code unit.
struct IdLess {
    bool operator()(const CString &a, const CString &b) const;
};

// A bare id: schema word 0x0100, then the id as a stored string.
void ReadId(Archive &ar, CString &id);
void WriteId(Archive &ar, const CString &id);
// A full identifier: schema word with version 1 and the type code in the low byte, then the id.
void ReadObjectID(Archive &ar, CObjectID &objectId);
// A type code above 255 has no place in the schema word: Archive::BadSchema, nothing written.
void WriteObjectID(Archive &ar, const CObjectID &objectId);

// The order of object identifiers: by type code, then IdLess of the id.
struct CObjectIDLess {
    bool operator()(const CObjectID &a, const CObjectID &b) const
    {
        return a.type != b.type ? a.type < b.type : IdLess()(a.id, b.id);
    }
};
