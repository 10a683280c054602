#pragma once
// CQueueEntry: one entry of a print queue, one page production has to make (what it is made from,
// how many copies, its state and the order data it came from); the stored entry record of versions 1
// to 8 that job files keep, and the version-8 writer with an extension record for the fields that
// version 8 lacks.
#include "foundation/archive/archive.h"
#include "model/joblist.h"
#include "model/objectid.h"
#include "model/packs/sheetdesigns.h"
#include "model/subjects/itemsset.h"
#include "platform/text/cstring.h"
#include "platform/text/datetime.h"

#include <map>
#include <vector>

struct CQueueEntry {
    // Page kinds.
    enum : LONG {
        KindByObject = -1,
        KindCollage = 2,
        KindSheet = 3,
        KindGroupPage = 4,
        KindCompositePage = 5,
        KindImagePage = 6
    };
    // Status bits.
    enum : DWORD { StatusHeld = 0x1, StatusPrinted = 0x2 };
    // The status of `time`, as COleDateTime has it.
    enum TimeStatus : LONG { TimeValid = 0, TimeInvalid = 1, TimeNull = 2 };

    CString key;      // the pack page key; unique within the queue
    CString queueKey; // the queue holding the entry
    LONG kind = KindByObject;
    CObjectID object;     // what the page is made for
    LONG objectsType = 0; // the type of the ids in objects
    std::vector<CString> objects;
    LONG number = 0;  // the key as a number (database only)
    CString customer; // (database only)
    CObjectID owner;  // ticket (5), subject (2), family (4), folder (1); old records give 3
    LONG copies = 0;
    LONG outputKind = 0; // 0 none; 1 and 2 digital outputs
    LONG dpi = 0;
    LONG size1 = 0; // digital output size; -1 in both: none given
    LONG size2 = 0;
    CString email;
    CString productCode, productDescription, packageCode, packageName; // (database only)
    CString featuredSubject;                                           // (database only)
    CString pose;
    CString view;
    CString image, background; // (database only)
    CString layout;            // key of the pack layout
    CString item;              // key of the pack plate; empty for none
    CString groupPage;
    CString compositePage;
    CString version;            // (database only)
    CObjectID subject;          // the subject a group or composite page is made for
    CSheetDesigns sheetDesigns; // for a sheet
    LONG sheetIndex = -1;       // for a sheet: this page among the sheet's pages (-1 none), and their number
    LONG sheetCount = 0;
    DWORD status = 0;
    LONG source = 1; // 1 default, 2 pre-order, 3 order sources 1 and 2, 4 sources 3 and 4 (database only)
    DATE time = 0.0; // (database only)
    TimeStatus timeStatus = TimeValid;
    CString orderKey, orderItemKey, orderCustomer, deliveryCode; // (database only)
    CIdSet objectIds;                                            // (database only)
    CString preOrderSet;                                         // (database only)
    CString printer, printerFamily;                              // (database only)
    // The page's own texts by name (names without regard to case), which its fields answer first.
    std::map<CString, CString, NoCaseLess> texts;

    // {objectsType, the index-th id of objects}; an index outside them raises std::out_of_range.
    CObjectID GetObjectAt(int index) const;
};

// The stored entry, versions 1 to 8 (schema word, only its high byte counts; another version raises
// Archive::BadSchema): key (bare id); stored kind (int32; before version 6 a stored 0 or 1 is kind -1);
// object (object id from version 6, before it a bare id whose type is `oldObjectType`); pose (string,
// from 2); owner (object id from 6; a string for versions 3 to 5, {3, text} or {0, ""} when empty);
// objects type (int32 from 6; 6 for versions 4 and 5); objects count (uint32) and bare ids (from 4);
// when the stored kind is 3 the sheet designs record and two int32 (index, count); the copies block
// (schema word version 1, layout, item, detail values read and dropped, copies, status); from 7
// composite page, group page (bare ids), subject (object id), DPI (int32), e-mail; in 8 the view.
// Reads into `entry`, which the caller makes default; fields older versions lack get their defaults.
// A short read raises Archive::EndOfFile and leaves the entry incomplete.
void ReadQueueEntry(Archive &ar, CQueueEntry &entry, DWORD oldObjectType);
// The same with the queue archive's object type for old records.
void ReadQueueEntry(QueueArchive &ar, CQueueEntry &entry);
// Writes the version-8 record; the copies block's detail values are empty. A type code above 255 in
// an object id raises Archive::BadSchema.
void WriteQueueEntry(Archive &ar, const CQueueEntry &entry);

// The record after a version-8 entry in the page-list form, schema word 0x0200 then: queue key, number,
// customer, output kind, size 1, size 2, product code and description, package code and name,
// featured subject, image, background, version, source, time (double), time status (int32), order
// key, order item key, order customer, delivery code, object ids (uint32 count, bare ids), pre-order
// set, printer, printer family (strings; numbers int32); then, when the kind is not 3 (whose entry
// record holds them), the sheet designs record, sheet index and sheet count. From schema word 0x0200
// the page texts follow: their count (uint32), then each name and text. A record of 0x0100 has none.
void ReadQueueEntryExtension(Archive &ar, CQueueEntry &entry);
void WriteQueueEntryExtension(Archive &ar, const CQueueEntry &entry);
