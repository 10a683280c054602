#pragma once
// What the sheet page tests share: item designs and sheet layouts written as template files, with
// holes (optionally clipped) and grid items.
#include "imaging/include/hvz/fillgrid.h"
#include "tests/packs/packstest.h"

#include <optional>
#include <vector>

namespace packstest {

using hvzImage::THvzRegion;

constexpr int kRelativeUnits = 2;
constexpr int kPlateType = 1;
constexpr int kSheetLayoutType = 10;

struct GridRecipe {
    THvzFrame frame;
    SHORT across = 1;
    SHORT down = 1;
};

// An element of an item design: a hole at the frame, with a one-frame clip when given.
struct ElementRecipe {
    THvzFrame frame;
    std::optional<THvzFrame> clip;
};

// Writes a template file of the type with the size, holes and grid items.
inline void WriteSheetTemplate(const QString &file, int type, const PageSize &size,
                               const std::vector<ElementRecipe> &elements, const std::vector<GridRecipe> &grids)
{
    const std::unique_ptr<CDesignTemplate> design = NewDesignTemplate(type);
    const ComPtr<IImageItems> items = design->GetImage(false);
    ASSERT_EQ(As<IImage>(items)->SetSize(&size), S_OK);
    int n = 0;
    for (const ElementRecipe &element : elements) {
        const auto hole = Make<IImage>(CLSID_HoleItem);
        THvzRegion clip;
        if (element.clip) {
            clip.kind = 1;
            clip.frame = *element.clip;
        }
        const CString name = CString(u"element") + CString(QString::number(n++));
        ASSERT_EQ(
            items->Add(Variant(name), name.GetString(), &element.frame, element.clip ? &clip : nullptr, hole.get()),
            S_OK);
    }
    for (const GridRecipe &recipe : grids) {
        const auto grid = Make<IGridItem>(CLSID_GridItem);
        ASSERT_EQ(grid->SetAcross(recipe.across), S_OK);
        ASSERT_EQ(grid->SetDown(recipe.down), S_OK);
        const CString name = CString(u"grid") + CString(QString::number(n++));
        ASSERT_EQ(items->Add(Variant(name), name.GetString(), &recipe.frame, nullptr, As<IImage>(grid).get()), S_OK);
    }
    ComPtr<IStorage> storage = CreateDesignFile(CDesignLocation(CString(file)));
    design->SaveContents(storage.get());
    CommitDesignStorage(storage.get());
}

} // namespace packstest
