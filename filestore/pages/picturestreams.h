#pragma once
// The streams in which a job file keeps background, mask and graphic pictures, and the content keys
// made from them. All integers little-endian.
//
// Paired picture stream: schema word 0x0100, a 4-byte length and the draft picture, a 4-byte length
// and the full picture (a length of 0: that picture is absent). Each picture is the image
// component's own persisted form.
//
// Graphic stream: schema word (0x0200 when a mask picture follows, else 0x0100), the kind (4 bytes:
// 1 raster, 2 drawing), the transparency colour (4 bytes, 0xFFFFFFFF none); with 0x0200 the mask
// picture in its persisted form with no length before it; then for a raster a paired picture stream,
// for a drawing the word 0x0100, a 4-byte length n and n bytes of the drawing's persisted form.
#include "document/storagetypes.h"
#include "model/graphics/graphicvalue.h"
#include "platform/text/cstring.h"

namespace gqv {

// Writes a paired picture stream at the stream's position, the full picture left out when null, and
// cuts the stream after it. The draft is written in its compact form, the full picture in its compact
// form only while that is its file's bytes, else losslessly. Failing component calls raise _com_error.
void WritePairedPictures(IStream *stream, IBitmap *draft, IBitmap *full);
// Reads the draft or full picture of a paired picture stream at the stream's position. A schema word
// of a version other than 1 (or 2 when `acceptVersion2`) raises Archive::BadSchema with `source`; a
// short stream Archive::EndOfFile; a picture that cannot be made CMyException E_CANNOT_CREATE_BITMAP;
// a picture that does not load the component's _com_error. A full read of a stream without a full
// picture gives the draft.
IBitmapPtr ReadPairedPicture(IStream *stream, bool full, const char *source, bool acceptVersion2 = false);

// The draft copy of a picture kept beside it: reduced to `draftBudget` bytes at 3 bytes a pixel,
// always a copy. A picture that cannot be copied raises E_CANNOT_CREATE_BITMAP (source `source`).
IBitmapPtr MakeDraftPicture(IBitmap *picture, UINT32 draftBudget, const char *source);

// Writes the graphic stream of the value (its draft made within `draftBudget`; its full picture left
// out when draftOnly) and cuts the stream after it. Failing component calls raise _com_error.
void WriteGraphicStream(IStream *stream, bool draftOnly, const CGraphicValue &value, UINT32 draftBudget);

// The head of a graphic stream. `valid` is false for a stream of a version other than 1 or 2.
struct GraphicHeader {
    bool valid = false;
    INT32 kind = 0;
    DWORD colour = 0;
    IBitmapPtr mask;
};
// Reads the head at the stream's position (the mask loaded when the word says one follows), leaving
// the stream after it. A short stream raises Archive::EndOfFile; a mask that does not load the
// component's _com_error.
GraphicHeader ReadGraphicHeader(IStream *stream);
// The value of the graphic stream at the stream's position, carrying `identity`: the empty value for
// another version or kind; a raster without a readable picture raises _com_error E_POINTER.
CGraphicValue ReadGraphicValue(IStream *stream, bool full, const CGraphicValue::Key &identity);

// The identity of a graphic read from the job file: MD5 of "graphic" and a zero byte, the key's UTF-16
// units, and a 4-byte 1 for the full form or 0 for the draft.
CGraphicValue::Key GraphicIdentity(const CString &key, bool full);

// MakeKeyFromGuid of the MD5 of the picture's lossless persisted form (which this sets on the
// picture); empty for a null picture.
CString ComputePictureKey(IBitmap *picture);
// MakeKeyFromGuid of the MD5 of the value's graphic stream with both picture forms.
CString ComputeStreamKey(const CGraphicValue &value, UINT32 draftBudget);

} // namespace gqv
