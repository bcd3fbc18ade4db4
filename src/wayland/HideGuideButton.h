#pragma once

#include <QPushButton>

namespace wayland
{

// A button under the Control Panel's own controls, only where clicks on the guide's
// see-through pixels cannot reach the program beneath: it takes the guide away so that the
// program can be clicked, and brings it back to the same place. The panel grows to hold it.
class HideGuideButton : public QPushButton
{
    Q_OBJECT

  public:
    HideGuideButton(QWidget *panel, QWidget *guide);

  private:
    void Toggle(bool hidden);

    QWidget *m_guide;
    QPoint m_place;
};

// Adds the button to the panel when this session needs it; true when it did.
bool AddHideGuideButtonIfNeeded(QWidget *panel, QWidget *guide);

} // namespace wayland
