#pragma once
// Shared set-up of the info-source tests: a new job file in a temporary folder whose subject,
// family, folder, job and image levels have the fields the tests name, and helpers that expand
// field text over a source and ask it for one value.
#include "document/subjects/fieldtext.h"
#include "tests/document/subjects/subjectstest.h"

#include <string>

namespace infosourcetest {

using subjectstest::Field;
using subjectstest::u8;

class InfoSourceTest : public subjectstest::SubjectsTest {
protected:
    void SetUp() override
    {
        SubjectsTest::SetUp();
        document->SetItemDetailFields(
            Fields({Field("First", DetailText, SpecialFirstName), Field("Last", DetailText, SpecialLastName),
                    Field("imageno"), Field("orderpaid"), Field("retouch"), Field("Colour")}));
        document->SetFamilyDetailFields(Fields({Field("imageno"), Field("Colour")}));
        document->SetFolderDetailFields(Fields({Field("imageno"), Field("Room")}));
        document->SetFileDetailFields(Fields({Field("imageno"), Field("x"), Field("name"), Field("Shared")}));
        document->SetImageDetailFields(
            Fields({Field("First", DetailText, SpecialFirstName), Field("Last", DetailText, SpecialLastName),
                    Field("Shared"), Field("folder")}));
    }

    // Sets the job's detail values.
    void job(std::initializer_list<std::pair<const char *, Variant>> details)
    {
        document->SetJobDetails(values(*document->GetFileDetailFields(), details));
    }

    // The picture at the number, in the folder when one is given, with those detail values.
    CString picture(int number, const CString &folderId = CString(),
                    std::initializer_list<std::pair<const char *, Variant>> details = {})
    {
        const CString id = image(number);
        if (!folderId.IsEmpty())
            document->SetImageFolder(id, folderId);
        document->SetImageDetails(id, values(*document->GetImageDetailFields(), details));
        return id;
    }

    static std::string expand(CInfoSource &source, const char *text)
    {
        return ExpandFieldText(source, CString(text)).toUtf8();
    }

    // One lookup: "(not found)" when the source does not answer, else the value as text.
    static std::string ask(CInfoSource &source, const char *field, int kind = 0, const CString *object = nullptr)
    {
        Variant value;
        if (!source.GetValue(object, CString(field), 0, &value, kind))
            return "(not found)";
        return value.isEmpty() ? std::string("(empty)") : value.toText().toUtf8();
    }
};

} // namespace infosourcetest
