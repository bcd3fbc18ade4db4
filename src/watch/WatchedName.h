#pragma once

#include <QString>

namespace watch
{

// Whether a name in a watched folder is left alone: hidden names (".name") and the names
// programs write under before they rename or finish (name.tmp, name.part, name~, ...).
bool IsSkippedName(const QString &fileName);

} // namespace watch
