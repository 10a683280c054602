#pragma once
// What the order and order-item info sources share: the readings of template text they make (a
// picture holder's "index" and an "a:b" reference), the lists they answer and the home folder of
// an item's target. Internal to the info sources.
#include "model/orders/order.h"
#include "platform/text/cstring.h"

#include <set>

class CTheDocument;

namespace infosource {

// Target types of an order item that have a home folder.
constexpr LONG kSubjectTarget = 0;
constexpr LONG kFolderTarget = 1;
constexpr LONG kFamilyTarget = 4;

// The item, counting from 0, that a picture holder's "index" names: an empty text is the first
// item; otherwise one leading "#" is dropped and the rest read as a decimal whole number (blanks
// around it allowed, anything else counts as 0) counting from 1. -1 (or below) names no item.
int ContextItemIndex(const CString &text);

// "a:b" read as two delimited fields at ":" (quoted fields as NextCsvField reads them): the first
// field and the one after it, which is empty for a name without ":".
void SplitQualifiedName(const CString &name, CString &first, CString &second);

// The texts (already without repeats, in code-unit order) joined with "; ".
CString JoinedList(const std::set<CString> &texts);

// The text with every line feed replaced by the separator.
CString LinesJoined(const CString &text, const CString &separator);

// First name, one space, last name (the space also when a part is empty).
CString FullName(const CString &first, const CString &last);

// The list of the names of the images' pictures, and of their backgrounds' codes.
CString ImageNamesList(CTheDocument &document, const COrderComponentImages &images);
CString BackgroundCodesList(CTheDocument &document, const COrderComponentImages &images);

// The home folder of a subject or family target; empty for one without and for other targets.
CString TargetHomeFolder(CTheDocument &document, LONG targetType, const CString &targetKey);

} // namespace infosource
