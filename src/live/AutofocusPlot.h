#pragma once

#include "autofocus/FocusLine.h"

#include <QWidget>
#include <optional>
#include <vector>

namespace live
{

// The closed loop as it goes: each reading's e against the focuser's position with its
// sigma, the line fitted through them, and where the loop left the focuser.
class AutofocusPlot : public QWidget
{
    Q_OBJECT

  public:
    explicit AutofocusPlot(QWidget *parent = nullptr);

    void Clear();
    void AddReading(int position, double focusErrorPx, double sigmaPx);
    void ShowLine(const autofocus::FittedFocusLine &line);
    void ShowFinalPosition(int position);

    const std::vector<autofocus::FocusPoint> &Points() const { return m_points; }
    const std::optional<autofocus::FittedFocusLine> &Line() const { return m_line; }

    QSize sizeHint() const override { return {360, 160}; }

  protected:
    void paintEvent(QPaintEvent *event) override;

  private:
    struct Span
    {
        double low = 0.0;
        double high = 0.0;
    };
    Span PositionSpan() const;
    Span ErrorSpan() const;

    std::vector<autofocus::FocusPoint> m_points;
    std::optional<autofocus::FittedFocusLine> m_line;
    std::optional<int> m_final;
};

} // namespace live
