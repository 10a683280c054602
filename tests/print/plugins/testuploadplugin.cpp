// A digital-upload plug-in for the tests: it keeps a colour profile, which it persists in its
// property bag as "ColorProfile".
#include "print/printerpluginkit.h"

namespace {

constexpr char kClassId[] = "{5D0B7C1E-2A47-4C39-9E61-3F8A2B6C7D10}";
constexpr char16_t kProfileProperty[] = u"ColorProfile";

class TestUpload : public ComObject<IPrinterPlugin, IPrinterPluginSetup, IPersistPropertyBag> {
public:
    HRESULT GetOutputFormat(PluginOutputFormat *format) override
    {
        *format = PluginOutputFormat{10, 300, 2, 0};
        return S_OK;
    }
    HRESULT BeginJob(BSTR, BSTR) override { return S_OK; }
    HRESULT BeginPage(BSTR, LONG) override { return S_OK; }
    HRESULT GetFilePath(BSTR, BSTR, BSTR, float, float, LONG, BSTR *path) override
    {
        *path = SysAllocString(u"/tmp/upload.jpg");
        return S_OK;
    }
    HRESULT FileDone(BSTR, BOOL) override { return S_OK; }
    HRESULT EndPage(BOOL) override { return S_OK; }
    HRESULT EndJob(BOOL) override { return S_OK; }

    HRESULT ShowProperties(quintptr) override { return S_FALSE; }
    HRESULT GetColorProfile(BSTR *profile) override
    {
        *profile = SysAllocString(m_profile.c_str());
        return S_OK;
    }
    HRESULT SetColorProfile(BSTR profile) override
    {
        m_profile = profile ? profile : u"";
        return S_OK;
    }
    HRESULT GetLut(VARIANT *) override { return S_OK; }
    HRESULT GetSharpen(PluginSharpen *) override { return S_OK; }

    HRESULT GetClassID(CLSID *classId) override
    {
        return GuidFromString(QString::fromLatin1(kClassId), *classId) ? S_OK : E_FAIL;
    }
    HRESULT InitNew() override { return S_OK; }
    HRESULT Load(IPropertyBag *bag, IErrorLog *log) override
    {
        Variant value;
        value.vt = VT_BSTR;
        value.bstrVal = nullptr;
        if (SUCCEEDED(bag->Read(kProfileProperty, &value, log)) && value.vt == VT_BSTR && value.bstrVal)
            m_profile = value.bstrVal;
        return S_OK;
    }
    HRESULT Save(IPropertyBag *bag, BOOL, BOOL) override
    {
        Variant value(m_profile.c_str());
        return bag->Write(kProfileProperty, &value);
    }

private:
    std::u16string m_profile;
};

HRESULT create(IUnknown **object)
{
    auto *made = new TestUpload;
    made->AddRef();
    *object = static_cast<IPrinterPlugin *>(made);
    return S_OK;
}

const PrinterPluginClass kClasses[] = {{kClassId, u"Test Upload", u"Tessalin.TestUpload.1", create}};

} // namespace

extern "C" __attribute__((visibility("default"))) const PrinterPluginClass *TessalinPrinterPluginClasses(int *count)
{
    *count = int(std::size(kClasses));
    return kClasses;
}
