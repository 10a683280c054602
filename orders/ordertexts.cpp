/*
 * Builds the display strings and row pictures for orders by looking up keys and ids in the
 * document. OrderTexts holds a reference to the document and one flag from the offer, so it must
 * not outlive the document and should be made anew for each pass. The public methods put their
 * results together from small private parts for package, target, image and customer. A lookup that
 * finds nothing mostly leaves its part out of the text instead of failing.
 */
#include "orders/ordertexts.h"

#include "document/document.h"
#include "foundation/text/localetext.h"
#include "model/orders/customertarget.h"
#include "model/orders/order.h"
#include "orders/orderobjects.h"
#include "platform/ui/resources.h"

#include <QStringList>

namespace {

constexpr LONG kPaper = 0;
constexpr LONG kOnline = 1;
constexpr LONG kTrunvel = 2;
constexpr LONG kDravik = 2;
constexpr LONG kSubjectTarget = 0;
constexpr LONG kFolderTarget = 1;
constexpr LONG kFamilyTarget = 4;

constexpr int kImageWidth = 10;
const QColor kImageMask(204, 255, 204);

// The values are indexes into the images that LoadOrderImages cuts from the strip, so their order
// must match the pictures in the bitmap.
enum OrderImage { kPaperImage, kOnlineImage, kOnlineDravikImage, kTrunvelImage };

CString copiesText(const COrderItem &item)
{
    // One copy or fewer adds nothing; 3 copies give " x3".
    return item.copies > 1 ? CString(" x") + CString(QString::number(item.copies)) : CString();
}

} // namespace

int GetOrderImage(const COrder &order)
{
    switch (order.GetSource()) {
    case kPaper:
        return kPaperImage;
    case kOnline:
        // The destination matters for online orders alone; the other sources have one picture
        // each.
        return order.GetDestination() == kDravik ? kOnlineDravikImage : kOnlineImage;
    case kTrunvel:
        return kTrunvelImage;
    default:
        return kNoOrderImage;
    }
}

std::vector<QImage> LoadOrderImages(UINT bitmap)
{
    std::vector<QImage> images;
    // The 32-bit format with alpha is needed for the colour comparison and for the transparency
    // set below. A missing bitmap gives an image of width 0, so the loop does not run and the list
    // is empty.
    const QImage strip = ui::Resources::Bitmap(bitmap).toImage().convertToFormat(QImage::Format_ARGB32);
    // Only full pictures are cut: a strip 45 pixels wide gives four, at x 0, 10, 20 and 30, and
    // the last 5 pixels are ignored.
    for (int x = 0; x + kImageWidth <= strip.width(); x += kImageWidth) {
        QImage image = strip.copy(x, 0, kImageWidth, strip.height());
        const QImage mask = image.createMaskFromColor(kImageMask.rgb(), Qt::MaskOutColor);
        image.setAlphaChannel(mask);
        images.push_back(image);
    }
    return images;
}

CString GetOrderText(const COrder &order)
{
    const CString date = order.date != 0 ? FormatShortDateText(order.date) : CString();
    // The separator starts with a blank even without a date, so key 118 with date 0 gives " #118".
    return date + " #" + order.key;
}

// The flag is read once here, so a change of the offer is not seen by an existing object.
OrderTexts::OrderTexts(CTheDocument &document) : m_document(document), m_packageTitles(document.GetOffer().Present) {}

bool OrderTexts::HasNamedCustomer(const COrder &order) const
{
    CCustomer customer;
    return namedCustomer(order, customer);
}

// Fills customer as a by-product, so GetCustomerText need not read the record twice. Without a
// customer key it answers false and leaves customer untouched. When the key has no record, the
// caller's record goes into the last test as it came.
bool OrderTexts::namedCustomer(const COrder &order, CCustomer &customer) const
{
    if (order.customerKey.IsEmpty())
        return false;
    const CString id = m_document.FindCustomerByKey(order.customerKey);
    if (!id.IsEmpty())
        customer = m_document.GetCustomer(id);
    return GetTargetObjectType(customer, false) == 0;
}

