/*
 * Turns an item's identification into display text and into an MD5 signature. Each class with data
 * supplies a table of its fields, and the shared base methods walk that table, skipping empty
 * values. The table entries hold references to the object's own strings, so a table must not
 * outlive its object. Tags, prefixes and signature order all feed the digest: changing one changes
 * the signature of the same data.
 */
#include "model/orders/orderidentification.h"

#include "foundation/text/base64.h"
#include "foundation/text/md5.h"

#include <QByteArray>
#include <QString>

std::unique_ptr<COrderItemIdentifiyObject> COrderItemIdentifiyNone::Clone() const
{
    return std::make_unique<COrderItemIdentifiyNone>();
}

const COrderItemIdentifiyNone &COrderItemIdentifiyNone::Instance()
{
    static const COrderItemIdentifiyNone none;
    return none;
}

bool OrderItemIdentificationFields::HasData() const
{
    for (const Field &field : Fields())
        if (!field.value.IsEmpty())
            return true;
    return false;
}

CString OrderItemIdentificationFields::GetSignature() const
{
    if (!HasData())
        return {};
    // The constructor stops at the prefix's terminating zero, so the zero byte that belongs to the
    // digest is appended separately. A subject with only the last name "A" feeds
    // "orderitem-subject/", 00, "lastname:", 41 00.
    QByteArray bytes(SignaturePrefix());
    bytes.append('\0');
    for (const Field &field : SignatureFields()) {
        if (field.value.IsEmpty())
            continue;
        bytes.append(field.tag).append(':');
        // The units little-endian whatever the host's order.
        for (int i = 0; i < field.value.GetLength(); ++i) {
            const char16_t unit = field.value[i];
            bytes.append(char(unit & 0xFF)).append(char(unit >> 8));
        }
    }
    uint8_t digest[16];
    MD5Digest(digest, bytes.constData(), size_t(bytes.size()));
    return CString(EncodeDigestBase64(digest).c_str());
}

CString OrderItemIdentificationFields::GetText() const
{
    QString text;
    for (const Field &field : Fields()) {
        if (field.value.IsEmpty())
            continue;
        if (!text.isEmpty())
            text += QLatin1Char(' ');
        // Each pattern is filled on its own before it is appended, so a "%1" inside a value is
        // never replaced by a later field. A folder with name "A" and id "7" gives "A, (7)".
        text += QString::fromLatin1(field.pattern).arg(field.value.qstring());
    }
    return text;
}

std::unique_ptr<COrderItemIdentifiyObject> COrderItemIdentifiyFolder::Clone() const
{
    return std::make_unique<COrderItemIdentifiyFolder>(*this);
}

std::vector<OrderItemIdentificationFields::Field> COrderItemIdentifiyFolder::Fields() const
{
    return {{"name", "%1,", name}, {"id", "(%1)", id}, {"folder", "[%1]", folder}, {"extra", "{%1}", extra}};
}

std::vector<OrderItemIdentificationFields::Field> COrderItemIdentifiyFolder::SignatureFields() const
{
    // Same entries as Fields() with the last two swapped; the order matters once both extra and
    // folder are filled.
    return {{"name", "%1,", name}, {"id", "(%1)", id}, {"extra", "{%1}", extra}, {"folder", "[%1]", folder}};
}

std::unique_ptr<COrderItemIdentifiyObject> COrderItemIdentifiySubject::Clone() const
{
    return std::make_unique<COrderItemIdentifiySubject>(*this);
}

std::vector<OrderItemIdentificationFields::Field> COrderItemIdentifiySubject::Fields() const
{
    return {{"lastname", "%1,", lastName},
            {"firstname", "%1", firstName},
            {"id", "(%1)", id},
            {"folder", "[%1]", folder},
            {"extra", "{%1}", extra}};
}

std::unique_ptr<COrderItemIdentifiyObject> COrderItemIdentifiyFamily::Clone() const
{
    return std::make_unique<COrderItemIdentifiyFamily>(*this);
}

std::vector<OrderItemIdentificationFields::Field> COrderItemIdentifiyFamily::Fields() const
{
    return {{"name", "%1", name},
            {"members", "- %1", members},
            {"id", "(%1)", id},
            {"folder", "[%1]", folder},
            {"extra", "{%1}", extra}};
}
