// Bad picture files of every format (damage_fixtures.py): headers that declare a picture far above
// the limits, files cut short, and a changed byte PIL finds. Each is refused with an error: by the load
// (answer 1), or, where only the decode can find the damage (a JPEG's data is decoded at the scale of
// its first need), by that first need, which fails with the component's text. None may touch more than
// 300 MiB: each runs in a child process (this test program, running only the child test), whose peak
// resident size is its own; a child that hangs is stopped after a generous time and fails its row.
#include "picturefiletest.h"
#include "residentsize.h"

#include <QJsonDocument>
#include <QFileInfo>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>


#include <cstdio>

namespace {

constexpr long kMaxGrowthKiB = 300 * 1024;
constexpr int kHangMilliseconds = 30'000;
const char kChildFile[] = "TESSALIN_DAMAGED_PICTURE";

// What the child reports, one line: "outcome <load> <use> <KiB> <text>".
struct Outcome {
    HRESULT load = E_FAIL;
    HRESULT use = E_FAIL; // of the first operation on the pixels, when the load answered S_OK
    long growthKiB = 0;   // peak resident size above the one before the load
    QString text;         // the error information of that operation
};

// Loads the file and, when it loads, inverts it; the outcome.
Outcome loadAndUse(const QString &file)
{
    Outcome outcome;
    ComPtr<IBitmap> bitmap = PictureTest::newBitmap();
    const long before = maxResidentKiB();
    outcome.load = bitmap->LoadFile(wide(file).c_str(), 24);
    if (outcome.load == S_OK) {
        outcome.use = bitmap->Invert();
        ComPtr<IErrorInfo> info;
        BSTR description = nullptr;
        if (GetErrorInfo(0, info.put()) == S_OK && info->GetDescription(&description) == S_OK) {
            outcome.text = QString::fromUtf16(description);
            SysFreeString(description);
        }
    }
    outcome.growthKiB = maxResidentKiB() - before;
    return outcome;
}

using DamagedPictures = PictureFileTest;

// The child's side: loads the file the environment names and prints the outcome.
TEST_F(DamagedPictures, ChildLoadsTheFileItIsGiven)
{
    const QString file = qEnvironmentVariable(kChildFile);
    if (file.isEmpty())
        GTEST_SKIP() << "runs only as the child of AreRefusedWithAnErrorWithinBoundedMemory";
    const Outcome o = loadAndUse(file);
    std::printf("outcome %ld %ld %ld %s\n", long(o.load), long(o.use), o.growthKiB, o.text.toUtf8().constData());
}

// Runs the child on the file; false when it gave no outcome within the hang time.
bool inChild(const QString &file, Outcome &outcome)
{
    QProcess child;
    QProcessEnvironment environment = childTestEnvironment();
    environment.insert(kChildFile, file);
    child.setProcessEnvironment(environment);
    child.start(QFileInfo("/proc/self/exe").symLinkTarget(),
                {"--gtest_filter=DamagedPictures.ChildLoadsTheFileItIsGiven", "--gtest_brief=1"});
    if (!child.waitForFinished(kHangMilliseconds)) {
        child.kill();
        child.waitForFinished();
        return false;
    }
    for (const QByteArray &line : child.readAllStandardOutput().split('\n')) {
        if (!line.startsWith("outcome "))
            continue;
        const QList<QByteArray> parts = line.split(' ');
        if (parts.size() < 4)
            return false;
        outcome.load = HRESULT(parts[1].toLong());
        outcome.use = HRESULT(parts[2].toLong());
        outcome.growthKiB = parts[3].toLong();
        outcome.text = QString::fromUtf8(parts.mid(4).join(' '));
        return true;
    }
    return false;
}

TEST_F(DamagedPictures, AreRefusedWithAnErrorWithinBoundedMemory)
{
    python("import runpy, sys\nsys.argv = sys.argv[1:]\nrunpy.run_path(sys.argv[0], run_name='__main__')",
           {QString(TEST_SOURCE_DIR) + "/damage_fixtures.py", path(""), TEST_SOURCE_DIR});
    const QJsonObject cases = QJsonDocument::fromJson(fileBytes(path("cases.json"))).object();
    ASSERT_GE(cases.size(), 50);
    for (auto it = cases.begin(); it != cases.end(); ++it) {
        SCOPED_TRACE(it.key().toStdString() + ": " + it.value().toString().toStdString());
        Outcome outcome;
        ASSERT_TRUE(inChild(path(it.key()), outcome)) << "no outcome within the hang time";
        if (outcome.load != S_FALSE) {
            EXPECT_EQ(outcome.load, S_OK);
            EXPECT_EQ(outcome.use, HR_ERROR_INVALID_DATA) << "damage found on the first need of the pixels";
            EXPECT_TRUE(outcome.text.contains("The picture's JPEG file is damaged")) << outcome.text.toStdString();
        }
        EXPECT_LT(outcome.growthKiB, kMaxGrowthKiB);
    }
}

} // namespace
