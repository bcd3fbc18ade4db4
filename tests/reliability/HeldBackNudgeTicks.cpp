#include "HeldBackNudgeTicks.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>

HeldBackNudgeTicks::HeldBackNudgeTicks()
{
    QCoreApplication::instance()->installEventFilter(this);
}

HeldBackNudgeTicks::~HeldBackNudgeTicks()
{
    QCoreApplication::instance()->removeEventFilter(this);
}

// The nudge timer is the program's only precise timer, and it has no parent object.
bool HeldBackNudgeTicks::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::Timer || watched->parent() != nullptr)
        return false;
    const auto *timer = qobject_cast<const QTimer *>(watched);
    if (!timer || timer->timerType() != Qt::PreciseTimer)
        return false;
    ++m_dropped;
    return true;
}
