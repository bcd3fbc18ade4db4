#pragma once

#include "reading/TurnTeacher.h"

#include <QString>
#include <optional>

namespace reading
{

// The direction line for a teacher's state and advice; mean is shown with it.
QString DirectionInWords(const TurnTeacher &teacher, TurnTeacher::Advice advice,
                         std::optional<double> mean);

} // namespace reading
