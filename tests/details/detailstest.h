#pragma once
// What the details dialog tests share: the job of the document dialog tests with detail fields of
// each level, and choosing a menu list's entry through its pop-up menu.
#include "controls/widgets/menulist.h"
#include "tests/document/dialogs/dialogstest.h"

#include <QApplication>
#include <QMenu>
#include <QTimer>

namespace detailstest {

struct FieldDef {
    const char *name;
    int type;
};

// Replaces `fields` with the definitions given, ids F1, F2, ...
inline void SetFields(CDetailsFields &fields, std::initializer_list<FieldDef> defs)
{
    while (fields.GetCount() > 0)
        fields.RemoveAt(0);
    int n = 0;
    for (const FieldDef &def : defs) {
        CDetailsField field;
        field.id = CString(QString("F%1").arg(++n));
        field.name = CString(def.name);
        field.type = def.type;
        fields.Add(field);
    }
}

// Opens the list's menu with a click and chooses entry `index` (0: "[undefined]").
inline void Choose(CMenuList *list, int index)
{
    ASSERT_TRUE(list);
    QTimer::singleShot(0, [index] {
        if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
            menu->setActiveAction(menu->actions().at(index));
            QTest::keyClick(menu, Qt::Key_Return);
        }
    });
    QTest::mouseClick(list, Qt::LeftButton, {}, QPoint(5, 5));
    QCoreApplication::processEvents();
}

inline QString LabelText(ui::Dialog &d, UINT id)
{
    return qobject_cast<QLabel *>(d.GetDlgItem(id))->text();
}

} // namespace detailstest
