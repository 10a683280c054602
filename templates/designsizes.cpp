/*
 * Keeps a default page size for each template type code, builds the text items that images store
 * as properties, and parses size texts. The sizes live in one table shared by the load, save, get
 * and set functions. Loading fills the entry of type 4 only, while saving writes whatever entries
 * the table holds, so the load has to come before the first use of that type's size.
 */
#include "templates/designsizes.h"

#include "foundation/errors/myexception.h"
#include "foundation/text/texthelpers.h"
#include "model/units.h"
#include "platform/com/comerror.h"
#include "platform/com/globalmemory.h"
#include "platform/settings/profile.h"
#include "templates/imagingobject.h"
#include "templates/templatestrings.h"

#include <QString>

#include <cstring>
#include <locale>
#include <map>
#include <sstream>

namespace {

constexpr int kGroupType = 4;
const char16_t *const kSection = u"Design";

std::map<int, PageSize> &sizes()
{
    static std::map<int, PageSize> table;
    return table;
}

CString entryName(int typeCode)
{
    return CString(QStringLiteral("Size%1").arg(typeCode));
}

// " %d %lf %lf" read in the C locale: how many of the three fields were read.
int scanSize(const CString &text, PageSize &size)
{
    std::istringstream in(text.qstring().toStdString());
    in.imbue(std::locale::classic());
    // Each field is read only if the one before it was: "4 21.5 30" gives 3, "4 x" gives 1. A
    // result below 3 leaves the size partly filled.
    int fields = 0;
    if (in >> size.units)
        ++fields;
    if (fields == 1 && in >> size.width)
        ++fields;
    if (fields == 2 && in >> size.height)
        ++fields;
    return fields;
}

// A new text item; E_NOINTERFACE (our exception) when the component gives none.
ComPtr<ITextItem> newTextItem()
{
    ComPtr<ITextItem> item;
    const HRESULT hr = CreateImagingObject(CLSID_TextItem, item);
    // E_NOINTERFACE is let through so that it ends in the exception below, as does a success that
    // delivers no item.
    if (FAILED(hr) && hr != E_NOINTERFACE)
        RaiseComError(hr);
    if (!item)
        throw CMyException(E_NOINTERFACE, "E_NOINTERFACE", "jzb/ostrel/design", __LINE__);
    return item;
}

// The item stored in a BSTR's bytes, which may be of any length (odd ones too).
ComPtr<ITextItem> loadStoredItem(BSTR stored)
{
    // The length in bytes, not characters: SysStringLen would lose an odd last byte.
    const UINT bytes = SysStringByteLen(stored);
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes);
    if (!block)
        _com_issue_error(HRESULT_FROM_WIN32(ERROR_NOT_ENOUGH_MEMORY));
    // Frees the block on every way out, also when a check below throws. The stream is declared
    // later and so released earlier, and FALSE keeps it from freeing the block itself.
    struct BlockOwner {
        HGLOBAL block;
        ~BlockOwner() { GlobalFree(block); }
    } owner{block};
    std::memcpy(GlobalLock(block), stored, bytes);
    GlobalUnlock(block);
    ComPtr<IStream> stream;
    ComCheck(CreateStreamOnHGlobal(block, FALSE, stream.put()));
    ComPtr<ITextItem> item;
    ComCheck(OleLoadFromStream(stream.get(), ITextItem::iid(), reinterpret_cast<void **>(item.put())));
    return item;
}

// Integer reading as the C library's atoi does: blanks, a sign, digits up to the first other.
int readInteger(const CString &field)
{
    const QString text = field.qstring();
    int i = 0;
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    bool negative = false;
    if (i < text.size() && (text.at(i) == u'+' || text.at(i) == u'-'))
        negative = text.at(i++) == u'-';
    long long value = 0;
    // Capping at 2^31 in each step keeps long digit runs from overflowing. "-99999999999" ends as
    // -2147483648, and the same digits without the sign as 2147483647.
    for (; i < text.size() && text.at(i) >= u'0' && text.at(i) <= u'9'; ++i)
        value = std::min<long long>(value * 10 + (text.at(i).unicode() - u'0'), 1LL << 31);
    return int(negative ? -value : std::min<long long>(value, INT32_MAX));
}

} // namespace

