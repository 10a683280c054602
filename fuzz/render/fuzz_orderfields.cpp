// A picture holder's "index" property and a "shoot" field's "a:b" name come from other studios'
// template files: any text must read to an index and a split without failing, and each reading
// must keep its rules.
#include "document/document.h"
#include "render/infosources/orderfields.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Pairs of bytes as UTF-16 units, so any unit (blanks, "#", ":", quotes, surrogates) can occur.
    std::u16string units(size / 2, u'\0');
    for (size_t i = 0; i < units.size(); ++i)
        units[i] = char16_t(data[2 * i] | data[2 * i + 1] << 8);
    const CString text(units);

    const int index = infosource::ContextItemIndex(text);
    // One leading "#" is dropped, so a "#" before a text not starting with one changes nothing.
    if (!text.IsEmpty() && text[0] != u'#' && infosource::ContextItemIndex(CString(u"#") + text) != index)
        __builtin_trap();

    CString first, second;
    infosource::SplitQualifiedName(text, first, second);
    // A name without ":" and quotes is its own first field.
    if (text.Find(u':') < 0 && text.Find(u'"') < 0 && (first != text || !second.IsEmpty()))
        __builtin_trap();
    if (first.GetLength() + second.GetLength() > text.GetLength())
        __builtin_trap();
    return 0;
}
