#pragma once

#include "focus/DefaultTolerance.h"
#include "reading/ReadingHistory.h"

#include <QWidget>

namespace live
{

// The focus error over the last minute, newest on the right, with the tolerance band around
// zero, so that the trend shows while the focuser turns.
class FocusPlot : public QWidget
{
    Q_OBJECT

  public:
    explicit FocusPlot(QWidget *parent = nullptr);

    void Show(const reading::ReadingHistory &history, std::int64_t nowMs, double tolerance);
    QSize sizeHint() const override { return {360, 160}; }

  protected:
    void paintEvent(QPaintEvent *event) override;

  private:
    double Scale() const;

    std::vector<reading::HistorySample> m_samples;
    std::int64_t m_nowMs = 0;
    double m_tolerance = focus::DefaultTolerancePx;
};

} // namespace live
