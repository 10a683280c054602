// Document: images, colour profiles, forms and soft-mask graphics states.
#include "print/pdf/document.h"

#include "print/pdf/form.h"
#include "print/pdf/jpegheader.h"
#include "print/pdf/streamobject.h"

#include <istream>
#include <streambuf>

namespace pdf {
namespace {

constexpr int kSampleBits = 8;
constexpr int kGreyComponents = 1;
constexpr int kColourComponents = 3;
constexpr int kColourDepth = kSampleBits * kColourComponents;
constexpr int32_t kProfileComponents = 3;

// DCTDecode gives 8-bit samples, and the colour spaces the writer declares are grey and RGB: a
// CMYK or 12-bit file would be shown as something it is not.
bool embeddable(const JpegHeader &header)
{
    return header.precision == kSampleBits &&
           (header.components == kGreyComponents || header.components == kColourComponents);
}

void replaceAll(std::string &text, const std::string &from, const std::string &to)
{
    // The search goes on behind the inserted text, so a replacement is never searched again and
    // the loop ends even if `to` contains `from`.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// A path as a Filespec dictionary writes it: every pair of backslashes, then every single one,
// becomes one slash ("\\server\share\a.jpg" gives "/server/share/a.jpg").
std::string filespecPath(std::string path)
{
    // Pairs must go first: after the single replacement no pair would be left, and each would have
    // become two slashes. Three backslashes in a row give two slashes.
    replaceAll(path, "\\\\", "/");
    replaceAll(path, "\\", "/");
    return path;
}

// Bytes in memory read as a stream, without a copy.
class MemoryBuffer : public std::streambuf {
public:
    // setg wants non-const pointers, hence the cast; only a get area is set up, for reading. At
    // its end the base class reports end of file, so a header cut short is noticed. The block must
    // outlive the buffer.
    MemoryBuffer(const void *data, size_t size)
    {
        char *begin = const_cast<char *>(static_cast<const char *>(data));
        setg(begin, begin, begin + size);
    }
};

} // namespace

ImageRef Document::AddImage(const std::string &path, bool externalFile, ObjectRef colorSpace, ObjectRef softMask)
{
    // The header is checked before addImage takes a number, so a refused file leaves no gap to be
    // filled with a null object.
    const std::optional<JpegHeader> header = ReadJpegFile(path);
    if (!header || !embeddable(*header))
        return ImageRef();
    if (!externalFile)
        return addImage(*header, colorSpace, softMask, FileStreamObject(path), nullptr);
    Dictionary filespec("Filespec");
    filespec["F"] = Object::String(filespecPath(path));
    // The stream has no data of its own here; the Filespec in its dictionary tells the reader
    // where the bytes are.
    return addImage(*header, colorSpace, softMask, EmptyStreamObject(), &filespec);
}

ImageRef Document::AddImage(const void *jpeg, size_t size, ObjectRef colorSpace, ObjectRef softMask)
{
    MemoryBuffer buffer(jpeg, size);
    std::istream in(&buffer);
    const std::optional<JpegHeader> header = ReadJpegHeader(in);
    if (!header || !embeddable(*header))
        return ImageRef();
    return addImage(*header, colorSpace, softMask, IndirectStreamObject(jpeg, size), nullptr);
}

ImageRef Document::addImage(const JpegHeader &header, ObjectRef colorSpace, ObjectRef softMask,
                            const StreamObject &data, Dictionary *externalFile)
{
    // Shared end of both AddImage calls. It does not check the header again, so callers must have
    // passed it through embeddable.
    const ObjectRef number = AllocateObject();
    const int depth = header.Depth();

    Dictionary image("XObject");
    image["Subtype"] = Object::Name("Image");
    image["Width"] = Object::Integer(header.width);
    image["Height"] = Object::Integer(header.height);
    image["BitsPerComponent"] = Object::Integer(kSampleBits);
    image["Interpolate"] = Object::Boolean(true);
    // A colour space given by the caller is used as it is; its number of components has to match
    // the image's.
    if (colorSpace != 0)
        image["ColorSpace"] = Object::Reference(colorSpace);
    else
        image["ColorSpace"] = Object::Name(depth < kColourDepth ? "DeviceGray" : "DeviceRGB");
    // embeddable admits one or three components of 8 bits, so a depth below 24 means a grey image.
    if (depth < kColourDepth) {
        image["S"] = Object::Name("Alpha");
        // Decode maps the sample range onto 1 to 0: sample 0 becomes 1, 51 becomes 0.8 and 255
        // becomes 0.
        image["Decode"] = Array{Object::Integer(1), Object::Integer(0)};
    }
    if (softMask != 0)
        image["SMask"] = Object::Reference(softMask);
    // Filter describes the bytes between "stream" and "endstream", FFilter those of the external
    // file. Under the wrong key a reader would not decode the JPEG data.
    if (externalFile) {
        image["FFilter"] = Object::Name("DCTDecode");
        image["F"] = std::move(*externalFile);
    } else {
        image["Filter"] = Object::Name("DCTDecode");
    }
    WriteStream(number, std::move(image), data);
    return ImageRef{number, header.width, header.height};
}

ImageRef Document::AddMaskImage(const std::string &path, bool externalFile)
{
    return AddImage(path, externalFile, 0, 0);
}

ObjectRef Document::AddColorProfile(const void *data, size_t size)
{
    const ObjectRef space = AllocateObject();
    const ObjectRef profile = AllocateObject();
    // The colour space can name the profile before that is written, because references are
    // resolved through the cross-reference table. Only the space's number is answered, as images
    // refer to that and not to the stream.
    WriteObject(space, Array{Object::Name("ICCBased"), Object::Reference(profile)});
    Dictionary stream;
    stream["N"] = Object::Integer(kProfileComponents);
    stream["Alternate"] = Object::Name("DeviceRGB");
    WriteStream(profile, std::move(stream), IndirectStreamObject(data, size));
    return space;
}

ObjectRef Document::AddForm(const Form &form)
{
    const Box &box = form.BoundingBox();
    const Matrix &matrix = form.FormMatrix();
    Dictionary dictionary("XObject");
    dictionary["Subtype"] = Object::Name("Form");
    dictionary["FormType"] = Object::Integer(1);
    // Box keeps its values by axis, a PDF rectangle by corner, so the order changes here: Box{0,
    // 1, 0, 1} with x and y from 0 to 1 is written as 0 0 1 1.
    dictionary["BBox"] = Array{Object::Real(box.x0), Object::Real(box.y0), Object::Real(box.x1), Object::Real(box.y1)};
    // The identity is the default for a form, so leaving the entry out means the same.
    if (!matrix.IsIdentity())
        dictionary["Matrix"] = Array{Object::Real(matrix.a), Object::Real(matrix.b), Object::Real(matrix.c),
                                     Object::Real(matrix.d), Object::Real(matrix.e), Object::Real(matrix.f)};
    // The virtual call lets the kind of group add its entries to a dictionary that so far has only
    // its type.
    if (form.IsGroup()) {
        Dictionary group("Group");
        form.GroupDictionary(group);
        dictionary["Group"] = std::move(group);
    }
    dictionary["Resources"] = BuildResources(form);
    dictionary["Length"] = Object::Integer(int32_t(form.DataLength()));
    // Taken after the objects building the resources may have written.
    return WriteStream(AllocateObject(), std::move(dictionary), form);
}

ObjectRef Document::GetSoftMaskState(ObjectRef image)
{
    const auto cached = m_softMaskStates.find(image);
    if (cached != m_softMaskStates.end())
        return cached->second;
    // The form is the unit square, which the image fills with the plain placement, so its content
    // is just "/Img1 Do". The zero width and height do not reach the file, since AddForm writes
    // the box instead.
    TransparencyGroup group(0, 0, Box{0, 1, 0, 1});
    group.DrawXObject(image, 0, 0, 1, 1, 0);
    const ObjectRef form = AddForm(group);
    Dictionary mask("Mask");
    mask["S"] = Object::Name("Luminosity");
    mask["G"] = Object::Reference(form);
    // The backdrop is black, with luminosity 0, so whatever the image does not cover is masked
    // out.
    mask["BC"] = Array{Object::Real(0), Object::Real(0), Object::Real(0)};
    Dictionary state("ExtGState");
    state["SMask"] = std::move(mask);
    const ObjectRef number = AddObject(state);
    // What is remembered is the state's number, not the form's, because BuildResources refers to
    // the state under ExtGState.
    m_softMaskStates.emplace(image, number);
    return number;
}

} // namespace pdf
