/*
 * Stores pictures and graphic values in streams and derives the keys and identities they go by.
 * Writers and readers mirror each other: a graphic stream is a head, then a body chosen by kind,
 * and a raster's body is the same paired form that backgrounds and masks use alone. Archives and
 * picture objects take turns on one stream, so each step relies on the position the step before
 * left. Content keys are made by running the same saving code into an MD5 stream.
 */
#include "filestore/pages/picturestreams.h"

#include "document/documentruntime.h"
#include "foundation/archive/archive.h"
#include "foundation/graphics/bitmapobject.h"
#include "foundation/files/bytestreams.h"
#include "foundation/text/md5.h"
#include "foundation/errors/myexception.h"
#include "model/details/details.h"
#include "platform/com/comerror.h"

namespace gqv {

namespace {

// Three of these words have the same value, 0x0100, so a reader can tell a paired, graphic or
// drawing part only by its place in the stream, not by its word.
constexpr WORD kPairedWord = 0x0100;
constexpr WORD kGraphicWord = 0x0100;
constexpr WORD kGraphicWithMaskWord = 0x0200;
constexpr WORD kDrawingWord = 0x0100;
constexpr DWORD kNoColour = 0xFFFFFFFF;

ULONG position(Archive &ar)
{
    return ar.Seek(0, STREAM_SEEK_CUR);
}

// Writes a 4-byte length, then what `write` puts, then goes back to set the length to its size.
template <class Write> void writeWithLength(IStream *stream, Write write)
{
    ArchiveStream ar(stream);
    const ULONG lengthAt = position(ar);
    ar.WriteDword(DWORD(0));
    write();
    const ULONG end = position(ar);
    ar.Seek(LONG(lengthAt), STREAM_SEEK_SET);
    // The 4 taken off is the length field itself: with the field at 2 and the end at 106, the
    // picture has 106 - 2 - 4 = 100 bytes.
    ar.WriteDword(DWORD(end - lengthAt - 4));
    // Back to the end, so that whatever is written next follows the picture instead of overwriting
    // it.
    ar.Seek(LONG(end), STREAM_SEEK_SET);
}

// Drafts go in the compact form. A full picture does only while it keeps the file bytes it was loaded
// from (then the compact form is those bytes); otherwise the compact form may be lossy, and pictures
// that differ would be stored, and keyed, alike.
void writePicture(IStream *stream, IBitmap *picture, bool full)
{
    // A null picture writes nothing here, so its length stays 0, the mark for an absent picture.
    writeWithLength(stream, [&] {
        if (!picture)
            return;
        VARIANT_BOOL kept = VARIANT_TRUE;
        if (full)
            ComCheck(picture->HasExtraPlane(&kept));
        ComCheck(picture->PrepareLoad(kept ? 1 : 0, 0));
        ComCheck(picture->Save(stream, FALSE));
    });
}

void writePaired(IStream *stream, IBitmap *draft, IBitmap *full)
{
    ArchiveStream(stream).WriteWord(kPairedWord);
    writePicture(stream, draft, false);
    writePicture(stream, full, true);
}

IBitmapPtr newPicture(const char *source)
{
    IBitmapPtr picture;
    try {
        picture = CreateBitmapObject();
    } catch (const _com_error &) {
        // Every way of failing to make one is the store's own failure below.
    }
    if (!picture)
        throw CMyException(E_CANNOT_CREATE_BITMAP, "E_CANNOT_CREATE_BITMAP", source, __LINE__);
    return picture;
}

CString digestKey(const CMD5_IStream &stream)
{
    uint8_t digest[16];
    stream.GetDigest(digest);
    return MakeKeyFromGuid(digest);
}

} // namespace

void WritePairedPictures(IStream *stream, IBitmap *draft, IBitmap *full)
{
    writePaired(stream, draft, full);
    // The cut is made here and not in writePaired, which also runs inside a graphic stream that
    // makes its own cut at the end.
    ArchiveStream(stream).Truncate();
}

IBitmapPtr ReadPairedPicture(IStream *stream, bool full, const char *source, bool acceptVersion2)
{
    ArchiveStream ar(stream);
    ar.ReadKnownSchema(acceptVersion2 ? 2 : 1, source, __LINE__);
    IBitmapPtr picture = newPicture(source);
    DWORD draftLength = 0;
    ar.ReadDword(draftLength);
    if (full) {
        // For a stream starting at 0 with a 50-byte draft, the draft begins at 6, the full length
        // is at 56 and the full picture at 60; a full length of 0 sends the read back to 6.
        const ULONG draftAt = position(ar);
        ar.Seek(LONG(draftLength), STREAM_SEEK_CUR);
        DWORD fullLength = 0;
        ar.ReadDword(fullLength);
        // A stream written without its full picture still shows the picture it has.
        if (fullLength == 0)
            ar.Seek(LONG(draftAt), STREAM_SEEK_SET);
    }
    ComCheck(picture->Load(stream, 0));
    return picture;
}

IBitmapPtr MakeDraftPicture(IBitmap *picture, UINT32 draftBudget, const char *source)
{
    IBitmapPtr draft = MakeColourBitmapCopy(IBitmapPtr(picture), draftBudget, true);
    if (!draft)
        throw CMyException(E_CANNOT_CREATE_BITMAP, "E_CANNOT_CREATE_BITMAP", source, __LINE__);
    return draft;
}

void WriteGraphicStream(IStream *stream, bool draftOnly, const CGraphicValue &value, UINT32 draftBudget)
{
    ArchiveStream ar(stream);
    IBitmap *mask = value.GetMask();
    ar.WriteWord(mask ? kGraphicWithMaskWord : kGraphicWord);
    ar.WriteDword(DWORD(value.GetKind()));
    ar.WriteDword(DWORD(value.GetTransparencyColour()));
    if (mask) {
        ComCheck(mask->PrepareLoad(0, 0));
        ComCheck(mask->Save(stream, FALSE));
    }
    if (value.GetKind() == CGraphicValue::Raster) {
        IBitmap *picture = value.GetPicture();
        // The draft is made even when draftOnly leaves the full picture out; a later full read
        // then finds length 0 and falls back to it.
        const IBitmapPtr draft = MakeDraftPicture(picture, draftBudget, "documentgraphicsgqv");
        writePaired(stream, draft.get(), draftOnly ? nullptr : picture);
    } else if (value.GetKind() == CGraphicValue::Vector) {
        ar.WriteWord(kDrawingWord);
        ComPtr<IGraphicPersist> persist;
        if (value.GetVector())
            ComPtr<IGraphic>(value.GetVector()).query(persist);
        if (persist)
            writeWithLength(stream, [&] { ComCheck(persist->Save(stream, 0)); });
        else
            ar.WriteDword(DWORD(0));
    }
    ar.Truncate();
}

GraphicHeader ReadGraphicHeader(IStream *stream)
{
    ArchiveStream ar(stream);
    GraphicHeader header;
    // The version is the high byte: 0x0200 >> 8 is 2, which also says that a mask follows.
    const int version = ar.ReadSchema() >> 8;
    if (version != 1 && version != 2)
        return header;
    header.valid = true;
    ar.ReadDword(header.kind);
    ar.ReadDword(header.colour);
    if (version == 2) {
        header.mask = newPicture("documentgraphicsgqv");
        ComCheck(header.mask->Load(stream, 0));
    }
    return header;
}

CGraphicValue ReadGraphicValue(IStream *stream, bool full, const CGraphicValue::Key &identity)
{
    const GraphicHeader header = ReadGraphicHeader(stream);
    if (!header.valid)
        return CGraphicValue();
    if (header.kind == CGraphicValue::Raster) {
        IBitmapPtr picture;
        try {
            picture = ReadPairedPicture(stream, full, "documentgraphicsgqv", true);
        } catch (...) {
            // An unreadable picture part leaves the value without a picture (raised below).
        }
        if (!picture)
            RaiseComError(E_POINTER);
        // Without a colour the head's mask decides the transparency, and no mask in the head
        // clears the picture's. With a colour the mask is not set on the picture, only handed to
        // the value.
        if (header.colour == kNoColour) {
            if (header.mask)
                ComCheck(picture->SetMask(header.mask.get()));
            else
                ComCheck(picture->ClearMask());
        } else {
            ComCheck(picture->SetMaskColor(LONG(header.colour)));
        }
        return CGraphicValue(picture.get(), identity, INT32(header.colour), header.mask.get());
    }
    if (header.kind == CGraphicValue::Vector) {
        ArchiveStream ar(stream);
        const int version = ar.ReadSchema() >> 8;
        if (version != 1 && version != 2)
            return CGraphicValue();
        const auto persist = CreateImagingObject<IGraphicPersist>(CLSID_Graphic);
        DWORD length = 0;
        ar.ReadDword(length);
        ComCheck(persist->Load(stream, 0));
        ComPtr<IGraphic> drawing;
        ComCheck(persist.query(drawing));
        return CGraphicValue(drawing.get(), identity);
    }
    return CGraphicValue();
}

CGraphicValue::Key GraphicIdentity(const CString &key, bool full)
{
    MD5_CTX context;
    MD5Init(&context);
    MD5Update(&context, "graphic", 8); // with its zero byte
    // The length counts UTF-16 units of 2 bytes each, so a key of 10 units adds 20 bytes.
    MD5Update(&context, key.GetString(), size_t(key.GetLength()) * 2);
    const uint8_t form[4] = {uint8_t(full ? 1 : 0), 0, 0, 0};
    MD5Update(&context, form, sizeof form);
    CGraphicValue::Key identity;
    MD5Final(&context, identity.data());
    return identity;
}

CString ComputePictureKey(IBitmap *picture)
{
    if (!picture)
        return CString();
    const auto digest = MakeCom<CMD5_IStream>();
    // The lossless form: a compact form may be lossy, and pictures that differ must not share a key.
    ComCheck(picture->PrepareLoad(0, 0));
    ComCheck(picture->Save(digest.get(), FALSE));
    return digestKey(*digest);
}

CString ComputeStreamKey(const CGraphicValue &value, UINT32 draftBudget)
{
    const auto digest = MakeCom<CMD5_IStream>();
    // The draft is among the hashed bytes, so another draftBudget can give the same value another
    // key. The digest stream must also accept the seeks with which lengths are filled in.
    WriteGraphicStream(digest.get(), false, value, draftBudget);
    return digestKey(*digest);
}

} // namespace gqv
