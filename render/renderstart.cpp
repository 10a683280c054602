/*
 * Links the layers below to rendering through two callbacks handed over at start-up. One turns an
 * object's type number into the matching info source, the other opens the colour-management sheet
 * with the settings current at that moment. The callbacks hold no state, so each call depends only
 * on its arguments and those settings.
 */
#include "render/renderstart.h"

#include "app/mainframe.h"
#include "document/subjects/objectinfosource.h"
#include "model/render/colormanagementsettings.h"
#include "render/colour/colormanagementdlg.h"
#include "render/infosources/familyinfosource.h"
#include "render/infosources/folderinfosource.h"
#include "render/infosources/imageinfosource.h"
#include "render/infosources/iteminfosource.h"

#include <memory>

namespace {

constexpr DWORD kFolderObject = 1;
constexpr DWORD kSubjectObject = 2;
constexpr DWORD kFamilyObject = 4;
constexpr DWORD kImageObject = 6;

// The source of one object, for the given picture or, without one, for the object's own.
template <class Source>
std::unique_ptr<CInfoSource> makeObjectSource(CTheDocument &document, const CString &id, const CString *imageId)
{
    return imageId ? std::make_unique<Source>(&document, id, *imageId) : std::make_unique<Source>(&document, id);
}

std::unique_ptr<CInfoSource> makeInfoSource(CTheDocument &document, const CObjectID &object, const CString *imageId)
{
    switch (object.type) {
    case kFolderObject:
        return makeObjectSource<CFolderInfoSource>(document, object.id, imageId);
    case kSubjectObject:
        return makeObjectSource<CItemInfoSource>(document, object.id, imageId);
    case kFamilyObject:
        return makeObjectSource<CFamilyInfoSource>(document, object.id, imageId);
    case kImageObject:
        // An image object is its own picture, so `imageId` has no effect here.
        return std::make_unique<CImageInfoSource>(&document, object.id);
    default:
        // Any other type, such as 3 or 5, gives null instead of an error, so the caller must
        // expect to get no source.
        return nullptr;
    }
}

} // namespace

void StartRender()
{
    RegisterObjectInfoSourceFactory(makeInfoSource);
    RegisterColorManagement([](QWidget *parent, CTheDocument *document) {
        ShowColorManagementDialog(GetColorManagementSettings(), parent, document);
    });
}
