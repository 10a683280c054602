// A digital-upload plug-in for the output's tests, built apart against the kit header. The file
// that TESSALIN_SCRIPTED_PLUGIN names scripts it, one "key=value" a line:
//   log=<path>             every call with its arguments is appended there, one line each
//   answers=<names>        optional interfaces it answers, comma-separated: Plugin2, PrintSize, Fit,
//                          Fit2, Info, Setup
//   refuse=<name>          asking for that interface fails with E_ACCESSDENIED
//   format=<type>,<dpi>,<quality> or format=partial (only the file type, 75, is filled)
//   rule=<S>,<mode>,<A>,<B>,<bits>,<T>  the print-size rule GetPrintSize and FitPage fill
//   path=<path>            what GetFilePath answers; "{n}" becomes the request's number (from 1)
//   fail=<call>[@<n>]      the call (its n-th time, 1 by default) fails with `result`
//   result=<hex HRESULT>   default 0x80040201
//   error=<text>           the failure leaves this description as its error information
//   request=<field text>   asked of the field source when it is handed over
//   sharpen=<on>,<kernel>,<strength>
// The field source it was given stays held by the library after the object is gone
// (TestKeptFieldSource).
#include "print/plugins/printerpluginkit.h"

#include <QFile>
#include <QStringList>
#include <QTextStream>

#include <atomic>
#include <map>

namespace {

// Plays a plug-in whose answers, failures and log come from a script read when the object is made.
// The host gets a class table from the exported function, makes an object through create and
// reaches its interfaces by QueryInterface, which the script can narrow or refuse. The scripted
// calls log their arguments first and then ask outcome for their result, so a failing call is in
// the log too. A field source handed over is used for the log of GetFilePath and is also kept in a
// library-wide static that outlives the object.
constexpr char kClassId[] = "{7E21C5A4-93B8-4F0D-A6E2-5C1D8B3F9A47}";

// Null until a source with the second interface arrives. Later ones replace it, but handing over
// null does not clear it.
ComPtr<IBmpDumpInfoSource2> &keptSource()
{
    static ComPtr<IBmpDumpInfoSource2> source;
    return source;
}

// A null BSTR counts as an empty string.
QString text(BSTR value)
{
    return value ? QString::fromUtf16(value) : QString();
}

// Six significant digits hide the float's rounding: 10.16f is logged as 10.16, not as 10.1599998.
QString number(float value)
{
    return QString::number(double(value), 'g', 6);
}

struct Script {
    std::map<QString, QString> values;

