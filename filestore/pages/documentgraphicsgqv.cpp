// CTheDocumentGQV, part: graphics, each a key with the name it was added under and a graphic stream
// in "@Graphics"; the files of graphics added from files; the graphics in use.
#include "filestore/documentgqv.h"
#include "filestore/documentgqvdata.h"

#include "controls/options/options.h"
#include "filestore/gqvfailure.h"
#include "filestore/images/imagerecordflags.h"
#include "filestore/pages/liststorage.h"
#include "filestore/pages/picturestreams.h"
#include "foundation/graphics/bitmapobject.h"
#include "foundation/text/pathtexts.h"
#include "model/details/detailvalue.h"
#include "platform/com/comerror.h"

#include <QFileInfo>

namespace {

constexpr const char *kGraphicsSource = "documentgraphicsgqv";
constexpr const char *kGraphicsStorage = "@Graphics";
// Marks a picture without a transparent colour. LoadGraphicFile compares against it to choose
// between the stored mask and a mask colour.
constexpr DWORD kNoColour = 0xFFFFFFFF;

bool exists(const CString &path)
{
    return QFileInfo::exists(NativePath(path));
}

// Replaces every `marker` in `text`; true when there was one.
bool replaceMarker(CString &text, const char *marker, const CString &by)
{
    return text.Replace(CString(marker), by) > 0;
}

// The values of the graphic fields among `values`, as texts.
void collectGraphicValues(const CDetailsFields &fields, const CDetailsValues &values, std::set<CString> &keys)
{
    // Values are reached through the level's field definitions, so a value whose field is not
    // defined there does not count as a use.
    for (int i = 0; i < fields.GetCount(); ++i) {
        const CDetailsField &field = fields.GetAt(i);
        if (field.type != DetailGraphic || !values.Contains(field.id))
            continue;
        // The text of a graphic field's value is taken as the graphic's key, the form in which
        // PurgeUnusedGraphics compares it and hands it to RemoveGraphic.
        const CString key = DetailValueToText(values.Get(field.id));
        if (!key.IsEmpty())
            keys.insert(key);
    }
}

} // namespace

// Stores the value under the digest of its graphic stream unless present; with a file name only
// its draft picture is kept, the full one being read from the file when asked for.
CString CTheDocumentGQV::AddGraphic(const CGraphicValue &value, const CString &sourceFile)
{
    // The key comes from the content, so adding the same graphic again gives the same key; the
    // file name of the first call stands and that of the second is ignored.
    const CString key = gqv::ComputeStreamKey(value, d->m_draftSize);
    if (d->m_pictures.graphics.Contains(key))
        return key;
    // A draft still cached under this key would be returned by GetGraphic in place of the one
    // about to be written.
    d->m_pictures.graphicDrafts.Remove(key);
    const ComPtr<IStorage> storage = OpenTopicStorage(kGraphicsStorage, true);
    gqv::WriteGraphicStream(OpenStream(storage.get(), MakeKeyElementName(key), true).get(), !sourceFile.IsEmpty(),
                            value, d->m_draftSize);
    // Entered after the stream is written, so a write that raises leaves no record. Code holds the
    // source file name; when it is empty, GetGraphic reads the full graphic from the stream
    // instead of a file.
    d->m_pictures.graphics.Set(key, CodedEntry{sourceFile, CString(), 0});
    SetModified(GqvTopic::Graphics);
    return key;
}

CGraphicValue CTheDocumentGQV::ReadGraphic(const CString &key, bool full)
{
    // Storage and stream are tested, not created, so reading leaves the job file as it is; when
    // either is missing the value is empty.
    if (!StorageExists(d->m_root.get(), CString(kGraphicsStorage)))
        return CGraphicValue();
    const ComPtr<IStorage> storage = OpenTopicStorage(kGraphicsStorage, false);
    const CString name = MakeKeyElementName(key);
    if (!StreamExists(storage.get(), name))
        return CGraphicValue();
    return gqv::ReadGraphicValue(OpenStream(storage.get(), name, false).get(), full, gqv::GraphicIdentity(key, full));
}

