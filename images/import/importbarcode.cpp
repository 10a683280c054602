/*
 * Cuts barcode texts out of Exif strings and sorts barcodes by prefix, keeping no state between
 * calls. A small forward reader walks each string by sets of characters; SplitBarcodePrefix works
 * on a finished barcode, whichever source it came from.
 */
#include "images/import/importbarcode.h"

#include "foundation/text/texthelpers.h"

namespace {

const CString kBlanks(u" \t\n\r");
const CString kItemEnds(u",;&");
const CString kAuxiliary(u"Auxiliary");
constexpr int kPrefixLength = 3;

// Reads a text from its front: runs of characters of one set, and the text up to one of a set.
class Reader {
public:
    // Keeps a reference, so the text must outlive the reader.
    explicit Reader(const CString &text) : m_text(text) {}

    bool atEnd() const { return m_pos >= m_text.GetLength(); }
    void skip(const CString &chars)
    {
        while (!atEnd() && chars.Find(m_text[m_pos]) >= 0)
            ++m_pos;
    }
    CString upTo(const CString &ends)
    {
        const int start = m_pos;
        while (!atEnd() && ends.Find(m_text[m_pos]) < 0)
            ++m_pos;
        return m_text.Mid(start, m_pos - start);
    }

private:
    const CString &m_text;
    int m_pos = 0;
};

} // namespace

CString UserCommentBarcode(const CString &text)
{
    const CString trimmed = TrimSpaces(text);
    Reader reader(trimmed);
    reader.skip(kBlanks);
    // Only the first item is used; the items after it are not read.
    return reader.atEnd() ? CString() : reader.upTo(kItemEnds);
}

std::optional<CString> ImageDescriptionBarcode(const CString &text)
{
    std::optional<CString> barcode;
    Reader reader(text);
    // Each pass consumes at least one character, so the loop ends even on text without any '=' or
    // ';'.
    while (!reader.atEnd()) {
        reader.skip(kBlanks);
        const CString key = reader.upTo(u"=");
        reader.skip(u"=");
        const CString value = reader.upTo(u";");
        reader.skip(u";");
        if (key.CompareNoCase(kAuxiliary) != 0)
            continue;
        // "A12(3),B" is cut to "A12(3)" and then to "A12". An empty value still sets the result,
        // so "Auxiliary=" yields an empty text rather than nothing.
        CString item = value.SpanExcluding(u",");
        const int last = item.GetLength() - 1;
        if (last >= 0 && item[last] == u')') {
            const int open = item.Left(last).ReverseFind(u'(');
            if (open >= 0)
                item.Truncate(open);
        }
        barcode = item;
    }
    return barcode;
}

PrefixedBarcode SplitBarcodePrefix(const CString &barcode)
{
    static const struct {
        const char16_t *prefix;
        BarcodeKind kind;
    } kPrefixes[] = {
        {u"/%S", BarcodeKind::Subject},
        {u"/%K", BarcodeKind::FolderKey},
        {u"/%F", BarcodeKind::FolderName},
        {u"/%H", BarcodeKind::Family},
    };
    // "/%s12" gives Subject and "12"; a barcode shorter than the prefix matches none and comes
    // back whole.
    const CString head = barcode.Left(kPrefixLength);
    for (const auto &entry : kPrefixes)
        if (head.CompareNoCase(entry.prefix) == 0)
            return {entry.kind, barcode.Mid(kPrefixLength)};
    return {BarcodeKind::Other, barcode};
}
