#pragma once

#include <QWidget>

class QCheckBox;
class QLabel;
class QPushButton;

namespace live
{

// The reading window's row for focusing without looking at the screen: the sound switch
// (off until the user turns it on; the choice is remembered) and the focuser's direction,
// with the button that teaches it.
class FocusCuesBar : public QWidget
{
    Q_OBJECT

  public:
    explicit FocusCuesBar(bool soundAvailable, QWidget *parent = nullptr);

    bool SoundWanted() const;
    void ShowSoundProblem(const QString &why); // empty: none
    void ShowDirection(const QString &text, bool prominent);

    static constexpr const char *SoundSetting = "focusReading/sound";

  signals:
    void SoundSwitched(bool on);
    void TeachRequested();

  private:
    void RememberSound(bool on);

    QCheckBox *m_sound = nullptr;
    QLabel *m_soundProblem = nullptr;
    QPushButton *m_teach = nullptr;
    QLabel *m_direction = nullptr;
};

} // namespace live
