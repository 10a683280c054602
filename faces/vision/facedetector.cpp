/*
 * Converts a picture to grey and runs the shared Haar classifier of the detector's type over it.
 * Both public detections go through detectWithFlags, which settles the scale factor and flags and
 * turns OpenCV's rectangles into Qt ones; detectLargest then picks one from that list. The object
 * holds just its type and search limits, so no result carries over between calls.
 */
#include "faces/vision/facedetector.h"

#include "faces/vision/facegrey.h"
#include "faces/vision/haarcascadecache.h"

#include <opencv2/objdetect.hpp>

namespace {

// The scale step between detection windows when the caller gives none above 1.0.
constexpr double kDefaultScaleFactor = 1.1;

} // namespace

CvFaceDetector::CvFaceDetector(Type type) : m_type(type) {}

QRect CvFaceDetector::detectLargest(const QImage &image, double scaleFactor)
{
    // OpenCV 4 ignores the biggest-object flag for these cascades, so the largest is chosen here.
    const QList<QRect> faces = detectWithFlags(image, scaleFactor, cv::CASCADE_FIND_BIGGEST_OBJECT);
    QRect largest;
    for (const QRect &face : faces) {
        // The products are taken in 64 bits so that large sides cannot overflow int. A 40 by 40
        // face (1600) stays ahead of a later 30 by 50 one (1500).
        if (largest.isNull() || qint64(face.width()) * face.height() > qint64(largest.width()) * largest.height())
            largest = face;
    }
    return largest;
}

QList<QRect> CvFaceDetector::detect(const QImage &image, double scaleFactor)
{
    return detectWithFlags(image, scaleFactor, 0);
}

QList<QRect> CvFaceDetector::detectWithFlags(const QImage &image, double scaleFactor, int flags)
{
    const cv::Mat grey = FaceGrey(image);
    if (grey.empty())
        return {};
    if (scaleFactor > 1.0)
        flags |= cv::CASCADE_SCALE_IMAGE;
    else
        scaleFactor = kDefaultScaleFactor;
    std::vector<cv::Rect> found;
    HaarCascadeCache::instance().classifier(m_type).detectMultiScale(
        grey, found, scaleFactor, m_minimumNeighbours, flags, cv::Size(m_minimumSize.width(), m_minimumSize.height()),
        cv::Size(m_maximumSize.width(), m_maximumSize.height()));
    QList<QRect> faces;
    faces.reserve(int(found.size()));
    for (const cv::Rect &r : found)
        faces.append(QRect(r.x, r.y, r.width, r.height));
    return faces;
}
