#pragma once
// The print-script writer (CLSID_PrintScript, imaging/include/hvz/printscript.h): named designs kept
// as streams of one storage in the stored design form (hvzd.h), with the shared objects IPrintScript2
// hands out.
#include "imaging/include/hvz/printscript.h"
#include "imaging/src/core/object.h"

#include <QString>

#include <map>

namespace imaging {

class PrintScript final : public Object<PrintScript, IPrintScript, IPrintScript2> {
public:
    static constexpr const CLSID &kClassId = CLSID_PrintScript;
    static constexpr char16_t kSource[] = u"hvzImage.PrintScript";

    // IPrintScript
    HRESULT Attach(IStorage *storage) override;
    HRESULT Exists(const VARIANT &name) override;
    HRESULT Load(LPCWSTR name, IImage **image) override;
    HRESULT Add(LPCWSTR name, IImage *image, LONG flags) override;
    HRESULT AddPage(const VARIANT &name, IImage *item, IBitmap *preview) override;
    HRESULT Remove(LPCWSTR name) override;
    // IPrintScript2
    HRESULT Load(LPCWSTR name, LONG mode, LONG reserved, IImage **image) override;

private:
    friend class Object;
    PrintScript() = default;

    // The attached storage; fails with E_UNEXPECTED when there is none.
    IStorage *storage() const;
    // The name as text; fails with E_POINTER for null and E_INVALIDARG for an illegal name.
    static QString legalName(LPCWSTR name);
    // The text of a VT_BSTR name; fails with E_INVALIDARG for another type or an illegal name.
    static std::u16string_view legalName(const VARIANT &name);
    // A new object read from the named stream.
    ComPtr<IImage> read(const QString &name) const;
    // Creates the named stream, or empties the one there, and writes bytes into it.
    void write(const char16_t *name, const QByteArray &bytes);

    ComPtr<IStorage> m_storage;
    std::map<QString, ComPtr<IImage>> m_shared;
};

} // namespace imaging
