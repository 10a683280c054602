// The cropped thumbnail against ImageMagick's own crop and scale of the source file, with the
// geometry worked out by python from the guide, the cell and the image's crop.
#include "groups/images/groupthumbnail.h"

#include "tests/foundation/python.h"
#include "tests/groups/grouppagetest.h"
#include "tests/platform/ui/uitest.h"

#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace grouppagetest {
namespace {

// The frame the picture fills and the part of the source it shows, as the thumbnail's rule gives
// them: the guide's proportions fitted in the cell, the picture covering that, moved by the crop's
// offsets times its size and scaled about its centre.
const char *const kGeometry = R"(
import json, sys
import numpy as np
d = json.load(sys.stdin)
cl, ct, cw, ch = d['cell']
gx, gy = d['guide']
w, h = d['picture']
x, y, s = d['crop']
f = min(np.float32(cw) / np.float32(gx), np.float32(ch) / np.float32(gy))
fw, fh = int(gx * f + 0.5), int(gy * f + 0.5)
fl = cl + (cw - fw) - int((cw - fw) / 2)
ft = ct + (ch - fh) - int((ch - fh) / 2)
k = max(fw / w, fh / h)
pw, ph = w * k, h * k
pl, pt = fl + (fw - pw) / 2, ft + (fh - ph) / 2
cx, cy = pl + pw * (0.5 + x), pt + ph * (0.5 + y)
qw, qh = pw * s, ph * s
ql, qt = cx - qw / 2, cy - qh / 2
sx, sy = (fl - ql) * w / qw, (ft - qt) * h / qh
sw, sh = fw * w / qw, fh * h / qh
print(json.dumps({'frame': [fl, ft, fw, fh], 'source': [round(sx), round(sy), round(sw), round(sh)]}))
)";

class GroupThumbnail : public GroupPageTest {};

TEST_F(GroupThumbnail, CropAndScaleMatchImageMagick)
{
    uitest::App();
    CAspectRatios guides;
    guides.Guides.push_back({false, CString("g"), CString("3:2"), 3, 2, 0, true});
    document->SetAspectRatios(-1, guides);
    const CString image = photograph(3000, 2000);
    CImageCropScale crop;
    crop.x = 0.12;
    crop.y = -0.08;
    crop.scale = 1.6;
    document->SetImageCropScale(image, crop);

    const QRect cell(10, 10, 200, 150);
    const QColor background(0x20, 0x40, 0x60);
    devicetest::MemoryTarget target(220, 170);
    target.dc.FillSolidRect(CRect(0, 0, 220, 170), RGB(background.red(), background.green(), background.blue()));
    DrawCroppedThumbnail(target.dc, *document, image, CRect(10, 10, 210, 160));
    const QImage drawn = target.pixels();
    ASSERT_TRUE(drawn.save(dir.filePath("drawn.png")));
    drawn.save(QString(TEST_BINARY_DIR) + "/groupthumbnail.png");

    QJsonObject input{{"cell", QJsonArray{cell.left(), cell.top(), cell.width(), cell.height()}},
                      {"guide", QJsonArray{3, 2}},
                      {"picture", QJsonArray{3000, 2000}},
                      {"crop", QJsonArray{crop.x, crop.y, crop.scale}}};
    const QJsonObject geometry = RunPythonJson(kGeometry, QJsonDocument(input)).object();
    const QJsonArray frame = geometry["frame"].toArray(), source = geometry["source"].toArray();
    ASSERT_EQ(frame.size(), 4);
    const int fl = frame[0].toInt(), ft = frame[1].toInt(), fw = frame[2].toInt(), fh = frame[3].toInt();
    RunTool("convert", {dir.filePath("photo.png"), "-crop",
                        QString("%1x%2+%3+%4")
                            .arg(source[2].toInt())
                            .arg(source[3].toInt())
                            .arg(source[0].toInt())
                            .arg(source[1].toInt()),
                        "+repage", "-resize", QString("%1x%2!").arg(fw).arg(fh), dir.filePath("reference.png")});
    RunTool("convert", {dir.filePath("drawn.png"), "-crop", QString("%1x%2+%3+%4").arg(fw).arg(fh).arg(fl).arg(ft),
                        "+repage", dir.filePath("region.png")});
    EXPECT_LT(CompareRmse(dir.filePath("region.png"), dir.filePath("reference.png"), dir.filePath("diff.png")), 0.03);

    // The sunken frame just outside the picture; the rest of the cell is left as it was.
    const int midX = fl + fw / 2, midY = ft + fh / 2;
    EXPECT_EQ(drawn.pixel(fl - 1, midY), qRgb(0x40, 0x40, 0x40));
    EXPECT_EQ(drawn.pixel(midX, ft - 1), qRgb(0x40, 0x40, 0x40));
    EXPECT_EQ(drawn.pixel(fl + fw, midY), qRgb(255, 255, 255));
    EXPECT_EQ(drawn.pixel(midX, ft + fh), qRgb(255, 255, 255));
    EXPECT_EQ(drawn.pixel(midX, ft - 2), background.rgb());
    EXPECT_EQ(drawn.pixel(midX, ft + fh + 1), background.rgb());
}

TEST_F(GroupThumbnail, AnImageWithoutPictureDrawsNothing)
{
    uitest::App();
    devicetest::MemoryTarget target(50, 50);
    target.dc.FillSolidRect(CRect(0, 0, 50, 50), 0x123456);
    DrawCroppedThumbnail(target.dc, *document, image(7), CRect(5, 5, 45, 45));
    const QImage drawn = target.pixels();
    for (int y = 0; y < 50; y += 5)
        for (int x = 0; x < 50; x += 5)
            ASSERT_EQ(drawn.pixel(x, y), qRgb(0x56, 0x34, 0x12)) << x << "," << y;
}

} // namespace
} // namespace grouppagetest
