#pragma once
// CDesignTemplate: a design stored in a template file, and the document the designer edits. It
// holds the header's fields, the cut marks and the version table (which versions exist and those of
// their images that were loaded or made), and keeps the file's root storage open while it is used.
//
// Saving is all or nothing: an in-place save writes into the storage opened transacted and commits
// once at the end, and a failed save reverts it; a save to another file writes a temporary file
// beside the target and renames it over the target once it is complete.
#include "templates/design.h"
#include "templates/designtexts.h"

#include <QString>

#include <map>

class QWidget;

class CDesignTemplate : public CDesignInstance {
public:
    using ByteArrayLockBytes = ::ByteArrayLockBytes;

    // A version's images: the plain one, or (orientation true) the horizontal and vertical ones. An
    // empty reference is an image not loaded yet, which lives only in the file.
    struct VersionEntry {
        bool orientation = false;
        ComPtr<IImageItems> plain;
        ComPtr<IImageItems> horizontal;
        ComPtr<IImageItems> vertical;
    };

    // The texts of the header, as the designer edits them.
    using Texts = DesignTexts;

    // Keeps the template's storage acquired while it lives (AcquireStorage / ReleaseStorage).
    class StorageHold {
    public:
        explicit StorageHold(CDesignTemplate &owner);
        ~StorageHold();
        StorageHold(const StorageHold &) = delete;
        StorageHold &operator=(const StorageHold &) = delete;

    private:
        CDesignTemplate &m_owner;
    };

    CDesignTemplate();
    ~CDesignTemplate() override;

    // ---- Versions and images ----
    bool HasOrientationVersions(int version) const override;
    bool HasOrientationVersions() const override { return HasOrientationVersions(0); }
    ComPtr<IImageItems> GetImage(bool fresh) override { return GetVersionImage(0, fresh); }
    // Version images (Algorithm: the name of the variant, a new load for a read-only template asked
    // for a fresh image, else the cached image, loaded on first use). Empty when the kind has no
    // name for the version and variant. Loading raises E_FAIL when the file has no "@Images",
    // E_INVALIDARG when it lacks the name, E_POINTER (COM error) when there is no storage.
    ComPtr<IImageItems> GetVersionImage(int version, bool fresh) override;
    ComPtr<IImageItems> GetHorizontalImage(int version, bool fresh) override;
    ComPtr<IImageItems> GetHorizontalImage(bool fresh) override { return GetHorizontalImage(0, fresh); }
    ComPtr<IImageItems> GetVerticalImage(int version, bool fresh) override;
    ComPtr<IImageItems> GetVerticalImage(bool fresh) override { return GetVerticalImage(0, fresh); }
    // A read-only template asked for a fresh image loads a new one.
    bool HandsOutOwnImages(bool fresh) const override { return fresh && !m_writable; }
    bool HasVersion(int version) const override { return m_versions.count(version) != 0; }
    bool HasPreviewVersion() const { return HasVersion(1); }
    bool HasCustomerVersion() const { return HasVersion(2); }
    // Splits a plain version into a duplicate of its image and a blank document of the turned size:
    // the duplicate is the horizontal image of a landscape version, the vertical one otherwise. The
    // plain image must be loaded (else the COM error E_POINTER). No effect on a missing version.
    void MakeOrientationVersions(int version) override;
    // A duplicate of the kept orientation image becomes the plain image (E_POINTER when not loaded).
    void KeepHorizontalVersion(int version) override;
    void KeepVerticalVersion(int version) override;
    // Copies the loaded images of version 0 (duplicates) and its orientation flag into version 1 / 2.
    void MakePreviewVersion() override { makeVersionCopy(1); }
    void MakeCustomerVersion() override { makeVersionCopy(2); }
    void DiscardPreviewVersion() override { discardVersion(1); }
    void DiscardCustomerVersion() override { discardVersion(2); }

    // Names of the version images in "@Images": "Default", "Preview", "Customer" and their
    // "-Horizontal" / "-Vertical" forms ("Horizontal", "Vertical" for version 0).
    CString GetImageName(int version) const override;
    CString GetHorizontalImageName(int version) const override;
    CString GetVerticalImageName(int version) const override;

    // Reads which versions the file holds (no image is loaded).
    void ReadVersions(IStorage *storage);
    // Writes the loaded images into the template's own storage and removes the names of versions
    // and variants the table no longer has; unloaded images stay as they are in the file.
    void SaveVersions(IStorage *storage);
    // The same into a new storage, copying unloaded images from the old one.
    void CopyVersions(IStorage *target, IStorage *source);
    // One image of this template's file; plainLoad asks for an image of its own.
    ComPtr<IImageItems> LoadImage(const CString &name, bool plainLoad);
    const std::map<int, VersionEntry> &Versions() const { return m_versions; }

