// The detail fields sheet on four levels of N fields each, every page shown and the sheet confirmed,
// against the fair peer doing the same work without the sheet: a dialog showing four grids on tabs,
// filled with the same names, types and roles, and the four lists built again from their rows with
// CDetailsFields::Add.
// Sizes: 50, 100 and 200 fields per level. Goal: at most 1.5 times the peer's time at 4 x 200.
#include "controls/grid/gridctrl.h"
#include "bench/benchsupport.h"
#include "details/dialogs/detailsfieldsdlg.h"
#include "details/detailsstart.h"

#include <QDialog>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <benchmark/benchmark.h>

#include <iterator>

namespace {

constexpr int kColumns = 4; // the fixed one, name, type, role
constexpr int kOfferedTypes[] = {DetailText, DetailInteger, DetailDate, DetailGraphic};

CDetailsFields MakeFields(int level, int count)
{
    CDetailsFields fields;
    for (int i = 0; i < count; ++i) {
        CDetailsField field;
        field.id = CString(QString("L%1F%2").arg(level).arg(i));
        field.name = CString(QString("Field %1 of level %2").arg(i).arg(level));
        field.type = kOfferedTypes[i % std::size(kOfferedTypes)];
        fields.Add(field);
    }
    return fields;
}

DetailLevels MakeLevels(int count)
{
    DetailLevels levels;
    levels.itemFields = MakeFields(0, count);
    levels.familyFields = MakeFields(1, count);
    levels.folderFields = MakeFields(2, count);
    levels.fileFields = MakeFields(3, count);
    return levels;
}

// Shows the sheet, visits every page and confirms it.
bool RunSheet(DetailLevels &levels)
{
    QTimer::singleShot(0, [] {
        auto *sheet = dynamic_cast<CDetailsFieldsDlg *>(QApplication::activeModalWidget());
        if (!sheet)
            return;
        for (int page = 0; page < sheet->GetPageCount(); ++page)
            sheet->SetActivePage(page);
        sheet->PressButton(PSBTN_OK);
    });
    return EditDetailFieldsInSheet(nullptr, levels);
}

Variant ShortValue(int value)
{
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I2;
    v.iVal = int16_t(value);
    return Variant::attach(v);
}

// The peer: a plain dialog shown with four grids on tabs, each filled with the same rows in list
// columns of the same texts, every tab shown, then the four lists read back from the rows.
int RunPlainGrids(const DetailLevels &levels)
{
    QDialog dialog;
    auto *tabs = new QTabWidget(&dialog);
    auto *layout = new QVBoxLayout(&dialog);
    layout->addWidget(tabs);
    std::vector<CGridCtrl *> grids;
    const CDetailsFields *lists[] = {&levels.itemFields, &levels.familyFields, &levels.folderFields,
                                     &levels.fileFields};
    auto values = std::make_shared<GridValueList>();
    for (int type : kOfferedTypes)
        values->push_back({ShortValue(type), CString(QString::number(type))});
    GRIDITEM listCell;
    listCell.mask = GVIF_TYPE;
    listCell.nType = GVT_LIST;
    for (const CDetailsFields *fields : lists) {
        auto *grid = new CGridCtrl;
        tabs->addTab(grid, QStringLiteral("Fields"));
        grids.push_back(grid);
        grid->SetColumnCount(kColumns);
        grid->SetRowCount(1);
        grid->SetFixedRowCount(1);
        grid->SetFixedColumnCount(1);
        for (int col = 2; col < kColumns; ++col) {
            grid->SetColumnDefaults(col, listCell);
            grid->SetColumnValues(col, values);
        }
        grid->SetRedraw(false);
        for (int i = 0; i < fields->GetCount(); ++i) {
            const CDetailsField &field = fields->GetAt(i);
            const int row = grid->InsertRow(u"");
            grid->SetItemText(row, 1, field.name);
            grid->SetItemValue(row, 2, ShortValue(field.type));
            grid->SetItemValue(row, 3, ShortValue(field.special));
        }
        grid->SetRedraw(true, true);
    }
    QTimer::singleShot(0, [&] {
        for (int tab = 0; tab < tabs->count(); ++tab)
            tabs->setCurrentIndex(tab);
        dialog.accept();
    });
    const int result = dialog.exec();
    for (size_t level = 0; level < grids.size(); ++level) {
        CDetailsFields read;
        for (int row = 1; row < grids[level]->GetRowCount(false); ++row) {
            CDetailsField field;
            field.id = lists[level]->GetAt(row - 1).id;
            field.name = grids[level]->GetItemText(row, 1);
            field.type = grids[level]->GetItemValue(row, 2).iVal;
            field.special = grids[level]->GetItemValue(row, 3).iVal;
            read.Add(field);
        }
        benchmark::DoNotOptimize(read);
    }
    return result;
}

void FieldsSheet(benchmark::State &state)
{
    bench::app();
    StartDetails();
    const DetailLevels made = MakeLevels(int(state.range(0)));
    double sheetSeconds = 0, peerSeconds = 0;
    for (auto _ : state) {
        DetailLevels levels = made;
        auto start = bench::Clock::now();
        if (!RunSheet(levels) || levels.itemFields != made.itemFields) {
            state.SkipWithError("the sheet did not confirm the fields");
            return;
        }
        sheetSeconds += bench::Seconds(start);
        start = bench::Clock::now();
        RunPlainGrids(made);
        peerSeconds += bench::Seconds(start);
    }
    state.counters["ratio_to_plain_grids"] = sheetSeconds / peerSeconds;
}

BENCHMARK(FieldsSheet)->Arg(50)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond);

} // namespace