    // Without a readable script the map stays empty and the lookups fall back to their defaults.
    // The file is read once for each object, so a changed script reaches only objects made later.
    Script()
    {
        QFile file(QString::fromLocal8Bit(qgetenv("TESSALIN_SCRIPTED_PLUGIN")));
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            return;
        for (const QString &line : QString::fromUtf8(file.readAll()).split('\n')) {
            // Cuts at the first equals sign, so a value may hold more of them. Lines without a key
            // are skipped, and the last of two equal keys wins.
            const int equals = line.indexOf('=');
            if (equals > 0)
                values[line.left(equals)] = line.mid(equals + 1);
        }
    }
    // A missing key and a key with no value look the same to the callers.
    QString get(const char *key) const
    {
        const auto found = values.find(QString::fromLatin1(key));
        return found == values.end() ? QString() : found->second;
    }
    // Compares whole names, so listing Fit2 does not also answer Fit. Blanks around the commas are
    // not removed.
    bool answers(const char *name) const { return get("answers").split(',').contains(QString::fromLatin1(name)); }
    // Empty parts are dropped, not read as zero, so the numbers after them move up: "300,,2" gives
    // two numbers. A part that is no number gives 0.
    QList<double> numbers(const char *key) const
    {
        QList<double> list;
        for (const QString &part : get(key).split(',', Qt::SkipEmptyParts))
            list << part.toDouble();
        return list;
    }
};

// The two fit interfaces share their operation's name; each logs under its own.
struct FitAdapter : IPrinterPluginFit {
    // Overriding FitPage directly in ScriptedPlugin would replace it for both interfaces at once
    // and lose which one was called. The adapter adds that name and passes the call on.
    HRESULT FitPage(float width, float height, PluginPrintSize *size) override
    {
        return fit("Fit.FitPage", width, height, size);
    }
    // Has the same signature as the one in Fit2Adapter, so a single override in ScriptedPlugin
    // serves both.
    virtual HRESULT fit(const char *call, float width, float height, PluginPrintSize *size) = 0;
};

struct Fit2Adapter : IPrinterPluginFit2 {
    HRESULT FitPage(float width, float height, PluginPrintSize *size) override
    {
        return fit("Fit2.FitPage", width, height, size);
    }
    virtual HRESULT fit(const char *call, float width, float height, PluginPrintSize *size) = 0;
};

class ScriptedPlugin : public IPrinterPlugin2,
                       public IPrinterPluginPrintSize,
                       public FitAdapter,
                       public Fit2Adapter,
                       public IPrinterPluginInfo,
                       public IPrinterPluginSetup,
                       public ISupportErrorInfo {
public:
    HRESULT QueryInterface(REFIID iid, void **object) override
    {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        // Each interface is a base at its own address, so the casts are done here, where the types
        // are known; a void pointer could not be adjusted afterwards.
        const struct {
            const IID &iid;
            const char *name;
            void *as;
        } table[] = {
            {IPrinterPlugin2::iid(), "Plugin2", static_cast<IPrinterPlugin2 *>(this)},
            {IPrinterPluginPrintSize::iid(), "PrintSize", static_cast<IPrinterPluginPrintSize *>(this)},
            {IPrinterPluginFit::iid(), "Fit", static_cast<IPrinterPluginFit *>(this)},
            {IPrinterPluginFit2::iid(), "Fit2", static_cast<IPrinterPluginFit2 *>(this)},
            {IPrinterPluginInfo::iid(), "Info", static_cast<IPrinterPluginInfo *>(this)},
            {IPrinterPluginSetup::iid(), "Setup", static_cast<IPrinterPluginSetup *>(this)},
        };
        // These identities are answered whatever the script says. IUnknown goes through one fixed
        // base, because COM compares that pointer to tell whether two interfaces belong to the
        // same object.
        if (iid == IUnknown::iid() || iid == IPrinterPlugin::iid())
            *object = static_cast<IPrinterPlugin *>(this);
        else if (iid == ISupportErrorInfo::iid())
            *object = static_cast<ISupportErrorInfo *>(this);
        for (const auto &entry : table)
            if (iid == entry.iid) {
                // Comes before the look at `answers`, so a refused interface need not be listed
                // there. The caller gets a null pointer along with the error.
                if (m_script.get("refuse") == QString::fromLatin1(entry.name))
                    return E_ACCESSDENIED;
                if (m_script.answers(entry.name))
                    *object = entry.as;
            }
        if (!*object)
            return E_NOINTERFACE;
        // The reference that goes with the returned pointer; the caller releases it.
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override
    {
        // Kept in a local because the object may be gone by the time the count is returned.
        const ULONG left = --m_refs;
        if (left == 0)
            delete this;
        return left;
    }

    HRESULT GetOutputFormat(PluginOutputFormat *format) override
    {
        log("GetOutputFormat", {});
        // Leaves the other fields as the caller passed them, which shows what the host makes of a
        // half-filled answer.
        if (m_script.get("format") == QLatin1String("partial")) {
            format->fileType = 75;
        } else {
            // Missing parts take the defaults 75, 50 and 2: "10,300" gives type 10, 300 dpi and
            // quality 2.
            const QList<double> f = m_script.numbers("format");
            format->fileType = SHORT(f.value(0, 75));
            format->dpi = SHORT(f.value(1, 50));
            format->quality = SHORT(f.value(2, 2));
        }
        return outcome("GetOutputFormat");
    }
    HRESULT BeginJob(BSTR title, BSTR job) override
    {
        log("BeginJob", {text(title), text(job)});
        return outcome("BeginJob");
    }
    HRESULT BeginPage(BSTR description, LONG files) override
    {
        log("BeginPage", {text(description), QString::number(files)});
        return outcome("BeginPage");
    }
    HRESULT GetFilePath(BSTR title, BSTR fileTitle, BSTR backprint, float width, float height, LONG copies,
                        BSTR *path) override
    {
        // Counts over the object's whole life, not anew for each page or job. With
        // path=/out/{n}.jpg the third request answers /out/3.jpg.
        ++m_requests;
        log("GetFilePath",
            {text(title), text(fileTitle), text(backprint), number(width), number(height), QString::number(copies)});
        if (m_source)
            logFields();
        QString made = m_script.get("path");
        made.replace(QLatin1String("{n}"), QString::number(m_requests));
        *path = SysAllocString(reinterpret_cast<const OLECHAR *>(made.utf16()));
        return outcome("GetFilePath");
    }
    HRESULT FileDone(BSTR path, BOOL written) override
    {
        log("FileDone", {text(path), QString::number(written)});
        return outcome("FileDone");
    }
    HRESULT EndPage(BOOL ok) override
    {
        log("EndPage", {QString::number(ok)});
        return outcome("EndPage");
    }
    HRESULT EndJob(BOOL ok) override
    {
        log("EndJob", {QString::number(ok)});
        return outcome("EndJob");
    }
    HRESULT BeginPageEx(BSTR description, LONG files, BSTR backprint, LONG copies) override
    {
        log("BeginPageEx", {text(description), QString::number(files), text(backprint), QString::number(copies)});
        return outcome("BeginPageEx");
    }
    HRESULT GetPrintSize(PluginPrintSize *size) override
    {
        log("GetPrintSize", {});
        fillRule(size);
        return outcome("GetPrintSize");
    }
    // `call` is both the logged name and the name `fail` is matched with, so fail=Fit2.FitPage
    // leaves the other fit interface working.
    HRESULT fit(const char *call, float width, float height, PluginPrintSize *size) override
    {
        log(call, {number(width), number(height)});
        fillRule(size);
        return outcome(call);
    }
    HRESULT SetInfoSource(IBmpDumpInfoSource *source) override
    {
        log("SetInfoSource", {});
        // Dropped first, so that null, or a source without the second interface, leaves this
        // object with none.
        m_source = nullptr;
        if (source &&
            SUCCEEDED(source->QueryInterface(IBmpDumpInfoSource2::iid(), reinterpret_cast<void **>(m_source.put())))) {
            keptSource() = m_source;
            const QString request = m_script.get("request");
            // The text is only asked for here; its value is read in logFields when a file path is
            // wanted.
            if (!request.isEmpty()) {
                BSTR field = SysAllocString(reinterpret_cast<const OLECHAR *>(request.utf16()));
                m_source->RequestText(field);
                SysFreeString(field);
            }
        }
        return outcome("SetInfoSource");
    }
    HRESULT ShowProperties(quintptr) override { return S_FALSE; }
    HRESULT GetColorProfile(BSTR *profile) override
    {
        *profile = SysAllocString(u"");
        return S_OK;
    }
    HRESULT SetColorProfile(BSTR) override { return S_OK; }
    HRESULT GetLut(VARIANT *) override
    {
        log("GetLut", {});
        return outcome("GetLut");
    }
    HRESULT GetSharpen(PluginSharpen *sharpen) override
    {
        log("GetSharpen", {});
        const QList<double> s = m_script.numbers("sharpen");
        // Fewer or more than three numbers leave the caller's values untouched.
        if (s.size() == 3)
            *sharpen = PluginSharpen{SHORT(s[0]), SHORT(s[1]), SHORT(s[2])};
        return outcome("GetSharpen");
    }
    // Vouches only for the interface that outcome names in the error information it leaves.
    HRESULT InterfaceSupportsErrorInfo(REFIID iid) override { return iid == IPrinterPlugin::iid() ? S_OK : S_FALSE; }

private:
    // Private, so that the object can only end through Release.
    ~ScriptedPlugin() = default;

    void log(const char *call, const QStringList &arguments)
    {
        const QString path = m_script.get("log");
        if (path.isEmpty())
            return;
        // Opened and closed for each entry, so the log is complete after every call and several
        // objects can add to the same file.
        QFile file(path);
        if (!file.open(QIODevice::Append | QIODevice::Text))
            return;
        // The temporary text stream flushes when the statement ends, while the file is still open.
        QTextStream(&file) << call << '(' << arguments.join(QLatin1String(", ")) << ")\n";
    }
    // Needs m_source, which GetFilePath checks before calling.
    void logFields()
    {
        QStringList fields;
        for (const LONG field : {0, 1, 8, 9, 10}) {
            BSTR value = nullptr;
            const HRESULT hr = m_source->GetValue(field, &value);
            // Only S_OK counts as an answer: a field that is there but empty is logged as "8=",
            // one not answered as "8=-".
            fields << QString("%1=%2").arg(field).arg(hr == S_OK ? text(value) : QStringLiteral("-"));
            SysFreeString(value);
        }
        const QString request = m_script.get("request");
        if (!request.isEmpty()) {
            BSTR field = SysAllocString(reinterpret_cast<const OLECHAR *>(request.utf16()));
            BSTR value = nullptr;
            m_source->GetText(field, &value);
            fields << request + '=' + text(value);
            SysFreeString(value);
            SysFreeString(field);
        }
        log("fields", fields);
    }
    void fillRule(PluginPrintSize *size)
    {
        // All six numbers or nothing: a shorter or longer rule leaves the caller's size as it was.
        const QList<double> r = m_script.numbers("rule");
        if (r.size() == 6)
            *size = PluginPrintSize{float(r[0]), LONG(r[1]), USHORT(r[2]), USHORT(r[3]), DWORD(r[4]), float(r[5])};
    }
    // The scripted failure when this is the failing call's turn, else S_OK.
    HRESULT outcome(const char *call)
    {
        // Without "@" the second part is missing and the first call is meant.
        const QStringList fail = m_script.get("fail").split('@');
        if (fail.value(0) != QLatin1String(call))
            return S_OK;
        // Only calls of the scripted name get this far and are counted, and only the exact turn
        // fails. With fail=BeginPage@2 the first call passes, the second fails and the third
        // passes again.
        if (++m_calls[call] != fail.value(1, QStringLiteral("1")).toInt())
            return S_OK;
        const QString result = m_script.get("result");
        // Read as unsigned because failure codes have the top bit set and would not fit a signed
        // number.
        const HRESULT hr = result.isEmpty() ? HRESULT(0x80040201) : HRESULT(result.toUInt(nullptr, 16));
        const QString error = m_script.get("error");
        if (!error.isEmpty()) {
            ComPtr<ICreateErrorInfo> create;
            ComPtr<IErrorInfo> info;
            if (SUCCEEDED(CreateErrorInfo(create.put())) && SUCCEEDED(create.query(info))) {
                create->SetGUID(IPrinterPlugin::iid());
                create->SetDescription(reinterpret_cast<LPCOLESTR>(error.utf16()));
                // Left for the host, which fetches it through TessalinPrinterPluginErrorInfo after
                // the failed call.
                SetErrorInfo(0, info.get());
            }
        }
        return hr;
    }

    // Starts at 0; create takes the first reference.
    std::atomic<ULONG> m_refs{0};
    Script m_script;
    ComPtr<IBmpDumpInfoSource2> m_source;
    std::map<QString, int> m_calls;
    int m_requests = 0;
};

HRESULT create(IUnknown **object)
{
    auto *made = new ScriptedPlugin;
    // This reference passes to the caller, whose Release ends the object.
    made->AddRef();
    *object = static_cast<IPrinterPlugin *>(made);
    return S_OK;
}

const PrinterPluginClass kClasses[] = {{kClassId, u"Scripted Upload", u"Tessalin.ScriptedUpload.1", create}};

} // namespace

// C linkage and default visibility let the function be found by its plain name once the library is
// loaded. The table is static, so the caller must not free it.
extern "C" __attribute__((visibility("default"))) const PrinterPluginClass *TessalinPrinterPluginClasses(int *count)
{
    *count = int(std::size(kClasses));
    return kClasses;
}

extern "C" __attribute__((visibility("default"))) HRESULT TessalinPrinterPluginErrorInfo(IErrorInfo **info)
{
    return GetErrorInfo(0, info);
}

// The field source the last object was handed, with a new reference; null when none.
extern "C" __attribute__((visibility("default"))) IBmpDumpInfoSource2 *TestKeptFieldSource()
{
    // Copying the static pointer adds a reference and detach gives it to the caller, who must
    // release it; the library's own stays.
    return ComPtr<IBmpDumpInfoSource2>(keptSource()).detach();
}
