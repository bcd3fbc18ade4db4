#pragma once

#include <QProxyStyle>

// The desktop's style with one change for sliders: a click in the track beside the thumb
// moves it one page, for every button the desktop lets move a slider at all, instead of
// making the thumb jump to the pointer (what Qt's own styles do on a middle click).
class TrackBarStyle : public QProxyStyle
{
    Q_OBJECT

  public:
    int styleHint(StyleHint hint, const QStyleOption *option = nullptr,
                  const QWidget *widget = nullptr,
                  QStyleHintReturn *returned = nullptr) const override;
};
