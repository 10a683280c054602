#pragma once
// An info source for rich text tests and fuzzing: answers text fields from a table (case as
// written, "object:field" for qualified names) and, when given records, walks them as a source of
// several records, each record answering its own fields over the table's. A record may be a row
// break. Plain C++ so the fuzz targets can use it too.
#include "document/subjects/infosource.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace rendertest {

class FakeFieldSource : public CInfoSource {
public:
    struct Record {
        std::map<std::u16string, std::u16string> fields;
        bool rowBreak = false;
    };

    FakeFieldSource() : CInfoSource(nullptr) {}
    explicit FakeFieldSource(std::map<std::u16string, std::u16string> fields)
        : CInfoSource(nullptr), m_fields(std::move(fields))
    {
    }

    // Makes the source multiple over these records.
    void setRecords(std::vector<Record> records, std::u16string header = {}, std::u16string trailer = {})
    {
        m_multiple = true;
        m_records = std::move(records);
        m_header = std::move(header);
        m_trailer = std::move(trailer);
    }
    std::map<std::u16string, std::u16string> &fields() { return m_fields; }
    // The flags of the last request.
    UINT32 lastFlags() const { return m_lastFlags; }

    bool GetValue(const CString *object, const CString &field, UINT32 flags, VARIANT *value, int kind) override
    {
        m_lastFlags = flags;
        if (kind != 0)
            return false;
        const std::u16string name = (object ? object->toStdU16() + u":" : std::u16string()) + field.toStdU16();
        if (m_current >= 0 && size_t(m_current) < m_records.size()) {
            const auto &own = m_records[size_t(m_current)].fields;
            if (const auto it = own.find(name); it != own.end())
                return answer(it->second, value);
        }
        if (const auto it = m_fields.find(name); it != m_fields.end())
            return answer(it->second, value);
        return false;
    }
    bool IsMultiple() override { return m_multiple; }
    void Rewind() override { m_current = -1; }
    bool NextRecord() override { return ++m_current < int(m_records.size()); }
    bool IsRowBreak() override
    {
        return m_current >= 0 && size_t(m_current) < m_records.size() && m_records[size_t(m_current)].rowBreak;
    }
    CString GetRowHeader() override { return CString(m_header); }
    CString GetRowTrailer() override { return CString(m_trailer); }
    void EndRecords() override { m_current = -1; }

private:
    static bool answer(const std::u16string &text, VARIANT *value)
    {
        value->vt = VT_BSTR;
        value->bstrVal = SysAllocStringLen(text.data(), UINT(text.size()));
        return true;
    }

    std::map<std::u16string, std::u16string> m_fields;
    bool m_multiple = false;
    std::vector<Record> m_records;
    std::u16string m_header, m_trailer;
    int m_current = -1;
    UINT32 m_lastFlags = 0;
};

} // namespace rendertest
