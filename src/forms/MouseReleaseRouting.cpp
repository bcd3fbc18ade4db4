/*
 * Filters mouse releases and hands those of buttons other than the left to the widget under the
 * pointer, if it is a TReleaseTarget. The filter returns false on every path, so Qt's normal
 * delivery goes on as well.
 */
#include "MouseReleaseRouting.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

bool MouseReleaseRouting::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::MouseButtonRelease)
        return false;
    auto *mouse = static_cast<QMouseEvent *>(event);
    if (mouse->button() == Qt::LeftButton || !watched->isWidgetType())
        return false;
    // A release ignored by one widget travels on to its parents; route it once.
    if (mouse->timestamp() == m_lastTimestamp && int(mouse->button()) == m_lastButton)
        return false;
    m_lastTimestamp = mouse->timestamp();
    m_lastButton = int(mouse->button());

    const QPoint global = mouse->globalPosition().toPoint();
    QWidget *under = QApplication::widgetAt(global);
    // The watched widget gets this release by normal delivery, so routing it there too would
    // handle it twice.
    if (!under || under == watched)
        return false;
    if (auto *target = dynamic_cast<TReleaseTarget *>(under))
        target->ReleaseRoutedHere(mouse->button(), mouse->modifiers(),
                                  under->mapFromGlobal(global));
    return false;
}
