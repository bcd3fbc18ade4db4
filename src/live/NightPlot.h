#pragma once

#include "night/NightSeries.h"

#include <QWidget>

namespace live
{

// Best focus against temperature: each frame's best focus (its position less its focus error
// in steps, moved to the reference filter by the offsets) with its sigma, coloured by its
// filter, and the fitted drift as a line.
class NightPlot : public QWidget
{
    Q_OBJECT

  public:
    explicit NightPlot(QWidget *parent = nullptr);
    void Show(const night::NightFit &fit);
    QSize sizeHint() const override { return {420, 240}; }

  protected:
    void paintEvent(QPaintEvent *event) override;

  private:
    night::NightFit m_fit;
};

} // namespace live
