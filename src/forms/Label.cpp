/*
 * Changes a label's colour or text height on a copy of its current palette or font, so the other
 * settings stay.
 */
#include "Label.h"

#include "SystemColours.h"

TLabel::TLabel(QWidget *parent) : QLabel(parent) {}

void TLabel::SetFontColor(TColor color)
{
    m_fontColor = color;
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, ColourToQColor(color));
    setPalette(palette);
}

void TLabel::SetTextHeight(int pixels)
{
    QFont f = font();
    f.setPixelSize(pixels);
    setFont(f);
}
