#pragma once
// A memory device context over a picture of one colour, for the drawing tests: pixel probes, the
// drawing record of a design item filling it, and the picture kept for a person to look at.
#include "imaging/include/hvz/framemaths.h"
#include "imaging/include/hvz/image.h"
#include "platform/graphics/dc.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>

struct Canvas {
    CDC dc;
    CBitmap bitmap;
    DrawingRecord record; // maps a unit-0 frame of the canvas's size one to one
    hvzImage::THvzFrame target;

    Canvas(int width, int height, QRgb paper)
    {
        dc.CreateCompatibleDC(nullptr);
        BITMAPINFOHEADER header;
        header.biWidth = width;
        header.biHeight = height;
        header.biPlanes = 1;
        header.biBitCount = 24;
        bitmap.CreateDIBSection(header);
        dc.SelectObject(&bitmap);
        dc.FillSolidRect(0, 0, width, height, QColorToColorRef(QColor(paper)));
        const RECT rect{0, 0, width, height};
        target = hvzImage::THvzFrame{0, width / 2.0, height / 2.0, double(width), double(height), 0};
        record.context.deviceRect = rect;
        record.context.frame = target;
        hvzImage::SetFrameMapping(record.context.mapping, target, rect);
        record.rect = rect;
    }
    HDC hdc() const { return dc.GetSafeHdc(); }
    const QImage &image() const { return bitmap.GetImage(); }
    QRgb at(int x, int y) const { return image().pixel(x, y) | ~RGB_MASK; }
    // Draws the item over the whole canvas.
    HRESULT draw(IImage *item, LONG flags = 0) { return item->Draw(hdc(), &record, &target, nullptr, flags); }
    // Writes the picture for a person to look at, when the run asks for screenshots.
    void keep(const QString &name) const
    {
        const QString folder = qEnvironmentVariable("TESSALIN_SCREENSHOTS");
        if (folder.isEmpty())
            return;
        QDir().mkpath(folder);
        EXPECT_TRUE(image().save(folder + "/" + name));
    }
};