CGraphicFile CTheDocumentGQV::GetGraphic(const CString &keyOrFileName, bool full)
{
    const CString &key = keyOrFileName;
    // The argument may be a file name instead of a key; whatever is not a listed key goes to the
    // base class.
    if (!d->m_pictures.graphics.Contains(key))
        return CTheDocumentImpl::GetGraphic(key, full);
    CGraphicsCache &drafts = d->m_pictures.graphicDrafts, &fulls = d->m_pictures.graphicFulls;
    if (!full && drafts.Contains(key))
        return drafts.Find(key);
    const CString fileName = d->m_pictures.graphics.Get(key).Code;
    const CString path = fileName.IsEmpty() ? CString() : ResolveGraphicPath(fileName);
    if (!full) {
        // The draft is read from the job file even for a graphic added from a file, so it does not
        // need that file on disk.
        const CGraphicFile file(ReadGraphic(key, false), fileName, path);
        drafts.Add(key, file);
        return file;
    }
    if (fulls.Contains(key))
        return fulls.Find(key);
    if (fileName.IsEmpty()) {
        const CGraphicFile file(ReadGraphic(key, true));
        fulls.Add(key, file);
        return file;
    }
    return LoadGraphicFile(key, fileName, path);
}

// Gets the full graphic of one added from a file. The header of its stream decides first: a vector
// is read whole from the stream. Otherwise the file at the path is tried as a picture and then as
// a drawing. A file that is missing or does not load is not cached, so a later call tries again.
CGraphicFile CTheDocumentGQV::LoadGraphicFile(const CString &key, const CString &fileName, const CString &path)
{
    gqv::GraphicHeader header;
    if (StorageExists(d->m_root.get(), CString(kGraphicsStorage))) {
        const ComPtr<IStorage> storage = OpenTopicStorage(kGraphicsStorage, false);
        const CString name = MakeKeyElementName(key);
        if (StreamExists(storage.get(), name))
            header = gqv::ReadGraphicHeader(OpenStream(storage.get(), name, false).get());
    }
    CGraphicsCache &fulls = d->m_pictures.graphicFulls;
    // A drawing is kept whole in the job file.
    if (header.valid && header.kind == CGraphicValue::Vector) {
        const CGraphicFile file(ReadGraphic(key, true), fileName, CString());
        fulls.Add(key, file);
        return file;
    }
    if (path.IsEmpty())
        return CGraphicFile();
    // Without a readable head the picture has no transparency (colour 0 would make black transparent).
    const DWORD colour = header.valid ? header.colour : kNoColour;
    const CGraphicValue::Key identity = gqv::GraphicIdentity(key, true);
    const IBitmapPtr picture = CreateBitmapObject();
    if (!picture)
        RaiseComError(E_POINTER);
    ComCheck(picture->Initialize(0));
    ComCheck(picture->PrepareLoad(0, 0));
    // Only S_OK counts as loaded; any other result, other success codes included, goes on to the
    // attempt as a drawing.
    if (picture->LoadFile(path.GetString(), 0) == S_OK) {
        // A colour goes before a mask: the stored mask is put on the picture only when there is no
        // colour.
        if (colour == kNoColour && header.mask)
            ComCheck(picture->SetMask(header.mask.get()));
        else if (colour != kNoColour)
            ComCheck(picture->SetMaskColor(LONG(colour)));
        // The colour is passed on as a signed number, so kNoColour arrives as -1.
        const CGraphicFile file(CGraphicValue(picture.get(), identity, INT32(colour), header.mask.get()), fileName,
                                path);
        fulls.Add(key, file);
        return file;
    }
    const auto drawing = CreateImagingObject<IGraphic>(CLSID_Graphic);
    // The result keeps the file name but has an empty value and path, while a path that was not
    // found gives a wholly empty result.
    if (drawing->LoadFile(path.GetString()) != S_OK)
        return CGraphicFile(CGraphicValue(), fileName, CString());
    const CGraphicFile file(CGraphicValue(drawing.get(), identity), fileName, path);
    fulls.Add(key, file);
    return file;
}

