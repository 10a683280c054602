// Document: numbering, framing of objects and streams, pages and the end of the file.
#include "print/pdf/document.h"

#include "foundation/random.h"
#include "foundation/files/savefile.h"
#include "foundation/text/texthelpers.h"
#include "print/pdf/content.h"
#include "print/pdf/numbers.h"
#include "print/pdf/objectwriter.h"
#include "print/pdf/outputstream.h"
#include "print/pdf/streamobject.h"

#include <stdexcept>

namespace pdf {
namespace {

// A comment of bytes above 127 right after the version tells file transfers that the file is binary.
constexpr char kBinaryComment[] = "%\x7F\x80\x81\x82";
constexpr size_t kIdentifierSize = 16;
// Cross-reference lines are exactly 20 bytes: ten digits of offset, five of generation, a letter.
constexpr size_t kOffsetDigits = 10;
// Entry 0 of the table heads the list of free objects, which is why usable object numbers begin at
// 1.
constexpr char kFreeListHead[] = "0000000000 65535 f\r\n";
constexpr char kInUse[] = " 00000 n\r\n";

std::string objectHead(ObjectRef number)
{
    std::string head;
    AppendUnsigned(head, number);
    head += " 0 obj";
    head += kLineEnd;
    return head;
}

// Pads with leading zeros to the fixed width of the table: offset 1234 becomes 0000001234.
std::string paddedOffset(uint64_t offset)
{
    std::string digits;
    AppendUnsigned(digits, offset);
    if (digits.size() < kOffsetDigits)
        digits.insert(0, kOffsetDigits - digits.size(), '0');
    return digits;
}

} // namespace

Document::Document(const std::string &fileName, double version)
    : m_target(std::make_unique<savefile::SaveFile>(CString(fileName.c_str()))),
      m_out(std::make_unique<OutputStream>()), m_offsets(1, 0)
{
    // Objects go straight to the path SaveFile holds after Create, while m_target keeps the means
    // of putting that file in place later. m_error covers these SaveFile steps; failures of
    // writing are kept by m_out, and Error joins the two.
    m_error = m_target->Create();
    if (m_error == 0)
        m_out->Open(ToUtf8(m_target->Path()));
    std::string header = "%PDF-";
    AppendFileReal(header, version);
    header += kLineEnd;
    header += kBinaryComment;
    header += kLineEnd;
    header += kLineEnd;
    m_out->Write(header);
}

Document::~Document()
{
    // A destructor cannot report the outcome, so a caller that needs to know whether the file was
    // saved must call Finish itself.
    if (!m_finished)
        Finish();
}

ObjectRef Document::AllocateObject()
{
    // Offset 0 marks a number as taken but not written. No real object can start there, because
    // the constructor puts the header out first. The vector is indexed by object number and begins
    // with an entry for 0, so the new entry's index is the new number.
    m_offsets.push_back(0);
    return ObjectRef(m_offsets.size() - 1);
}

void Document::startObject(ObjectRef number)
{
    // Number 0 is refused as well, since its entry belongs to the free list.
    if (number == 0 || number >= m_offsets.size())
        throw std::out_of_range("PDF object number not taken");
    // The offset is noted before the head goes out, because the cross-reference entry must point
    // at the object number that opens the head.
    m_offsets[number] = m_out->Offset();
    m_out->Write(objectHead(number));
}

ObjectRef Document::WriteObject(ObjectRef number, const Object &object)
{
    startObject(number);
    std::string text;
    AppendObject(text, object, 1);
    text += kLineEnd;
    text += "endobj";
    text += kLineEnd;
    text += kLineEnd;
    m_out->Write(text);
    return number;
}

ObjectRef Document::AddObject(const Object &object)
{
    return WriteObject(AllocateObject(), object);
}

ObjectRef Document::WriteStream(ObjectRef number, Dictionary dictionary, const StreamObject &data)
{
    // A negative length means that the size is known only once the data has been copied.
    const int64_t length = data.DataLength();
    ObjectRef lengthObject = 0;
    if (length >= 0) {
        dictionary["Length"] = Object::Integer(int32_t(length));
    } else {
        // The dictionary comes before the data and has to name the length object, so its number is
        // taken now and its value written after the stream.
        lengthObject = AllocateObject();
        dictionary["Length"] = Object::Reference(lengthObject);
    }
    // This sets the same key a caller may have set, so a caller with a Filter of its own, such as
    // addImage, must pass data that does not report itself as compressed.
    if (data.IsCompressed())
        dictionary["Filter"] = Object::Name("FlateDecode");

    startObject(number);
    std::string text;
    AppendObject(text, Object(std::move(dictionary)), 1);
    text += kLineEnd;
    text += "stream";
    text += kLineEnd;
    m_out->Write(text);
    // Measuring starts after the line end that follows "stream", so the difference is the number
    // of bytes that really reached the output, whatever the source said beforehand.
    const uint64_t start = m_out->Offset();
    data.WriteData(*m_out);
    const uint64_t written = m_out->Offset() - start;
    text.clear();
    // The line end before "endstream" is not part of the data and stays out of Length. Empty data
    // needs none, as the one after "stream" already ends the line.
    if (written != 0)
        text += kLineEnd;
    text += "endstream";
    text += kLineEnd;
    text += "endobj";
    text += kLineEnd;
    text += kLineEnd;
    m_out->Write(text);
    if (lengthObject != 0)
        WriteObject(lengthObject, Object::Integer(int32_t(written)));
    return number;
}

Dictionary Document::BuildResources(const Content &content)
{
    Dictionary resources;
    resources["ProcSet"] = Array{Object::Name("PDF"), Object::Name("Text"), Object::Name("ImageB"),
                                 Object::Name("ImageC"), Object::Name("ImageI")};
    // Turns a table from object number to name round into a dictionary from name to reference;
    // walking the map keeps the entries in ascending object number.
    const auto references = [](const Content::NameTable &names) {
        Dictionary entries;
        for (const auto &[number, name] : names)
            entries[name] = Object::Reference(number);
        return entries;
    };
    if (!content.XObjectNames().empty())
        resources["XObject"] = references(content.XObjectNames());
    if (!content.FontNames().empty())
        resources["Font"] = references(content.FontNames());
    // GetSoftMaskState may write a form and a graphics state at once, so this method must not be
    // called while another object is half written. The form it makes has only an XObject table, so
    // its own call back into BuildResources goes no deeper.
    if (!content.SoftMaskNames().empty()) {
        Dictionary states;
        for (const auto &[mask, name] : content.SoftMaskNames())
            states[name] = Object::Reference(GetSoftMaskState(mask));
        resources["ExtGState"] = std::move(states);
    }
    return resources;
}

void Document::AddPage(const Page &page, int copies)
{
    // Each page names the tree as its parent, so the tree's number is needed with the first page,
    // although the tree itself is written by writeEnd, when its kids are known.
    if (m_pageTree == 0)
        m_pageTree = AllocateObject();
    const ObjectRef contents = AllocateObject();
    Dictionary pageObject("Page");
    pageObject["Parent"] = Object::Reference(m_pageTree);
    pageObject["MediaBox"] =
        Array{Object::Real(0), Object::Real(0), Object::Real(page.Width()), Object::Real(page.Height())};
    pageObject["Resources"] = BuildResources(page);
    pageObject["Contents"] = Object::Reference(contents);
    WriteStream(contents, Dictionary(), page);
    // The copies are written from one dictionary, so they share contents and resources and differ
    // only in object number. Each is entered in m_pages in order, which becomes the page order of
    // the file.
    const Object shared(std::move(pageObject));
    for (int copy = 0; copy < copies; ++copy)
        m_pages.push_back(AddObject(shared));
}

bool Document::Finish()
{
    // writeEnd does its work once, so a second call answers false even when the first succeeded.
    // When it answers true the file is closed and m_target still exists, as Commit needs.
    if (!writeEnd())
        return false;
    m_error = m_target->Commit();
    m_target.reset();
    return m_error == 0;
}

bool Document::FinishAsNew(const std::function<std::string()> &nextName)
{
    if (!writeEnd())
        return false;
    // EEXIST starts the loop and keeps it going; success or a different error ends it. An empty
    // name leaves EEXIST standing, so the result is false. The callback must therefore run out of
    // names at some point.
    m_error = EEXIST;
    while (m_error == EEXIST) {
        const std::string name = nextName();
        if (name.empty())
            break;
        m_error = m_target->CommitAsNew(CString(name.c_str()));
    }
    m_target.reset();
    return m_error == 0;
}

int Document::Error() const
{
    return m_error ? m_error : m_out->Error();
}

bool Document::writeEnd()
{
    if (m_finished)
        return false;
    // Set before anything is written, so that the destructor does not try to finish the file again
    // after a failure.
    m_finished = true;
    // A document without pages still gets a tree, with no kids and a count of 0, because the
    // catalog must refer to one.
    if (m_pageTree == 0)
        m_pageTree = AllocateObject();
    Dictionary tree("Pages");
    Array kids;
    for (const ObjectRef page : m_pages)
        kids.Append(Object::Reference(page));
    tree["Kids"] = std::move(kids);
    tree["Count"] = Object::Integer(int32_t(m_pages.size()));
    WriteObject(m_pageTree, tree);
    Dictionary catalog("Catalog");
    catalog["Pages"] = Object::Reference(m_pageTree);
    const ObjectRef root = AddObject(catalog);
    // This has to follow the last allocation and precede the table, since it fills in the offsets
    // that the table lists.
    writeNullsForUnwritten();

    m_out->Write(kLineEnd);
    // Taken after the extra line end, so that startxref points exactly at the word "xref".
    const uint64_t table = m_out->Offset();
    writeCrossReference();
    uint8_t identifier[kIdentifierSize];
    RandomBytes(identifier, sizeof identifier);
    const std::vector<uint8_t> id(identifier, identifier + kIdentifierSize);
    Dictionary trailer;
    // The entry for object 0 counts too, so Size is the highest object number plus one.
    trailer["Size"] = Object::Integer(int32_t(m_offsets.size()));
    trailer["Root"] = Object::Reference(root);
    // The first string identifies the file for good and the second its present state; in a newly
    // made file the two are equal.
    trailer["ID"] = Array{Object::ByteString(id), Object::ByteString(id)};
    std::string text = "trailer";
    text += kLineEnd;
    AppendObject(text, Object(std::move(trailer)), 1);
    text += kLineEnd;
    text += "startxref";
    text += kLineEnd;
    AppendUnsigned(text, table);
    text += kLineEnd;
    text += "%%EOF";
    m_out->Write(text);

    if (m_out->Close())
        return true;
    // Letting the target go without a commit gives up the file. m_out stays, so Error can still
    // tell the cause.
    m_target.reset();
    return false;
}

bool Document::Discard()
{
    if (m_finished)
        return false;
    m_finished = true;
    const bool written = m_out->Close();
    m_target.reset();
    return written;
}

// A number taken for an object that never came would otherwise stay in the table as an object in
// use at offset 0, which readers take for damage.
void Document::writeNullsForUnwritten()
{
    // WriteObject takes no new number, so the bound stays put while the gaps are filled.
    for (ObjectRef number = 1; number < m_offsets.size(); ++number)
        if (m_offsets[number] == 0)
            WriteObject(number, Object());
}

void Document::writeCrossReference()
{
    std::string text = "xref";
    text += kLineEnd;
    // One section covers the whole table because the numbers are dense: with three objects the
    // line reads "0 4".
    text += "0 ";
    AppendUnsigned(text, m_offsets.size());
    text += kLineEnd;
    text += kFreeListHead;
    for (size_t number = 1; number < m_offsets.size(); ++number) {
        text += paddedOffset(m_offsets[number]);
        text += kInUse;
    }
    m_out->Write(text);
}

} // namespace pdf
