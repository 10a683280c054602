#pragma once
// The design model every page kind takes its artwork from: the abstract design CDesign (kind
// answers, version images, cut marks), the modified flag CDirty, and CDesignInstance, a design that
// is also the source of its design channel (the file events and the designer's editing events).
// Versions: 0 printable, 1 preview, 2 customer; each is plain or has a horizontal and a vertical
// image. Images are counted IImageItems references to design documents of the image component.
#include "foundation/events/eventsource.h"
#include "imaging/include/hvz/image.h"
#include "model/cutmarks.h"
#include "templates/designfile.h"

#include <memory>
#include <vector>

class CDesign {
public:
    virtual ~CDesign() = default;

    // Type code: 0 pack layout ... 13 package (3 has no kind).
    virtual int GetType() const = 0;
    virtual int NoBarcodes() const = 0;
    virtual int KindProperty3() const = 0;
    virtual bool KindProperty4() const = 0;
    virtual bool HasCutMarks() const = 0;
    virtual bool AllowsHoles() const { return true; }
    virtual bool AllowsOrientationVersions() const { return false; }
    virtual bool AllowsPreviewVersion() const { return false; }
    virtual bool AllowsCustomerVersion() const { return false; }

    // Whether the version has horizontal and vertical images; the second form asks for version 0.
    virtual bool HasOrientationVersions(int /*version*/) const { return HasOrientationVersions(); }
    virtual bool HasOrientationVersions() const { return false; }

    // The image of the printable version. With `fresh` a read-only design gives a newly loaded
    // image on every call, else the cached one.
    virtual ComPtr<IImageItems> GetImage(bool fresh) = 0;
    virtual ComPtr<IImageItems> GetVersionImage(int /*version*/, bool fresh) { return GetImage(fresh); }
    ComPtr<IImageItems> GetVersionImage(bool fresh) { return GetImage(fresh); }
    // Orientation images; asked for only after HasOrientationVersions answered true. The design
    // itself has none: the COM error E_FAIL.
    virtual ComPtr<IImageItems> GetHorizontalImage(int /*version*/, bool fresh) { return GetHorizontalImage(fresh); }
    virtual ComPtr<IImageItems> GetHorizontalImage(bool fresh);
    virtual ComPtr<IImageItems> GetVerticalImage(int /*version*/, bool fresh) { return GetVerticalImage(fresh); }
    virtual ComPtr<IImageItems> GetVerticalImage(bool fresh);
    // Whether the image getters asked with `fresh` hand out an object that nothing else holds, which
    // the caller may then change without copying it first.
    virtual bool HandsOutOwnImages(bool /*fresh*/) const { return false; }

    virtual bool HasVersion(int version) const { return version == 0; }
    virtual void MakeOrientationVersions(int /*version*/) {}
    virtual void KeepHorizontalVersion(int /*version*/) {}
    virtual void KeepVerticalVersion(int /*version*/) {}
    virtual void MakePreviewVersion() {}
    virtual void DiscardPreviewVersion() {}
    virtual void MakeCustomerVersion() {}
    virtual void DiscardCustomerVersion() {}

    virtual const CCutMarks &GetCutMarks() const = 0;
    // Paths of the files a design is made of.
    virtual std::vector<CString> GetComponentFiles() const { return {}; }
};

// The modified flag of a design's content.
class CDirty {
public:
    bool IsModified() const { return m_modified; }
    void SetModified(bool modified = true) { m_modified = modified; }

private:
    bool m_modified = false;
};

// A design that is a document: it raises DesignFileNewEvent, DesignFileOpenEvent,
// DesignFileSaveEvent and DesignFileCloseEvent (foundation/events/events.h) on itself.
class CDesignInstance : public CDesign, public EventSource, public CDirty {
public:
    virtual bool IsResizable() const { return false; }
    virtual bool IsEditable() const { return false; }
    virtual bool IsUntitled() const { return false; }
    virtual void SetCutMarks(const CCutMarks & /*marks*/) {}
    // Names of a version's images in the template file; empty when the kind has none.
    virtual CString GetImageName(int /*version*/) const { return CString(); }
    virtual CString GetHorizontalImageName(int /*version*/) const { return CString(); }
    virtual CString GetVerticalImageName(int /*version*/) const { return CString(); }
};

// The design at the location, owned by the caller: the template stored there, opened read-only, or
// else the compound layout a file or database row holds. A location that holds neither raises CMyException
// E_FILE_INVALID "Cannot open template file %s." (the path of a file location) or "Cannot open template file.";
// failures of the attempt (a storage that cannot be opened at all) pass on unchanged.
std::unique_ptr<CDesign> OpenDesign(const CDesignLocation &location);

// The header of a file found by a folder scan, a template's or a compound layout's (type code 0);
// the default header (type code -1) when the file is neither. Raises only what reading a template's
// storage raises.
CDesignHeader ReadDesignFileHeader(const CString &path);
