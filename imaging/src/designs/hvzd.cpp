/*
 * Turns a design's graph of COM objects into bytes and back. Writer walks down from the top
 * object, numbers each object when it first meets it and nests the objects it refers to inside it.
 * Reader fills its slots in that same order, which is what makes the stored indexes fit. What an
 * object's own data means is left to its class, through StoredBodyWriter and StoredBodyReader.
 * Errors leave through fail, which does not return.
 */
#include "imaging/src/designs/hvzd.h"

#include "imaging/src/barcodes/barcodeitem.h"
#include "imaging/src/pictures/bitmap.h"
#include "imaging/src/holders/compositearea.h"
#include "imaging/src/holders/filteritem.h"
#include "imaging/src/holders/fillgrid.h"
#include "imaging/src/graphics/graphic.h"
#include "imaging/src/graphics/graphicholder.h"
#include "imaging/src/holders/holeitem.h"
#include "imaging/src/designs/imagedocument.h"
#include "imaging/src/holders/imageholder.h"
#include "imaging/src/holders/layereffect.h"
#include "imaging/src/text/namesitem.h"
#include "imaging/src/designs/opaqueitem.h"
#include "imaging/src/text/curvedtextitem.h"
#include "imaging/src/text/textitem.h"

#include <unordered_map>

namespace imaging {

namespace {

// The array also holds a terminating zero, so its users pass the length 4 themselves.
const char kHvzdMagic[] = "HVZD";
constexpr uint16_t kHvzdVersion = 1;
const QString kHvzdWhat = QStringLiteral("design");
// Magic, version and object count: 10 bytes.
constexpr int kHvzdHeaderBytes = 4 + 2 + 4;
// Class code and length, the 6 bytes that must be read before the size of the top object is known.
constexpr int kObjectHeadBytes = 2 + 4;
// Objects written in full inside one another: far more than a design nests (a hole showing a
// composition adds three), and what bounds the reader's recursion.
constexpr int kMaxDepth = 128;

[[noreturn]] void damaged()
{
    fail(HR_ERROR_INVALID_DATA, QStringLiteral("The stored %1 is damaged.").arg(kHvzdWhat));
}

// COM answers a query for IUnknown with the same pointer whichever interface of an object is
// asked, so the result can serve as the key that reveals shared objects.
IUnknown *identityOf(IUnknown *object)
{
    ComPtr<IUnknown> unknown;
    checked(object->QueryInterface(IUnknown::iid(), reinterpret_cast<void **>(unknown.put())),
            QStringLiteral("An object of the design has no identity."));
    return unknown.get(); // the design holds the object while it is written
}

class Writer {
public:
    explicit Writer(HolderPictures holderPictures) : m_holderPictures(holderPictures) {}

    QByteArray write(IImage *top)
    {
        m_out.append(kHvzdMagic, 4);
        put<uint16_t>(kHvzdVersion);
        // The number of objects is known only after the walk, so four zero bytes keep its place.
        // The place is remembered as an offset because appending may move the buffer.
        const int countAt = m_out.size();
        put<uint32_t>(0);
        reference(top, 0);
        qToLittleEndian<uint32_t>(m_count, m_out.data() + countAt);
        return m_out;
    }

private:
    // An object is entered here before its references are written and marked complete afterwards.
    // Meeting it again in between means that it contains itself.
    struct Written {
        uint32_t index;
        bool complete;
    };

    template <class T> void put(T value)
    {
        char bytes[sizeof(T)];
        qToLittleEndian<T>(value, bytes);
        m_out.append(bytes, sizeof(T));
    }

