#pragma once
// The grey picture that face detection and recognition work on: (11 R + 16 G + 5 B) >> 5 per pixel,
// alpha ignored. The weights sum to 32, so every value stays within 0 to 255.
#include <QImage>
#include <opencv2/core/mat.hpp>

// An 8-bit single-channel matrix of the picture's size holding its own copy of the grey values;
// an empty matrix for a null or zero-sized picture.
cv::Mat FaceGrey(const QImage &image);
