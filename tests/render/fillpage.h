#pragma once
// A page for the fill tests: it answers text fields from a table ("object:field" for qualified
// names), pictures from a table (a holder's picture by its "image" property, others by the field
// asked), the pages that page areas name, and its own composition as a template design filled for
// itself. Every request is recorded.
#include "render/composition/compositionfill.h"
#include "render/pages/page.h"

#include <map>
#include <string>
#include <vector>

namespace rendertest {

class FillPage : public CPage {
public:
    FillPage() : CPage(nullptr) {}

    hvzImage::THvzSize GetPageSize() override { return size; }
    ComPtr<IImage> GetComposition(INT32 mode) override
    {
        modes.push_back(mode);
        if (!design)
            return nullptr;
        ComPtr<IImage> copy;
        EXPECT_EQ(design->Clone(copy.put()), S_OK);
        RenderComposition(copy.get(), this, mode == 2, 0);
        return copy;
    }
    bool GetItemValue(const ItemProperties *properties, const CString *object, const CString &field, UINT32 flags,
                      VARIANT *value, int kind) override
    {
        if (kind != 1)
            return GetValue(object, field, flags, value, kind);
        CString name = field;
        if (name.IsEmpty() && properties && properties->count(CString("image")))
            name = properties->at(CString("image")).toText();
        pictureRequests.push_back(name.toUtf8());
        lastFlags = flags;
        const auto found = pictures.find(name.toUtf8());
        if (found == pictures.end())
            return false;
        *value = Variant(static_cast<IUnknown *>(found->second.get())).detach();
        return true;
    }
    bool GetValue(const CString *object, const CString &field, UINT32, VARIANT *value, int kind) override
    {
        if (kind != 0)
            return false;
        const std::string name = (object ? object->toUtf8() + ":" : std::string()) + field.toUtf8();
        const auto found = texts.find(name);
        if (found == texts.end())
            return false;
        *value = Variant(CString(found->second.c_str())).detach();
        return true;
    }
    CInfoPage *GetEmbeddedPage(INT32 kind, const CString &name, const ItemProperties *) override
    {
        pageRequests.push_back(std::to_string(kind) + "/" + name.toUtf8());
        const auto found = pages.find(name.toUtf8());
        return found == pages.end() ? nullptr : found->second;
    }

    hvzImage::THvzSize size{3, 4, 6, 0};
    ComPtr<IImage> design;
    std::map<std::string, std::string> texts;
    std::map<std::string, ComPtr<IImage>> pictures;
    std::map<std::string, CPage *> pages;
    std::vector<std::string> pictureRequests;
    std::vector<std::string> pageRequests;
    std::vector<INT32> modes;
    UINT32 lastFlags = 0;
};

} // namespace rendertest
