#pragma once
// What the editing tests of the data pages share: a job with detail fields of every type on each
// level, every page column shown, the graphic dialog answered by a double, and typing through the
// grid's real in-place editor.
#include "controls/grid/gridcell.h"
#include "controls/options/options.h"
#include "details/data/otherdetailsview.h"
#include "imaging/include/hvz/imaging.h"
#include "model/details/detailsfields.h"
#include "platform/ui/window/keys.h"
#include "tests/details/detailspagestest.h"
#include "tests/filestore/noisepicture.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QTest>

namespace detailseditingtest {

using namespace detailspagestest;

// The graphic dialog: cancelled, answered with no picture, or with a picture from `path`.
class GraphicDialog : public COtherDetailsDialogs {
public:
    GraphicDialog() : m_previous(SetOtherDetailsDialogs(this)) {}
    ~GraphicDialog() override { SetOtherDetailsDialogs(m_previous); }

    bool EditGraphic(QWidget *, const CGraphicFile &, bool &isEmpty, CGraphicValue &value, CString &chosen) override
    {
        ++runs;
        if (!ok)
            return false;
        isEmpty = empty;
        if (!empty)
            value = CGraphicValue(gqvtest::MakeNoisePicture(20, 10).get(), CGraphicValue::Key{});
        chosen = path;
        return true;
    }

    bool ok = true;
    bool empty = false;
    CString path;
    int runs = 0;

private:
    COtherDetailsDialogs *m_previous;
};

inline CDetailsField makeField(const char *id, const char *name, int type)
{
    CDetailsField f;
    f.id = CString(id);
    f.name = CString(name);
    f.type = type;
    return f;
}

class EditingTest : public PagesTest {
protected:
    // The picture the graphic double gives needs the image holders the program registers.
    static void SetUpTestSuite() { RegisterImagingClasses(); }

    void SetUp() override
    {
        // Folder, key, label, sort order, tags and the job's fields.
        GetOptions().DetailsColumns = {{1, true}, {3, true}, {12, true}, {13, true}, {20, true}, {11, true}};
        makeView();
        CDetailsFields subjectFields;
        subjectFields.Add(makeField("S1", "Note", DetailText));
        subjectFields.Add(makeField("S2", "Count", DetailInteger));
        subjectFields.Add(makeField("S3", "Rate", DetailReal));
        subjectFields.Add(makeField("S4", "Shot", DetailDate));
        subjectFields.Add(makeField("S5", "Fee", DetailCurrency));
        subjectFields.Add(makeField("S6", "Done", DetailYesNo));
        subjectFields.Add(makeField("S7", "Logo", DetailGraphic));
        document->SetItemDetailFields(subjectFields);
        CDetailsFields familyFields;
        familyFields.Add(makeField("G1", "Phone", DetailText));
        familyFields.Add(makeField("G2", "Kids", DetailInteger));
        document->SetFamilyDetailFields(familyFields);
        CDetailsFields folderFields;
        folderFields.Add(makeField("H1", "Code", DetailText));
        document->SetFolderDetailFields(folderFields);
        for (int tab = 0; tab < CDetailsDataView::kPageCount; ++tab)
            page(tab).BuildColumns();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }

    int tabOf(const CDetailsDataPage &p) const
    {
        for (int tab = 0; tab < CDetailsDataView::kPageCount; ++tab)
            if (&page(tab) == &p)
                return tab;
        return -1;
    }
    int col(const CDetailsDataPage &p, const char16_t *key) const { return p.GetColumn(CString(key)); }
    int col(const CDetailsDataPage &p, const char *fieldId) const { return p.GetColumn(CString(fieldId)); }
    int newRow(const CDetailsDataPage &p) const { return p.Grid().GetRowCount(false); }

    // Opens the cell's in-place editor as a click does, types `text` (an empty text deletes what the
    // editor shows) and closes it with `end`.
    void type(CDetailsDataPage &p, int row, int column, const QString &text, Qt::Key end = Qt::Key_Return)
    {
        view->SelectTab(tabOf(p));
        CGridCtrl &grid = p.Grid();
        ASSERT_GE(column, 1);
        // Saving shows a busy window that takes the activation away.
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        grid.setFocus();
        grid.SetFocusCell(row, column);
        grid.OnEditCell(row, column, VK_LBUTTON);
        auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        ASSERT_TRUE(editor) << "no editor opened";
        if (text.isEmpty())
            QTest::keyClick(editor, Qt::Key_Backspace);
        else
            QTest::keyClicks(editor, text);
        QTest::keyClick(editor, end);
        // The editor closes through a posted message.
        QCoreApplication::processEvents();
    }
    // Pastes `text` into the cell through the page's clipboard operations.
    void paste(CDetailsDataPage &p, int row, int column, const QString &text)
    {
        view->SelectTab(tabOf(p));
        QApplication::clipboard()->setText(text);
        p.Grid().SetFocusCell(row, column);
        p.Grid().OnEditPaste();
    }
    CString text(const CDetailsDataPage &p, int row, int column) const { return p.Grid().GetItemText(row, column); }
    void saveJob() { ASSERT_TRUE(document->SaveJob()); }
    void reopen()
    {
        const CString file = document->GetJobPath();
        ASSERT_TRUE(document->CloseJob());
        ASSERT_TRUE(document->OpenJob(file, 0));
    }

    GraphicDialog dialog;
};

} // namespace detailseditingtest
