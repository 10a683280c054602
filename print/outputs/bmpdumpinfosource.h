#pragma once
// CBmpDumpInfoSource: the field source the digital-upload output hands its plug-in. The plug-in
// reads, by number, the job's and the current page's product fields the output has set, and asks for
// field texts of its own whose values the output works out for every page. The output makes it
// itself (no class factory) with one reference; a plug-in may keep further references and release
// them when it likes. All calls come from the print command's thread; only the count is atomic.
#include "platform/text/cstring.h"
#include "print/plugins/printerpluginkit.h"

#include <atomic>
#include <map>

class CInfoSource;

class CBmpDumpInfoSource : public IBmpDumpInfoSource2 {
public:
    // A new source holding one reference, which the caller owns.
    static CBmpDumpInfoSource *Create();

    // IUnknown, IBmpDumpInfoSource and IBmpDumpInfoSource2 answer with this object; any other
    // interface with E_NOINTERFACE, the out pointer left as it was.
    HRESULT QueryInterface(REFIID iid, void **object) override;
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT GetValue(LONG field, BSTR *value) override;
    HRESULT RequestText(BSTR text) override;
    HRESULT GetText(BSTR text, BSTR *value) override;

    // Sets a field, replacing its earlier text.
    void SetField(LONG field, const CString &text);
    // Works out every requested text against `source` and then replaces all values at once.
    void ExpandTexts(CInfoSource &source);
    // Removes every field and empties every requested text's value; the requests stay.
    void Reset();

private:
    CBmpDumpInfoSource() = default;
    ~CBmpDumpInfoSource() override = default;

    std::atomic<ULONG> m_refs{1};
    std::map<LONG, CString> m_fields;
    std::map<CString, CString> m_texts; // compared with case
};
