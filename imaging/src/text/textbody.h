#pragma once
// Everything a text item keeps (TextBody): its rich text, its editing state and its layout settings,
// and the stored form of that state (described with IPersistStream in
// imaging/include/hvz/textitem.h).
#include "imaging/src/text/richtext.h"
#include "imaging/src/text/textlabels.h"
#include "platform/storage/storageinterfaces.h"

namespace imaging {

struct TextLayoutSettings {
    bool fitToFrame = false;
    bool layoutFixed = true;
    SizeMeasure sizeReference{2, 1.0};
    double scale = 1.0;
    int32_t verticalAlignment = 0;
    int32_t wrapMode = TEXT_WRAP_ON;
    int32_t multipleSource = 0;
    int32_t fitMode = 0;     // 0 fixed size, 1 shrink to fit
    double minimumScale = 0; // of shrink-to-fit: 0 none, up to 1
};

struct TextBody {
    RichText text;
    int32_t caret = 0;
    int32_t selStart = 0;
    int32_t selEnd = 0;
    CharFormat96 insertion = defaultCharFormat();
    TextLayoutSettings layout;
    TextLabels labels;
};

// Whether a size reference has a known unit (0, 2, 3, 4, 5) and a finite value.
bool isValidSizeReference(const SizeMeasure &reference);
// Whether a minimum scale of shrink-to-fit is allowed: 0 to 1.
bool isValidMinimumScale(double scale);

// The exact number of bytes saveTextBody writes.
quint64 savedTextBodySize(const TextBody &body);
// Writes the record at the stream's position; fails with ComFailure when the stream does.
void saveTextBody(IStream *stream, const TextBody &body);
// Reads one record from the stream's position, leaving the stream after it. Every check is made
// before anything is returned; fails with ComFailure as IPersistStream::Load of the item answers.
TextBody loadTextBody(IStream *stream);

} // namespace imaging
