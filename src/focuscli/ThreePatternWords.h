#pragma once

#include "focus/ThreePatternReading.h"

#include <string>

namespace focuscli
{

// The collimation of a three-pattern reading in words: in or out, by how much and which way in
// the image, and which pattern stands apart from the other two and on which side.
std::string CollimationWords(const focus::ThreePatternReading &three);

} // namespace focuscli
