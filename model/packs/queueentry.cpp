/*
 * Converts queue entries to and from two stored records, the entry record and the extension that
 * can follow it. The entry reader branches on the stored version and gives the fields a version
 * lacks their defaults; the writers produce one fixed version. The sheet block lies in the entry
 * record for a sheet and in the extension for other kinds, so the extension must be read after the
 * entry record and into the same entry, whose kind tells where the block is. Reader and writer of
 * a record must keep the same field order, since nothing in the data names a field.
 */
#include "model/packs/queueentry.h"

#include "model/details/detailsvalues.h"

#include <stdexcept>

namespace {

enum : DWORD { OwnerTypeOfText = 3, ObjectTypeImage = 6 };
// The extension record's version: 2 added the page texts.
constexpr int kExtensionVersion = 2;

void readCopiesBlock(Archive &ar, CQueueEntry &entry)
{
    // The block has a schema word of its own, checked apart from the version of the surrounding
    // entry.
    ar.ReadKnownSchema(1, __FILE__, __LINE__);
    ReadId(ar, entry.layout);
    ReadId(ar, entry.item);
    // The entry has no field for these values, but they must be consumed, or copies and status
    // would be read from the wrong place.
    CDetailsValues dropped;
    ReadDetailsValues(ar, dropped);
    ar.ReadDword(entry.copies);
    ar.ReadDword(entry.status);
}

void writeCopiesBlock(Archive &ar, const CQueueEntry &entry)
{
    ar.WriteSchema(0x0100);
    WriteId(ar, entry.layout);
    WriteId(ar, entry.item);
    // Fills the place that readCopiesBlock reads and drops.
    WriteDetailsValues(ar, CDetailsValues());
    ar.WriteDword(entry.copies);
    ar.WriteDword(entry.status);
}

void readSheetBlock(Archive &ar, CQueueEntry &entry)
{
    ReadSheetDesigns(ar, entry.sheetDesigns);
    ar.ReadDword(entry.sheetIndex);
    ar.ReadDword(entry.sheetCount);
}

void writeSheetBlock(Archive &ar, const CQueueEntry &entry)
{
    WriteSheetDesigns(ar, entry.sheetDesigns);
    ar.WriteDword(entry.sheetIndex);
    ar.WriteDword(entry.sheetCount);
}

// The texts of the extension record, in stored order.
std::vector<CString CQueueEntry::*> extensionTexts()
{
    // Pointers to members let the reader and the writer walk the same list, so their order cannot
    // drift apart. Moving, adding or removing a name here changes the stored form.
    return {&CQueueEntry::productCode,     &CQueueEntry::productDescription,
            &CQueueEntry::packageCode,     &CQueueEntry::packageName,
            &CQueueEntry::featuredSubject, &CQueueEntry::image,
            &CQueueEntry::background,      &CQueueEntry::version};
}

std::vector<CString CQueueEntry::*> orderTexts()
{
    return {&CQueueEntry::orderKey, &CQueueEntry::orderItemKey, &CQueueEntry::orderCustomer,
            &CQueueEntry::deliveryCode};
}

} // namespace

CObjectID CQueueEntry::GetObjectAt(int index) const
{
    // A negative index turns into a huge size_t, so at() rejects it just as it does an index past
    // the end.
    return CObjectID(DWORD(objectsType), objects.at(size_t(index)));
}

void ReadQueueEntry(Archive &ar, CQueueEntry &entry, DWORD oldObjectType)
{
    // The shift leaves the high byte: 0x0700 gives 7, the number the branches below compare.
    const int version = ar.ReadKnownSchema(8, __FILE__, __LINE__) >> 8;
    ReadId(ar, entry.key);
    LONG storedKind = 0;
    ar.ReadInt32(storedKind);
    // A stored 1 becomes -1 in a version 5 record and stays 1 in a version 6 record; a stored 3
    // stays 3 in both.
    entry.kind = version >= 6 || (storedKind != 0 && storedKind != 1) ? storedKind : CQueueEntry::KindByObject;
    if (version >= 6) {
        ReadObjectID(ar, entry.object);
    } else {
        ReadId(ar, entry.object.id);
        // A bare id carries no type, so the caller has to supply it.
        entry.object.type = oldObjectType;
    }
    if (version >= 2)
        ar.ReadString(entry.pose);
    if (version >= 6) {
        ReadObjectID(ar, entry.owner);
    } else if (version >= 3) {
        CString owner;
        ar.ReadString(owner);
        entry.owner = owner.IsEmpty() ? CObjectID() : CObjectID(OwnerTypeOfText, owner);
    }
    // Below version 4 neither branch runs, and objectsType and objects keep what the caller passed
    // in; a reused entry would carry its old ids over.
    if (version >= 6)
        ar.ReadInt32(entry.objectsType);
    else if (version >= 4)
        entry.objectsType = LONG(ObjectTypeImage);
    if (version >= 4) {
        DWORD count = 0;
        ar.ReadDword(count);
        entry.objects.clear();
        // Grows as ids arrive: the count never sizes an allocation.
        for (DWORD i = 0; i < count; ++i) {
            CString id;
            ReadId(ar, id);
            entry.objects.push_back(id);
        }
    }
    // The stored kind 3 is never mapped to -1, so this test agrees with the one on entry.kind in
    // the extension reader, and the block is read exactly once.
    if (storedKind == CQueueEntry::KindSheet)
        readSheetBlock(ar, entry);
    readCopiesBlock(ar, entry);
    // Reset before the version checks, so that an older record leaves no earlier values here. The
    // output kind and the two sizes are in no version of this record; the extension supplies them.
    entry.compositePage.Empty();
    entry.groupPage.Empty();
    entry.subject = CObjectID();
    entry.outputKind = entry.dpi = entry.size1 = entry.size2 = 0;
    entry.email.Empty();
    entry.view.Empty();
    if (version >= 7) {
        ReadId(ar, entry.compositePage);
        ReadId(ar, entry.groupPage);
        ReadObjectID(ar, entry.subject);
        ar.ReadInt32(entry.dpi);
        ar.ReadString(entry.email);
    }
    if (version >= 8)
        ar.ReadString(entry.view);
}

