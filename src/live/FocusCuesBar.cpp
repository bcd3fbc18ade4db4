/*
 * Lays out the sound switch, the teach button and the two labels beside them, and passes the
 * user's actions on as signals. The switch is restored from the saved settings at construction and
 * saved again at each toggle; the labels show what the owner tells them.
 */
#include "live/FocusCuesBar.h"

#include "live/SettingsFile.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSettings>

namespace live
{

FocusCuesBar::FocusCuesBar(bool soundAvailable, QWidget *parent) : QWidget(parent)
{
    auto *layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_sound = new QCheckBox(tr("&Sound to focus by"), this);
    m_sound->setObjectName(QStringLiteral("sound"));
    m_sound->setEnabled(soundAvailable);
    // Set before the connection below, so restoring the choice neither saves it again nor emits
    // SoundSwitched. Without sound the box stays unchecked, but the saved choice is left as it
    // was.
    m_sound->setChecked(soundAvailable && QSettings(SettingsOrganisation(), SettingsProgram())
                                              .value(QLatin1String(SoundSetting), false)
                                              .toBool());
    if (!soundAvailable)
        m_sound->setToolTip(tr("This build has no sound: it was built without Qt Multimedia."));
    connect(m_sound, &QCheckBox::toggled, this, &FocusCuesBar::RememberSound);
    m_soundProblem = new QLabel(this);
    m_soundProblem->setObjectName(QStringLiteral("soundProblem"));
    m_teach = new QPushButton(tr("Teach &which way is in"), this);
    m_teach->setObjectName(QStringLiteral("teach"));
    connect(m_teach, &QPushButton::clicked, this, &FocusCuesBar::TeachRequested);
    m_direction = new QLabel(this);
    m_direction->setObjectName(QStringLiteral("direction"));
    m_direction->setWordWrap(true);
    layout->addWidget(m_sound, 0, 0);
    layout->addWidget(m_soundProblem, 0, 1);
    layout->addWidget(m_teach, 1, 0);
    layout->addWidget(m_direction, 1, 1);
    layout->setColumnStretch(1, 1);
}

bool FocusCuesBar::SoundWanted() const
{
    return m_sound->isChecked();
}

// Saves the choice before announcing it; the temporary QSettings writes it out when destroyed.
void FocusCuesBar::RememberSound(bool on)
{
    QSettings(SettingsOrganisation(), SettingsProgram()).setValue(QLatin1String(SoundSetting), on);
    emit SoundSwitched(on);
}

void FocusCuesBar::ShowSoundProblem(const QString &why)
{
    m_soundProblem->setText(why);
}

void FocusCuesBar::ShowDirection(const QString &text, bool prominent)
{
    // Changes a copy of the label's own font, so its family and size stay and only the weight
    // follows prominent.
    QFont font = m_direction->font();
    font.setBold(prominent);
    m_direction->setFont(font);
    m_direction->setText(text);
}

} // namespace live
