#pragma once
// NewImageSettings: what images added to a job receive (the framing, the colour correction and the
// chroma key), one record for the process, made on first use. The correction and chroma-key bars set
// it with their apply-to-new commands; it is not saved between runs.
#include "model/images/chromakey.h"
#include "model/images/colourcorrection.h"
#include "model/images/cropscale.h"

struct NewImageSettings {
    CImageCropScale CropScale;
    ColourCorrection Correction;
    ChromaKeyParameters ChromaKey;
};

// The one record, made thread-safely on first use; read and written on the main thread.
NewImageSettings &GetNewImageSettings();
