#pragma once

#include <QString>

namespace live
{

// The program's settings are one file of its own, whatever the application's name.
inline QString SettingsOrganisation()
{
    return QStringLiteral("Sparvel");
}
inline QString SettingsProgram()
{
    return QStringLiteral("sparvel-mask-guide");
}

} // namespace live
