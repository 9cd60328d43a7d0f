#pragma once
// How sure a value is, by the way it was found. Below kLowConfidence a record
// counts as low confidence everywhere (client and validation alike).

namespace kovela::recognize {

inline constexpr double kAttributeConfidence = 0.95;   // tag or prompt of a block attribute
inline constexpr double kTemplateConfidence = 0.9;     // placed by a user template
inline constexpr double kTableCellConfidence = 0.85;   // label and value in cells formed by lines
inline constexpr double kProximityConfidence = 0.6;    // a list row read without lines
// A title-block value near its label without lines: on the drawings we
// measured as often right as a value in a cell, yet less sure than one, and
// the text right of a label more than the one below it.
inline constexpr double kRightOfLabelConfidence = 0.75;
inline constexpr double kBelowLabelConfidence = 0.7;
inline constexpr double kLowConfidence = 0.6;

}  // namespace kovela::recognize