// Removes the record, its stream and its draft cache entry; an unknown key changes nothing.
// Storage failures raise.
void CTheDocumentGQV::RemoveGraphic(const CString &key)
{
    if (!d->m_pictures.graphics.Contains(key))
        return;
    d->m_pictures.graphicDrafts.Remove(key);
    d->m_pictures.graphicFulls.Remove(key);
    // The record goes before the stream, so when the storage raises below, the graphic is already
    // out of the list and the job marked modified.
    d->m_pictures.graphics.Remove(key);
    SetModified(GqvTopic::Graphics);
    const ComPtr<IStorage> storage = OpenTopicStorage(kGraphicsStorage, true);
    const HRESULT hr = DestroyElementIfAny(storage.get(), MakeKeyElementName(key));
    // A stream that is already missing counts as removed.
    if (FAILED(hr) && hr != STG_E_FILENOTFOUND)
        RaiseStoreFailure(hr, __LINE__);
}

CString CTheDocumentGQV::GetGraphicFileName(const CString &key)
{
    return d->m_pictures.graphics.Contains(key) ? d->m_pictures.graphics.Get(key).Code : CString();
}

CString CTheDocumentGQV::GetGraphicFilePath(const CString &key)
{
    return ResolveGraphicPath(GetGraphicFileName(key));
}

IdList CTheDocumentGQV::GetGraphics()
{
    IdList keys;
    for (const auto &entry : d->m_pictures.graphics)
        keys.append(entry.first);
    return keys;
}

CString CTheDocumentGQV::ResolveGraphicPath(const CString &fileName)
{
    // The graphics folders go first, so a file found there wins over one of the same name that
    // FindImageFile would find.
    const CString found = FindGraphicFile(fileName);
    return found.IsEmpty() ? FindImageFile(fileName) : found;
}

// An existing file for the name: an absolute name itself; else its file part (then the whole
// name) in each configured graphics folder ("@+" the job's title, "@\" the job's folder; relative
// folders below the job's folder; neither for an untitled job), then in the job's folder, its
// "<title>#graphics" and its "<title>#images" folders. Empty when none exists.
CString CTheDocumentGQV::FindGraphicFile(const CString &fileName)
{
    if (fileName.IsEmpty())
        return CString();
    if (IsAbsolutePath(fileName) && exists(fileName))
        return fileName;
    const bool untitled = d->m_path.IsEmpty();
    const CString jobFolder = untitled ? CString() : GetDirectory(d->m_path);
    const CString jobTitle = GetFileTitle(d->m_path);
    // For "art\logo.png" the candidates are "logo.png" and then "art\logo.png"; a bare name gives
    // one, which avoids searching the folders twice for it.
    std::vector<CString> candidates{GetFileName(fileName)};
    if (candidates.front() != fileName)
        candidates.push_back(fileName);
    // The candidate is the outer loop: the file part is tried in the configured folders and the
    // job's own before the whole name is tried in any of them.
    for (const CString &candidate : candidates) {
        // Each folder is taken as a copy, since the markers are replaced in it and the configured
        // list must keep them.
        for (CString folder : GraphicFilePaths[0]) {
            if (IsIncompleteUncPath(folder))
                continue;
            // The replacement has to stand before the test of untitled; the other way round, a
            // titled job would skip it and keep the marker in the path.
            if (replaceMarker(folder, "@+", jobTitle) && untitled)
                continue;
            // The marker includes its backslash, so the job folder is given one: with the job in
            // C:\Jobs, "@\Art" becomes "C:\Jobs\Art".
            if (replaceMarker(folder, "@\\", AddTrailingBackslash(jobFolder)) && untitled)
                continue;
            if (!IsAbsolutePath(folder)) {
                // A path such as "D:art" depends on the current folder of its drive and cannot be
                // put below the job's folder.
                if (IsDriveRelativePath(folder) || untitled)
                    continue;
                folder = CombinePath(jobFolder, StripCurrentFolderPrefix(folder));
            }
            const CString path = CombinePath(folder, candidate);
            if (exists(path))
                return path;
        }
        if (untitled)
            continue;
        for (const CString &folder : {jobFolder, CombinePath(jobFolder, jobTitle + CString("#graphics")),
                                      CombinePath(jobFolder, jobTitle + CString("#images"))}) {
            const CString path = CombinePath(folder, candidate);
            if (exists(path))
                return path;
        }
    }
    return CString();
}

