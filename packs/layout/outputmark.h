#pragma once
// The output mark: the name of the 16-bit property (value 1) that pack and collage pages set on the
// pictures they make for final output, and the font face in which sheet pages write it over their
// image holders in final output.
constexpr const char16_t *kOutputMarkProperty = u"TsOut";
constexpr const char16_t *kOutputMarkFontFace = u"DejaVu Sans";
