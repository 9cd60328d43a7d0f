#pragma once
// How sure a value is, by the way it was found. Below kLowConfidence a record
// counts as low confidence everywhere (client and validation alike).

namespace kovela::recognize {

inline constexpr double kAttributeConfidence = 0.95;   // tag or prompt of a block attribute
inline constexpr double kTemplateConfidence = 0.9;     // placed by a user template
inline constexpr double kTableCellConfidence = 0.85;   // label and value in cells formed by lines
inline constexpr double kProximityConfidence = 0.6;    // nearest text right of the label, no lines
inline constexpr double kBelowConfidence = 0.5;        // nearest text below the label, no lines
inline constexpr double kLowConfidence = 0.6;

}  // namespace kovela::recognize