CString OrderTexts::GetCustomerText(const COrder &order) const
{
    // A non-paper order without a named customer keeps this empty, and at most the set's name is
    // shown. An online order with key K7 in the set Spring gives "K7: Last, First [Spring]".
    CString text;
    CCustomer customer;
    if (namedCustomer(order, customer)) {
        const CString name = customer.Lastname + ", " + customer.Firstname;
        text = order.GetSource() == kPaper ? name : order.customerKey + ": " + name;
    } else if (order.GetSource() == kPaper) {
        text = objectText(order.customer);
    }
    if (!order.preOrderSet.IsEmpty()) {
        // The blank only separates two parts; a set name standing alone gets none in front.
        if (!text.IsEmpty())
            text += " ";
        text += "[" + m_document.GetPreOrderSetName(order.preOrderSet) + "]";
    }
    return text;
}

CString OrderTexts::packageText(const COrderItem &item) const
{
    if (m_packageTitles)
        return m_document.GetPackageTitle(item.packageKey);
    return item.packageCode + ": " + item.packageName;
}

CString OrderTexts::GetItemText(const COrderItem &item) const
{
    return packageText(item) + copiesText(item);
}

CString OrderTexts::GetTextLabel(const COrderItem &item, const CString &name) const
{
    // The copies come last, after the text's name, unlike in GetItemText where they follow the
    // package directly.
    return packageText(item) + " | " + name + copiesText(item);
}

CString OrderTexts::objectText(const CObjectID &object) const
{
    const CString folderId = m_document.GetObjectHomeFolder(object);
    const CString name = m_document.GetObjectName(object);
    return folderId.IsEmpty() ? name : name + " (" + m_document.GetFolderName(folderId) + ")";
}

CString OrderTexts::targetText(const COrderItem &item) const
{
    // The identification is added in braces for subjects and families. A folder target leaves it
    // out, and an unknown target type shows it alone after "? ".
    const COrderItemIdentifiyObject &identification = item.GetIdentification();
    const CString identified = identification.HasData() ? " { " + identification.GetText() + " }" : CString();
    switch (item.targetType) {
    case kSubjectTarget:
        // Items store keys while the document's names are asked for by id, so each key is turned
        // into an id first.
        return objectText(CObjectID(kSubjectType, m_document.FindItemByKey(item.targetKey))) + identified;
    case kFolderTarget:
        return m_document.GetObjectName(CObjectID(kFolderType, m_document.FindFolderByKey(item.targetKey)));
    case kFamilyTarget:
        return objectText(CObjectID(kFamilyType, m_document.FindFamilyByKey(item.targetKey))) + identified;
    default:
        return identification.HasData() ? "? " + identification.GetText() : CString();
    }
}

CString OrderTexts::imageText(const COrderItem &item) const
{
    const COrderComponentImages images = item.GetAllImages();
    // With no image or with several there is no single one to describe, so nothing is added.
    if (images.size() != 1)
        return CString();
    const CString imageId = m_document.FindImageByKey(images.front().imageKey);
    const CString backgroundId = m_document.FindBackgroundByKey(images.front().backgroundKey);
    if (imageId.IsEmpty() && backgroundId.IsEmpty())
        return CString();
    CString text(" - ");
    if (!imageId.IsEmpty()) {
        // Poses are preferred, and the image number is used only when there are none. Number 12
        // without poses on background B3 gives " - #12 / B3".
        QStringList poses;
        for (const CString &pose : m_document.GetImagePose(imageId))
            poses.append(pose.qstring());
        const int number = m_document.GetImageNumber(imageId);
        if (!poses.isEmpty())
            text += CString(poses.join(QStringLiteral(" \u00B7 ")));
        else if (number != 0)
            text += CString("#") + CString(QString::number(number));
    }
    if (!imageId.IsEmpty() && !backgroundId.IsEmpty())
        text += " / ";
    if (!backgroundId.IsEmpty())
        text += m_document.GetBackgroundCode(backgroundId);
    return text;
}

CString OrderTexts::GetItemTargetText(const COrder &order, const COrderItem &item) const
{
    // A paper order without a named customer shows ".." in place of the target; its image text is
    // still added.
    const CString target = order.GetSource() != kPaper || HasNamedCustomer(order) ? targetText(item) : CString("..");
    return target + imageText(item);
}
