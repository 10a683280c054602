// Template text comes from other studios' template files: FillRichTextItem over any text and any
// run formats, from a single source or one of several records with row breaks, must end without a
// crash and without recursing past its section limit, write only the item's final mark when the
// template is empty, and never throw more than the COM errors of the item's own refusals.
#include "imaging/include/hvz/imaging.h"
#include "imaging/include/hvz/textitem.h"
#include "platform/com/comclasses.h"
#include "platform/com/comerror.h"
#include "render/composition/richtextfill.h"
#include "tests/render/fakefieldsource.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

constexpr size_t kRunBytes = 4;
constexpr size_t kMaxRuns = 8;

rendertest::FakeFieldSource makeSource(bool multiple)
{
    rendertest::FakeFieldSource source(
        {{u"a", u"Ann"}, {u"e", u""}, {u"s", u"/B//C:1 2 3//F:Arial//O7"}, {u"x:y", u"{@a|[b]}"}, {u"u", u"  /U//I-"}});
    if (multiple)
        source.setRecords({{{{u"a", u"One"}}, false}, {{}, true}, {{{u"a", u"Two"}}, false}}, u"<", u">");
    return source;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool registered = (RegisterImagingClasses(), true);
    (void)registered;
    if (size < 1)
        return 0;
    const bool multiple = data[0] & 1;
    const size_t runs = std::min<size_t>(data[0] >> 1 & 7, kMaxRuns);
    size_t at = 1;
    const size_t formatBytes = std::min(size - at, runs * kRunBytes);
    const uint8_t *formats = data + at;
    at += formatBytes;
    // Pairs of bytes as UTF-16 units, so any unit (the syntax's characters, CR, surrogates) can occur.
    std::u16string text((size - at) / 2, u'\0');
    for (size_t i = 0; i < text.size(); ++i)
        text[i] = char16_t(data[at + 2 * i] | data[at + 2 * i + 1] << 8);

    ComPtr<IRichText> item;
    if (FAILED(CoCreateInstance(CLSID_TextItem, nullptr, CLSCTX_ALL, IID_IRichText,
                                reinterpret_cast<void **>(item.put()))) ||
        FAILED(item->SetText(text.data(), LONG(text.size()))))
        __builtin_trap();
    for (size_t r = 0; r + kRunBytes <= formatBytes; r += kRunBytes) {
        CharFormat96 format;
        format.mask = CharFormat96::MaskBold | CharFormat96::MaskItalic | CharFormat96::MaskColour |
                      CharFormat96::MaskOpacity | CharFormat96::MaskFormatFlags;
        format.effects = formats[r + 2] & 0xF;
        format.colour = formats[r + 3] * 0x010101u;
        format.opacity = formats[r + 3];
        format.formatFlags = formats[r + 2] >> 7;
        const LONG start = text.empty() ? 0 : LONG(formats[r] % (text.size() + 1));
        item->SetCharFormat(start, formats[r + 1], &format);
    }
    rendertest::FakeFieldSource source = makeSource(multiple);
    FillRichTextItem(item.get(), &source);
    LONG length = 0;
    if (FAILED(item->GetTextLength(&length)) || length < 1 || (text.empty() && length != 1))
        __builtin_trap();
    return 0;
}
