#pragma once
// A slider button that shows its number followed by "%".
#include "controls/widgets/sliderbutton.h"

class PercentSliderButton : public wcSliderButton {
public:
    CString FormatValue(int value) const override { return wcSliderButton::FormatValue(value) + CString("%"); }
};
