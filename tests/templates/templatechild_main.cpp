// The second process of the interrupted-save test: opens the template for writing and saves it in
// place again and again, each time with new texts and one more cut mark, saying "saving N" before
// save N starts.
#include "fakeimagestore.h"
#include "templates/designtemplate.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 3)
        return 2;
    templatetest::FakeImageStoreInstalled store;
    std::unique_ptr<CDesignTemplate> design =
        OpenDesignTemplate(CDesignLocation(CString(QString::fromLocal8Bit(argv[1]))), true, true);
    if (!design)
        return 3;
    const QString round = QString::fromLocal8Bit(argv[2]);
    design->GetImage(false);
    CCutMarks marks;
    for (int save = 0;; ++save) {
        marks.Marks.push_back({double(save + 1), true, false});
        design->SetCutMarks(marks);
        design->SetTexts({CString(QStringLiteral("round %1 save %2").arg(round).arg(save)), "", "", "", "", ""}, false);
        // Enough images that a save takes a while.
        design->MakePreviewVersion();
        std::printf("saving %d\n", save);
        std::fflush(stdout);
        design->Save(nullptr);
    }
}
