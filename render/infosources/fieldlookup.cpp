/*
 * Supplies the lookup steps that the info sources combine into their answers. Computed fields come
 * as text: ObjectComputedText tries a table of picture fields, then the order fields, and reports
 * whether it knew the name separately from whether the text is empty. Detail fields come as a
 * VARIANT: FindDetailValue tries one set of details, FolderChain repeats that from a folder
 * upwards, and FindInJobOrDocument ends the search with the document's own answer. The state kept
 * between calls is the list of folder details in a FolderChain.
 */
#include "render/infosources/fieldlookup.h"
#include "document/document.h"
#include "document/orders/preordertexts.h"

#include "foundation/text/localetext.h"

#include <QString>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <set>

namespace infosource {

namespace {

// The image list code of the job's individual pictures.
constexpr int kIndividualPictures = -2;
// The set filters of the order fields: the default set, and every set.
const CString kDefaultSet;
const CString kEverySet(u"*");

CString decimal(long long n)
{
    return CString(QString::number(n));
}

// The digits of the picture count, computed in single precision as the stored templates expect:
// the count and its logarithm each pass through a float.
int countDigits(int imageCount)
{
    // The count must be above 0, as the logarithm of 0 is minus infinity and has no int value. 999
    // gives about 2.9996, so 3 digits, and 1000 gives 3, so 4. The rounding to float shows at
    // 9999999: its logarithm becomes exactly 7 and the result is 8.
    const float count = float(imageCount);
    const float logarithm = float(std::log10(double(count)));
    return int(std::trunc(logarithm)) + 1;
}

CString joined(const PoseSet &poses, const CString &separator)
{
    CString text;
    for (const CString &pose : poses) {
        // Tests the text so far, not the position, so empty entries at the front leave no
        // separator behind them.
        if (!text.IsEmpty())
            text += separator;
        text += pose;
    }
    return text;
}

// The picture fields every object answers from its picture.
using PictureField = CString (*)(CTheDocument &document, const CString &imageId);
// The lambdas capture nothing, which is what lets them convert to the plain function pointers of
// the table.
const std::pair<std::string_view, PictureField> kPictureFields[] = {
    {"imageno", [](CTheDocument &d, const CString &id) { return decimal(d.GetImageNumber(id)); }},
    {"imageno0",
     [](CTheDocument &d, const CString &id) {
         return PaddedImageNumber(d.GetImageNumber(id), d.GetImageCount(kIndividualPictures));
     }},
    {"imagetag", [](CTheDocument &d, const CString &id) { return d.GetImageTag(id, false); }},
    {"imagefilename", [](CTheDocument &d, const CString &id) { return FileNamePart(d.GetImageTag(id, true)); }},
    {"imagepathfilename", [](CTheDocument &d, const CString &id) { return d.GetImageFile(id); }},
    {"pose", [](CTheDocument &d, const CString &id) { return joined(d.GetImagePose(id), CString(u"; ")); }},
};

// The text of a picture field; empty without a picture.
bool pictureText(CTheDocument &document, const std::function<CString()> &imageOf, const CString &field,
                 CString &text)
{
    for (const auto &[name, read] : kPictureFields)
        if (NameIs(field, name)) {
            // The picture is asked for after the name has matched, and once per lookup. Without a
            // picture the field still counts as recognised, so the order fields are not tried for
            // it.
            const CString imageId = imageOf();
            text = imageId.IsEmpty() ? CString() : read(document, imageId);
            return true;
        }
    return false;
}

// The text of an order or retouch field of the object.
bool orderText(CTheDocument &document, const CObjectID &object, const CString &field, CString &text)
{
    // Without orders under the filter the cost is an empty text, not a formatted zero. "orderpaid"
    // below keeps the same distinction: empty without orders, "0" for orders whose paid state is
    // 0.
    const auto cost = [&](const CString &filter) {
        return HasOrders(document, object, filter) ? FormatCurrencyText(GetOrdersCost(document, object, filter))
                                                   : CString();
    };
    if (NameIs(field, "order"))
        text = document.IsDatabaseJob() ? document.GetObjectOrdersDescription(object, kEverySet)
                                        : GetOrderSummary(document, object, kEverySet);
    else if (NameIs(field, "retouch"))
        text = document.IsRetouchPending(object) ? CString(u"1") : CString(u"0");
    else if (NameIs(field, "ordercode"))
        text = GetOrderCodes(document, object, kDefaultSet);
    else if (NameIs(field, "orderscode"))
        text = GetOrderCodes(document, object, kEverySet);
    else if (NameIs(field, "orderdecoded", "orderdescription", "package"))
        text = GetPreOrderDescription(document, object, kDefaultSet);
    else if (NameIs(field, "ordersdecoded", "ordersdescription", "packages"))
        text = GetPreOrderDescription(document, object, kEverySet);
    else if (NameIs(field, "ordercost"))
        text = cost(kDefaultSet);
    else if (NameIs(field, "orderscost"))
        text = cost(kEverySet);
    else if (NameIs(field, "orderpaid"))
        text = !HasOrders(document, object, kDefaultSet)         ? CString()
               : document.GetPaidState(object, kDefaultSet) != 0 ? CString(u"1")
                                                                 : CString(u"0");
    else if (NameIs(field, "ordercomment"))
        text = document.GetPaymentComment(object, kDefaultSet);
    else
        return false;
    return true;
}

} // namespace

void PutText(VARIANT *value, const CString &text)
{
    // The new string is built before the old value is released. VariantClear reads the type of the
    // old value, so the caller must pass an initialised VARIANT.
    Variant answer(text);
    VariantClear(value);
    *value = answer.detach();
}

CDetails JobDetails(CTheDocument &document)
{
    return CDetails{*document.GetFileDetailFields(), document.GetJobDetails()};
}

CDetails FolderDetails(CTheDocument &document, const CString &folderId)
{
    // A store may refuse the details of a folder it does not have; such a folder has none.
    return CDetails{*document.GetFolderDetailFields(),
                    document.FolderExists(folderId) ? document.GetFolderDetails(folderId) : CDetailsValues()};
}

bool FindDetailValue(CTheDocument &document, const CDetails &details, const CString &field, UINT32 flags,
                     VARIANT *value, int kind)
{
    Variant found;
    if (!document.GetDetailValue(details, field, flags, &found, kind) || found.isEmpty())
        return false;
    VariantClear(value);
    *value = found.detach();
    return true;
}

FolderChain::FolderChain(const CString &folderId, const CDetails &details) : m_start(folderId)
{
    if (!folderId.IsEmpty())
        m_folders.push_back(details);
}

bool FolderChain::Find(CTheDocument &document, const CString &field, UINT32 flags, VARIANT *value, int kind)
{
    if (!m_read && !m_start.IsEmpty()) {
        // Parents are added behind the folder's own details, nearest first, so the nearest folder
        // with a value wins. The start is in visited from the beginning: if A has parent B and B
        // has parent A, B is added, then A fails to insert and the walk ends.
        std::set<CString> visited{m_start};
        for (CString id = document.GetFolderParent(m_start); !id.IsEmpty() && visited.insert(id).second;
             id = document.GetFolderParent(id))
            m_folders.push_back(FolderDetails(document, id));
    }
    m_read = true;
    for (const CDetails &folder : m_folders)
        if (FindDetailValue(document, folder, field, flags, value, kind))
            return true;
    return false;
}

bool FindInJobOrDocument(CTheDocument &document, std::initializer_list<const CDetails *> details, const CString &field,
                         UINT32 flags, VARIANT *value, int kind)
{
    for (const CDetails *step : details)
        if (FindDetailValue(document, *step, field, flags, value, kind))
            return true;
    return document.GetValue(nullptr, field, flags, value, kind);
}

CString FileNamePart(const CString &path)
{
    // The right-most separator of the three kinds counts: in "C:\a/b.jpg" they stand at 4, 1 and
    // 2, so the name starts at 5. Without a separator cut stays -1 and the whole path is returned.
    int cut = -1;
    for (const char16_t separator : {u'/', u':', u'\\'})
        cut = std::max(cut, path.ReverseFind(separator));
    return path.Mid(cut + 1);
}

CString PaddedImageNumber(int number, int imageCount)
{
    if (imageCount <= 0)
        return decimal(number);
    char text[32];
    // The precision is a minimum and cuts nothing off: number 7 with a count of 120 gives "007",
    // and number 1500 with the same count gives "1500".
    std::snprintf(text, sizeof text, "%.*d", countDigits(imageCount), number);
    return CString(text);
}

bool ObjectComputedText(CTheDocument &document, const CObjectID &object, const std::function<CString()> &imageId,
                        const CString &field, CString &text)
{
    return pictureText(document, imageId, field, text) || orderText(document, object, field, text);
}

} // namespace infosource
