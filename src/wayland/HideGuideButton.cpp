#include "wayland/HideGuideButton.h"

#include "wayland/DesktopClickThrough.h"

namespace wayland
{

namespace
{
constexpr int Margin = 6;
const char *HideText = "Hide guide (clicks do not pass through it here)";
const char *ShowText = "Show guide";
} // namespace

HideGuideButton::HideGuideButton(QWidget *panel, QWidget *guide)
    : QPushButton(QString::fromLatin1(HideText), panel), m_guide(guide)
{
    setObjectName(QStringLiteral("HideGuideButton"));
    setCheckable(true);
    setToolTip(QStringLiteral("On this desktop a click on the guide's see-through parts does not "
                              "reach the window beneath. Hide the guide, click that window, then "
                              "show the guide again: it comes back where it was."));
    const int height = sizeHint().height();
    const QSize before = panel->size();
    setGeometry(Margin, before.height() + Margin / 2, before.width() - 2 * Margin, height);
    panel->setFixedSize(before.width(), before.height() + height + Margin);
    connect(this, &QPushButton::toggled, this, &HideGuideButton::Toggle);
    show();
}

void HideGuideButton::Toggle(bool hidden)
{
    if (!m_guide)
        return;
    if (hidden)
    {
        m_place = m_guide->pos();
        m_guide->hide();
        setText(QString::fromLatin1(ShowText));
        return;
    }
    m_guide->move(m_place);
    m_guide->show();
    m_guide->move(m_place);
    setText(QString::fromLatin1(HideText));
}

bool AddHideGuideButtonIfNeeded(QWidget *panel, QWidget *guide)
{
    if (!panel || !guide || ClickThroughHere() == ClickThrough::Passes)
        return false;
    new HideGuideButton(panel, guide);
    return true;
}

} // namespace wayland
