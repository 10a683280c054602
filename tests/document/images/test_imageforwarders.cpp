// Each image and match-table forwarder of the document reaches the store operation it names, once.
#include "tests/document/storetest.h"

#include <functional>

namespace {

// One row of the table that the test walks. A row ties an operation of the document to the store
// operation it has to reach, together with a call that sets it off.
struct Forwarder {
    // Used as the trace text when a row fails and not compared with anything, so it has to be kept
    // in step with the call by hand.
    const char *name;      // the document's operation
    // Compared with what the store noted. It equals the name for a plain forwarder and differs
    // where the document does work of its own: GetAllImages arrives at GetImages, and
    // GetImageCropScale at GetImageViewCrop. The three rotations share SetImageOrientation, so
    // their rows show that the store was reached but not which orientation was asked for.
    const char *storeCall; // the store operation it must reach first
    // Runs the operation on the document it is handed and drops the result. The lambdas capture
    // nothing, so a row depends on no state outside the document.
    std::function<void(CTheDocument &)> call;
};

// The table is a local static, built at the first call and handed out by reference. A forwarder
// added to the document needs a row of its own here, since the test covers just what the table
// holds.
const std::vector<Forwarder> &forwarders()
{
    // The arguments are fillers such as u"i" for an image or -1 for a group. They need not name
    // anything that exists, because the store is expected to throw before it answers. They do have
    // to pick the right overload and get past whatever the document does before its first store
    // call. The plain forwarders come first, then the bodies shared by both stores, then the
    // composed operations.
    static const std::vector<Forwarder> table = {
        {"GetImageDraftSize", "GetImageDraftSize", [](CTheDocument &d) { d.GetImageDraftSize(-1); }},
        {"IsPrimaryImageFirst", "IsPrimaryImageFirst", [](CTheDocument &d) { d.IsPrimaryImageFirst(); }},
        {"GetImageCount", "GetImageCount", [](CTheDocument &d) { d.GetImageCount(-1); }},
        {"GetImageRecord", "GetImageRecord", [](CTheDocument &d) { d.GetImageRecord(u"i"); }},
        {"GetImageKey", "GetImageKey", [](CTheDocument &d) { d.GetImageKey(u"i"); }},
        {"FindImageByKey", "FindImageByKey", [](CTheDocument &d) { d.FindImageByKey(u"k"); }},
        {"StoreImageAt", "StoreImageAt",
         [](CTheDocument &d) { d.StoreImageAt(-1, 3, ImageSource(), 0, ImageAdjustments()); }},
        {"InsertImage", "InsertImage", [](CTheDocument &d) { d.InsertImage(-1, 0, ImageSource()); }},
        {"UpdateImage", "UpdateImage",
         [](CTheDocument &d) { d.UpdateImage(-1, 0, ImageSource(), 0, ImageAdjustments()); }},
        {"DeleteImages", "DeleteImages", [](CTheDocument &d) { d.DeleteImages(IdList()); }},
        {"DuplicateImage", "DuplicateImage", [](CTheDocument &d) { d.DuplicateImage(u"i", true); }},
        {"GetImages", "GetImages", [](CTheDocument &d) { d.GetImages(-1); }},
        {"GetImagePicture", "GetImagePicture", [](CTheDocument &d) { d.GetImagePicture(u"i", 0); }},
        {"GetCachedImagePicture", "GetCachedImagePicture", [](CTheDocument &d) { d.GetCachedImagePicture(u"i", 0); }},
        {"GetImageFullPicture", "GetImageFullPicture", [](CTheDocument &d) { d.GetImageFullPicture(u"i"); }},
        {"GetImageType", "GetImageType", [](CTheDocument &d) { d.GetImageType(u"i"); }},
        {"IsImageMissing", "IsImageMissing", [](CTheDocument &d) { d.IsImageMissing(u"i"); }},
        {"FindImageByFilename", "FindImageByFilename", [](CTheDocument &d) { d.FindImageByFilename(u"f", -1); }},
        {"GetImageNumber", "GetImageNumber", [](CTheDocument &d) { d.GetImageNumber(u"i"); }},
        {"GetImageViewSets", "GetImageViewSets", [](CTheDocument &d) { d.GetImageViewSets(); }},
        {"AddImageViewSet", "AddImageViewSet", [](CTheDocument &d) { d.AddImageViewSet(u"v"); }},
        {"RenameImageViewSet", "RenameImageViewSet", [](CTheDocument &d) { d.RenameImageViewSet(u"v", u"w"); }},
        {"DeleteImageViewSet", "DeleteImageViewSet", [](CTheDocument &d) { d.DeleteImageViewSet(u"v"); }},
        {"GetImageViewCrop", "GetImageViewCrop", [](CTheDocument &d) { d.GetImageViewCrop(u"i", u"v"); }},
        {"GetImageColourCorrection", "GetImageColourCorrection",
         [](CTheDocument &d) { d.GetImageColourCorrection(u"i"); }},
        {"GetImageAdjustments", "GetImageAdjustments", [](CTheDocument &d) { d.GetImageAdjustments(u"i"); }},
        {"GetImageChromaKey", "GetImageChromaKey", [](CTheDocument &d) { d.GetImageChromaKey(u"i"); }},
        {"GetImageRotation", "GetImageRotation", [](CTheDocument &d) { d.GetImageRotation(u"i"); }},
        {"GetImageMarks", "GetImageMarks", [](CTheDocument &d) { d.GetImageMarks(u"i"); }},
        {"SetImageCropScale", "SetImageCropScale",
         [](CTheDocument &d) { d.SetImageCropScale(u"i", CImageCropScale()); }},
        {"SetImageViewCrop", "SetImageViewCrop",
         [](CTheDocument &d) { d.SetImageViewCrop(u"i", u"v", CImageCropScale()); }},
        {"SetImageColourCorrection", "SetImageColourCorrection",
         [](CTheDocument &d) { d.SetImageColourCorrection(u"i", ColourCorrection()); }},
        {"SetImageRotation", "SetImageRotation", [](CTheDocument &d) { d.SetImageRotation(u"i", 1); }},
        {"SetImageMarks", "SetImageMarks", [](CTheDocument &d) { d.SetImageMarks(u"i", CImageMarks()); }},
        {"IsImageOff", "IsImageOff", [](CTheDocument &d) { d.IsImageOff(u"i"); }},
        {"SetImageOff", "SetImageOff", [](CTheDocument &d) { d.SetImageOff(u"i", true); }},
        {"IsImageTagged", "IsImageTagged", [](CTheDocument &d) { d.IsImageTagged(u"i"); }},
        {"SetImageTagged", "SetImageTagged", [](CTheDocument &d) { d.SetImageTagged(u"i", true); }},
        {"IsImageKeptAsFile", "IsImageKeptAsFile", [](CTheDocument &d) { d.IsImageKeptAsFile(u"i"); }},
        {"GetImageFile", "GetImageFile", [](CTheDocument &d) { d.GetImageFile(u"i"); }},
        {"GetImageFiles", "GetImageFiles", [](CTheDocument &d) { d.GetImageFiles(u"i"); }},
        {"RefreshImage", "RefreshImage", [](CTheDocument &d) { d.RefreshImage(u"i"); }},
        {"RefreshRenamedImage", "RefreshRenamedImage", [](CTheDocument &d) { d.RefreshRenamedImage(u"i"); }},
        {"GetImagePose", "GetImagePose", [](CTheDocument &d) { d.GetImagePose(u"i"); }},
        {"SetImagePose", "SetImagePose", [](CTheDocument &d) { d.SetImagePose(u"i", u"p"); }},
        {"SetImageMaskOn", "SetImageMaskOn", [](CTheDocument &d) { d.SetImageMaskOn(u"i", true); }},
        {"SetImageMask", "SetImageMask", [](CTheDocument &d) { d.SetImageMask(u"i", u"m"); }},
        {"GetImageMaskPicture", "GetImageMaskPicture", [](CTheDocument &d) { d.GetImageMaskPicture(u"i", 0); }},
        {"SetImageBackgroundOn", "SetImageBackgroundOn", [](CTheDocument &d) { d.SetImageBackgroundOn(u"i", true); }},
        {"SetImageBackground", "SetImageBackground", [](CTheDocument &d) { d.SetImageBackground(u"i", u"b"); }},
        {"GetImageBackground", "GetImageBackground", [](CTheDocument &d) { d.GetImageBackground(u"i"); }},
        {"AddImageRetouch", "AddImageRetouch", [](CTheDocument &d) { d.AddImageRetouch(u"i"); }},
        {"GetImageRetouchCount", "GetImageRetouchCount", [](CTheDocument &d) { d.GetImageRetouchCount(u"i"); }},
        {"GetImageDetails", "GetImageDetails", [](CTheDocument &d) { d.GetImageDetails(u"i"); }},
        {"GetImageDetailValue", "GetImageDetailValue", [](CTheDocument &d) { d.GetImageDetailValue(u"i", u"f"); }},
        {"GetImageOwnDetails", "GetImageOwnDetails", [](CTheDocument &d) { d.GetImageOwnDetails(u"i"); }},
        {"GetImageFolder", "GetImageFolder", [](CTheDocument &d) { d.GetImageFolder(u"i"); }},
        {"GetImageForFolder", "GetImageForFolder", [](CTheDocument &d) { d.GetImageForFolder(u"d"); }},
        {"IsImageForFolder", "IsImageForFolder", [](CTheDocument &d) { d.IsImageForFolder(u"i"); }},
        {"ImageExists", "ImageExists", [](CTheDocument &d) { d.ImageExists(u"i"); }},
        {"GetMatches", "GetMatches", [](CTheDocument &d) { d.GetMatches(); }},
        {"UnmatchImage", "UnmatchImage", [](CTheDocument &d) { d.UnmatchImage(3); }},
        {"MatchImageToFolder", "MatchImageToFolder", [](CTheDocument &d) { d.MatchImageToFolder(3, u"d"); }},
        {"MatchImageToItem", "MatchImageToItem", [](CTheDocument &d) { d.MatchImageToItem(3, u"s"); }},
        {"MatchImageToFamily", "MatchImageToFamily", [](CTheDocument &d) { d.MatchImageToFamily(3, u"f"); }},
        {"MatchHasImage", "MatchHasImage", [](CTheDocument &d) { d.MatchHasImage(u"e"); }},
        {"IsMatchedToFolder", "IsMatchedToFolder", [](CTheDocument &d) { d.IsMatchedToFolder(u"e"); }},
        {"IsMatchedToItem", "IsMatchedToItem", [](CTheDocument &d) { d.IsMatchedToItem(u"e"); }},
        {"IsMatchedToFamily", "IsMatchedToFamily", [](CTheDocument &d) { d.IsMatchedToFamily(u"e"); }},
        {"IsMatchLocked", "IsMatchLocked", [](CTheDocument &d) { d.IsMatchLocked(u"e"); }},
        {"IsMatchFlagged", "IsMatchFlagged", [](CTheDocument &d) { d.IsMatchFlagged(u"e"); }},
        {"GetMatchImageNumber", "GetMatchImageNumber", [](CTheDocument &d) { d.GetMatchImageNumber(u"e"); }},
        {"GetMatchFolder", "GetMatchFolder", [](CTheDocument &d) { d.GetMatchFolder(u"e"); }},
        {"GetMatchItem", "GetMatchItem", [](CTheDocument &d) { d.GetMatchItem(u"e"); }},
        {"GetMatchFamily", "GetMatchFamily", [](CTheDocument &d) { d.GetMatchFamily(u"e"); }},
        {"SetMatchLocked", "SetMatchLocked", [](CTheDocument &d) { d.SetMatchLocked(u"e", true); }},
        {"SetMatchPrimary", "SetMatchPrimary", [](CTheDocument &d) { d.SetMatchPrimary(u"e", true); }},
        {"IsImageMatched", "IsImageMatched", [](CTheDocument &d) { d.IsImageMatched(u"i"); }},
        {"GetImageMatchKey", "GetImageMatchKey", [](CTheDocument &d) { d.GetImageMatchKey(u"i"); }},
        {"GetItemMatches", "GetItemMatches", [](CTheDocument &d) { d.GetItemMatches(u"s"); }},
        {"GetFamilyMatches", "GetFamilyMatches", [](CTheDocument &d) { d.GetFamilyMatches(u"f"); }},
        {"GetFolderMatches", "GetFolderMatches", [](CTheDocument &d) { d.GetFolderMatches(u"d"); }},
        // Bodies both stores share: their first store call.
        {"GetAllImages", "GetImages", [](CTheDocument &d) { d.GetAllImages(); }},
        {"GetImageCropScale", "GetImageViewCrop", [](CTheDocument &d) { d.GetImageCropScale(u"i", u"v"); }},
        // Composed operations that call one store operation first.
        {"GetImageFileName", "GetImageFileNames", [](CTheDocument &d) { d.GetImageFileName(u"i", true); }},
        {"IsImageLandscape", "GetImagePictureSize", [](CTheDocument &d) { d.IsImageLandscape(u"i"); }},
        {"RotateImageLeft", "SetImageOrientation", [](CTheDocument &d) { d.RotateImageLeft(u"i"); }},
        {"RotateImage180", "SetImageOrientation", [](CTheDocument &d) { d.RotateImage180(u"i"); }},
        {"RotateImageRight", "SetImageOrientation", [](CTheDocument &d) { d.RotateImageRight(u"i"); }},
    };
    // The reference stays valid after the return, as the static lives until the program ends.
    return table;
}

// Relies on a store that notes the name of the operation called and then throws. Take the
// IsImageLandscape row: the list is emptied, the document asks the store for GetImagePictureSize,
// the store notes that name and throws, and the exception comes out through the document. The list
// then holds exactly "GetImagePictureSize". What an operation does after its first store call is
// not reached, so these rows say nothing about its result.
TEST(ImageForwarders, EachReachesItsStoreOperation)
{
    // Has to stand before the document, which gets its store from the kinds in force when it is
    // made. Being declared first, it is also destroyed last, after the document.
    ScopedStoreKinds kinds(factoryOf<TestStoreBase>());
    CTheDocument document(2);
    // An unchecked cast, valid because the line above the document made TestStoreBase the store
    // that is created. The reference is taken once and used for all the rows, so no row may make
    // the document replace its store.
    auto &store = static_cast<TestStoreBase &>(*document.GetImplementation());
    // The rows share one document. The exception cuts each operation short at the store, and the
    // list of calls is emptied per row, so the order of the rows should not matter.
    for (const Forwarder &f : forwarders()) {
        // The checks below sit on the same lines for all the rows, so without this trace a failure
        // would not tell which operation it belongs to.
        SCOPED_TRACE(f.name);
        // The list only grows otherwise. This also drops anything noted while the document was
        // being made, which would spoil the first row.
        store.calls.clear();
        // The exception has to come out of the document unchanged in type; a forwarder that
        // swallowed it would fail here. EXPECT is used rather than ASSERT, so one failing row does
        // not keep the rest from being checked.
        EXPECT_THROW(f.call(document), CMyException);
        // The whole list is compared, not just its first entry. An empty list means the operation
        // never reached the store, another name means it went to the wrong place, and a second
        // entry means it carried on after the first call had thrown.
        EXPECT_EQ(store.calls, std::vector<std::string>{f.storeCall});
    }
}

} // namespace
