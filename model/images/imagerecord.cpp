#include "model/images/imagerecord.h"

#include <algorithm>

namespace {

// The adjustment archives are stored as a length and that many bytes.
void writeBytes(Archive &ar, const ArchiveMemory &bytes)
{
    ar.WriteDword(bytes.GetSize());
    if (bytes.GetSize() != 0)
        ar.Write(bytes.GetData(), bytes.GetSize());
}

// Copies the stored bytes into the empty archive of a record that holds the defaults: at once where
// the archive holds them all in memory, else a block at a time, so that a damaged length fails at the
// end of the data instead of sizing a buffer.
void readBytes(Archive &ar, ArchiveMemory &bytes)
{
    ULONG length = 0;
    ar.ReadDword(length);
    if (length == 0) {
        // An empty block all the same: the archive reads as ended, not as never written.
        bytes.SetSize(0);
        return;
    }
    if (const BYTE *stored = ar.ReadInPlace(length)) {
        bytes.Write(stored, length);
        length = 0;
    }
    char block[4000];
    while (length != 0) {
        const ULONG count = std::min<ULONG>(length, sizeof block);
        if (ar.Read(block, count) != count)
            throw Archive::EndOfFile(__FILE__, __LINE__);
        bytes.Write(block, count);
        length -= count;
    }
    bytes.Seek(0, STREAM_SEEK_SET);
}

void writeMark(Archive &ar, const std::optional<double> &mark)
{
    ar.WriteByte(BYTE(mark.has_value()));
    if (mark)
        ar.WriteQword(*mark);
}

void readMark(Archive &ar, std::optional<double> &mark)
{
    BYTE present = 0;
    ar.ReadByte(present);
    mark.reset();
    if (present) {
        double value = 0;
        ar.ReadQword(value);
        mark = value;
    }
}

bool hasMark(const CImageMarks &marks)
{
    return marks.head || marks.feet || marks.navel;
}

// Whether the values only version 7 stores differ from their defaults.
bool hasVersion7Values(const CImageRecord &image)
{
    const CImageRecord defaults;
    return !image.name.IsEmpty() || image.extraWords != defaults.extraWords ||
           image.extraDoubles != defaults.extraDoubles;
}

} // namespace

int ImageRecordVersion(const CImageRecord &image)
{
    if (hasVersion7Values(image))
        return 7;
    if (hasMark(image.marks))
        return 6;
    if (!image.viewCrops.empty())
        return 5;
    if (!image.key.IsEmpty())
        return 4;
    if (image.rotation != 0)
        return 3;
    if (!image.chromaKey.IsDefault())
        return 2;
    return 1;
}

namespace {

// The record's version, from its schema word.
int readVersion(Archive &ar)
{
    // The record belongs to the images list: its failures name that source.
    const WORD schema = ar.ReadKnownSchema(7, "imageslist.cpp", __LINE__);
    const int version = schema >> 8;
    // Version 1 with any low byte; later versions exactly.
    if (version != 1 && (schema & 0xFF) != 0)
        throw Archive::BadSchema("imageslist.cpp", __LINE__);
    return version;
}

// The fields after the schema word, into a record that holds the defaults.
void readFields(Archive &ar, CImageRecord &image, int version, bool extraText)
{
    ReadId(ar, image.id);
    image.id.Replace(u'|', u'/');
    DWORD reserved = 0;
    ar.ReadDword(reserved);
    ar.ReadDword(image.number);
    ar.ReadString(image.file);
    ReadCropScale(ar, image.crop);
    ReadColourCorrection(ar, image.colourCorrection);
    ar.ReadDword(image.flags);
    ar.ReadDword(reserved);
    if (extraText)
        ar.ReadString(image.extraText);
    ReadDetailsValues(ar, image.values);
    ReadDetails(ar, image.details);
    if (image.flags & CImageRecord::FlagAdjustments) {
        ar.ReadDword(image.orientation);
        ar.ReadByte(image.flipVertical);
        ar.ReadByte(image.flipHorizontal);
        readBytes(ar, image.lut);
        readBytes(ar, image.sharpen);
    }
    if (version >= 2)
        ReadChromaKey(ar, image.chromaKey);
    if (version >= 3)
        ar.ReadDword(image.rotation);
    if (version >= 4)
        ar.ReadString(image.key);
    if (version >= 5) {
        ULONG count = 0;
        ar.ReadDword(count);
        for (ULONG i = 0; i < count; ++i) {
            CString view;
            ReadId(ar, view);
            ReadCropScale(ar, image.viewCrops[view]);
        }
    }
    if (version >= 6) {
        readMark(ar, image.marks.head);
        readMark(ar, image.marks.feet);
        readMark(ar, image.marks.navel);
    }
    if (version >= 7) {
        ar.ReadString(image.name);
        for (WORD &value : image.extraWords)
            ar.ReadWord(value);
        for (double &value : image.extraDoubles)
            ar.ReadQword(value);
    }
}

} // namespace

void ReadImageRecord(Archive &ar, CImageRecord &image, bool extraText)
{
    const int version = readVersion(ar);
    image = CImageRecord();
    readFields(ar, image, version, extraText);
}

CImageRecord ReadImageRecord(Archive &ar, bool extraText)
{
    const int version = readVersion(ar);
    CImageRecord image;
    readFields(ar, image, version, extraText);
    return image;
}

void WriteImageRecord(Archive &ar, const CImageRecord &image, bool extraText)
{
    const int version = ImageRecordVersion(image);
    ar.WriteSchema(version << 8);
    WriteId(ar, image.id);
    ar.WriteDword(DWORD(0));
    ar.WriteDword(image.number);
    ar.WriteString(image.file);
    WriteCropScale(ar, image.crop);
    WriteColourCorrection(ar, image.colourCorrection);
    ar.WriteDword(image.flags);
    ar.WriteDword(DWORD(0));
    if (extraText)
        ar.WriteString(image.extraText);
    WriteDetailsValues(ar, image.values);
    WriteDetails(ar, image.details);
    if (image.flags & CImageRecord::FlagAdjustments) {
        ar.WriteDword(image.orientation);
        ar.WriteByte(image.flipVertical);
        ar.WriteByte(image.flipHorizontal);
        writeBytes(ar, image.lut);
        writeBytes(ar, image.sharpen);
    }
    if (version >= 2)
        WriteChromaKey(ar, image.chromaKey);
    if (version >= 3)
        ar.WriteDword(image.rotation);
    if (version >= 4)
        ar.WriteString(image.key);
    if (version >= 5) {
        ar.WriteDword(DWORD(image.viewCrops.size()));
        for (const auto &[view, crop] : image.viewCrops) {
            WriteId(ar, view);
            WriteCropScale(ar, crop);
        }
    }
    if (version >= 6) {
        writeMark(ar, image.marks.head);
        writeMark(ar, image.marks.feet);
        writeMark(ar, image.marks.navel);
    }
    if (version >= 7) {
        ar.WriteString(image.name);
        for (const WORD value : image.extraWords)
            ar.WriteWord(value);
        for (const double value : image.extraDoubles)
            ar.WriteQword(value);
    }
}
