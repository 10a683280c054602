/*
 * Creates, edits, applies and stores the COM look-up table held by one entry. GetLut makes the
 * object on first need with its kind taken from Output, and SetInput and SetOutput pass later
 * changes on to it. For storage, persisted turns the object into bytes through a memory stream and
 * WriteLUTEntry puts their count in front; ReadLUTEntry reverses this through readBytes and
 * loaded. Reading works on locals and assigns to the entry last, so an exception leaves it as it
 * was.
 */
#include "model/images/lutentry.h"

#include "imaging/include/hvz/bitmaplut.h"
#include "model/objectid.h"
#include "platform/com/comclasses.h"
#include "platform/com/comerror.h"
#include "platform/com/globalmemory.h"
#include "platform/com/persist.h"
#include "platform/com/variant.h"

#include <algorithm>
#include <vector>

namespace {

constexpr BYTE Marker = 42;
// The table's bytes are read in pieces of this size, so memory follows the bytes that exist.
constexpr ULONG Piece = 64 * 1024;

LONG kindOf(BYTE output)
{
    return output ? LUT_KIND_OUTPUT : LUT_KIND_INPUT;
}

// The table object as OleSaveToStream writes it, or nothing when it cannot be saved.
std::vector<BYTE> persisted(ILut *lut)
{
    ComPtr<IPersistStream> persist;
    ComPtr<IStream> stream;
    if (FAILED(ComPtr<ILut>(lut).query(persist)) || FAILED(CreateStreamOnHGlobal(nullptr, TRUE, stream.put())) ||
        FAILED(OleSaveToStream(persist.get(), stream.get())))
        return {};
    // A seek of zero from the current position yields the number of bytes just written. The memory
    // block itself may be larger than that, so its size cannot be used.
    ULARGE_INTEGER end{};
    HGLOBAL block = nullptr;
    if (FAILED(stream->Seek(LARGE_INTEGER{}, STREAM_SEEK_CUR, &end)) ||
        FAILED(GetHGlobalFromStream(stream.get(), &block)))
        return {};
    const BYTE *bytes = static_cast<const BYTE *>(GlobalLock(block));
    if (!bytes)
        return {};
    std::vector<BYTE> out(bytes, bytes + end.QuadPart);
    GlobalUnlock(block);
    return out;
}

// A count of 150000 is read as 65536, 65536 and 18928 bytes; when the archive ends early, at most
// one piece too many has been made room for.
std::vector<BYTE> readBytes(Archive &ar, DWORD count)
{
    std::vector<BYTE> bytes;
    while (bytes.size() < count) {
        const ULONG want = ULONG(std::min<size_t>(count - bytes.size(), Piece));
        const size_t at = bytes.size();
        bytes.resize(at + want);
        if (ar.Read(bytes.data() + at, want) != want)
            throw Archive::EndOfFile(__FILE__, __LINE__);
    }
    return bytes;
}

// The table object loaded with OleLoadFromStream from a global-memory stream of exactly the bytes.
ComPtr<ILut> loaded(const std::vector<BYTE> &bytes)
{
    // The block must be movable for CreateStreamOnHGlobal. Until that call succeeds the block
    // belongs to this function, so each failure path frees it; afterwards the stream frees it.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    if (!block)
        throw Archive::Exception(E_OUTOFMEMORY, __FILE__, __LINE__);
    void *at = GlobalLock(block);
    if (!at) {
        GlobalFree(block);
        throw Archive::Exception(E_OUTOFMEMORY, __FILE__, __LINE__);
    }
    std::copy(bytes.begin(), bytes.end(), static_cast<BYTE *>(at));
    GlobalUnlock(block);
    ComPtr<IStream> stream;
    HRESULT hr = CreateStreamOnHGlobal(block, TRUE, stream.put());
    if (FAILED(hr)) {
        GlobalFree(block);
        throw Archive::Exception(hr, __FILE__, __LINE__);
    }
    ComPtr<ILut> lut;
    hr = OleLoadFromStream(stream.get(), ILut::iid(), reinterpret_cast<void **>(lut.put()));
    if (FAILED(hr))
        throw Archive::Exception(hr, __FILE__, __LINE__);
    return lut;
}

} // namespace

