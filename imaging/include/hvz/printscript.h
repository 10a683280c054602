#pragma once
// The print-script writer CLSID_PrintScript: a store of named design images inside one storage (the
// "@Images" storage of a template or print-job file), one stream per name holding the design in the
// component's stored design form. IPrintScript loads a new object on every call; IPrintScript2 hands
// out one shared object per name, for read-only users who duplicate before changing it.
//
// Names are stream names of a compound file: 1 to 31 UTF-16 units, none of / \ : !. Any other name
// gives E_INVALIDARG. The storage compares them (a compound file without regard to case). BitmapStreamName gives the
// stream name of a picture in "@Bitmaps".
#include "imaging/include/hvz/bitmap.h"
#include "imaging/include/hvz/image.h"
#include "platform/storage/storageinterfaces.h"

#include <string>
#include <string_view>

struct IPrintScript : IUnknown {
    static const IID &iid() { return IID_IPrintScript; }

    // Attaches the writer to storage (kept with a reference; null detaches). Every other call answers
    // E_UNEXPECTED while no storage is attached. Attaching forgets the shared objects of IPrintScript2.
    virtual HRESULT Attach(IStorage *storage) = 0;
    HRESULT SetImageStorage(IStorage *storage) { return Attach(storage); }

    // S_OK when the storage holds a stream of that name (a VT_BSTR), S_FALSE when not. E_INVALIDARG
    // for another variant type or an illegal name.
    virtual HRESULT Exists(const VARIANT &name) = 0;

    // Reads the named design into a new object on every call. STG_E_FILENOTFOUND when the name is
    // absent; a damaged stream gives its error and no object.
    virtual HRESULT Load(LPCWSTR name, IImage **image) = 0;

    // Writes image under name, creating the stream or replacing its whole content. flags is reserved:
    // 0 (E_INVALIDARG otherwise). A failure to save (a design that loops back on itself: E_UNEXPECTED)
    // leaves an existing stream of that name as it was.
    virtual HRESULT Add(LPCWSTR name, IImage *image, LONG flags) = 0;

    // Writes the page stream of a print-job file under name (a VT_BSTR, legal as for Exists): the
    // stored design of item, then, when preview is not null, the chunk "PRVW", a uint32 byte count
    // and the preview's persisted form (IBitmap::Save). An image holder of the page that carries a
    // non-empty text "id" (a holder of page mode 2) is written without its picture: the file keeps that
    // picture once, in "@Bitmaps" under BitmapStreamName(id); its mask, background and properties
    // stay. IPrintScript::Load reads the page's item back. Creates or replaces the stream as Add does;
    // nothing is written when the design or the preview cannot be stored. E_POINTER for a null item,
    // E_INVALIDARG for a preview that is not a picture of this component.
    virtual HRESULT AddPage(const VARIANT &name, IImage *item, IBitmap *preview) = 0;

    // Removes the named stream; STG_E_FILENOTFOUND when the name is absent.
    virtual HRESULT Remove(LPCWSTR name) = 0;
};

struct IPrintScript2 : IUnknown {
    static const IID &iid() { return IID_IPrintScript2; }

    // mode 1: the one object of this name, read once and shared by every caller for as long as the
    // writer lives (Attach, or Add or Remove of that name, lets it go). Callers must not change it: they
    // duplicate it (IImage::Clone) first. mode 0: a new object, as IPrintScript::Load. reserved: 0.
    // E_INVALIDARG for other values; otherwise as IPrintScript::Load.
    virtual HRESULT Load(LPCWSTR name, LONG mode, LONG reserved, IImage **image) = 0;
};

namespace hvzImage {

// Whether name can name an element of a compound file: 1 to 31 UTF-16 units, none of / \ : ! and no
// zero unit.
bool IsLegalStreamName(std::u16string_view name);

// The name of the stream in "@Bitmaps" that holds the picture of an image key: the key itself when
// it is a legal stream name, else "#" followed by the first 30 lower-case hex digits of the MD5 of
// the key's UTF-16LE bytes.
std::u16string BitmapStreamName(std::u16string_view key);

} // namespace hvzImage