void LoadDesignSizeSettings()
{
    PageSize size{3, 10.0, 8.0, 0.0};
    const CString stored = GetProfileString(kSection, entryName(kGroupType).GetString());
    PageSize read;
    // The stored text counts as a whole or not at all: with a field missing, or units 0 or 1, the
    // default above stays.
    if (!stored.IsEmpty() && scanSize(stored, read) == 3 && read.units != 0 && read.units != 1)
        size = {read.units, read.width, read.height, 0.0};
    sizes()[kGroupType] = size;
}

void SaveDesignSizeSettings()
{
    for (const auto &[type, size] : sizes()) {
        // QString::number writes as "%g" does, with a point in every locale.
        const QString value = QStringLiteral("%1 %2 %3")
                                  .arg(size.units)
                                  .arg(QString::number(size.width, 'g', 6), QString::number(size.height, 'g', 6));
        WriteProfileString(kSection, entryName(type).GetString(), CString(value).GetString());
    }
}

PageSize GetDefaultDesignSize(int typeCode)
{
    // A copy is converted and the table keeps its own units, so repeated calls add no rounding. An
    // unknown type code gets a default entry in the table.
    PageSize size = sizes()[typeCode];
    if (size.units == 1)
        return size;
    const int units = DefaultUnits();
    size.width = ConvertUnits(size.width, size.units, units);
    size.height = ConvertUnits(size.height, size.units, units);
    size.units = units;
    return size;
}

void SetDefaultDesignSize(int typeCode, const PageSize &size)
{
    sizes()[typeCode] = size;
}

ComPtr<ITextItem> CreateTextItem(const CString &text)
{
    ComPtr<ITextItem> item = newTextItem();
    FontRecord font;
    font.font.lfHeight = 256;
    const std::u16string face = u"Times New Roman";
    std::copy(face.begin(), face.end(), font.font.lfFaceName);
    ComCheck(item->SetFont(&font));
    ComCheck(item->SetText(text.GetString(), text.GetLength()));
    return item;
}

ComPtr<ITextItem> GetStoredTextItem(IImage *image, const CString &name, const ComPtr<ITextItem> &defaultItem)
{
    Variant value;
    ComCheck(image->GetProperty(name.GetString(), &value));
    if (value.vt == VT_EMPTY)
        return defaultItem;
    // Returned as it is when the property holds something other than a string; the default serves
    // only for an empty property.
    ComPtr<ITextItem> blank = newTextItem();
    if (value.vt != VT_BSTR)
        return blank;
    ComPtr<IPersistStream> persist;
    // Only a check that text items support streaming; the stored bytes are loaded into a separate
    // item.
    ComCheck(blank.query(persist));
    return loadStoredItem(value.bstrVal);
}

ComPtr<ITextItem> GetFeaturedTextItem(IImage *image)
{
    return GetStoredTextItem(image, u"featured-text", CreateTextItem(u"[@name|, ]"));
}

ComPtr<ITextItem> GetUnfeaturedTextItem(IImage *image)
{
    const CString text(TemplateString(IDS_UNFEATURED).qstring() + QStringLiteral(": [@name|, ]."));
    return GetStoredTextItem(image, u"unfeatured-text", CreateTextItem(text));
}

SizeSpec ParseSizeSpec(const CString &text, SizeSpec spec)
{
    if (text.IsEmpty()) {
        // An empty text sets the size alone; the count stays as the caller passed it.
        spec.size = {2, 1.0, 1.0, 0.0};
        return spec;
    }
    CString rest = text;
    // The fields must be taken in this order, since each call cuts its field off rest.
    // "2150:2800:3" gives 21.5 by 28 and count 3; a field without digits reads as 0.
    const int width = readInteger(TakeDelimitedField(rest, u':'));
    const int height = readInteger(TakeDelimitedField(rest, u':'));
    spec.size = {4, width / 100.0, height / 100.0, 0.0};
    spec.count = readInteger(rest);
    return spec;
}
