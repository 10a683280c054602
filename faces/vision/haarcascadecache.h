#pragma once
// The loaded Haar cascades of the process, one per `FaceDetector::Type`, each read once from its
// gzip member among the resources (type "HAARCASCADE", name "frontalface_<kind>", without regard to
// case) and kept until the process ends.
#include "faces/vision/facedetector.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <map>
#include <opencv2/objdetect.hpp>

class HaarCascadeCache {
public:
    // What fetches a resource's bytes by type and name; empty when there is none.
    using ResourceReader = std::function<QByteArray(const QString &type, const QString &name)>;

    // A cache reading through `reader` (the program's resources by default).
    explicit HaarCascadeCache(ResourceReader reader = {});
    // The program's own resource (compiled in from the faces folder), empty when there is none.
    static QByteArray readResource(const QString &type, const QString &name);

    // The cache all detectors share.
    static HaarCascadeCache &instance();
    // The resource name of `type` ("frontalface_alt" ...), empty outside the four types.
    static QString resourceName(int type);

    // The classifier of `type`, loaded on the first request. Raises std::runtime_error with
    // "Missing haar cascade resource", "Unable to inflate haars cascade resource (<reason>)",
    // "Unable to open haar cascade temporary file",
    // "Unable to write haar cascade to temporary file" or "Unable to load haar cascade from temporary
    // file"; a failed load keeps nothing, so the next request tries again.
    cv::CascadeClassifier &classifier(int type);
    // Whether `type` is loaded.
    bool holds(int type) const;
    // Replaces the reader and answers the one it replaced (tests count or spoil the reads).
    ResourceReader setResourceReader(ResourceReader reader);

private:
    ResourceReader m_reader;
    std::map<int, cv::CascadeClassifier> m_classifiers;
};

// The XML of a gzip-compressed cascade: one member, inflated up to 64 MiB. Raises std::runtime_error
// "Unable to inflate haars cascade resource (<reason>)" for a corrupt, cut or empty member (no reason
// given) or one that expands further (the reason says so).
QByteArray InflateHaarCascade(const QByteArray &member);