    // ---- Cut marks ----
    const CCutMarks &GetCutMarks() const override { return m_cutMarks; }
    // Replaces the cut marks when they differ, marking them changed and the template modified.
    void SetCutMarks(const CCutMarks &marks) override;
    bool CutMarksChanged() const { return m_cutMarksChanged; }
    // "@CutMarks": a missing stream gives no marks; other failures raise "hr"
    // (jzb/ostrel/designcutmarks), a bad record the archive's errors; null raises E_POINTER.
    void LoadCutMarks(IStorage *storage);
    // Writes "@CutMarks" when the marks changed or `force` (a new file) asks, then clears changed.
    void SaveCutMarks(IStorage *storage, bool force);

    // ---- Document ----
    bool IsResizable() const override { return true; }
    bool IsEditable() const override { return true; }
    bool IsUntitled() const override { return m_untitled; }
    bool IsOpen() const { return m_open; }
    bool IsWritable() const { return m_writable; }
    bool IsReadOnly() const { return m_readOnly; }
    CString GetPath() const { return m_location.path; }
    const CDesignLocation &GetLocation() const { return m_location; }
    const GUID &GetIdentifier() const { return m_identifier; }
    uint32_t GetSaveCounter() const { return m_saveCounter; }
    bool IsComponent() const { return m_component; }
    const Texts &GetTexts() const { return m_texts; }
    // Changes the header's texts and component flag, marking the template modified.
    void SetTexts(const Texts &texts, bool component);

    // A new empty document: version 0 a blank design document of the kind's default size, a new
    // identifier, no location. Raises DesignFileCloseEvent (twice when a document was open), then
    // DesignFileNewEvent. A failure to make the document raises "hr"/the COM error.
    void New();
    // Loads the document at the location (the header's kind is not compared with this object's).
    // Raises what opening and reading raise, and E_FILE_INVALID when the header's orientation bit
    // disagrees with version 0; then open and location stay as they were and no event is raised.
    void Open(const CDesignLocation &location, bool writable);
    // Forgets the document's location (DesignFileCloseEvent when open).
    void Close();
    // Writes the document: in place, or through SaveAs when it has no file. False when there is no
    // document or the file dialog was cancelled. A failure leaves the file as it was, modified set
    // and no event raised.
    bool Save(QWidget *parent);
    // Asks for a file and writes the document there (in place when it is this template's own file).
    bool SaveAs(QWidget *parent);

    // The steps of loading and saving.
    void LoadContents(IStorage *storage);
    void SaveContents(IStorage *storage);
    void SaveContentsCopy(IStorage *storage, IStorage *source);
    void WriteHeader(IStorage *storage);
    void WriteAttributes(IStorage *storage);

    // The held storage: opened (writable unless read-only) when the use count leaves 0, released
    // when it is back at 0. A failed open restores the count and passes the exception on.
    void AcquireStorage();
    void ReleaseStorage();
    // The held storage with a new reference; null while nothing holds it.
    ComPtr<IStorage> GetStorage() const { return m_storage; }
    int StorageUses() const { return m_storageUses; }

private:
    using NameOf = CString (CDesignTemplate::*)(int) const;
    using ImageOf = ComPtr<IImageItems> VersionEntry::*;
    ComPtr<IImageItems> versionImage(int version, bool fresh, NameOf name, ImageOf image);
    void keepVersion(int version, ImageOf kept);
    void makeVersionCopy(int target);
    void discardVersion(int version);
    void writeVersions(IStorage *target, IStorage *source);
    // SaveAs once the file is chosen.
    void saveTo(const CDesignLocation &target);
    // Writes into `storage` and commits it; on failure reverts it and restores the save counter and
    // the cut marks' changed flag, then passes the exception on.
    void saveCommitted(IStorage *storage, IStorage *source);

    CDesignLocation m_location;
    GUID m_identifier;
    Texts m_texts;
    bool m_component = false;
    uint32_t m_saveCounter = 0;
    bool m_open = false;
    bool m_untitled = false;
    bool m_writable = true;
    bool m_readOnly = false;
    CCutMarks m_cutMarks;
    bool m_cutMarksChanged = false;
    ComPtr<IStorage> m_storage;
    int m_storageUses = 0;
    std::map<int, VersionEntry> m_versions;
};

// The template object of a type code: one of the thirteen kinds, or null for 3 and codes outside
// 0 to 13.
std::unique_ptr<CDesignTemplate> CreateDesignTemplate(int typeCode);
// CreateDesignTemplate followed by New; null for codes without a kind.
std::unique_ptr<CDesignTemplate> NewDesignTemplate(int typeCode);
// The template at the location as an object of the kind its header names, opened; null when the
// location holds no template (with throwIfInvalid: E_FILE_INVALID for a file that is not one),
// and for a header marked not to be opened as a template (with throwIfInvalid: E_FILE_INVALID).
std::unique_ptr<CDesignTemplate> OpenDesignTemplate(const CDesignLocation &location, bool writable,
                                                    bool throwIfInvalid);
