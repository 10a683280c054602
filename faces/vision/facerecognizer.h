#pragma once
// Which of a set of labelled face pictures a new face resembles most. `FaceRecognizer` is what the
// face-naming wizard calls, with Qt pictures and text labels; `CvFaceRecognizer` runs one of OpenCV's
// face recognisers (LBPH, Eigenfaces, Fisherfaces) over normalised grey squares and keeps the map
// from label texts to OpenCV's integer labels.
#include <QImage>
#include <QList>
#include <QMap>
#include <QString>
#include <opencv2/core/mat.hpp>
#include <opencv2/face.hpp>

class FaceRecognizer {
public:
    enum Type { LBPH = 0, Eigenfaces = 1, Fisherfaces = 2 };

    // One training picture.
    struct Sample {
        QImage image;
        QString label;
    };
    // The nearest label and OpenCV's distance to it (smaller is closer).
    struct Prediction {
        QString label;
        double confidence = 0.0;
    };

    virtual ~FaceRecognizer() = default;
    // Learns the samples in place of what was learnt before; samples sharing a label text are one
    // class. An empty list changes nothing. OpenCV's cv::Exception passes (Fisherfaces refuses a
    // single class).
    virtual void train(const QList<Sample> &samples) = 0;
    // OpenCV's own stored form of the learnt model, without the label texts: a model loaded and not
    // trained again names no label. OpenCV's cv::Exception passes.
    virtual void load(const QString &path) = 0;
    virtual void save(const QString &path) = 0;
    // The nearest label of the last training; ("", 0.0) when untrained or on any failure.
    virtual Prediction predict(const QImage &image) = 0;
};

class CvFaceRecognizer : public FaceRecognizer {
public:
    // Every picture is scaled to `size` by `size` pixels. Raises std::invalid_argument for a type
    // outside the three.
    CvFaceRecognizer(Type type, int size);

    void train(const QList<Sample> &samples) override;
    void load(const QString &path) override;
    void save(const QString &path) override;
    Prediction predict(const QImage &image) override;

    // The picture as the recogniser sees it: scaled to the square by nearest pixel (aspect ignored),
    // grey (faces/vision/facegrey.h), histogram equalised; empty for a null picture.
    cv::Mat normalize(const QImage &image) const;

private:
    cv::Ptr<cv::face::FaceRecognizer> m_model;
    int m_size;
    // OpenCV's label of the next new label text; keeps counting across trainings.
    int m_nextLabel = 0;
    QMap<QString, int> m_labels;
};
