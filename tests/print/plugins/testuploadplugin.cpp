// A digital-upload plug-in for the tests: it keeps a colour profile, which it persists in its
// property bag as "ColorProfile". Given the job's field source, it asks for the field text "@Class"
// and names each file after the job's name and that text.
#include "print/plugins/printerpluginkit.h"

namespace {

// Offers one upload class with a fixed output format, whose job and page calls simply succeed. Its
// state is the colour profile, carried between objects by Load and Save through a property bag,
// and the job's field source. SetInfoSource must come before GetFilePath for the names to follow
// the job, since it both keeps the source and asks for the text read later.
constexpr char kClassId[] = "{5D0B7C1E-2A47-4C39-9E61-3F8A2B6C7D10}";
constexpr char16_t kProfileProperty[] = u"ColorProfile";
constexpr char16_t kClassText[] = u"@Class";

// The source's answer to a read through `read`; empty when it failed.
template <class Read> std::u16string answer(Read read)
{
    BSTR text = nullptr;
    const HRESULT hr = read(&text);
    // Copied before the BSTR is freed. A successful read that leaves null also counts as empty.
    std::u16string result = SUCCEEDED(hr) && text ? std::u16string(text) : std::u16string();
    SysFreeString(text);
    return result;
}

// Reference counting and interface lookup come from ComObject, which is given the interfaces to
// answer.
class TestUpload : public ComObject<IPrinterPlugin, IPrinterPluginSetup, IPersistPropertyBag, IPrinterPluginInfo> {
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
        // Without a source all files get this one path. With one, a job named Smith and the class
        // text 3B give /tmp/Smith-3B.jpg; a failed read just leaves its part of the name empty.
        if (!m_source) {
            *path = SysAllocString(u"/tmp/upload.jpg");
            return S_OK;
        }
        const std::u16string name = answer([&](BSTR *text) { return m_source->GetValue(kBmpDumpJobName, text); });
        const std::u16string group = answer([&](BSTR *text) {
            BSTR field = SysAllocString(kClassText);
            // Held in a local so that the field's BSTR can be freed before returning.
            const HRESULT hr = m_source->GetText(field, text);
            SysFreeString(field);
            return hr;
        });
        *path = SysAllocString((u"/tmp/" + name + u"-" + group + u".jpg").c_str());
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
        // Null clears the profile, as an empty string does.
        m_profile = profile ? profile : u"";
        return S_OK;
    }
    HRESULT GetLut(VARIANT *) override { return S_OK; }
    HRESULT GetSharpen(PluginSharpen *) override { return S_OK; }

    HRESULT SetInfoSource(IBmpDumpInfoSource *source) override
    {
        // The old source goes first, so handing over null ends its use and still succeeds.
        m_source = nullptr;
        if (!source)
            return S_OK;
        const HRESULT hr =
            source->QueryInterface(IBmpDumpInfoSource2::iid(), reinterpret_cast<void **>(m_source.put()));
        if (FAILED(hr))
            return hr;
        BSTR field = SysAllocString(kClassText);
        // If the request fails, the caller learns of it, but the source stays set and GetFilePath
        // goes on using it.
        const HRESULT requested = m_source->RequestText(field);
        SysFreeString(field);
        return requested;
    }

    HRESULT GetClassID(CLSID *classId) override
    {
        return GuidFromString(QString::fromLatin1(kClassId), *classId) ? S_OK : E_FAIL;
    }
    HRESULT InitNew() override { return S_OK; }
    HRESULT Load(IPropertyBag *bag, IErrorLog *log) override
    {
        Variant value;
        // The type set beforehand tells the bag that a string is wanted.
        value.vt = VT_BSTR;
        value.bstrVal = nullptr;
        // A bag without the property, or with another type in it, leaves the profile unchanged,
        // and Load still succeeds.
        if (SUCCEEDED(bag->Read(kProfileProperty, &value, log)) && value.vt == VT_BSTR && value.bstrVal)
            m_profile = value.bstrVal;
        return S_OK;
    }
    HRESULT Save(IPropertyBag *bag, BOOL, BOOL) override
    {
        Variant value(m_profile.c_str());
        // Written under the name Load reads, so the two must change together; a failed write is
        // passed on to the caller.
        return bag->Write(kProfileProperty, &value);
    }

private:
    std::u16string m_profile;
    ComPtr<IBmpDumpInfoSource2> m_source;
};

HRESULT create(IUnknown **object)
{
    auto *made = new TestUpload;
    // The caller owns this reference and ends the object by releasing it.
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
