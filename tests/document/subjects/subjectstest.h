#pragma once
// Shared set-up of the document's folder, subject and family tests: a new job file in a temporary
// folder whose subject, family and folder levels have the fields the tests name, with helpers that
// add subjects, families and folders through the document.
#include "document/subjects/objectinfosource.h"
#include "model/details/detailsfields.h"
#include "tests/filestore/gqvtest.h"
#include "tests/model/details/detailstesting.h"

#include <string>
#include <vector>

namespace subjectstest {

// Object names in the order the document gives them.
using Names = std::vector<std::string>;

inline std::string u8(const CString &text)
{
    return text.toUtf8();
}

inline std::vector<std::string> u8(const IdList &ids, const std::map<CString, std::string> &names)
{
    std::vector<std::string> out;
    for (const CString &id : ids)
        out.push_back(names.count(id) ? names.at(id) : u8(id));
    return out;
}

// A field definition whose id is "id-" and the name.
inline CDetailsField Field(const char *name, int type = DetailText, int special = SpecialNone)
{
    return ::Field(CString("id-") + CString(name), CString(name), special, type);
}

// Counts the subject multiple-change events.
class MultipleEvents : public EventSink {
public:
    int OnEvent(EventSource *, Event &e) override
    {
        begins += dynamic_cast<ItemMultipleBeginEvent *>(&e) != nullptr;
        ends += dynamic_cast<ItemMultipleEndEvent *>(&e) != nullptr;
        return 0;
    }
    int begins = 0;
    int ends = 0;
};

// Answers "what" with the object's type and id and the image it was made for.
class ObjectSource : public CInfoSource {
public:
    ObjectSource(CTheDocument &document, const CObjectID &object, const CString *imageId)
        : CInfoSource(&document), m_object(object), m_image(imageId ? *imageId : CString("own"))
    {
    }
    bool GetValue(const CString *object, const CString &field, UINT32, VARIANT *value, int) override
    {
        if (object || field != "what")
            return false;
        static_cast<Variant &>(*value) =
            Variant(CString(std::to_string(m_object.type).c_str()) + "/" + m_object.id + "/" + m_image);
        return true;
    }

private:
    CObjectID m_object;
    CString m_image;
};

// Registers ObjectSource for the test's lifetime.
class ObjectSourceScope {
public:
    ObjectSourceScope()
        : m_previous(RegisterObjectInfoSourceFactory([](CTheDocument &d, const CObjectID &o, const CString *image) {
              return std::make_unique<ObjectSource>(d, o, image);
          }))
    {
    }
    ~ObjectSourceScope() { RegisterObjectInfoSourceFactory(m_previous); }

private:
    ObjectInfoSourceFactory m_previous;
};

class SubjectsTest : public gqvtest::StoreTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(document->CreateJob(path("subjects.gqv"), 0, {}, false));
        document->SetItemDetailFields(
            Fields({Field("First", DetailText, SpecialFirstName), Field("Last", DetailText, SpecialLastName),
                    Field("Colour"), Field("Number", DetailInteger)}));
        document->SetFamilyDetailFields(Fields({Field("Colour"), Field("Size", DetailInteger)}));
        document->SetFolderDetailFields(Fields({Field("Room"), Field("Grade", DetailInteger)}));
    }

    // The detail values of field names and texts (integer fields get integers).
    CDetailsValues values(const CDetailsFields &fields, std::initializer_list<std::pair<const char *, Variant>> list)
    {
        CDetailsValues out;
        for (const auto &[name, value] : list)
            out.Set(fields.LookupKey(CString(name)).id, value);
        return out;
    }

    CString subject(const char *first, const char *last, const CString &folder = CString(),
                    std::initializer_list<std::pair<const char *, Variant>> more = {})
    {
        CDetailsValues details = values(*document->GetItemDetailFields(), more);
        details.Set(CString("id-First"), Variant(CString(first)));
        details.Set(CString("id-Last"), Variant(CString(last)));
        const CString id = document->AddItem(folder, CString(first) + " " + CString(last), details);
        names[id] = std::string(first) + " " + last;
        return id;
    }

    CString folder(const char *name, const CString &parent = CString(),
                   std::initializer_list<std::pair<const char *, Variant>> details = {})
    {
        const CString id =
            document->AddFolder(parent, CString(name), values(*document->GetFolderDetailFields(), details));
        names[id] = name;
        return id;
    }

    CString family(const char *name, const CString &home = CString(),
                   std::initializer_list<std::pair<const char *, Variant>> details = {})
    {
        const CString id =
            document->AddFamily(CString(), home, CString(name), values(*document->GetFamilyDetailFields(), details));
        names[id] = name;
        return id;
    }

    // A picture-less image at the number.
    CString image(int number) { return document->GetImplementation()->StoreImageAt(-2, number, ImageSource(), 0, {}); }

    std::vector<std::string> named(const IdList &ids) const { return u8(ids, names); }

    std::map<CString, std::string> names;
};

} // namespace subjectstest
