/*
 * Runs the arrange page against a real model and row-name settings that the fixture stores first.
 * An arrangement given to the model fills the page's table with one named row per row of faces,
 * and text edited in the table travels back to the model's row names. The page's two buttons are
 * checked only for the signals they emit; the tests call the model's arrange themselves.
 */
#include "faces/arrange/facearrangement.h"
#include "faces/arrange/groupnamesfacesarrangepage.h"
#include "faces/groupnamesfacesmodel.h"
#include "groups/names/groupnamesrownames.h"
#include "tests/foundation/widgetapplication.h"
#include "tests/platform/settingsfixture.h"

#include <QHeaderView>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>

namespace {

class ArrangePage : public SettingsTest {
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        // A skip in SetUp also keeps the test body from running, so no test meets the null model,
        // page and table.
        if (!EnsureWidgetApplication())
            GTEST_SKIP() << "no widget application";
        // Rows named front to back in ordinal words.
        RowNamesSettings rules;
        rules.Naming = RowNamesSettings::OrdinalWords;
        rules.Order = RowNamesSettings::FrontToBack;
        // Stored before the model and page are built, so the rules are in place whenever either of
        // them reads them.
        GroupNamesRowNames().Write(rules);
        model = std::make_unique<GroupNamesFacesModel>(nullptr, nullptr);
        model->reset(faces);
        page = std::make_unique<GroupNamesFacesArrangePage>(model.get());
        table = page->findChild<QTableWidget *>();
    }

    QStringList shownNames() const
    {
        QStringList out;
        for (int row = 0; row < table->rowCount(); ++row)
            out << table->item(row, 0)->text();
        return out;
    }

    // Compares the raw button text, so callers include the mnemonic ampersand, as in "&Arrange".
    // Gives null when no button matches.
    QPushButton *button(const QString &text) const
    {
        for (QPushButton *b : page->findChildren<QPushButton *>()) {
            if (b->text() == text)
                return b;
        }
        return nullptr;
    }

    // Two rows of two, 0.1 apart across and 0.4 apart down: the first two faces form row 0 and the
    // last two row 1.
    const QList<QRectF> faces = {QRectF(0.1, 0.2, 0.05, 0.05), QRectF(0.2, 0.2, 0.05, 0.05),
                                 QRectF(0.1, 0.6, 0.05, 0.05), QRectF(0.2, 0.6, 0.05, 0.05)};
    // Declared before the page, which is built on a raw pointer to it: members are destroyed in
    // reverse order, so the model goes last.
    std::unique_ptr<GroupNamesFacesModel> model;
    std::unique_ptr<GroupNamesFacesArrangePage> page;
    // Owned by the page as its child, hence no smart pointer.
    QTableWidget *table = nullptr;
};

} // namespace

TEST_F(ArrangePage, ShowsItsControlsAndSignalsItsButtons)
{
    EXPECT_EQ(page->title(), "Arrange faces into rows");
    ASSERT_TRUE(table);
    EXPECT_EQ(table->columnCount(), 1);
    EXPECT_EQ(table->rowCount(), 0);
    EXPECT_EQ(table->horizontalHeaderItem(0)->text(), "Name");
    EXPECT_EQ(table->selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_EQ(table->selectionMode(), QAbstractItemView::SingleSelection);
    EXPECT_EQ(table->horizontalHeader()->sectionResizeMode(0), QHeaderView::Stretch);
    struct Button {
        const char *text;
        const char *tip;
        void (GroupNamesFacesArrangePage::*signal)();
    };
    for (const Button &b :
         {Button{"&Arrange", "Automatically arrange faces into rows", &GroupNamesFacesArrangePage::arrange},
          Button{"&Reset", "Reset faces row arrangement", &GroupNamesFacesArrangePage::reset}}) {
        SCOPED_TRACE(b.text);
        QPushButton *push = button(b.text);
        ASSERT_TRUE(push);
        EXPECT_EQ(push->toolTip(), b.tip);
        EXPECT_EQ(push->focusPolicy(), Qt::NoFocus);
        // A new spy for each button, connected before the click, so the count of 1 belongs to that
        // click alone.
        QSignalSpy clicked(page.get(), b.signal);
        QTest::mouseClick(push, Qt::LeftButton);
        EXPECT_EQ(clicked.size(), 1);
    }
}

TEST_F(ArrangePage, ANewArrangementReplacesEditedNamesAndEditsTouchOnlyNames)
{
    model->arrange(FaceArrangement(faces));
    const QStringList rule = GroupNamesRowNames().MakeRowNames(2);
    // Fatal on a mismatch because rule[1] is read below.
    ASSERT_EQ(rule.size(), 2);
    EXPECT_EQ(shownNames(), rule);
    EXPECT_EQ(model->rowName(1), rule[1]);

    // Setting the text raises the table's change signal as a finished cell edit does, so the path
    // to the model runs without opening an editor.
    table->item(1, 0)->setText("Standing");
    EXPECT_EQ(model->rowName(1), "Standing");
    EXPECT_EQ(model->faces(), faces);
    EXPECT_EQ(model->rowPosition(faces[3]), (RowPosition{1, 1}));

    // The same positions once more: the edited name must give way even though no face moves.
    model->arrange(FaceArrangement(faces));
    EXPECT_EQ(shownNames(), rule);
    EXPECT_EQ(model->rowName(1), rule[1]);

    model->arrange({}); // what Reset leads to
    EXPECT_EQ(table->rowCount(), 0);
}