std::set<CString> CTheDocumentGQV::CollectUsedGraphics()
{
    // Every level counts: a merge copies graphic values into folders, subjects and families too.
    std::set<CString> keys;
    const DetailLevels &fields = d->m_structure.fields;
    collectGraphicValues(fields.fileFields, d->m_structure.jobValues, keys);
    for (const CString &id : GetFolders())
        collectGraphicValues(fields.folderFields, GetFolderDetails(id), keys);
    for (const CString &id : GetItems())
        collectGraphicValues(fields.itemFields, GetItemDetails(id), keys);
    for (const CString &id : GetFamilies())
        collectGraphicValues(fields.familyFields, GetFamilyDetails(id), keys);
    for (const auto &[kind, list] : d->m_imageLists)
        for (int i = 0; i < list.GetCount(kImageListGroup); ++i)
            collectGraphicValues(fields.imageFields, list.GetAt(i, kImageListGroup).values, keys);
    return keys;
}

// Takes the baseline for PurgeUnusedGraphics. While the baseline is empty, as after ClearGraphics,
// a purge removes nothing and merely sets a new one.
void CTheDocumentGQV::InitUsedGraphics()
{
    d->m_pictures.usedGraphics = CollectUsedGraphics();
}

// Removes the graphics that were in use at the baseline and are not now. With a baseline of A and
// B and with B and C in use, A is removed, and B and C become the new baseline. A graphic that was
// added but not used at either time stays.
void CTheDocumentGQV::PurgeUnusedGraphics()
{
    std::set<CString> used = CollectUsedGraphics();
    // RemoveGraphic leaves usedGraphics alone, which keeps this loop valid.
    for (const CString &key : d->m_pictures.usedGraphics)
        if (!used.count(key))
            RemoveGraphic(key);
    // Replaced last: if a removal raises, the old baseline stays and the next purge takes up the
    // rest, as keys already removed change nothing.
    d->m_pictures.usedGraphics = std::move(used);
}

void CTheDocumentGQV::ReduceGraphicPathsToNames()
{
    // The changes are gathered first, so the list is not altered while it is being walked.
    std::vector<std::pair<CString, CodedEntry>> reduced;
    for (const auto &[key, entry] : d->m_pictures.graphics) {
        // A name cut down to its file part is no longer absolute, so FindGraphicFile can then find
        // the file only by searching its folders.
        const CString name = GetFileName(entry.Code);
        if (name != entry.Code)
            reduced.emplace_back(key, CodedEntry{name, entry.Extra, entry.Flags});
    }
    for (const auto &[key, entry] : reduced)
        d->m_pictures.graphics.Set(key, entry);
    if (!reduced.empty())
        SetModified(GqvTopic::Graphics);
}

void CTheDocumentGQV::ReadGraphics()
{
    gqv::ReadListStorage(
        *this, kGraphicsStorage, kGraphicsSource, [&](Archive &ar) { ReadGraphicsList(ar, d->m_pictures.graphics); },
        d->m_pictures.graphicLinks);
}

void CTheDocumentGQV::WriteGraphics()
{
    gqv::WriteListStorage(
        *this, kGraphicsStorage, d->m_changed.test(size_t(GqvTopic::Graphics)),
        [&](Archive &ar) { WriteGraphicsList(ar, d->m_pictures.graphics); }, d->m_pictures.graphicLinks);
}

// Empties what is held in memory; the streams in the job file stay. The baseline goes too, or a
// later purge would compare against keys of the graphics cleared here.
void CTheDocumentGQV::ClearGraphics()
{
    d->m_pictures.graphics.Clear();
    d->m_pictures.graphicLinks.Clear();
    d->m_pictures.graphicDrafts.Clear();
    d->m_pictures.graphicFulls.Clear();
    d->m_pictures.usedGraphics.clear();
}
