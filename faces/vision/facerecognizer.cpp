/*
 * Trains an OpenCV face recogniser and asks it which label a picture is nearest to. Training and
 * prediction both pass pictures through normalize, so the model compares squares of one size and
 * similar contrast. train gives each label text an integer and predict turns the integer back
 * through the same map; load and save touch the model alone, so that map lives only in the object.
 */
#include "faces/vision/facerecognizer.h"

#include "faces/vision/facegrey.h"

#include <QFile>
#include <cfloat>
#include <opencv2/imgproc.hpp>
#include <stdexcept>

namespace {

// With no threshold OpenCV names the nearest label for every face.
constexpr double kNoThreshold = DBL_MAX;
// LBPH: radius 1, 8 neighbours, an 8 by 8 grid of histograms.
constexpr int kLbphRadius = 1;
constexpr int kLbphNeighbours = 8;
constexpr int kLbphGrid = 8;
// Eigenfaces and Fisherfaces keep every component.
constexpr int kAllComponents = 0;

cv::Ptr<cv::face::FaceRecognizer> makeModel(FaceRecognizer::Type type)
{
    switch (type) {
    case FaceRecognizer::LBPH:
        return cv::face::LBPHFaceRecognizer::create(kLbphRadius, kLbphNeighbours, kLbphGrid, kLbphGrid, kNoThreshold);
    case FaceRecognizer::Eigenfaces:
        return cv::face::EigenFaceRecognizer::create(kAllComponents, kNoThreshold);
    case FaceRecognizer::Fisherfaces:
        return cv::face::FisherFaceRecognizer::create(kAllComponents, kNoThreshold);
    }
    // Reached only by a value cast into the enum from outside its three names.
    throw std::invalid_argument("Illegal CvFaceRecognizer::CvFaceRecognizer() type requested");
}

std::string localPath(const QString &path)
{
    return QFile::encodeName(path).toStdString();
}

} // namespace

CvFaceRecognizer::CvFaceRecognizer(Type type, int size) : m_model(makeModel(type)), m_size(size) {}

cv::Mat CvFaceRecognizer::normalize(const QImage &image) const
{
    cv::Mat grey = FaceGrey(image.scaled(m_size, m_size, Qt::IgnoreAspectRatio, Qt::FastTransformation));
    if (!grey.empty())
        cv::equalizeHist(grey, grey);
    return grey;
}

void CvFaceRecognizer::train(const QList<Sample> &samples)
{
    if (samples.isEmpty())
        return;
    // The map starts afresh but m_nextLabel does not, so a number from an earlier training never
    // matches a new text: samples A, B, A get 0, 1, 0, and a later training on B gives it 2.
    m_labels.clear();
    std::vector<cv::Mat> images;
    std::vector<int32_t> labels;
    for (const Sample &sample : samples) {
        auto label = m_labels.find(sample.label);
        if (label == m_labels.end())
            label = m_labels.insert(sample.label, m_nextLabel++);
        images.push_back(normalize(sample.image));
        labels.push_back(label.value());
    }
    m_model->train(images, labels);
}

void CvFaceRecognizer::load(const QString &path)
{
    m_model->read(localPath(path));
}

void CvFaceRecognizer::save(const QString &path)
{
    m_model->write(localPath(path));
}

FaceRecognizer::Prediction CvFaceRecognizer::predict(const QImage &image)
{
    // A prediction never fails: whatever goes wrong (an untrained model, a picture OpenCV refuses)
    // answers no label, which the wizard shows as an unrecognised face.
    try {
        int label = -1;
        double confidence = 0.0;
        m_model->predict(normalize(image), label, confidence);
        // The map is keyed by text, so the number is searched for among its values; each new text
        // took a fresh number, so at most one entry matches.
        for (auto it = m_labels.constBegin(); it != m_labels.constEnd(); ++it) {
            if (it.value() == label)
                return {it.key(), confidence};
        }
        return {QString(), confidence};
    } catch (...) {
        return {};
    }
}
