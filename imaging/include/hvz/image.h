#pragma once
// Design items and design documents: IImage (what every design item answers), IImageIdentity, the
// item list of a document (IImageItems, IImageItems2, IImageItemKeys) and the change event
// IImageEvents, which a document raises through its connection point whenever it or anything in its
// tree changes. A document is made with CoCreateInstance(CLSID_ImageDocument).
//
// Item keys (a VARIANT) address an entry of a list: VT_UNKNOWN the item by COM identity; VT_BSTR the
// first entry of that name, failing that the first entry whose stored key is that text; VT_I2/VT_I4
// a position, 0 at the bottom. A key that matches no entry gives E_INVALIDARG.
#include "imaging/include/hvz/identifiers.h"
#include "imaging/include/hvz/records.h"
#include "platform/com/taskmem.h"
#include "platform/com/variant.h"

struct IImageRender;

// The identity of a design item: 16 bytes, random for a new item, copied by Clone.
constexpr int kImageIdentityBytes = 16;

struct IImage : IUnknown {
    static const IID &iid() { return IID_IImage; }

    // The size of the design or item; a new document is {units 2, 1 x 1, turn 0}.
    virtual HRESULT GetSize(PageSize *size) = 0;
    virtual HRESULT SetSize(const PageSize *size) = 0;

    // A deep copy: every item below is copied too, an item held twice in this graph is held twice by
    // the same copy, and the copy has this object's identity. E_UNEXPECTED when the graph loops back
    // on itself; nothing is handed out then.
    virtual HRESULT Clone(IImage **copy) = 0;

    // Writes the identity's 16 bytes.
    virtual HRESULT GetIdentity(BYTE *identity) = 0;

    // Named properties: names are case-sensitive, values any VARIANT (copied in and out). Reading a
    // missing name gives VT_EMPTY and S_OK; removing one gives S_FALSE.
    virtual HRESULT GetProperty(LPCWSTR name, VARIANT *value) = 0;
    virtual HRESULT SetProperty(LPCWSTR name, const VARIANT *value) = 0;
    virtual HRESULT RemoveProperty(LPCWSTR name) = 0;
    // The property names in name order (UTF-16 code units), as CoTaskMem strings.
    virtual HRESULT EnumPropertyNames(IEnumString **names) = 0;

    // How a picture fills its frame: 1 fit, 2 fill, 3 stretch, 0 (the default) counts as fill.
    // E_INVALIDARG for any other value.
    virtual HRESULT GetFillMode(LONG *mode) = 0;
    virtual HRESULT SetFillMode(LONG mode) = 0;

    // Parses the item into renderer, a CLSID_ImageRenderer (imaging/include/hvz/render.h), appending
    // its parts: the item itself with the target frame and region (null: no clip), then everything
    // below it. parentPart is reserved: 0. context is the device mapping of the drawing to come; the
    // parse only keeps what the containers store. Of the flags only kRenderShallow changes a parse.
    // A parse loads nothing and raises no events. E_POINTER for a null renderer, context or target;
    // E_INVALIDARG for a renderer of another implementation or a parentPart other than 0;
    // E_UNEXPECTED when holes showing holes or compositions chain deeper than kMaxHoleDepth
    // (holes.h), which is how a hole that shows itself, directly or through others, ends. A failure
    // leaves the renderer as it was.
    virtual HRESULT Render(IImageRender *renderer, LONG parentPart, const RenderContext *context,
                           const hvzImage::THvzFrame *target, const hvzImage::THvzRegion *region, LONG flags) = 0;

    // Draws the item into hdc: into the target frame through the record's mapping, clipped to region
    // (null: no clip) and the record's device rectangle, in z-order. flags as for Render (render.h),
    // where 0x1 asks for final quality, 0x8 for a structural draw (no access events, holes.h) and
    // 0x20 mirrors the drawing about the device rectangle's vertical centre line. kDesignView (0x2)
    // adds the design view's marks over the same drawing: empty holes as hatched placeholders (with
    // their "^label"), page areas and composite areas outlined and labeled "kind:name" (a page area's
    // "kind" and "name", a composite area's "area-kind" and entry name), labeled images' labels, grid
    // cells; and only it draws design-only items (IDesignOnlyItem, itemkinds.h). Image holders show
    // their placement's part of the picture (uncovered parts transparent) over their background
    // through their mask, placed in the frame by fill mode; drawn holders are kept in a process-wide
    // cache (imaging.h), by their identity (a self-assigned one with their picture's) and everything
    // else that decides their pixels. Graphic holders play their graphic (IGraphic::Draw) into the frame by
    // fill mode, clipped to it. A draw that fails draws nothing more and returns the failure;
    // what was drawn stays. E_POINTER for a null hdc, record or target; E_NOTIMPL for items that do
    // not draw yet (within a design they are left out).
    virtual HRESULT Draw(HDC hdc, const DrawingRecord *record, const hvzImage::THvzFrame *target,
                         const hvzImage::THvzRegion *region, LONG flags) = 0;

    // Mode 0 (the only one; E_INVALIDARG for others): from now on, where this item shows a picture
    // (an image holder, or a hole and the holders later set into it), the drawing moves the shown part
    // back inside the picture, so that no offset leaves an empty band. Kept by Clone, not stored.
    virtual HRESULT CorrectPlacement(LONG mode) = 0;
};

