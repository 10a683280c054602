#pragma once
// The records the image component exchanges with the system by value: frames, sizes, regions, the
// render context and drawing record, holder placement, text formats, the font record and the size
// measure. Little-endian with natural alignment (a double after an int32 starts at offset 8); every
// size and offset is fixed, checked below, because callers fill and read them byte by byte.
// Unit codes: 0 device pixels, 1 abstract units, 2 relative to the parent, 3 inches, 4 millimetres,
// 5 twips. Turns are fractions of a full turn (0.25 = a quarter turn).
#include "platform/graphics/gditypes.h"

#include <cstddef>
#include <cstdint>

namespace hvzImage {

// A placed rectangle: centre, width and height along its own axes, turned about its centre.
struct THvzFrame {
    int32_t units = 0;
    double cx = 0;
    double cy = 0;
    double w = 0;
    double h = 0;
    double rotation = 0; // turns
};

struct THvzPoint {
    int32_t units = 0;
    double x = 0;
    double y = 0;
};

struct THvzSize {
    int32_t units = 0;
    double w = 0;
    double h = 0;
    double rotation = 0; // turns
};

// One value of a frame mapping as the render context stores it: a unit code and two doubles
// (a point's x and y, or a scale's sx and sy), then a double that is always 0.
struct MappingValue {
    int32_t units = 0;
    double x = 0;
    double y = 0;
    double zero = 0;
};

// Carries frames onto a device: sourceCentre lands on deviceCentre (units 0); scale gives source
// lengths per device unit along x and y, in the units the mapping expects its input in.
struct THvzFrameMapping {
    MappingValue sourceCentre;
    MappingValue deviceCentre;
    MappingValue scale;
};

// A clip region: kind 0 none, 1 the one frame `frame`, 2 the first `count` (at most 8) of `frames`.
struct THvzRegion {
    static constexpr int kMaxFrames = 8;
    int32_t kind = 0;
    THvzFrame frame;
    int16_t count = 0;
    THvzFrame frames[kMaxFrames];
};

} // namespace hvzImage

// The size of a page or design: units, width, height, turns (0 for a page).
struct PageSize {
    int32_t units = 0;
    double width = 0;
    double height = 0;
    double rotation = 0;
};

// The first argument of every render request: the device rectangle, a frame and the frame mapping.
struct RenderContext {
    RECT deviceRect;
    hvzImage::THvzFrame frame;
    hvzImage::THvzFrameMapping mapping;
    uint8_t reserved[24] = {}; // zero
};

// What the draw operations receive: a render context, the device rectangle, and a 16-bit value that is
// always 0.
struct DrawingRecord {
    RenderContext context;
    RECT rect;
    int16_t reserved = 0;
};

// How a holder shows its picture. fillMode: 1 fit, 2 fill, 3 stretch (0 counts as fill). Offsets move
// the picture by fractions of its width and height; zoom z shows the centre 1/z; trimX : trimY is
// the aspect the picture is trimmed to (0 = no trim); alignX, alignY place it (0.5 = centre).
struct HolderPlacement {
    int32_t fillMode = 0;
    double offsetX = 0;
    double offsetY = 0;
    double zoom = 0;
    double trimX = 0;
    double trimY = 0;
    double alignX = 0;
    double alignY = 0;
};

// A character format. `mask` says which fields hold a value; reading a range clears the bits of the
// fields that differ within it. size is in size units; effects combine the Effect bits; opacity runs
// from 0 to 255 (also called the style number); formatFlags bit 0 marks a record end.
struct CharFormat96 {
    static constexpr uint32_t MaskSize = 0x1, MaskBold = 0x2, MaskItalic = 0x4, MaskUnderline = 0x8,
                              MaskStrikeout = 0x10, MaskColour = 0x20, MaskCodePage = 0x40, MaskFace = 0x100,
                              MaskFormatFlags = 0x200, MaskOpacity = 0x400;
    static constexpr uint32_t EffectBold = 1, EffectItalic = 2, EffectUnderline = 4, EffectStrikeout = 8;
    static constexpr uint16_t FormatRecordEnd = 1;

    int32_t size = sizeof(CharFormat96);
    uint32_t mask = 0;
    double fontSize = 0;
    uint32_t effects = 0;
    COLORREF colour = 0;
    uint16_t codePage = 0;
    uint8_t charset = 0;
    uint8_t pitch = 0; // cleared when a face is written
    uint16_t formatFlags = 0;
    uint16_t opacity = 255;
    WCHAR face[32] = {};
};

// A paragraph format: alignment 0 left, 1 centre, 2 right, when mask has MaskAlignment.
struct ParagraphFormat16 {
    static constexpr int32_t MaskAlignment = 0x1;
    int32_t size = sizeof(ParagraphFormat16);
    int32_t mask = 0;
    int32_t alignment = 0;
    int32_t componentValue = 0;
};

// A font: the record size 96, then the font; font.lfHeight / 256 is the size in size units and the
// face name is font.lfFaceName.
struct FontRecord {
    int32_t size = sizeof(FontRecord);
    LOGFONTW font;
};

// A length with its unit (0, 2, 3, 4 or 5).
struct SizeMeasure {
    int32_t unit = 0;
    double value = 0;
};

