#pragma once
// Shared set-up of the data page tests: the real data view with its three pages over a job file in
// a temporary folder, the options' column list kept and put back, a small job (folders, subjects,
// families, detail fields of each level) with names for its ids, and readers of the pages' rows and
// cells by column key.
#include "controls/grid/gridctrl.h"
#include "details/data/detailsdataitemspage.h"
#include "details/data/detailsdataview.h"
#include "details/detailsstart.h"
#include "tests/filestore/gqvtest.h"

#include <QFile>
#include <QTest>
#include <map>
#include <string>
#include <vector>

namespace detailspagestest {

using Rows = std::vector<std::string>;

inline std::string u8(const CString &s)
{
    return s.qstring().toStdString();
}

class PagesTest : public gqvtest::StoreTest {
public:
    PagesTest() : m_columns(GetOptions().DetailsColumns), m_sentToSql(GetOptions().JobSentToSQL)
    {
        StartDetails();
        GetOptions().JobSentToSQL = false;
    }
    ~PagesTest() override
    {
        window.reset();
        GetOptions().DetailsColumns = m_columns;
        GetOptions().JobSentToSQL = m_sentToSql;
    }

    // The view in a shown window; the job is created after it, as the program makes its frames first.
    void makeView(bool createJob = true)
    {
        window = std::make_unique<QWidget>();
        view = new CDetailsDataView(document.get(), window.get());
        window->resize(1000, 700);
        view->resize(1000, 700);
        window->show();
        if (createJob) {
            ASSERT_TRUE(document->CreateJob(path("pages.gqv"), 0, {}, false));
        }
    }

    CTheDocument &doc() const { return *document; }
    CDetailsDataPage &page(int tab) const { return *static_cast<CDetailsDataPage *>(view->GetPage(tab)); }
    CDetailsDataItemsPage &subjects() const { return static_cast<CDetailsDataItemsPage &>(page(0)); }
    CDetailsDataPage &families() const { return page(1); }
    CDetailsDataPage &folders() const { return page(2); }

    // Names the id for the tables.
    CString named(const CString &id, const char *name)
    {
        names[id] = name;
        return id;
    }
    CString folder(const char *name, const CString &parent = CString())
    {
        return named(document->AddFolder(parent, CString(name), CDetailsValues()), name);
    }
    CString subject(const char *label, const CString &home = CString())
    {
        return named(document->AddItem(home, CString(label), CDetailsValues()), label);
    }
    CString family(const char *name, const CString &home = CString())
    {
        return named(document->AddFamily(CString(), home, CString(name), CDetailsValues()), name);
    }

    // Saves the job and keeps a copy to go back to with restoreJob.
    void keepJob()
    {
        ASSERT_TRUE(document->SaveJob());
        const QString kept = path("kept.gqv").qstring();
        QFile::remove(kept);
        ASSERT_TRUE(QFile::copy(document->GetJobPath().qstring(), kept));
    }
    // Closes the job and opens the copy keepJob made in its place.
    void restoreJob()
    {
        const QString file = document->GetJobPath().qstring();
        ASSERT_TRUE(document->CloseJob());
        ASSERT_TRUE(QFile::remove(file));
        ASSERT_TRUE(QFile::copy(path("kept.gqv").qstring(), file));
        ASSERT_TRUE(document->OpenJob(CString(file), 0));
    }

    // The named objects of the data rows, in row order ("?" for an unnamed id).
    Rows rows(const CDetailsDataPage &p) const
    {
        Rows out;
        for (int row = 1; row < p.Grid().GetRowCount(false); ++row) {
            const auto found = names.find(p.GetRowObject(row));
            out.push_back(found == names.end() ? "?" : found->second);
        }
        return out;
    }
    std::string cell(const CDetailsDataPage &p, int row, const char16_t *key) const
    {
        const int column = p.GetColumn(CString(key));
        return column < 0 ? "<hidden>" : u8(p.Grid().GetItemText(row, column));
    }
    int image(const CDetailsDataPage &p, int row, const char16_t *key) const
    {
        return p.Grid().GetItemImage(row, p.GetColumn(CString(key)));
    }
    // The column keys in column order from column 1 (fields by name).
    Rows columns(const CDetailsDataPage &p, const CDetailsFields &fields) const
    {
        Rows out(size_t(std::max(0, p.Grid().GetColumnCount() - 1)));
        for (const auto &[key, column] : p.GetColumnMap()) {
            if (column < 1 || column >= p.Grid().GetColumnCount())
                continue;
            out[size_t(column - 1)] = key[0] == u'\t' ? u8(key.Mid(1)) : u8(fields.Lookup(key).name);
        }
        return out;
    }

    std::unique_ptr<QWidget> window;
    CDetailsDataView *view = nullptr;
    std::map<CString, std::string, IdLess> names;

private:
    std::vector<std::pair<int, bool>> m_columns;
    bool m_sentToSql;
};

} // namespace detailspagestest
