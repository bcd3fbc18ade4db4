#pragma once

#include <QPushButton>

class TForm1;
class TForm2;

namespace wayland
{

// A button under the Control Panel's own controls, only where clicks on the guide's
// see-through pixels cannot reach the program beneath: it takes the guide away so that the
// program can be clicked, and brings it back to the same place. The panel grows to hold it.
class HideGuideButton : public QPushButton
{
    Q_OBJECT

  public:
    HideGuideButton(TForm2 *panel, TForm1 *guide);

  private:
    void Toggle(bool hidden);

    TForm1 *m_guide;
    QPoint m_place;
};

// Adds the button to the panel when this session needs it; true when it did.
bool AddHideGuideButtonIfNeeded(TForm2 *panel, TForm1 *guide);

} // namespace wayland
