#pragma once
// COrdersActions: the nine find operations that the orders tools bar and frame call on the orders
// view, which passes them on to its pages. A page that keeps the matches of its last find answers
// the next and previous operations over them; every operation a page does not offer answers false
// or does nothing.
#include "platform/text/cstring.h"

class COrdersActions {
public:
    virtual ~COrdersActions() = default;

    // Each find selects and scrolls to its first match and answers whether anything was found;
    // false: nothing was selected.
    virtual bool FindSubject(const CString &subjectId) { return (void)subjectId, false; }
    virtual bool FindFamily(const CString &familyId) { return (void)familyId, false; }
    virtual bool FindFolder(const CString &folderId) { return (void)folderId, false; }
    // `customerId` as the document lists customers.
    virtual bool FindCustomer(const CString &customerId) { return (void)customerId, false; }
    // The orders whose key begins with `text`.
    virtual bool FindOrder(const CString &text) { return (void)text, false; }
    // Whether a later or an earlier match of the last find exists.
    virtual bool CanFindNext() { return false; }
    virtual bool CanFindPrevious() { return false; }
    virtual void FindNext() {}
    virtual void FindPrevious() {}
};