struct IImageIdentity : IUnknown {
    static const IID &iid() { return IID_IImageIdentity; }
    // Sets the 16-byte identity; the caller vouches that it stands for the whole content.
    virtual HRESULT SetIdentity(const BYTE *identity) = 0;
};

// The ordered item list of a document: entries {key, name, frame, clip, item}, position 0 at the
// bottom of the z-order, and beside them named objects, which are never drawn. A list never contains
// itself: an operation that would close a loop answers E_INVALIDARG and changes nothing. Keys: see the
// top of this file. Every change raises the documents' change event.
struct IImageItems : IUnknown {
    static const IID &iid() { return IID_IImageItems; }

    virtual HRESULT GetCount(LONG *count) = 0;
    // The entry's item, with a reference.
    virtual HRESULT Item(const VARIANT &key, IImage **item) = 0;

    // Appends an entry on top. key is stored as given (any VARIANT; IImageItemKeys::GetKey gives it
    // back); name may be null (empty); region may be null (no clip). E_POINTER for a null frame or item.
    virtual HRESULT Add(const VARIANT &key, LPCWSTR name, const hvzImage::THvzFrame *frame,
                        const hvzImage::THvzRegion *region, IImage *item) = 0;
    // The short form: a zero-size frame, no clip. Such an entry is listed but never drawn.
    HRESULT Add(const VARIANT &key, LPCWSTR name, IImage *item)
    {
        const hvzImage::THvzFrame none;
        return Add(key, name, &none, nullptr, item);
    }
    // As Add, but puts the entry directly above the entry of anchor.
    virtual HRESULT Insert(const VARIANT &anchor, const VARIANT &key, LPCWSTR name, const hvzImage::THvzFrame *frame,
                           const hvzImage::THvzRegion *region, IImage *item) = 0;
    virtual HRESULT Remove(const VARIANT &key) = 0;
    virtual HRESULT RemoveAll() = 0;
    // Puts another item into the entry, keeping its key, name, frame, clip and position.
    virtual HRESULT Replace(const VARIANT &key, IImage *item) = 0;
    HRESULT SetItem(const VARIANT &key, IImage *item) { return Replace(key, item); }

    virtual HRESULT GetItemFrame(const VARIANT &key, hvzImage::THvzFrame *frame) = 0;
    virtual HRESULT SetItemFrame(const VARIANT &key, const hvzImage::THvzFrame *frame) = 0;
    // The same with the frame as a frame value (framevalue.h). GetItemFrame clears value and puts a new
    // one there; SetItemFrame answers E_INVALIDARG for a value holding no array.
    HRESULT GetItemFrame(const VARIANT &key, VARIANT *value);
    HRESULT SetItemFrame(const VARIANT &key, const VARIANT &value);
    // The clip region (kind 0: none). SetItemClip answers E_INVALIDARG for a kind other than 0 to 2
    // or a count above 8.
    virtual HRESULT GetItemClip(const VARIANT &key, hvzImage::THvzRegion *region) = 0;
    virtual HRESULT SetItemClip(const VARIANT &key, const hvzImage::THvzRegion *region) = 0;
    // The entry's name (the caller frees it).
    virtual HRESULT GetReference(const VARIANT &key, BSTR *name) = 0;

    // Keeps item under name (null item: forgets the name). GetNamedObject gives null and S_FALSE for
    // a name not kept.
    virtual HRESULT SetNamedObject(LPCWSTR name, IImage *item) = 0;
    virtual HRESULT GetNamedObject(LPCWSTR name, IImage **item) = 0;

    // Z-order moves of the entry: one step up or down, to the top or the bottom. S_FALSE (no change,
    // no event) when the entry is already there.
    virtual HRESULT MoveUp(const VARIANT &key) = 0;
    virtual HRESULT MoveDown(const VARIANT &key) = 0;
    virtual HRESULT MoveToTop(const VARIANT &key) = 0;
    virtual HRESULT MoveToBottom(const VARIANT &key) = 0;
};

struct IImageItems2 : IUnknown {
    static const IID &iid() { return IID_IImageItems2; }
    // The entry's name (the caller frees it) and a new one for it.
    virtual HRESULT GetItemName(const VARIANT &key, BSTR *name) = 0;
    virtual HRESULT SetItemName(const VARIANT &key, LPCWSTR name) = 0;
};

struct IImageItemKeys : IUnknown {
    static const IID &iid() { return IID_IImageItemKeys; }
    // A copy of the key the entry was added with.
    virtual HRESULT GetKey(const VARIANT &key, VARIANT *stored) = 0;
};

// The outgoing interface of a document. OnChanged is raised, synchronously, once per change on every
// document containing what changed; hint is 0. The other two methods are reserved: never raised.
struct IImageEvents : IUnknown {
    static const IID &iid() { return IID_IImageEvents; }
    virtual HRESULT OnChanged(LONG hint) = 0;
    virtual HRESULT OnReserved2(LONG hint) = 0;
    virtual HRESULT OnReserved3(LONG hint) = 0;
};