#define HVZ_RECORD_AT(type, field, offset)                                                                             \
    static_assert(offsetof(type, field) == (offset), #type "::" #field " at " #offset)
static_assert(sizeof(hvzImage::THvzFrame) == 48, "THvzFrame is 48 bytes");
HVZ_RECORD_AT(hvzImage::THvzFrame, cx, 8);
HVZ_RECORD_AT(hvzImage::THvzFrame, cy, 16);
HVZ_RECORD_AT(hvzImage::THvzFrame, w, 24);
HVZ_RECORD_AT(hvzImage::THvzFrame, h, 32);
HVZ_RECORD_AT(hvzImage::THvzFrame, rotation, 40);
static_assert(sizeof(hvzImage::THvzPoint) == 24, "THvzPoint is 24 bytes");
HVZ_RECORD_AT(hvzImage::THvzPoint, x, 8);
HVZ_RECORD_AT(hvzImage::THvzPoint, y, 16);
static_assert(sizeof(hvzImage::THvzSize) == 32, "THvzSize is 32 bytes");
HVZ_RECORD_AT(hvzImage::THvzSize, w, 8);
HVZ_RECORD_AT(hvzImage::THvzSize, h, 16);
HVZ_RECORD_AT(hvzImage::THvzSize, rotation, 24);
static_assert(sizeof(hvzImage::MappingValue) == 32, "a mapping value is 32 bytes");
HVZ_RECORD_AT(hvzImage::MappingValue, x, 8);
HVZ_RECORD_AT(hvzImage::MappingValue, y, 16);
HVZ_RECORD_AT(hvzImage::MappingValue, zero, 24);
static_assert(sizeof(hvzImage::THvzFrameMapping) == 96, "THvzFrameMapping is 96 bytes");
HVZ_RECORD_AT(hvzImage::THvzFrameMapping, deviceCentre, 32);
HVZ_RECORD_AT(hvzImage::THvzFrameMapping, scale, 64);
static_assert(sizeof(hvzImage::THvzRegion) == 448, "THvzRegion is 448 bytes");
HVZ_RECORD_AT(hvzImage::THvzRegion, frame, 8);
HVZ_RECORD_AT(hvzImage::THvzRegion, count, 56);
HVZ_RECORD_AT(hvzImage::THvzRegion, frames, 64);
static_assert(sizeof(PageSize) == 32, "PageSize is 32 bytes");
HVZ_RECORD_AT(PageSize, width, 8);
HVZ_RECORD_AT(PageSize, height, 16);
HVZ_RECORD_AT(PageSize, rotation, 24);
static_assert(sizeof(RenderContext) == 184, "RenderContext is 184 bytes");
HVZ_RECORD_AT(RenderContext, frame, 16);
HVZ_RECORD_AT(RenderContext, mapping, 64);
HVZ_RECORD_AT(RenderContext, reserved, 160);
static_assert(sizeof(DrawingRecord) == 208, "the drawing record is 208 bytes");
HVZ_RECORD_AT(DrawingRecord, rect, 184);
HVZ_RECORD_AT(DrawingRecord, reserved, 200);
static_assert(sizeof(HolderPlacement) == 64, "HolderPlacement is 64 bytes");
HVZ_RECORD_AT(HolderPlacement, offsetX, 8);
HVZ_RECORD_AT(HolderPlacement, offsetY, 16);
HVZ_RECORD_AT(HolderPlacement, zoom, 24);
HVZ_RECORD_AT(HolderPlacement, trimX, 32);
HVZ_RECORD_AT(HolderPlacement, trimY, 40);
HVZ_RECORD_AT(HolderPlacement, alignX, 48);
HVZ_RECORD_AT(HolderPlacement, alignY, 56);
static_assert(sizeof(CharFormat96) == 96, "CharFormat96 is 96 bytes");
HVZ_RECORD_AT(CharFormat96, mask, 4);
HVZ_RECORD_AT(CharFormat96, fontSize, 8);
HVZ_RECORD_AT(CharFormat96, effects, 16);
HVZ_RECORD_AT(CharFormat96, colour, 20);
HVZ_RECORD_AT(CharFormat96, codePage, 24);
HVZ_RECORD_AT(CharFormat96, charset, 26);
HVZ_RECORD_AT(CharFormat96, pitch, 27);
HVZ_RECORD_AT(CharFormat96, formatFlags, 28);
HVZ_RECORD_AT(CharFormat96, opacity, 30);
HVZ_RECORD_AT(CharFormat96, face, 32);
static_assert(sizeof(ParagraphFormat16) == 16, "ParagraphFormat16 is 16 bytes");
HVZ_RECORD_AT(ParagraphFormat16, mask, 4);
HVZ_RECORD_AT(ParagraphFormat16, alignment, 8);
HVZ_RECORD_AT(ParagraphFormat16, componentValue, 12);
static_assert(sizeof(FontRecord) == 96, "the font record is 96 bytes");
HVZ_RECORD_AT(FontRecord, font, 4);
static_assert(sizeof(SizeMeasure) == 16, "the size measure is 16 bytes");
HVZ_RECORD_AT(SizeMeasure, value, 8);
#undef HVZ_RECORD_AT
