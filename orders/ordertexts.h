#pragma once
// The texts and pictures the orders pages show for an order and its items, read through the
// document: the order's date and key, its customer, the package and copies of an item, whom the item
// is for with its image's poses and background, and the label of an item's text.
#include "platform/text/cstring.h"

#include <QImage>
#include <vector>

class CTheDocument;
struct CCustomer;
struct CObjectID;
struct COrder;
struct COrderItem;

// Pictures of the orders pages' image list (bitmap 832), by the order's kind.
constexpr int kNoOrderImage = -1;
int GetOrderImage(const COrder &order);
// The images of a strip of row pictures (bitmap 832 the order kinds), 10 pixels wide each, with the
// mask colour transparent; none when the bitmap is not among the resources.
constexpr UINT kOrderImagesBitmap = 832;
std::vector<QImage> LoadOrderImages(UINT bitmap = kOrderImagesBitmap);

// The date in the user's short date form (nothing for date 0), " #" and the key.
CString GetOrderText(const COrder &order);

// What the orders pages need of the document for one pass over many orders; the offer is read once.
class OrderTexts {
public:
    explicit OrderTexts(CTheDocument &document);

    // Whether the order names its customer: a customer key whose record's user name names no job
    // object.
    bool HasNamedCustomer(const COrder &order) const;
    // The named customer ("last, first" for paper orders, else "key: last, first"), else for a
    // paper order the object it was entered for with its home folder in parentheses; then
    // " [set]" when the order belongs to a pre-order set.
    CString GetCustomerText(const COrder &order) const;
    // The package (its title from the offer when the job has one, else "code: name") and " xN"
    // for more than one copy.
    CString GetItemText(const COrderItem &item) const;
    // Whom the item is for (".." for a paper order without a named customer) and its one image's
    // poses or number and background.
    CString GetItemTargetText(const COrder &order, const COrderItem &item) const;
    // The package, " | ", the text's name and " xN" for more than one copy.
    CString GetTextLabel(const COrderItem &item, const CString &name) const;

private:
    // HasNamedCustomer, with the customer record read (an empty one for a key the job lacks).
    bool namedCustomer(const COrder &order, CCustomer &customer) const;
    CString packageText(const COrderItem &item) const;
    CString targetText(const COrderItem &item) const;
    CString imageText(const COrderItem &item) const;
    // The object's name and, when it has a home folder, " (folder)".
    CString objectText(const CObjectID &object) const;

    CTheDocument &m_document;
    bool m_packageTitles;
};
