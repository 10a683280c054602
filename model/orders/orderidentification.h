#pragma once
// The identification data of an order item: what the orderer entered about the subject, family or
// folder the item is for, with its display text and its signature (the digest under which the job
// recognises equal data across items). Identification objects never change once made: items hold
// them by shared ownership and compare them by identity. Also the iterator over the job objects
// that match one identification, which each job store implements.
#include "model/objectid.h"
#include "platform/text/cstring.h"
#include "platform/types.h"

#include <memory>
#include <vector>

class COrderItemIdentifiyObject {
public:
    virtual ~COrderItemIdentifiyObject() = default;
    // 0 none, 1 folder, 2 subject, 4 family (object type codes of CObjectID).
    virtual LONG GetType() const = 0;
    // True when at least one data field is not empty.
    virtual bool HasData() const = 0;
    // 22 characters of URL-safe Base64 (EncodeDigestBase64) of the MD5 digest of: the class prefix
    // ("orderitem-subject/", "orderitem-family/" or "orderitem-folder/") and one zero byte, then for
    // each non-empty field in signature order its tag, ":" and its UTF-16 units little-endian.
    // Empty when there is no data.
    virtual CString GetSignature() const = 0;
    // The non-empty fields in field order, each in its pattern, separated by single spaces.
    virtual CString GetText() const = 0;
    // A new object of the same class with the same fields.
    virtual std::unique_ptr<COrderItemIdentifiyObject> Clone() const = 0;
};

// How an order item holds its identification; empty means none.
using OrderItemIdentification = std::shared_ptr<const COrderItemIdentifiyObject>;

// No identification: type 0, no data, empty signature and text.
class COrderItemIdentifiyNone : public COrderItemIdentifiyObject {
public:
    LONG GetType() const override { return 0; }
    bool HasData() const override { return false; }
    CString GetSignature() const override { return {}; }
    CString GetText() const override { return {}; }
    std::unique_ptr<COrderItemIdentifiyObject> Clone() const override;

    // The one object that stands in where an item has no identification.
    static const COrderItemIdentifiyNone &Instance();
};

// The three kinds with data share their operations over a table of their fields.
class OrderItemIdentificationFields : public COrderItemIdentifiyObject {
public:
    bool HasData() const override;
    CString GetSignature() const override;
    CString GetText() const override;

protected:
    struct Field {
        const char *tag;     // fed to the signature before ":"
        const char *pattern; // "%1" stands for the value in the display text
        const CString &value;
    };
    // The class prefix of the signature, without its zero byte.
    virtual const char *SignaturePrefix() const = 0;
    // The data fields in field order (display text), and in the order the signature feeds them.
    virtual std::vector<Field> Fields() const = 0;
    virtual std::vector<Field> SignatureFields() const { return Fields(); }
};

// Type 1. The signature feeds the extra field before the folder field.
class COrderItemIdentifiyFolder : public OrderItemIdentificationFields {
public:
    COrderItemIdentifiyFolder(const CString &name, const CString &id, const CString &folder, const CString &extra)
        : name(name), id(id), folder(folder), extra(extra)
    {
    }

    LONG GetType() const override { return 1; }
    std::unique_ptr<COrderItemIdentifiyObject> Clone() const override;

    const CString name;
    const CString id;
    const CString folder;
    const CString extra;

protected:
    const char *SignaturePrefix() const override { return "orderitem-folder/"; }
    std::vector<Field> Fields() const override;
    std::vector<Field> SignatureFields() const override;
};

// Type 2.
class COrderItemIdentifiySubject : public OrderItemIdentificationFields {
public:
    COrderItemIdentifiySubject(const CString &lastName, const CString &firstName, const CString &id,
                               const CString &folder, const CString &extra)
        : lastName(lastName), firstName(firstName), id(id), folder(folder), extra(extra)
    {
    }

    LONG GetType() const override { return 2; }
    std::unique_ptr<COrderItemIdentifiyObject> Clone() const override;

    const CString lastName;
    const CString firstName;
    const CString id;
    const CString folder;
    const CString extra;

protected:
    const char *SignaturePrefix() const override { return "orderitem-subject/"; }
    std::vector<Field> Fields() const override;
};

// Type 4.
class COrderItemIdentifiyFamily : public OrderItemIdentificationFields {
public:
    COrderItemIdentifiyFamily(const CString &name, const CString &members, const CString &id, const CString &folder,
                              const CString &extra)
        : name(name), members(members), id(id), folder(folder), extra(extra)
    {
    }

    LONG GetType() const override { return 4; }
    std::unique_ptr<COrderItemIdentifiyObject> Clone() const override;

    const CString name;
    const CString members;
    const CString id;
    const CString folder;
    const CString extra;

protected:
    const char *SignaturePrefix() const override { return "orderitem-family/"; }
    std::vector<Field> Fields() const override;
};

// The candidates for one identification, as a job store finds them. A new iterator stands before
// the first candidate; the caller owns it.
class COrderItemIdentifyIterator {
public:
    virtual ~COrderItemIdentifyIterator() = default;
    // Moves to the next candidate; false when none is left.
    virtual bool Next() = 0;
    // The current candidate: the object type searched and the candidate's id.
    virtual CObjectID GetObjectID() const = 0;
    // The current candidate as shown to the user.
    virtual CString GetText() const = 0;
};
