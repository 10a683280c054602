#include "print/cutter/zkrcutterheaderpage.h"

#include "foundation/text/md5.h"
#include "imaging/include/hvz/textitem.h"
#include "platform/com/comclasses.h"
#include "platform/com/comerror.h"
#include "platform/com/variant.h"

#include <QString>

#include <algorithm>
#include <iterator>

namespace {

constexpr int kInches = 3;
constexpr int kRelative = 2;
// The batch text's frame, in fractions of the page.
constexpr hvzImage::THvzFrame kTextFrame{kRelative, 0.5, 0.5, 0.2, 0.75, 0};
constexpr char16_t kFace[] = u"Courier New";
// Hashed before the batch number, its terminating zero included.
constexpr char kDigestPrefix[] = "cutterheader/";

// The text item holding "Batch <number>"; null when the component offers none.
ComPtr<IImage> batchText(int batch)
{
    ComPtr<ITextItem> text;
    const HRESULT hr =
        CoCreateInstance(CLSID_TextItem, nullptr, CLSCTX_ALL, ITextItem::iid(), reinterpret_cast<void **>(text.put()));
    if (hr == REGDB_E_CLASSNOTREG || hr == E_NOINTERFACE)
        return nullptr;
    ComCheck(hr);
    CharFormat96 format;
    format.mask = CharFormat96::MaskFace;
    std::copy(std::begin(kFace), std::end(kFace), format.face);
    ComCheck(text->SetInsertionFormat(&format));
    const std::u16string label = QStringLiteral("Batch %1").arg(batch).toStdU16String();
    ComCheck(text->SetText(label.c_str(), LONG(label.size())));
    // At the item's own size the text is as tall as its frame and only the first letter shows: it
    // is drawn at the largest size at which the whole text fits.
    ComPtr<ITextItem2> layout;
    if (SUCCEEDED(text.query(layout)))
        ComCheck(layout->SetFitToFrame(TRUE));
    ComPtr<IImage> item;
    ComCheck(text.query(item));
    return item;
}

// An image document of the page's size with the batch text in its middle.
ComPtr<IImage> headerPicture(int batch, const hvzImage::THvzSize &size)
{
    ComPtr<IImageItems> items;
    ComCheck(CoCreateInstance(CLSID_ImageDocument, nullptr, CLSCTX_ALL, IImageItems::iid(),
                              reinterpret_cast<void **>(items.put())));
    ComPtr<IImage> picture;
    ComCheck(items.query(picture));
    const PageSize pageSize{size.units, size.w, size.h, size.rotation};
    ComCheck(picture->SetSize(&pageSize));
    if (const ComPtr<IImage> text = batchText(batch))
        ComCheck(items->Add(Variant(u""), nullptr, &kTextFrame, nullptr, text.get()));
    return picture;
}

} // namespace

CZKRCutter::CHeaderPage::CHeaderPage(int batch, float width)
    : CPage(nullptr), m_batch(batch), m_size{kInches, double(width), kHeight, 0},
      m_picture(headerPicture(batch, m_size))
{
    m_cutMarks.Horizontal = false;
}

CZKRCutter::CHeaderPage::~CHeaderPage() = default;

PageDigest CZKRCutter::CHeaderPage::GetDigest()
{
    const auto number = uint32_t(m_batch);
    const uint8_t littleEndian[] = {uint8_t(number), uint8_t(number >> 8), uint8_t(number >> 16),
                                    uint8_t(number >> 24)};
    MD5_CTX md5;
    MD5Init(&md5);
    MD5Update(&md5, kDigestPrefix, sizeof kDigestPrefix);
    MD5Update(&md5, littleEndian, sizeof littleEndian);
    PageDigest digest;
    MD5Final(&md5, digest.data());
    return digest;
}

CString CZKRCutter::CHeaderPage::GetDescription()
{
    return CString(QStringLiteral("Cutter batch %1").arg(m_batch));
}
