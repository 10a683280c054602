#pragma once
// Frontal faces found in a picture by one of OpenCV's stock Haar cascades. `FaceDetector` is what the
// face-naming windows call; `CvFaceDetector` runs `cv::CascadeClassifier` over the picture's grey
// (faces/vision/facegrey.h), with the classifier shared through `HaarCascadeCache`.
#include <QImage>
#include <QList>
#include <QRect>

class FaceDetector {
public:
    // The cascade: OpenCV's haarcascade_frontalface_<kind>.xml.
    enum Type { FrontalFaceAlt = 0, FrontalFaceAlt2 = 1, FrontalFaceAltTree = 2, FrontalFaceDefault = 3 };

    virtual ~FaceDetector() = default;
    // The largest face found (by area, the first of equal ones), or a null rectangle when none.
    virtual QRect detectLargest(const QImage &image, double scaleFactor) = 0;
    // Every face found, in the picture's pixels, in the order OpenCV reports them. A null or empty
    // picture answers no face without loading a cascade. A scale factor above 1.0 is used with
    // `cv::CASCADE_SCALE_IMAGE`; any other runs at 1.1 without it. Raises the cascade cache's
    // std::runtime_error and OpenCV's cv::Exception.
    virtual QList<QRect> detect(const QImage &image, double scaleFactor) = 0;
};

class CvFaceDetector : public FaceDetector {
public:
    // Loads nothing: the cascade is fetched at the first detection.
    explicit CvFaceDetector(Type type);

    QRect detectLargest(const QImage &image, double scaleFactor) override;
    QList<QRect> detect(const QImage &image, double scaleFactor) override;

private:
    // The step both detections share; `flags` are cv::CascadeClassifier::detectMultiScale's.
    QList<QRect> detectWithFlags(const QImage &image, double scaleFactor, int flags);

    Type m_type;
    QSize m_minimumSize{0, 0}; // no limit
    QSize m_maximumSize{0, 0}; // no limit
    int m_minimumNeighbours = 3;
};
