#pragma once

#include "field/ScrewLearning.h"
#include "live/CameraRequests.h"

#include <QWidget>
#include <optional>

class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QPushButton;
class QSpinBox;

namespace live
{

// A window beside the reading for a camera's frames read as fields: the map's picture and its
// centre and tilt in words, new with each frame, and the screws learnt from the maps (one turned a
// known amount, a frame taken) with the turns that square the sensor.
class FieldPanel : public QWidget
{
    Q_OBJECT

  public:
    explicit FieldPanel(QWidget *parent = nullptr);

    void ShowField(const CameraField &field);

  private:
    QWidget *BuildLearning();
    void ResetLearning();
    void StartFromLatest();
    void LearnFromLatest();
    void ShowAdvice();

    QLabel *m_words = nullptr;
    QLabel *m_picture = nullptr;
    QSpinBox *m_screws = nullptr;
    QComboBox *m_screw = nullptr;
    QDoubleSpinBox *m_turns = nullptr;
    QPushButton *m_start = nullptr;
    QPushButton *m_learn = nullptr;
    QLabel *m_learnt = nullptr;
    QLabel *m_advice = nullptr;

    field::ScrewLearning m_learning{3};
    std::optional<field::FieldMap> m_latest;
    int m_latestCount = 0;    // maps shown so far
    int m_referenceCount = 0; // the map the next turn is measured from
};

} // namespace live
