#pragma once
// What the JPEG benchmarks measure the picture against: libjpeg-turbo called directly, as djpeg and
// cjpeg call it (integer DCT, RGB rows), and the photograph-like 24 MP pictures they compress.
#include "photolike.h"

#include <QByteArray>
#include <QImage>

#include <cstdio> // jpeglib.h uses FILE
#include <cstdlib>

#include <jpeglib.h>

namespace jpegbench {

// The photograph-like picture with a coarse pattern.
inline QImage photoLike(uint32_t seed)
{
    return benchphoto::photoLike(seed, 64);
}
using benchphoto::kHeight;
using benchphoto::kWidth;

// libjpeg's compression of the RGB888 image: baseline, optimised Huffman tables, chroma in full or
// halved both ways.
inline QByteArray compress(const QImage &rgb, int quality, bool fullChroma)
{
    jpeg_compress_struct cinfo;
    jpeg_error_mgr errors;
    cinfo.err = jpeg_std_error(&errors);
    jpeg_create_compress(&cinfo);
    unsigned char *buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = JDIMENSION(rgb.width());
    cinfo.image_height = JDIMENSION(rgb.height());
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    if (fullChroma)
        cinfo.comp_info[0].h_samp_factor = cinfo.comp_info[0].v_samp_factor = 1;
    cinfo.optimize_coding = TRUE;
    cinfo.dct_method = JDCT_ISLOW;
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(rgb.constScanLine(int(cinfo.next_scanline)));
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    QByteArray bytes(reinterpret_cast<const char *>(buffer), int(size));
    std::free(buffer);
    return bytes;
}

// libjpeg's decoding of the bytes to an RGB888 image at 1/denominator of their size.
inline QImage decode(const QByteArray &bytes, unsigned denominator = 1)
{
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr errors;
    cinfo.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char *>(bytes.constData()), (unsigned long)bytes.size());
    jpeg_read_header(&cinfo, TRUE);
    cinfo.out_color_space = JCS_RGB;
    cinfo.dct_method = JDCT_ISLOW;
    cinfo.scale_num = 1;
    cinfo.scale_denom = denominator;
    jpeg_start_decompress(&cinfo);
    QImage image(int(cinfo.output_width), int(cinfo.output_height), QImage::Format_RGB888);
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = image.scanLine(int(cinfo.output_scanline));
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return image;
}

// The same decoding, giving a byte of the last row, so that the work cannot be left out.
inline int decompress(const QByteArray &bytes, unsigned denominator)
{
    const QImage image = decode(bytes, denominator);
    return image.constScanLine(image.height() - 1)[0];
}

} // namespace jpegbench
