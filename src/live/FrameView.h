#pragma once

#include "reading/FramePicture.h"

#include <QWidget>
#include <cstdint>
#include <memory>

class QComboBox;
class QLabel;

namespace live
{

// The camera's frame around the star as the window shows it: stretched (auto, linear or log),
// at a zoom of the user's choice, with the fitted spikes and their crossing drawn on, new with
// each frame. The picture is made by FramePicture; this only shows it.
class FrameView : public QWidget
{
    Q_OBJECT

  public:
    explicit FrameView(QWidget *parent = nullptr);

    // A frame's crop and when it was read; null: no frame to show.
    void Show(std::shared_ptr<const reading::StarCrop> crop, std::int64_t capturedAtMs);
    // The picture stays to be looked at, marked as no longer current; why in its tooltip.
    void ShowEnded(const QString &why);
    reading::Stretch ChosenStretch() const;

  private:
    void Redraw();

    QComboBox *m_stretch = nullptr;
    QComboBox *m_zoom = nullptr;
    QLabel *m_picture = nullptr;
    QLabel *m_caption = nullptr;
    std::shared_ptr<const reading::StarCrop> m_crop;
    QString m_text;
    QString m_time; // when the frame shown was read
};

} // namespace live
