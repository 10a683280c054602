#pragma once
// The job of the names benchmarks: a job file in a temporary folder (deleted with it) with a
// folder "Class", first and last name fields and subjects of random six-letter names.
#include "bench/benchjobfile.h"
#include "document/document.h"

#include <QTemporaryDir>

#include <memory>
#include <random>

namespace bench {

inline CString RandomName(std::mt19937 &random)
{
    constexpr int kLetters = 26;
    constexpr int kNameLetters = 6;
    QString name;
    for (int i = 0; i < kNameLetters; ++i)
        name += QChar('a' + int(random() % kLetters));
    return CString(name);
}

struct NamesJob {
    // `subjects` subjects; every `folderEvery`-th one (from the second) in the folder, the rest not.
    NamesJob(const char *name, int subjects, int folderEvery)
    {
        StartJobFileApplication(name);
        document = std::make_unique<CTheDocument>(kFileStoreKind);
        made = document->CreateJob(CString(dir.filePath("names.gqv")), 0, {}, false);
        if (!made)
            return;
        folder = document->AddFolder(CString(), CString("Class"), CDetailsValues());
        CDetailsFields fields;
        fields.Add({2, "id-first", "First", DetailText, {}, {}, SpecialFirstName, {}});
        fields.Add({2, "id-last", "Last", DetailText, {}, {}, SpecialLastName, {}});
        document->SetItemDetailFields(fields);
        std::mt19937 random(122);
        for (int n = 0; n < subjects; ++n) {
            CDetailsValues details;
            details.Set("id-first", Variant(RandomName(random)));
            details.Set("id-last", Variant(RandomName(random)));
            ids.push_back(
                document->AddItem(n % folderEvery == folderEvery - 1 ? folder : CString(), CString(), details));
        }
    }
    // A group page of the folder with `rows` as its names.
    CString MakeGroup(const CGroupNames &rows)
    {
        const CString group = document->CreateGroupPage(folder, {CString("Class"), CString()}, CGroupVersions(),
                                                        CGroupCopies(), CGroupImages());
        document->SetGroupPageRow(group, rows);
        return group;
    }

    QTemporaryDir dir;
    std::unique_ptr<CTheDocument> document;
    CString folder;
    std::vector<CString> ids;
    bool made = false;
};

} // namespace bench
