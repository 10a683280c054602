#pragma once
// The fixture of the rich text fill tests: template items built from pieces in their own formats,
// and items read back as their runs, each written "[effects]text" with b, i, u, s for the effects
// and # for a record end, so a row of a table shows text and formats at once.
#include "imaging/include/hvz/textitem.h"
#include "render/composition/richtextfill.h"
#include "tests/render/fakefieldsource.h"
#include "tests/render/rendertest.h"

#include <QString>

#include <string>
#include <utility>
#include <vector>

namespace rendertest {

constexpr uint32_t kEffectMasks =
    CharFormat96::MaskBold | CharFormat96::MaskItalic | CharFormat96::MaskUnderline | CharFormat96::MaskStrikeout;

inline CharFormat96 withEffects(uint32_t effects)
{
    CharFormat96 format;
    format.mask = kEffectMasks;
    format.effects = effects;
    return format;
}
inline const CharFormat96 kPlain = withEffects(0);
inline const CharFormat96 kBold = withEffects(CharFormat96::EffectBold);
inline const CharFormat96 kItalic = withEffects(CharFormat96::EffectItalic);
inline const CharFormat96 kUnderline = withEffects(CharFormat96::EffectUnderline);

class RichTextTest : public RenderTest {
public:
    using Piece = std::pair<std::u16string, CharFormat96>;

    // A text item holding the pieces, each in its format.
    static ComPtr<IRichText> templateItem(const std::vector<Piece> &pieces)
    {
        std::u16string all;
        for (const Piece &piece : pieces)
            all += piece.first;
        const auto item = make<IRichText>(CLSID_TextItem);
        EXPECT_EQ(item->SetText(all.data(), LONG(all.size())), S_OK);
        LONG at = 0;
        for (const Piece &piece : pieces) {
            EXPECT_EQ(item->SetCharFormat(at, LONG(piece.first.size()), &piece.second), S_OK);
            at += LONG(piece.first.size());
        }
        return item;
    }
    static ComPtr<IRichText> templateItem(const std::u16string &text) { return templateItem({{text, kPlain}}); }

    // The item's runs as "[effects]text", the final mark left out.
    static std::string runsOf(const ComPtr<IRichText> &item)
    {
        const TextContent content = ReadTextContent(item.get());
        std::string out;
        for (auto it = content.runs.begin(); it != content.runs.end(); ++it) {
            const auto next = std::next(it);
            const int end = std::min(next == content.runs.end() ? content.length : next->first, content.length - 1);
            if (end <= it->first)
                continue;
            out += "[";
            const uint32_t e = it->second.effects;
            out += std::string(e & CharFormat96::EffectBold ? "b" : "") + (e & CharFormat96::EffectItalic ? "i" : "") +
                   (e & CharFormat96::EffectUnderline ? "u" : "") + (e & CharFormat96::EffectStrikeout ? "s" : "") +
                   (it->second.formatFlags & CharFormat96::FormatRecordEnd ? "#" : "");
            out += "]" + content.text.Mid(it->first, end - it->first).toUtf8();
        }
        return out;
    }
    static std::string textOf(const ComPtr<IRichText> &item)
    {
        const TextContent content = ReadTextContent(item.get());
        return content.text.Left(content.length - 1).toUtf8();
    }
};

} // namespace rendertest
