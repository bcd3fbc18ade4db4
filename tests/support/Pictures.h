#pragma once

#include <QImage>
#include <QPoint>
#include <QRegion>

class QWidget;

// Every pixel of the picture that is not white: what the colour key leaves visible.
QRegion NonWhite(const QImage &picture);

// The centre of a control of the control panel, in the panel's coordinates.
QPoint CentreInPanel(const QWidget *control);
