#pragma once
// The bytes that page digests feed for detail values: each field's name, ",", its value as text and
// ";" (texts UTF-16LE, the marks single bytes), and four zero bytes for an object the job lacks. A
// page that digests one subject's details several times keeps these bytes instead of reading the
// details again.
#include "platform/text/cstring.h"

class CDetailsFields;
class CDetailsValues;
class CTheDocument;
class DigestFeed;

// The four zero bytes of an object the job lacks.
void FeedMissingObject(DigestFeed &feed);
void FeedDetailValues(DigestFeed &feed, const CDetailsFields &fields, const CDetailsValues &values);
// The subject's detail values; FeedMissingObject for a subject the job lacks.
void FeedSubjectDetails(DigestFeed &feed, CTheDocument &document, const CString &subjectId);
// The folder's name, "," and its detail values; FeedMissingObject for a folder the job lacks.
void FeedFolderDetails(DigestFeed &feed, CTheDocument &document, const CString &folderId);