    // Written in one pass: an object's length is filled in once its references and data are out.
    void reference(IUnknown *object, int depth)
    {
        if (!object) {
            put<uint16_t>(kStoredNull);
            return;
        }
        IUnknown *identity = identityOf(object);
        const auto found = m_written.find(identity);
        if (found != m_written.end()) {
            if (!found->second.complete)
                fail(E_UNEXPECTED, QStringLiteral("The design contains itself and cannot be stored."));
            put<uint16_t>(kStoredBackReference);
            put<uint32_t>(found->second.index);
            return;
        }
        if (depth >= kMaxDepth)
            fail(E_UNEXPECTED, QStringLiteral("The design nests too deep to be stored."));
        // The number is taken before the references are written, so a parent comes before its
        // children. If the top refers to A and B, and A also refers to B, the top is 0, A is 1 and
        // B is 2, written in full inside A; the top's own second reference is then 0xFFFF and
        // index 2.
        m_written.emplace(identity, Written{m_count++, false});

        // The class fills the body in memory first, because its references have to be written
        // ahead of its data.
        StoredBodyWriter body(m_holderPictures);
        put<uint16_t>(describe(object, body));
        const int lengthAt = m_out.size();
        put<uint32_t>(0);
        put<uint32_t>(uint32_t(body.refs().size()));
        for (const ComPtr<IUnknown> &ref : body.refs())
            reference(ref.get(), depth + 1);
        m_out.append(body.data.bytes());
        // The length covers all that follows its own four bytes: an object with no references and
        // 10 bytes of data stores 4 + 10 = 14.
        qToLittleEndian<uint32_t>(uint32_t(m_out.size() - lengthAt - 4), m_out.data() + lengthAt);
        m_written[identity].complete = true;
    }

    // Writes the object's body; its class code.
    static uint16_t describe(IUnknown *object, StoredBodyWriter &body)
    {
        ComPtr<IImage> image;
        if (SUCCEEDED(object->QueryInterface(IImage::iid(), reinterpret_cast<void **>(image.put())))) {
            // An IImage that is no DesignItem is not refused here but falls through to the tests
            // below.
            if (const DesignItem *item = designItemOf(image.get())) {
                item->save(body);
                return item->storedClass();
            }
        }
        if (const LayerEffect *effect = layerEffectOf(object)) {
            effect->save(body);
            return effect->storedClass();
        }
        ComPtr<IBitmap> picture;
        // Answering the interface is not enough here, nor for the graphic below: the object must
        // also be of the class that Reader makes again from the bytes.
        if (SUCCEEDED(object->QueryInterface(IBitmap::iid(), reinterpret_cast<void **>(picture.put()))) &&
            Bitmap::of(picture.get())) {
            body.data.putBytes(bytesSavedBy([&](IStream *stream) {
                checked(picture->Save(stream, FALSE), QStringLiteral("The design's picture cannot be stored."));
            }));
            return kStoredPicture;
        }
        ComPtr<IGraphicStream> graphic;
        if (SUCCEEDED(object->QueryInterface(IGraphicStream::iid(), reinterpret_cast<void **>(graphic.put()))) &&
            dynamic_cast<Graphic *>(graphic.get())) {
            body.data.putBytes(bytesSavedBy([&](IStream *stream) {
                checked(graphic->SaveToStream(stream, 0), QStringLiteral("The design's graphic cannot be stored."));
            }));
            return kStoredGraphic;
        }
        fail(E_INVALIDARG,
             QStringLiteral("The design holds an object of another implementation, which cannot be stored."));
    }

    const HolderPictures m_holderPictures;
    QByteArray m_out;
    std::unordered_map<IUnknown *, Written> m_written;
    uint32_t m_count = 0;
};

// Makes an empty item of the class and fills it from the stored body. The item is entered in made
// only after load and finish have returned; the entry is a plain pointer and does not keep the
// item alive.
template <class Class> ComPtr<IUnknown> loadItem(StoredBodyReader &in, LoadedItems *made)
{
    const ComPtr<Class> item = Class::made();
    item->load(in);
    in.finish();
    if (made)
        made->emplace(item->image(), item.get());
    return ComPtr<IUnknown>(item->image());
}

class Reader {
public:
    Reader(uint32_t declared, LoadedItems *made) : m_declared(declared), m_made(made) {}

