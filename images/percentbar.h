#pragma once
// The percent progress bars of the images dialogs, and the hundred their values run to.
#include "platform/types.h"

class QProgressBar;
namespace ui {
class Dialog;
}

// A whole run, file or slider value in percent.
constexpr int kPercent = 100;

// Puts a new bar from 0 to kPercent, empty and without text, in place of the dialog's control `id`.
QProgressBar *SubclassPercentBar(ui::Dialog &dialog, UINT id);
