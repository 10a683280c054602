#pragma once
// The state of a look-up table and its stored form ("HVZL", described with IPersistStream in
// imaging/include/hvz/lut.h), or the payload of another form that the table keeps as it is.
#include "imaging/src/filters/lutcurve.h"
#include "platform/storage/storageinterfaces.h"

#include <QByteArray>

#include <optional>

namespace imaging {

struct LutData {
    uint8_t kind = LUT_KIND_INPUT;
    std::array<LutCurve, 4> curves; // master, red, green, blue
    std::array<LutColumn, 4> table; // the columns in the same order
    // A payload of another form, kept as it is; curves and table are then the identity.
    std::optional<QByteArray> foreign;

    // The identity table of kind 1.
    LutData();
};

// The exact number of bytes saveLut writes.
quint64 savedLutSize(const LutData &lut);
// Writes the record, or the foreign payload unchanged, at the stream's position.
void saveLut(IStream *stream, const LutData &lut);
// Reads what saveLut writes: a record, or any payload not opening with "HVZL" to the end of the
// stream. Fails with ComFailure (failure.h) as IPersistStream::Load of the table answers; every check
// is made before anything is returned, so a caller's state is only replaced by a whole table.
LutData loadLut(IStream *stream);

} // namespace imaging
