#pragma once
// Picture files the import tests make: noise pictures through Qt, and with tools nobody on the
// project wrote: ImageMagick for plain pictures, tiffcp for a file of several pictures, exiftool for Exif texts, zint
// for barcodes.
#include <gtest/gtest.h>

#include <QImage>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <random>

namespace importtest {

// Runs a tool and expects it to succeed.
inline void tool(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    ASSERT_TRUE(process.waitForFinished(120000)) << program.toStdString();
    ASSERT_EQ(process.exitCode(), 0) << program.toStdString() << ": " << process.readAllStandardError().toStdString();
}

// A w x h picture of photographic-like noise (ImageMagick "plasma"), seeded for the same bytes.
inline void picture(const QString &path, int w, int h, int seed = 1)
{
    tool("convert",
         {"-seed", QString::number(seed), "-size", QString("%1x%2").arg(w).arg(h), "plasma:", "-quality", "90", path});
}

// A plain w x h picture, small on disk.
inline void plain(const QString &path, int w, int h)
{
    tool("convert", {"-size", QString("%1x%2").arg(w).arg(h), "xc:gray60", path});
}

} // namespace importtest