    // Reads one reference and whatever is nested in it, mirroring Writer::reference. The checks on
    // count, depth and length come before anything is allocated for the object.
    ComPtr<IUnknown> reference(ByteReader &in, int depth)
    {
        const uint16_t code = in.get<uint16_t>();
        if (code == kStoredNull)
            return nullptr;
        if (code == kStoredBackReference) {
            const uint32_t index = in.get<uint32_t>();
            // Only back to an object read in full: anything else would be a loop or a forward jump.
            if (index >= m_objects.size() || !m_objects[index])
                damaged();
            return m_objects[index];
        }
        // The top object has depth 0, so 127 is the deepest accepted, the same limit as in Writer.
        if (m_objects.size() >= m_declared || depth >= kMaxDepth)
            damaged();
        const uint32_t length = in.get<uint32_t>();
        if (length > uint32_t(in.left()))
            damaged();
        // The nested reader sees this object's bytes alone, so a wrong length further in cannot
        // reach into the next object.
        ByteReader body(in.bytes(int(length)), kHvzdWhat);
        // The slot is claimed before the references are read, to number objects as Writer does. It
        // is kept as an index because nested reads may reallocate the vector.
        const size_t slot = m_objects.size();
        m_objects.emplace_back();
        const uint32_t count = body.get<uint32_t>();
        // This also bounds the reserve below: with 10 bytes left, a count above 5 is refused.
        if (count > uint32_t(body.left() / 2)) // a reference takes two bytes at least
            damaged();
        std::vector<ComPtr<IUnknown>> refs;
        refs.reserve(count);
        for (uint32_t i = 0; i < count; ++i)
            refs.push_back(reference(body, depth + 1));
        // Whatever the references have left over is the class's data.
        m_objects[slot] = make(code, std::move(refs), body.bytes(body.left()));
        return m_objects[slot];
    }

    // Too many objects are already refused while reading; this catches too few.
    bool complete() const { return m_objects.size() == m_declared; }

private:
    // Builds the object for a class code. Most design item classes differ only in the loadItem
    // instance chosen, called after the switch; pictures, graphics, effects and unknown codes
    // return from inside it and are not entered in made.
    ComPtr<IUnknown> make(uint16_t code, std::vector<ComPtr<IUnknown>> refs, const QByteArray &data)
    {
        using Load = ComPtr<IUnknown> (*)(StoredBodyReader &, LoadedItems *);
        Load load = nullptr;
        switch (code) {
        case kStoredPicture:
        case kStoredGraphic:
            // Writer gives pictures and graphics no references, so one that has some is damaged.
            if (!refs.empty())
                damaged();
            return code == kStoredPicture ? loadPicture(data) : loadGraphic(data);
        case kStoredDocument:
            load = &loadItem<ImageDocument>;
            break;
        case kStoredHole:
            load = &loadItem<HoleItem>;
            break;
        case kStoredLabeledImage:
            load = &loadItem<LabeledImageItem>;
            break;
        case kStoredPageArea:
            load = &loadItem<PageAreaItem>;
            break;
        case kStoredCompositeArea:
            load = &loadItem<CompositeArea>;
            break;
        case kStoredImageHolder:
            load = &loadItem<ImageHolder>;
            break;
        case kStoredGraphicHolder:
            load = &loadItem<GraphicHolder>;
            break;
        case kStoredTextItem:
            load = &loadItem<TextItem>;
            break;
        case kStoredBlackWhiteFilter:
            load = &loadItem<BlackWhiteFilter>;
            break;
        case kStoredSepiaFilter:
            load = &loadItem<SepiaFilter>;
            break;
        case kStoredCrossProcessFilter:
            load = &loadItem<CrossProcessFilter>;
            break;
        case kStoredCurvedTextItem:
            load = &loadItem<CurvedTextItem>;
            break;
        case kStoredBarcodeItem:
            load = &loadItem<BarcodeItem>;
            break;
        case kStoredBarcode2DItem:
            load = &loadItem<Barcode2DItem>;
            break;
        case kStoredFillItem:
            load = &loadItem<FillItem>;
            break;
        case kStoredGridItem:
            load = &loadItem<GridItem>;
            break;
        case kStoredNamesItem:
            load = &loadItem<NamesItem>;
            break;
        case kStoredVerticalNamesItem:
            load = &loadItem<VerticalNamesItem>;
            break;
        case kStoredDropShadowEffect:
        case kStoredOuterGlowEffect:
        case kStoredInnerGlowEffect:
        case kStoredOutlineEffect:
        case kStoredBevelEmbossEffect: {
            StoredBodyReader in(std::move(refs), data);
            return loadedEffect(code, in);
        }
        // The codes for null and for a back reference never arrive here, as reference deals with
        // them first.
        default:
            return ComPtr<IUnknown>(OpaqueItem::make(code, std::move(refs), data).get());
        }
        StoredBodyReader in(std::move(refs), data);
        return load(in, m_made);
    }