ComPtr<ILut> LUTEntry::GetLut()
{
    if (Lut)
        return Lut;
    ComPtr<IUnknown> object;
    ComCheck(
        CoCreateInstance(CLSID_Lut, nullptr, CLSCTX_ALL, IUnknown::iid(), reinterpret_cast<void **>(object.put())));
    ComCheck(OleRun(object.get()));
    ComPtr<ILut> lut;
    if (FAILED(object.query(lut)))
        _com_issue_error(E_POINTER);
    ComCheck(lut->SetKind(kindOf(Output)));
    // Kept only after every call has succeeded, so a failure leaves the entry empty and the next
    // call starts afresh.
    Lut = lut;
    return Lut;
}

void LUTEntry::SetInput()
{
    // Set even without a table object, so that a later GetLut creates it with the input kind.
    Output = 0;
    if (Lut)
        ComCheck(Lut->SetKind(LUT_KIND_INPUT));
}

void LUTEntry::SetOutput()
{
    Output = 1;
    if (Lut)
        ComCheck(Lut->SetKind(LUT_KIND_OUTPUT));
}

void LUTEntry::GetTable(VARIANT *table) const
{
    // The caller must pass an initialised VARIANT, because clearing releases whatever it holds.
    ComCheck(VariantClear(table));
    if (Lut)
        ComCheck(Lut->GetTable(table));
}

void LUTEntry::ApplyTo(IUnknown *picture) const
{
    if (!Lut || !picture)
        return;
    ComPtr<IBitmapLut> target;
    const HRESULT hr = ComPtr<IUnknown>(picture).query(target);
    // Only a missing interface means the picture takes no table; other query failures are raised.
    if (hr == E_NOINTERFACE)
        return;
    ComCheck(hr);
    Variant table;
    GetTable(&table);
    ComCheck(target->ApplyTable(table));
}

void LUTEntry::ShowInEditor(ILutEditor *editor) const
{
    if (Lut) {
        ComCheck(editor->SetLut(Lut.get()));
        return;
    }
    // Creating the object in a temporary entry keeps this const one empty. Output is copied first
    // because GetLut derives the kind from it.
    LUTEntry fresh;
    fresh.Output = Output;
    ComCheck(editor->SetLut(fresh.GetLut().get()));
}

void LUTEntry::TakeFromEditor(ILutEditor *editor)
{
    ComPtr<ILut> edited;
    ComCheck(editor->GetLut(edited.put()));
    // Only this entry's reference changes; copies made earlier keep the previous object.
    Lut = edited;
}

void WriteLUTEntry(Archive &ar, const LUTEntry &entry)
{
    WriteId(ar, entry.Id);
    ar.WriteString(entry.Name);
    ar.WriteByte(Marker);
    const std::vector<BYTE> bytes = entry.Lut ? persisted(entry.Lut.get()) : std::vector<BYTE>();
    ar.WriteDword(DWORD(bytes.size()));
    if (!bytes.empty())
        ar.Write(bytes.data(), ULONG(bytes.size()));
}

void ReadLUTEntry(Archive &ar, LUTEntry &entry)
{
    CString id, name;
    ReadId(ar, id);
    ar.ReadString(name);
    BYTE marker = 0;
    ar.ReadByte(marker);
    if (marker != Marker)
        throw Archive::BadSchema(__FILE__, __LINE__);
    DWORD count = 0;
    ar.ReadDword(count);
    // All counted bytes are consumed before loading starts, which lets ReadLUTList skip a table
    // that fails to load and go on with the next entry.
    ComPtr<ILut> lut = count ? loaded(readBytes(ar, count)) : nullptr;
    entry.Id = id;
    entry.Name = name;
    entry.Lut = lut;
}
