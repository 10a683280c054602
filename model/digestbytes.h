#pragma once
// The byte run that a record's content fingerprint digests: texts as UTF-16LE code units without a
// terminator, numbers little-endian at their stored widths, and the MD5 of it all in the
// 22-character key form.
#include "foundation/text/base64.h"
#include "foundation/text/md5.h"
#include "model/subjects/itemsset.h"
#include "platform/text/cstring.h"

#include <QtEndian>
#include <cstring>
#include <string>

class DigestBytes {
public:
    void text(const CString &s)
    {
        for (int i = 0; i < s.GetLength(); ++i)
            word(s.GetAt(i));
    }
    // The text and the byte ",".
    void textComma(const CString &s)
    {
        text(s);
        byte(',');
    }
    void byte(uint8_t b) { m_bytes.push_back(char(b)); }
    void word(uint16_t w) { fixed(w); }
    void dword(uint32_t d) { fixed(d); }
    void real(double r)
    {
        uint64_t bits;
        std::memcpy(&bits, &r, sizeof bits);
        fixed(bits);
    }
    // The four id lists, the two id sets and the labels of an items set, each behind its 16-bit count.
    void itemsSet(const CItemsSet &items)
    {
        for (const std::vector<CString> *ids :
             {&items.includedFolders, &items.includedSubjects, &items.excludedFolders, &items.excludedSubjects}) {
            word(uint16_t(ids->size()));
            for (const CString &id : *ids)
                text(id);
        }
        for (const CIdSet *ids : {&items.firstIds, &items.secondIds}) {
            word(uint16_t(ids->size()));
            for (const CString &id : *ids)
                text(id);
        }
        word(uint16_t(items.GetLabels().size()));
        for (const auto &[id, label] : items.GetLabels()) {
            text(id);
            byte('/');
            text(label);
        }
    }
    const std::string &bytes() const { return m_bytes; }
    CString digest() const
    {
        uint8_t md5[16];
        MD5Digest(md5, m_bytes.data(), m_bytes.size());
        return CString(EncodeDigestBase64(md5).c_str());
    }

private:
    template <class T> void fixed(T value)
    {
        const T le = qToLittleEndian(value);
        m_bytes.append(reinterpret_cast<const char *>(&le), sizeof le);
    }
    std::string m_bytes;
};
