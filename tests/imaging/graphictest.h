#pragma once
// Shared set-up of the vector graphic tests: the metafiles that graphic_fixtures.py builds byte by byte
// in the test's temporary folder, and new graphics.
#include "picturetest.h"

#include "imaging/include/hvz/graphic.h"

#include <QSize>

// The good fixtures and their natural sizes in pixels, as graphic_fixtures.py documents them.
struct GoodMetafile {
    const char *file;
    QSize size;
};
inline const GoodMetafile kGoodMetafiles[] = {
    {"placeable.wmf", {288, 144}}, {"placeable-twips.wmf", {192, 96}}, {"placeable-odd.wmf", {167, 117}},
    {"plain.wmf", {200, 120}},     {"no-extent.wmf", {0, 0}},          {"trailing.wmf", {200, 120}},
    {"frame.emf", {192, 96}},      {"flipped.emf", {192, 96}},
};
// Its damaged files: none is a valid metafile.
inline const char *const kDamagedMetafiles[] = {
    "bad-wmf-truncated.wmf",   "bad-wmf-past-end.wmf",     "bad-wmf-zero-record.wmf",   "bad-wmf-short-record.wmf",
    "bad-wmf-huge-record.wmf", "bad-wmf-short-extent.wmf", "bad-wmf-type.wmf",          "bad-wmf-header-size.wmf",
    "bad-wmf-version.wmf",     "bad-wmf-header-only.wmf",  "bad-placeable-inch.wmf",    "bad-placeable-cut.wmf",
    "bad-emf-signature.emf",   "bad-emf-truncated.emf",    "bad-emf-zero-record.emf",   "bad-emf-past-end.emf",
    "bad-emf-no-eof.emf",      "bad-emf-small-header.emf", "bad-emf-declared-size.emf",
};

class GraphicTest : public PictureTest {
protected:
    // Writes every fixture of graphic_fixtures.py (see its list) into the temporary folder.
    void makeMetafiles() { python(kRunScript, {QString(TEST_SOURCE_DIR) + "/graphic_fixtures.py", path(".")}); }

    QByteArray bytesOf(const QString &name) const { return fileBytes(path(name)); }

    static ComPtr<IGraphic> newGraphic()
    {
        ComPtr<IGraphic> graphic;
        EXPECT_EQ(CoCreateInstance(CLSID_Graphic, nullptr, CLSCTX_ALL, IGraphic::iid(),
                                   reinterpret_cast<void **>(graphic.put())),
                  S_OK);
        return graphic;
    }

    static QSize sizeOf(IGraphic *graphic)
    {
        LONG w = -1, h = -1;
        EXPECT_EQ(graphic->GetWidth(&w), S_OK);
        EXPECT_EQ(graphic->GetHeight(&h), S_OK);
        return QSize(w, h);
    }

private:
    static constexpr char kRunScript[] = "import runpy, sys\nsys.argv = sys.argv[1:]\n"
                                         "runpy.run_path(sys.argv[0], run_name='__main__')";
};
