#pragma once
// The chroma-key tool's process-wide state: the keying operation that mouse work in the images view
// applies, the way keyed cells are shown and how a press takes its colour samples. The images view
// sets these and raises KeyerOpChange / KeyerViewChange; the chroma-key bar only reads them. The
// last solid spill colour is a program option ("Keyer\SpillSuppressColor").

namespace keyer {

enum Operation {
    OpNone = 0,
    OpAutoCompute = 1,
    OpSelectBackground = 2,
    OpCleanBackground = 3,
    OpCleanForeground = 4,
    OpSpillSponge = 5,
    OpMatteSponge = 6,
    OpMakeForegroundTransparent = 7,
    OpRestoreDetail = 8,
    OpFineTune = 9,
    OpSpillPlus = 10,
    OpSpillMinus = 11,
    OpMattePlus = 12,
    OpMatteMinus = 13,
    OpDetailPlus = 14,
    OpDetailMinus = 15,
    OpPickSpill = 16,
    OpOpaqueArea = 17,
    OpGarbageArea = 18,
};

enum ViewMode { ViewUnkeyed = 0, ViewMatte = 1, ViewKeyed = 2, ViewOnBackground = 3 };
constexpr int kViewModes = 4;

enum SampleMode { SampleClick = 0, SampleMarquee = 1, SampleContinuous = 2 };

struct ToolState {
    int Operation = OpNone;
    int ViewMode = ViewUnkeyed;
    int SampleMode = SampleClick;
};

// The one state of the process.
ToolState &GetToolState();

} // namespace keyer
