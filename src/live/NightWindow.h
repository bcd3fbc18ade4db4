#pragma once

#include "night/NightSeries.h"

#include <QWidget>

class QLabel;
class QTableWidget;

namespace live
{

class NightPlot;

// The "Night" window: what the frames read so far teach, with their sigmas. Px per step and
// the drift in words, each filter's offset and best focus in a small table, and best focus
// against temperature as a plot.
class NightWindow : public QWidget
{
    Q_OBJECT

  public:
    explicit NightWindow(QWidget *parent = nullptr);
    void Show(const night::NightFit &fit);

  private:
    void ShowFilters(const night::NightFit &fit);

    QLabel *m_summary = nullptr;
    QLabel *m_pxPerStep = nullptr;
    QLabel *m_drift = nullptr;
    QTableWidget *m_filters = nullptr;
    NightPlot *m_plot = nullptr;
};

// "1.23 ± 0.04", or what the frames cannot tell.
QString LearnedInWords(const night::Learned &learned, int decimals);

} // namespace live
