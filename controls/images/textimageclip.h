#pragma once
// The clipboard form of copied rich text ("kq_jzb_TextImage", kTextImageClipboardFormat), written
// and read only by the text image control. One block, little-endian, no gaps:
//   the text: N UTF-16 units and a terminating 0 (2N + 2 bytes);
//   int32 C, then C runs of 100 bytes: int32 position, CharFormat96 (all fields);
//   int32 P, then P paragraph records of 20 bytes: int32 position, ParagraphFormat16 (all fields).
// The block is 2N + 10 + 100C + 20P bytes. Positions are relative to the first copied character,
// rise strictly and lie inside the text.
#include "imaging/include/hvz/records.h"

#include <QByteArray>

#include <optional>
#include <string>
#include <vector>

struct TextImageClip {
    struct Run {
        int32_t position = 0;
        CharFormat96 format;
    };
    struct Paragraph {
        int32_t position = 0;
        ParagraphFormat16 format;
    };
    std::u16string text;
    std::vector<Run> runs;
    std::vector<Paragraph> paragraphs;
};

QByteArray WriteTextImageClip(const TextImageClip &clip);

// The block's content; nothing for a block that breaks the layout above (no terminating 0, counts
// that do not fit the block, positions out of order or outside the text, records whose size field
// is not theirs). Bytes after the paragraph records are ignored, as a clipboard may round a block
// up.
std::optional<TextImageClip> ReadTextImageClip(const QByteArray &block);
