// Writes a group template file as the template designer saves one, for the studio-day run to put
// in its template folder: a landscape page of 200 x 150 mm (portrait flipped) holding the group's
// photograph in its upper part and the names of its rows below.
//   grouptemplate FILE.tgt
// Exit code 0 when written, 2 on a wrong call, 3 when the file could not be written.
#include "imaging/include/hvz/holes.h"
#include "imaging/include/hvz/imaging.h"
#include "imaging/include/hvz/names.h"
#include "platform/com/comclasses.h"
#include "templates/designfile.h"
#include "templates/designtemplate.h"

#include <QGuiApplication>

#include <iostream>

namespace {

constexpr int kGroupTemplate = 4;
constexpr int kMillimetres = 4;
constexpr int kRelativeToPage = 2;

template <class I> ComPtr<I> make(REFCLSID clsid)
{
    ComPtr<IUnknown> unknown;
    if (CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IUnknown::iid(), reinterpret_cast<void **>(unknown.put())) !=
            S_OK ||
        OleRun(unknown.get()) != S_OK)
        return nullptr;
    ComPtr<I> result;
    unknown.query(result);
    return result;
}

// The item under its name in a frame relative to the page (centre x, y, width, height).
bool add(IImageItems *items, const char16_t *name, const hvzImage::THvzFrame &frame, REFCLSID clsid)
{
    const ComPtr<IImage> item = make<IImage>(clsid);
    return item && items->Add(Variant(name), name, &frame, nullptr, item.get()) == S_OK;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::cerr << "usage: grouptemplate FILE.tgt\n";
        return 2;
    }
    QGuiApplication application(argc, argv);
    RegisterImagingClasses();
    const std::unique_ptr<CDesignTemplate> design = NewDesignTemplate(kGroupTemplate);
    design->MakeOrientationVersions(0);
    const PageSize landscape{kMillimetres, 200, 150, 0}, portrait{kMillimetres, 150, 200, 0};
    const std::pair<ComPtr<IImageItems>, PageSize> pictures[] = {{design->GetHorizontalImage(0, false), landscape},
                                                                 {design->GetVerticalImage(0, false), portrait}};
    for (const auto &[picture, size] : pictures) {
        ComPtr<IImage> image;
        if (!picture || picture.query(image) != S_OK || image->SetSize(&size) != S_OK ||
            !add(picture.get(), u"photo", {kRelativeToPage, 0.5, 0.35, 0.9, 0.6, 0}, CLSID_HoleItem) ||
            !add(picture.get(), u"names", {kRelativeToPage, 0.5, 0.85, 0.9, 0.2, 0}, CLSID_NamesItem)) {
            std::cerr << "the design's pictures could not be made\n";
            return 3;
        }
    }
    ComPtr<IStorage> storage = CreateDesignFile(CDesignLocation(CString(QString::fromLocal8Bit(argv[1]))));
    if (!storage) {
        std::cerr << "cannot write " << argv[1] << "\n";
        return 3;
    }
    design->SaveContents(storage.get());
    CommitDesignStorage(storage.get());
    return 0;
}
