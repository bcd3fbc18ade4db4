/*
 * Turns each reading into a tone to focus by and a direction to turn in. A reading is stamped with
 * the time and passed to the tone, which is played at once, then to the teacher, whose advice goes
 * to the bar and to the stored direction. While the sound is on, a timer asks for the tone again
 * between readings.
 */
#include "live/FocusCues.h"

#include "live/FocusCuesBar.h"
#include "live/SoundOutput.h"
#include "reading/TurnWords.h"

#include <QDateTime>

namespace live
{

namespace
{
std::int64_t Now()
{
    return QDateTime::currentMSecsSinceEpoch();
}
} // namespace

FocusCues::FocusCues(QObject *parent) : QObject(parent)
{
    m_sound = new SoundOutput(this);
    m_bar = new FocusCuesBar(SoundOutput::Available());
    connect(m_bar, &FocusCuesBar::SoundSwitched, this, &FocusCues::SwitchSound);
    connect(m_bar, &FocusCuesBar::TeachRequested, this, &FocusCues::Teach);
    m_bar->ShowDirection(
        DirectionInWords(m_teacher, reading::TurnTeacher::Advice::None, std::nullopt), false);
    // The sound falls silent on its own when the readings stop coming.
    m_soundWatch.setInterval(200);
    connect(&m_soundWatch, &QTimer::timeout, this, &FocusCues::PlayCurrentCue);
    // The bar restores its saved switch while being built, before the connections above exist, so
    // no signal reports it and it has to be asked.
    if (m_bar->SoundWanted())
        SwitchSound(true);
}

FocusCues::~FocusCues()
{
    // Touches the timer and the sound but not the bar, which belongs to whoever laid it out and
    // may already be gone.
    Stop();
}

void FocusCues::Received(const reading::LiveReading &result, std::optional<double> mean,
                         double tolerance)
{
    const bool hasNumber = result.captured && result.reading.ok();
    m_lastMs = Now();
    m_tone.Update(m_lastMs, reading::FocusTone::CueFor(hasNumber, mean, tolerance));
    PlayCurrentCue();
    // The teacher gets this reading's own focus error, not the mean, with the same time as the
    // tone; a failed reading goes in as no value.
    m_teacher.Add(m_lastMs, hasNumber ? std::optional(result.reading.focusError) : std::nullopt,
                  result.reading.focusErrorSigma, result.reading.phiCentral);
    ShowDirection(hasNumber ? mean : std::nullopt, result.reading.phiCentral, tolerance);
}

namespace
{
std::optional<record::WhichWay> WayOf(reading::TurnTeacher::Advice advice)
{
    switch (advice)
    {
    case reading::TurnTeacher::Advice::Inward:
        return record::WhichWay::Inward;
    case reading::TurnTeacher::Advice::Outward:
        return record::WhichWay::Outward;
    case reading::TurnTeacher::Advice::Hold:
        return record::WhichWay::Hold;
    case reading::TurnTeacher::Advice::None:
        break;
    }
    return std::nullopt;
}
} // namespace

void FocusCues::ShowDirection(std::optional<double> mean, double phi, double tolerance)
{
    const reading::TurnTeacher::Advice advice = m_teacher.AdviceFor(mean, phi, tolerance);
    const QString words = DirectionInWords(m_teacher, advice, mean);
    const bool taught = m_teacher.CurrentState() == reading::TurnTeacher::State::Taught;
    // While teaching is still under way the bar shows the words, but nothing is stored as known.
    m_knownDirection = taught ? words : QString();
    m_knownWay = taught ? WayOf(advice) : std::nullopt;
    m_bar->ShowDirection(words, m_teacher.CurrentState() != reading::TurnTeacher::State::Untaught);
}

void FocusCues::PlayCurrentCue()
{
    m_sound->SetCue(m_tone.CueAt(Now()));
}

void FocusCues::SwitchSound(bool on)
{
    if (!on)
    {
        m_soundWatch.stop();
        m_sound->Stop();
        m_bar->ShowSoundProblem(QString());
        return;
    }
    QString why;
    // If the output cannot start, the timer stays off and the bar shows the reason.
    if (!m_sound->Start(why))
    {
        m_bar->ShowSoundProblem(tr("(%1)").arg(why));
        return;
    }
    m_bar->ShowSoundProblem(QString());
    PlayCurrentCue();
    m_soundWatch.start();
}

void FocusCues::Teach()
{
    // Comes before the words are made, since they are drawn from the teacher.
    m_teacher.StartTeaching(Now());
    m_bar->ShowDirection(
        DirectionInWords(m_teacher, reading::TurnTeacher::Advice::None, std::nullopt), true);
}

void FocusCues::Stop()
{
    m_soundWatch.stop();
    m_sound->Stop();
}

} // namespace live
