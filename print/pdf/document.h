#pragma once
// One PDF 1.x file, written front to back: the header at once, each indirect object the moment it
// is added, and at the end the page tree, the catalog, the cross-reference table and the trailer.
// The document keeps only what the end of the file needs: each object's offset (64-bit), the page
// object numbers and the soft-mask states made so far. It keeps no page, content or stream object;
// image bytes are copied from their files in blocks and never held whole.
//
// The file is written beside its target under a temporary name and put in the target's place by
// Finish only when every write succeeded (savefile::SaveFile), so a failed or interrupted run never
// leaves a truncated PDF under the name. Input and output failures raise nothing: the writer goes
// on counting offsets and Finish and Discard answer whether everything succeeded.
//
// Object numbers are handed out densely from 1 in the order they are taken. Line ends are CR LF.
#include "print/pdf/object.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace savefile {
class SaveFile;
}

namespace pdf {

class Content;
class Form;
struct JpegHeader;
class OutputStream;
class Page;
class StreamObject;

// An image added to a document with its size in pixels; all three 0 when nothing was added.
struct ImageRef {
    ObjectRef object = 0;
    int32_t width = 0;
    int32_t height = 0;
};

class Document {
public:
    // Starts the file for `fileName` (a UTF-8 path) with the header of `version` (1.5 gives
    // "%PDF-1.5" and a binary comment line, 19 bytes) and reserves object 0. When the file cannot
    // be made the document works all the same but writes nothing, and Finish answers false.
    Document(const std::string &fileName, double version);
    Document(const Document &) = delete;
    Document &operator=(const Document &) = delete;
    // Finishes the file as Finish does unless Finish or Discard was called.
    ~Document();

    // Takes the next object number; an object taken and never written is written as null by Finish.
    ObjectRef AllocateObject();
    // Writes `object` as the indirect object `number`, which must have been taken
    // (std::out_of_range otherwise), and answers the number.
    ObjectRef WriteObject(ObjectRef number, const Object &object);
    // AllocateObject, then WriteObject.
    ObjectRef AddObject(const Object &object);
    // Writes a stream object under `number`: the dictionary gains `Length` (the data's length, or
    // a reference to a length object written right after the stream when only copying finds it
    // out) and, for compressed data, `Filter` /FlateDecode. Entries already set keep their places.
    ObjectRef WriteStream(ObjectRef number, Dictionary dictionary, const StreamObject &data);

    // The resource dictionary of a content: `ProcSet` always, then `XObject`, `Font` and
    // `ExtGState` for the content's non-empty name tables, each in ascending object number. The
    // soft-mask states it names are written on first use (GetSoftMaskState).
    Dictionary BuildResources(const Content &content);
    // Writes the page's content stream once and `copies` page objects that share it, each a page
    // of its own in the page tree; with 0 copies only the content is written.
    void AddPage(const Page &page, int copies);

    // Writes the page tree, the catalog, a null object for every number taken but not written, the
    // cross-reference table and the trailer (with a random 16-byte file identifier), closes the
    // file and puts it in the target's place. Answers whether every write, the close and the
    // replacement succeeded; on false the target is as it was and the temporary file is gone.
    bool Finish();
    // Finish, but the file takes the first name `nextName` gives (a UTF-8 path in the target's
    // folder) that no file has; no file is ever replaced. An empty name ends the search: then, as
    // on any failure, false with the file gone.
    bool FinishAsNew(const std::function<std::string()> &nextName);
    // Closes and removes the file without putting it in place; answers whether every write and
    // the close had succeeded.
    bool Discard();
    // The errno of the first failure, 0 while there is none: the file could not be made, a write
    // or the close failed, or (EEXIST) every name FinishAsNew was given is taken.
    int Error() const;

    // A JPEG file as an image XObject, its bytes copied in unchanged under /DCTDecode during the
    // call (the caller may then delete the file), or, with `externalFile`, referred to by its path
    // (which must stay). `colorSpace` and `softMask` are object numbers, 0 for none; without a
    // colour space a grey file is DeviceGray and a colour one DeviceRGB. A grey image, whatever its
    // colour space, has the inverted decode of a mask (0 opaque). Answers a null ImageRef, having
    // taken no number and written nothing, for a file that cannot be read as a JPEG, and for one
    // whose samples a PDF image cannot declare as they are (CMYK, more than 8 bits).
    ImageRef AddImage(const std::string &path, bool externalFile, ObjectRef colorSpace, ObjectRef softMask);
    // The same for the bytes of a JPEG file in memory, copied in unchanged during the call.
    ImageRef AddImage(const void *jpeg, size_t size, ObjectRef colorSpace, ObjectRef softMask);
    // AddImage with neither colour space nor soft mask: an 8-bit grey JPEG to give images as a mask.
    ImageRef AddMaskImage(const std::string &path, bool externalFile);
    // An ICC profile of three components (RGB) as an ICCBased colour space; answers the colour
    // space's number. The block is read during the call only.
    ObjectRef AddColorProfile(const void *data, size_t size);
    // Writes a form XObject (with its group dictionary when it is a group) and answers its number.
    ObjectRef AddForm(const Form &form);
    // The ExtGState whose soft mask is the luminosity of the image `image`, written on the first
    // call for that image; later calls answer the same number.
    ObjectRef GetSoftMaskState(ObjectRef image);

private:
    // The image XObject of a JPEG frame whose bytes `data` gives, or that `externalFile` (a
    // Filespec) names.
    ImageRef addImage(const JpegHeader &header, ObjectRef colorSpace, ObjectRef softMask, const StreamObject &data,
                      Dictionary *externalFile);
    // Writes the end of the file and closes it; false, with the file gone, when anything failed.
    bool writeEnd();
    void startObject(ObjectRef number);
    void writeNullsForUnwritten();
    void writeCrossReference();

    std::unique_ptr<savefile::SaveFile> m_target;
    std::unique_ptr<OutputStream> m_out;
    std::vector<uint64_t> m_offsets;
    ObjectRef m_pageTree = 0;
    std::vector<ObjectRef> m_pages;
    std::map<ObjectRef, ObjectRef> m_softMaskStates;
    bool m_finished = false;
    int m_error = 0; // making or putting the file in place
};

} // namespace pdf
