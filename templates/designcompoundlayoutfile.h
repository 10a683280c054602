#pragma once
// The compound layout file (by convention ".cmp"): pack-layout template files printed one after
// another on one long page, the paper width across them, their direction and the texts by which the
// layout is listed among the pack layouts. The program only reads these files.
//
//   <QuorvaneDesign Type="CompoundLayout">
//     <CompoundLayout Description=".." Key=".." PriceCode=".." SizeCode=".." LimitCode=".."
//                     DefaultItem=".." PaperSize="12.5 inch" Orientation="LeftRight">
//       <Layout File="a.tgt" CutAfter="1"/> ...
//
// The reader is strict: element and attribute names and the "Type" value are compared without case;
// no name may carry a namespace or a prefix; text other than white space, an external entity (none
// is resolved, so a document declaring one is refused), an unknown element or attribute, a second
// CompoundLayout, a "CutAfter" other than "0" or "1" each make the file invalid. A component's "File" is relative to
// the layout's folder; backslashes in it separate folders, and a file that is absolute or climbs out of that folder
// makes the layout invalid.
#include "platform/text/cstring.h"

#include <cstdint>
#include <vector>

class CDesignLocation;

class DesignCompoundLayoutFile {
public:
    struct Component {
        CString file;         // as written in the file
        bool cutAfter = true; // cut the page after this component
    };
    struct PaperSize {
        int32_t units = 0; // 0 inches, 1 millimetres
        float value = 0;
    };
    enum Orientation : int32_t { LeftRight = 0, TopDown = 1 };

    // Reads the compound layout at a file location (kind 1) or a database row (kind 2, through the
    // location's blob source). True when it holds a valid layout, which this object then holds;
    // false (object cleared) when it does not, an empty row and a file that cannot be opened
    // included. Raises CMyException (source jzb/ostrel/designcompoundlayoutfile), leaving the object
    // cleared: E_FAIL "GetLastHRESULT()" for a file location without a path, 2
    // "ERROR_FILE_NOT_FOUND" for a missing row, E_INVALIDARG for another kind of location,
    // E_OUTOFMEMORY "hr" when the components do not fit in memory.
    // "PaperSize" and "Orientation" change the paper size and orientation this object had before
    // only as far as they are valid: a number, white space and "inch" or "mm" (any case) set value
    // and units; a number alone, or one not above 0, sets the value only; an orientation whose first
    // word is "LeftRight" or "TopDown" (any case) sets it, anything else leaves it.
    bool Read(const CDesignLocation &location);

    // Empties the folder, file name, texts and components; paper size and orientation stay.
    void Clear();

    // The path of a component of a layout read from a file: the folder and the component's file with
    // its backslashes as slashes, "." and ".." resolved. For a layout read from a database row the
    // file as written.
    CString ComponentPath(const Component &component) const;

    CString folder;   // the layout's folder with its final "/"; empty for a database row
    CString fileName; // the layout's file name; empty for a database row
    std::vector<Component> components;
    CString description;
    CString key;
    CString priceCode;
    CString sizeCode;
    CString limitCode;
    CString defaultItem;
    PaperSize paperSize;
    int32_t orientation = LeftRight;

    // The XML handler: the state machine over the reader's events.
    class Parser;
};
