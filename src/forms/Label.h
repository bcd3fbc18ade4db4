#pragma once

#include "guide/Colour.h"

#include <QLabel>

// A fixed-size label whose text height (the font's character height) is given in pixels.
class TLabel : public QLabel
{
    Q_OBJECT
    Q_PROPERTY(int textHeight READ TextHeight WRITE SetTextHeight)

  public:
    explicit TLabel(QWidget *parent = nullptr);

    TColor FontColor() const { return m_fontColor; }
    void SetFontColor(TColor color);

    int TextHeight() const { return font().pixelSize(); }
    void SetTextHeight(int pixels);

  private:
    TColor m_fontColor = clBlack;
};
