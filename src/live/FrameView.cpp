#include "live/FrameView.h"

#include <QComboBox>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

namespace live
{

namespace
{
// The picture's side on the screen, in the window's pixels.
constexpr int kPictureSide = 256;
} // namespace

FrameView::FrameView(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frameView"));
    // Its width does not change with what it shows: the window stays where it was placed.
    setFixedWidth(kPictureSide + 40);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *row = new QHBoxLayout;
    m_stretch = new QComboBox(this);
    m_stretch->setObjectName(QStringLiteral("frameStretch"));
    m_stretch->addItem(tr("Auto stretch"), int(reading::Stretch::Auto));
    m_stretch->addItem(tr("Linear"), int(reading::Stretch::Linear));
    m_stretch->addItem(tr("Logarithmic"), int(reading::Stretch::Log));
    m_zoom = new QComboBox(this);
    m_zoom->setObjectName(QStringLiteral("frameZoom"));
    // How many of the frame's pixels the picture spans: fewer is closer.
    for (const int side : {256, 128, 64, 32})
        m_zoom->addItem(tr("%1 × %1 px").arg(side), side);
    m_zoom->setToolTip(tr("How much of the frame around the star is shown"));
    row->addWidget(new QLabel(tr("Frame"), this));
    row->addWidget(m_stretch);
    row->addWidget(m_zoom);
    row->addStretch(1);
    layout->addLayout(row);
    m_picture = new QLabel(this);
    m_picture->setObjectName(QStringLiteral("framePicture"));
    m_picture->setFixedSize(kPictureSide, kPictureSide);
    m_picture->setAlignment(Qt::AlignCenter);
    m_picture->setStyleSheet(QStringLiteral("background: black; color: #888"));
    layout->addWidget(m_picture, 0, Qt::AlignHCenter);
    m_caption = new QLabel(this);
    m_caption->setObjectName(QStringLiteral("frameCaption"));
    // One line, not wrapped: a wrapped label would let the layout squeeze the picture.
    layout->addWidget(m_caption);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(m_stretch, &QComboBox::currentIndexChanged, this, &FrameView::Redraw);
    connect(m_zoom, &QComboBox::currentIndexChanged, this, &FrameView::Redraw);
    Redraw();
}

reading::Stretch FrameView::ChosenStretch() const
{
    return reading::Stretch(m_stretch->currentData().toInt());
}

void FrameView::Show(std::shared_ptr<const reading::StarCrop> crop, std::int64_t capturedAtMs)
{
    m_crop = std::move(crop);
    m_time = QDateTime::fromMSecsSinceEpoch(capturedAtMs).toString(QStringLiteral("HH:mm:ss"));
    m_text = m_crop ? tr("%1 × %2 px about the star, %3")
                          .arg(m_crop->image.width)
                          .arg(m_crop->image.height)
                          .arg(m_time)
                    : QString();
    m_caption->setToolTip(QString());
    Redraw();
}

void FrameView::ShowEnded(const QString &why)
{
    if (!m_crop)
        return;
    // The reason in full is said beside; here only that the picture is old.
    m_text = tr("The last frame, of %1: not current").arg(m_time);
    m_caption->setText(m_text);
    m_caption->setToolTip(why);
}

void FrameView::Redraw()
{
    m_caption->setText(m_text);
    if (!m_crop || m_crop->image.width == 0)
    {
        m_picture->setPixmap(QPixmap());
        m_picture->setText(tr("no frame"));
        return;
    }
    const std::shared_ptr<const reading::StarCrop> shown =
        Narrowed(m_crop, m_zoom->currentData().toInt());
    const int scale = ScaleToFit(*shown, m_picture->size() * m_picture->devicePixelRatioF());
    QPixmap pixmap = QPixmap::fromImage(DrawnPicture(*shown, ChosenStretch(), scale));
    pixmap.setDevicePixelRatio(m_picture->devicePixelRatioF());
    m_picture->setPixmap(pixmap);
}

} // namespace live