void ReadQueueEntry(QueueArchive &ar, CQueueEntry &entry)
{
    ReadQueueEntry(ar, entry, ar.objectType);
}

void WriteQueueEntry(Archive &ar, const CQueueEntry &entry)
{
    ar.WriteSchema(0x0800);
    WriteId(ar, entry.key);
    // The kind is signed but goes out as 32 raw bits: -1 is written as 0xFFFFFFFF, which ReadInt32
    // takes back as -1.
    ar.WriteDword(entry.kind);
    WriteObjectID(ar, entry.object);
    ar.WriteString(entry.pose);
    WriteObjectID(ar, entry.owner);
    ar.WriteDword(entry.objectsType);
    ar.WriteDword(DWORD(entry.objects.size()));
    for (const CString &id : entry.objects)
        WriteId(ar, id);
    if (entry.kind == CQueueEntry::KindSheet)
        writeSheetBlock(ar, entry);
    writeCopiesBlock(ar, entry);
    WriteId(ar, entry.compositePage);
    WriteId(ar, entry.groupPage);
    WriteObjectID(ar, entry.subject);
    ar.WriteDword(entry.dpi);
    ar.WriteString(entry.email);
    ar.WriteString(entry.view);
}

void ReadQueueEntryExtension(Archive &ar, CQueueEntry &entry)
{
    const WORD schema = ar.ReadKnownSchema(kExtensionVersion, __FILE__, __LINE__);
    ar.ReadString(entry.queueKey);
    ar.ReadInt32(entry.number);
    ar.ReadString(entry.customer);
    for (LONG *value : {&entry.outputKind, &entry.size1, &entry.size2})
        ar.ReadInt32(*value);
    for (CString CQueueEntry::*text : extensionTexts())
        ar.ReadString(entry.*text);
    ar.ReadInt32(entry.source);
    ar.ReadQword(entry.time);
    LONG timeStatus = 0;
    ar.ReadInt32(timeStatus);
    // The range is checked before the cast, so the enum holds just 0, 1 or 2; a stored 3 or -1
    // raises instead.
    if (timeStatus < CQueueEntry::TimeValid || timeStatus > CQueueEntry::TimeNull)
        throw Archive::BadSchema(__FILE__, __LINE__);
    entry.timeStatus = CQueueEntry::TimeStatus(timeStatus);
    for (CString CQueueEntry::*text : orderTexts())
        ar.ReadString(entry.*text);
    DWORD count = 0;
    ar.ReadDword(count);
    entry.objectIds.clear();
    for (DWORD i = 0; i < count; ++i) {
        CString id;
        ReadId(ar, id);
        entry.objectIds.insert(id);
    }
    for (CString *text : {&entry.preOrderSet, &entry.printer, &entry.printerFamily})
        ar.ReadString(*text);
    // The counterpart of the test in ReadQueueEntry: a sheet already has its block from there, and
    // reading it again would consume the fields that follow.
    if (entry.kind != CQueueEntry::KindSheet)
        readSheetBlock(ar, entry);
    // Cleared ahead of the early return, so a 0x0100 record (1 < 2) leaves the entry without
    // texts.
    entry.texts.clear();
    if ((schema >> 8) < kExtensionVersion)
        return;
    DWORD textCount = 0;
    ar.ReadDword(textCount);
    for (DWORD i = 0; i < textCount; ++i) {
        CString name, text;
        ar.ReadString(name);
        ar.ReadString(text);
        // The map ignores case, so a later name replaces the text of an equal one: "Size" and then
        // "SIZE" leave one key, "Size", with the second text.
        entry.texts[name] = text;
    }
}

void WriteQueueEntryExtension(Archive &ar, const CQueueEntry &entry)
{
    ar.WriteSchema(kExtensionVersion << 8);
    ar.WriteString(entry.queueKey);
    ar.WriteDword(entry.number);
    ar.WriteString(entry.customer);
    for (LONG value : {entry.outputKind, entry.size1, entry.size2})
        ar.WriteDword(value);
    for (CString CQueueEntry::*text : extensionTexts())
        ar.WriteString(entry.*text);
    ar.WriteDword(entry.source);
    ar.WriteQword(entry.time);
    ar.WriteDword(LONG(entry.timeStatus));
    for (CString CQueueEntry::*text : orderTexts())
        ar.WriteString(entry.*text);
    ar.WriteDword(DWORD(entry.objectIds.size()));
    for (const CString &id : entry.objectIds)
        WriteId(ar, id);
    for (const CString *text : {&entry.preOrderSet, &entry.printer, &entry.printerFamily})
        ar.WriteString(*text);
    if (entry.kind != CQueueEntry::KindSheet)
        writeSheetBlock(ar, entry);
    ar.WriteDword(DWORD(entry.texts.size()));
    for (const auto &[name, text] : entry.texts) {
        ar.WriteString(name);
        ar.WriteString(text);
    }
}
