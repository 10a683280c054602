#pragma once
// The texts of the images windows, registered with the window layer's string table on first use.
#include "platform/text/cstring.h"

// String ids the images windows cite.
constexpr unsigned int kImageCorrectionsTitle = 530;
constexpr unsigned int kAllFilesText = 576;
constexpr unsigned int kGraphicFilesText = 579;
constexpr unsigned int kBitmapFilesText = 580;
constexpr unsigned int kVectorFilesText = 581;
constexpr unsigned int kDefaultViewSet = 1418;
constexpr unsigned int kResetCropQuestion = 33017;
constexpr unsigned int kResetColourQuestion = 33018;
constexpr unsigned int kResetRotationQuestion = 33027;
constexpr unsigned int kImportPanelTitle = 532;
// The images export.
constexpr unsigned int kExportImageOf = 597;
constexpr unsigned int kExportBrowseTitle = 631;
constexpr unsigned int kExportFinished = 632;
constexpr unsigned int kExportStopped = 633;
constexpr unsigned int kCannotFindImageFile = 912;
constexpr unsigned int kCannotOpenImageFile = 913;
constexpr unsigned int kNoneText = 1360;

CString ImagesString(unsigned int id);
void RegisterImagesStrings();
