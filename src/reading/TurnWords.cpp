#include "reading/TurnWords.h"

#include <QObject>

namespace reading
{

namespace
{
QString Unlearned(TurnTeacher::Ending ending)
{
    switch (ending)
    {
    case TurnTeacher::Ending::MaskTurned:
        return QObject::tr("The mask has turned: press Teach again to learn which way is in.");
    case TurnTeacher::Ending::NoChangeSeen:
        return QObject::tr("No change seen: press Teach and turn a little further inward.");
    case TurnTeacher::Ending::NoReadings:
        return QObject::tr("Teaching needs readings first: put the guide on the star.");
    case TurnTeacher::Ending::None:
        break;
    }
    return QObject::tr("Which way is in? Press Teach, then turn the focuser a little inward.");
}
} // namespace

QString DirectionInWords(const TurnTeacher &teacher, TurnTeacher::Advice advice,
                         std::optional<double> mean)
{
    switch (teacher.CurrentState())
    {
    case TurnTeacher::State::Untaught:
        return Unlearned(teacher.LastEnding());
    case TurnTeacher::State::Watching:
        return QObject::tr("Turn the focuser a little inward now.");
    case TurnTeacher::State::Taught:
        break;
    }
    const QString number = mean ? QString::asprintf(" (%+.2f px)", *mean) : QString();
    switch (advice)
    {
    case TurnTeacher::Advice::Inward:
        return QObject::tr("Turn inward") + number;
    case TurnTeacher::Advice::Outward:
        return QObject::tr("Turn outward") + number;
    case TurnTeacher::Advice::Hold:
        return QObject::tr("Hold: in focus") + number;
    case TurnTeacher::Advice::None:
        break;
    }
    return QObject::tr("No reading: no direction.");
}

} // namespace reading