    static ComPtr<IUnknown> loadPicture(const QByteArray &data)
    {
        ComPtr<IBitmap> picture;
        checked(Bitmap::make(IBitmap::iid(), reinterpret_cast<void **>(picture.put())),
                QStringLiteral("A picture of the design cannot be made."));
        loadFromBytes(data, [&](IStream *stream) {
            checked(picture->Load(stream, 0), QStringLiteral("A picture of the design is damaged."));
        });
        return ComPtr<IUnknown>(picture.get());
    }

    static ComPtr<IUnknown> loadGraphic(const QByteArray &data)
    {
        ComPtr<IGraphicStream> graphic;
        checked(Graphic::make(IGraphicStream::iid(), reinterpret_cast<void **>(graphic.put())),
                QStringLiteral("A graphic of the design cannot be made."));
        loadFromBytes(data, [&](IStream *stream) {
            checked(graphic->LoadFromStream(stream, 0), QStringLiteral("A graphic of the design is damaged."));
        });
        return ComPtr<IUnknown>(graphic.get());
    }

    std::vector<ComPtr<IUnknown>> m_objects; // null while being read
    // The header's count, used for comparison only; no memory is reserved from it.
    uint32_t m_declared;
    LoadedItems *m_made;
};

} // namespace

QByteArray designBytes(IImage *item, HolderPictures holderPictures)
{
    // Without this check Writer would store a null reference as the top object, which loadDesign
    // refuses.
    if (!item)
        fail(E_POINTER, QStringLiteral("A required pointer is null."));
    return Writer(holderPictures).write(item);
}

void saveDesign(IStream *stream, IImage *item)
{
    // The bytes are complete before the stream is touched, so a design that cannot be stored
    // writes nothing.
    writeToStream(stream, designBytes(item), kHvzdWhat);
}

// Reads in three steps, header, object head and then exactly the length the head gives, so no byte
// beyond the design is asked for.
ComPtr<IImage> loadDesign(IStream *stream, LoadedItems *made)
{
    StreamReader in(stream, kHvzdWhat);
    ByteReader header(in.read(kHvzdHeaderBytes), kHvzdWhat);
    if (header.bytes(4) != QByteArray(kHvzdMagic, 4))
        damaged();
    const uint16_t version = header.get<uint16_t>();
    if (version == 0)
        damaged();
    if (version > kHvzdVersion)
        fail(STG_E_OLDDLL, QStringLiteral("The stored %1 was written by a newer version.").arg(kHvzdWhat));
    const uint32_t declared = header.get<uint32_t>();

    QByteArray top = in.read(kObjectHeadBytes);
    ByteReader head(top, kHvzdWhat);
    const uint16_t code = head.get<uint16_t>();
    // Nothing comes before the top object that it could refer back to, and an empty design is not
    // a valid one.
    if (code == kStoredNull || code == kStoredBackReference)
        damaged();
    // The head stays in front of the content, so that Reader can parse the top object like any
    // other reference.
    top += in.read(head.get<uint32_t>());

    ByteReader objects(top, kHvzdWhat);
    Reader reader(declared, made);
    const ComPtr<IUnknown> object = reader.reference(objects, 0);
    ComPtr<IImage> image;
    // A top object that does not answer IImage, such as a picture stored alone, counts as damage
    // too.
    if (!reader.complete() || FAILED(object.query(image)))
        damaged();
    return image;
}

} // namespace imaging
