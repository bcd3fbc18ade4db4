#include "live/BacklashMemory.h"

#include "live/SettingsFile.h"

#include <QSettings>
#include <QStringList>

namespace live
{

// Device names may hold anything, '/' too: percent-encoded they stay one key.
QString BacklashMemory::Key(const QString &focuser)
{
    return QStringLiteral("backlash/") + QString::fromLatin1(focuser.toUtf8().toPercentEncoding());
}

std::optional<RememberedBacklash> BacklashMemory::Recall(const QString &focuser)
{
    if (focuser.isEmpty())
        return std::nullopt;
    const QStringList value =
        QSettings(SettingsOrganisation(), SettingsProgram()).value(Key(focuser)).toStringList();
    if (value.size() != 2)
        return std::nullopt;
    bool stepsOk = false, sigmaOk = false;
    const RememberedBacklash backlash{value[0].toInt(&stepsOk), value[1].toInt(&sigmaOk)};
    // Hand-edited or damaged settings are ignored rather than trusted.
    if (!stepsOk || !sigmaOk || backlash.steps < 0 || backlash.sigmaSteps < 0 ||
        backlash.toldSteps() > 1'000'000)
        return std::nullopt;
    return backlash;
}

void BacklashMemory::Keep(const QString &focuser, const RememberedBacklash &backlash)
{
    if (focuser.isEmpty())
        return;
    QSettings(SettingsOrganisation(), SettingsProgram())
        .setValue(Key(focuser), QStringList{QString::number(backlash.steps),
                                            QString::number(backlash.sigmaSteps)});
}

} // namespace live
