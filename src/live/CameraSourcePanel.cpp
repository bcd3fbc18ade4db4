/*
 * Lets the user pick a source, a server and its devices, turns clicks into signals, and shows what
 * comes back. Connecting sends out ConnectRequested; ShowDevices then fills the pickers, which
 * makes reading and focusing possible. During a run, ShowFrame or ShowStep writes the status line,
 * and ShowOutcome sums up the loop. What can be clicked follows from the current activity, the
 * server that last answered and the device lists, and UpdateEnabled must run after a change to any
 * of them. Requests are copies of the settings at the click, so later edits count from the next
 * start.
 */
#include "live/CameraSourcePanel.h"

#include "focus/DefaultTolerance.h"
#include "live/AutofocusPlot.h"
#include "live/FieldPanel.h"
#include "live/GrowToFit.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <cmath>

namespace live
{

namespace
{
// The plus sign is printed too, since the sign tells the two sides of focus apart. An error of
// 1.234 with a sigma of 0.056 gives "e = +1.23 ± 0.06 px"; a failed reading gives its status name
// and no numbers.
QString ReadingText(const focus::FocusReading &reading)
{
    if (!reading.ok())
        return QObject::tr("no reading (%1)").arg(focus::StatusName(reading.status));
    return QString::asprintf("e = %+.2f ± %.2f px", reading.focusError, reading.focusErrorSigma);
}

QString ActivityWords(autofocus::AutofocusProgress::Activity activity)
{
    switch (activity)
    {
    case autofocus::AutofocusProgress::Activity::Calibrating:
        return QObject::tr("measuring the slope");
    case autofocus::AutofocusProgress::Activity::Checking:
        return QObject::tr("checking at the fitted zero");
    case autofocus::AutofocusProgress::Activity::Repeating:
        return QObject::tr("repeating: no reading before");
    case autofocus::AutofocusProgress::Activity::Averaging:
        return QObject::tr("averaging uncertain readings");
    case autofocus::AutofocusProgress::Activity::Reversing:
        return QObject::tr("measuring the backlash");
    }
    // The switch has no default, so a compiler that checks enums can point out an activity without
    // words; such a value would give an empty text here.
    return {};
}
} // namespace

CameraSourcePanel::CameraSourcePanel(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("cameraSourcePanel"));
    // Not added to the layout below: the panel hides itself while no camera is chosen, and the
    // buttons to choose one would vanish with it.
    m_choice = BuildSourceChoice();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(BuildServerAndDevices());
    layout->addWidget(BuildAutofocus());
    m_fieldPanel = new FieldPanel(this); // a window of its own, shown with the first map
    layout->addStretch(1);
    setVisible(false);
    // Has to come last, because it reads widgets made by both build methods above.
    UpdateEnabled();
}

QWidget *CameraSourcePanel::BuildSourceChoice()
{
    auto *box = new QWidget(this);
    box->setObjectName(QStringLiteral("sourceChoice"));
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(new QLabel(tr("Read:"), box));
    m_screen = new QRadioButton(tr("Screen under the &guide"), box);
    m_indi = new QRadioButton(tr("&INDI camera"), box);
    m_alpaca = new QRadioButton(tr("Al&paca camera"), box);
    // Checked before the group's signal is connected. Otherwise ChooseSource would run during
    // construction, when the server field and the pickers do not exist yet.
    m_screen->setChecked(true);
    auto *group = new QButtonGroup(box);
    row->addWidget(m_screen);
    group->addButton(m_screen);
    for (QRadioButton *camera : {m_indi, m_alpaca})
    {
        group->addButton(camera);
        row->addWidget(camera);
    }
    // A backend left out of the build keeps its button, hidden, so the rest of the panel can ask
    // for its checked state without a null test.
    m_indi->setVisible(devices::BackendBuilt(devices::DeviceBackend::Indi));
    m_alpaca->setVisible(devices::BackendBuilt(devices::DeviceBackend::Alpaca));
    m_folder = new QRadioButton(tr("Fol&der"), box);
    m_folder->setObjectName(QStringLiteral("folderSource"));
    m_folder->setVisible(false);
    group->addButton(m_folder);
    row->addWidget(m_folder);
    row->addStretch(1);
    // One signal for each change of source, once the new button is checked; the folder's
    // source is told it is left before another source is told it is chosen.
    connect(group, &QButtonGroup::buttonToggled, this,
            [this](QAbstractButton *button, bool checked)
            {
                if (button == m_folder && !checked)
                    emit FolderChosen(false);
                if (!checked)
                    return;
                // The folder counts as no camera, just like the screen. Choosing it therefore
                // emits SourceChosen(false) first and FolderChosen(true) after.
                ChooseSource(button == m_indi || button == m_alpaca);
                if (button == m_folder)
                    emit FolderChosen(true);
            });
    return box;
}

QWidget *CameraSourcePanel::BuildServerAndDevices()
{
    auto *box = new QWidget(this);
    auto *form = new QFormLayout(box);
    form->setContentsMargins(0, 0, 0, 0);
    auto *serverRow = new QHBoxLayout;
    m_server = new QLineEdit(DefaultServer(devices::DeviceBackend::Indi), box);
    m_server->setObjectName(QStringLiteral("cameraServer"));
    m_connect = new QPushButton(tr("&Connect"), box);
    serverRow->addWidget(m_server, 1);
    serverRow->addWidget(m_connect);
    auto *serverLabel = new QLabel(tr("Ser&ver"), box);
    serverLabel->setBuddy(m_server);
    form->addRow(serverLabel, serverRow);
    connect(m_connect, &QPushButton::clicked, this,
            [this] { emit ConnectRequested(Backend(), m_server->text().trimmed()); });
    // Enter goes through the button, and click() does nothing while the button is disabled, so no
    // second connection can be asked for during a run.
    connect(m_server, &QLineEdit::returnPressed, m_connect, &QPushButton::click);
    m_cameras = new QComboBox(box);
    m_cameras->setObjectName(QStringLiteral("cameraDevice"));
    m_focusers = new QComboBox(box);
    m_focusers->setObjectName(QStringLiteral("cameraFocuser"));
    // As wide before the server is asked as after: the window does not grow off the screen.
    for (QComboBox *devices : {m_cameras, m_focusers})
    {
        devices->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        devices->setMinimumContentsLength(20);
    }
    form->addRow(tr("C&amera"), m_cameras);
    form->addRow(tr("Foc&user"), m_focusers);
    // This fires for changes made by code too: clearing the list, or adding the first entry to an
    // empty one, changes the index. Receivers of FocuserChosen must expect an empty key and
    // repeated signals.
    connect(m_focusers, &QComboBox::currentIndexChanged, this,
            [this]
            {
                UpdateEnabled();
                emit FocuserChosen(ChosenFocuser());
            });

    m_exposure = new QDoubleSpinBox(box);
    m_exposure->setObjectName(QStringLiteral("cameraExposure"));
    m_exposure->setRange(0.001, 600.0);
    // Three decimals are needed for the lower limit of 0.001 s; with two it would be rounded to 0.
    m_exposure->setDecimals(3);
    m_exposure->setValue(2.0);
    m_exposure->setSuffix(tr(" s"));
    form->addRow(tr("E&xposure"), m_exposure);
    auto *frames = new QHBoxLayout;
    m_expose = new QRadioButton(tr("&Expose each"), box);
    m_listen = new QRadioButton(tr("&Listen only"), box);
    // These two exclude each other because they share a parent widget, without a button group.
    // Moving one to another parent would let both be checked.
    m_expose->setChecked(true);
    connect(m_listen, &QRadioButton::toggled, m_exposure, [this] { UpdateEnabled(); });
    frames->addWidget(m_expose);
    frames->addWidget(m_listen);
    m_field = new QCheckBox(tr("Field &map"), box);
    m_field->setObjectName(QStringLiteral("cameraField"));
    m_field->setToolTip(tr("Read every star of each frame and map the sensor's focus over them: "
                           "its backfocus and tilt, and the screws to square it."));
    connect(m_field, &QCheckBox::toggled, this,
            [this](bool on)
            {
                if (!on)
                    m_fieldPanel->setVisible(false);
            });
    frames->addWidget(m_field);
    frames->addStretch(1);
    form->addRow(tr("Frames"), frames);
    return box;
}

QWidget *CameraSourcePanel::BuildAutofocus()
{
    auto *box = new QWidget(this);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *form = new QFormLayout;
    m_range = new QSpinBox(box);
    m_range->setRange(10, 1000000);
    m_range->setValue(5000);
    m_range->setPrefix(QStringLiteral("± "));
    m_range->setSuffix(tr(" steps"));
    m_backlash = new QSpinBox(box);
    m_backlash->setObjectName(QStringLiteral("cameraBacklash"));
    // The minimum stands for "auto", because a spin box shows its special text at its lowest
    // value. The limit must stay at -1: a 0 is a real answer, a focuser with no backlash.
    m_backlash->setRange(-1, 100000);
    m_backlash->setValue(-1);
    m_backlash->setSpecialValueText(tr("auto"));
    m_backlash->setToolTip(tr("auto: the focuser's own setting when it has one above 0, else "
                              "the backlash measured for this focuser before, else measured "
                              "by the loop."));
    m_backlashNote = new QLabel(box);
    m_backlashNote->setObjectName(QStringLiteral("cameraBacklashNote"));
    m_backlashNote->setWordWrap(true);
    m_backlashNote->setVisible(false);
    m_backlash->setSuffix(tr(" steps"));
    m_loopTolerance = new QDoubleSpinBox(box);
    m_loopTolerance->setRange(0.01, 5.0);
    m_loopTolerance->setDecimals(2);
    m_loopTolerance->setSingleStep(0.05);
    m_loopTolerance->setValue(focus::DefaultTolerancePx);
    m_loopTolerance->setPrefix(QStringLiteral("± "));
    m_loopTolerance->setSuffix(tr(" px"));
    form->addRow(tr("Loop range"), m_range);
    form->addRow(tr("&Backlash"), m_backlash);
    form->addRow(m_backlashNote);
    form->addRow(tr("Loop ends within"), m_loopTolerance);
    layout->addLayout(form);

    auto *buttons = new QHBoxLayout;
    m_read = new QPushButton(tr("Start &reading"), box);
    connect(m_read, &QPushButton::clicked, this,
            [this] {
                // The choice of fields is fixed here for the whole run; ticking the box later
                // takes effect when reading is next started.
                emit ReadingRequested({Devices(), ExposureOrListen(), m_field->isChecked()});
            });
    m_focus = new QPushButton(tr("&Focus automatically"), box);
    m_stop = new QPushButton(tr("St&op"), box);
    m_stop->setObjectName(QStringLiteral("cameraStop"));
    connect(m_focus, &QPushButton::clicked, this,
            [this] { emit AutofocusRequested(AutofocusSettings()); });
    connect(m_stop, &QPushButton::clicked, this, &CameraSourcePanel::StopRequested);
    buttons->addWidget(m_read);
    buttons->addWidget(m_focus);
    buttons->addWidget(m_stop);
    layout->addLayout(buttons);

    m_status = new QLabel(box);
    m_status->setObjectName(QStringLiteral("cameraStatus"));
    m_status->setWordWrap(true);
    layout->addWidget(m_status);
    m_plot = new AutofocusPlot(box);
    m_plot->setObjectName(QStringLiteral("autofocusPlot"));
    m_plot->setVisible(false);
    layout->addWidget(m_plot);
    m_advice = new QLabel(box);
    m_advice->setObjectName(QStringLiteral("focuserAdvice"));
    m_advice->setWordWrap(true);
    layout->addWidget(m_advice);
    return box;
}

void CameraSourcePanel::ShowField(const CameraField &field)
{
    // The worker goes on sending fields if the box is unticked during a run. They are dropped
    // here, or the next one would open the window again.
    if (!m_field->isChecked())
        return;
    m_fieldPanel->ShowField(field);
    if (!m_fieldPanel->isVisible())
        m_fieldPanel->show();
}

QString CameraSourcePanel::DefaultServer(devices::DeviceBackend backend)
{
    return QStringLiteral("localhost:%1").arg(devices::DefaultPort(backend));
}

// Another kind of server: what the last one listed is not offered there, and the server
// field, unless the user typed a server of their own, says where the new kind listens.
void CameraSourcePanel::ChooseSource(bool camera)
{
    // Asked for before the backend or the lists change, so the job in progress is told to stop
    // while the panel still shows the devices it uses.
    if (m_activity != Activity::Idle)
        emit StopRequested();
    const devices::DeviceBackend backend = Backend();
    // The test for a camera is needed because Backend() answers INDI for the screen and the
    // folder. Without it, going from Alpaca to the screen would look like a change to INDI and
    // empty the lists. As it is, going back to the same kind of camera finds its devices still
    // listed.
    if (camera && backend != m_shownBackend)
    {
        if (m_server->text().trimmed() == DefaultServer(m_shownBackend))
            m_server->setText(DefaultServer(backend));
        // Changed only after the comparison above, which needs the default address of the kind
        // being left.
        m_shownBackend = backend;
        // With no open server, UpdateEnabled keeps reading and focusing disabled until a new
        // connection is answered.
        m_openServer.clear();
        m_cameras->clear();
        m_focusers->clear();
        ShowStatus(QString());
        // Alpaca has no way to watch another program's exposures.
        if (backend == devices::DeviceBackend::Alpaca)
            m_expose->setChecked(true);
    }
    UpdateEnabled();
    setVisible(camera);
    if (!camera)
        m_fieldPanel->hide();
    // Sent last, when the panel is already in its new state, so a receiver can query it at once.
    emit SourceChosen(camera);
}

bool CameraSourcePanel::CameraChosen() const
{
    return m_indi->isChecked() || m_alpaca->isChecked();
}

bool CameraSourcePanel::ScreenChosen() const
{
    return m_screen->isChecked();
}

void CameraSourcePanel::OfferFolder()
{
    m_folder->setVisible(true);
}

// Anything but a checked Alpaca button gives INDI, the screen and the folder included, so the
// answer means something only while a camera is chosen.
devices::DeviceBackend CameraSourcePanel::Backend() const
{
    return m_alpaca->isChecked() ? devices::DeviceBackend::Alpaca : devices::DeviceBackend::Indi;
}

DeviceChoice CameraSourcePanel::Devices() const
{
    // The server is the one that answered, not the text in the field, which may have been edited
    // since: the device ids belong to the server that listed them. An empty list gives an empty
    // id.
    return {m_shownBackend, m_openServer, m_cameras->currentData().toString(),
            m_focusers->currentData().toString()};
}

QString CameraSourcePanel::CameraLabel() const
{
    return m_cameras->currentText();
}

std::optional<double> CameraSourcePanel::ExposureOrListen() const
{
    return m_listen->isChecked() ? std::nullopt : std::optional(m_exposure->value());
}

CameraAutofocusRequest CameraSourcePanel::AutofocusSettings() const
{
    CameraAutofocusRequest request;
    request.devices = Devices();
    // Taken from the box even when "Listen only" is checked, since the loop makes its own
    // exposures.
    request.loop.exposureSeconds = m_exposure->value();
    request.loop.rangeSteps = m_range->value();
    // On "auto" the option keeps its own default, and the -1 is not passed on.
    if (m_backlash->value() >= 0)
        request.loop.backlashSteps = m_backlash->value();
    request.loop.tolerancePx = m_loopTolerance->value();
    return request;
}

void CameraSourcePanel::ShowDevices(const ServerDevices &offered)
{
    // Set before the lists are filled: selecting a focuser below emits FocuserChosen, and an
    // Alpaca focuser's key contains this server.
    m_openServer = offered.server;
    m_cameras->clear();
    for (const PickableDevice &camera : offered.cameras)
        m_cameras->addItem(camera.label, camera.id);
    m_focusers->clear();
    // The empty id means no focuser. It holds index 0, so with two focusers offered the list has
    // three entries and index 1 is the first real one, which is selected below.
    m_focusers->addItem(tr("(none)"), QString());
    for (const PickableDevice &focuser : offered.focusers)
        m_focusers->addItem(focuser.label, focuser.id);
    if (!offered.focusers.isEmpty())
        m_focusers->setCurrentIndex(1);
    if (offered.cameras.isEmpty())
        ShowStatus(tr("%1 offers no camera.").arg(offered.server), true);
    else
        ShowStatus(tr("Connected to %1: %2 camera(s), %3 focuser(s).")
                       .arg(offered.server)
                       .arg(offered.cameras.size())
                       .arg(offered.focusers.size()));
    UpdateEnabled();
}

// Changes of m_activity go through here, so the buttons are brought up to date with each. Only
// connecting writes a status of its own; for the other activities the text comes with their
// frames, steps and results.
void CameraSourcePanel::ShowActivity(Activity activity)
{
    m_activity = activity;
    if (activity == Activity::Connecting)
        ShowStatus(tr("Connecting to %1...").arg(m_server->text().trimmed()));
    UpdateEnabled();
}

void CameraSourcePanel::UpdateEnabled()
{
    const bool idle = m_activity == Activity::Idle;
    const bool haveCamera = !m_openServer.isEmpty() && m_cameras->count() > 0;
    m_server->setEnabled(idle);
    m_connect->setEnabled(idle);
    m_cameras->setEnabled(idle);
    m_focusers->setEnabled(idle);
    m_read->setEnabled(idle && haveCamera);
    // Unlike reading, focusing can be started while frames are being read, so the user need not
    // press Stop first. It also needs a focuser other than "(none)".
    m_focus->setEnabled(m_activity != Activity::Focusing && m_activity != Activity::Connecting &&
                        haveCamera && !m_focusers->currentData().toString().isEmpty());
    m_stop->setEnabled(!idle);
    const bool alpaca = m_shownBackend == devices::DeviceBackend::Alpaca;
    m_listen->setEnabled(idle && !alpaca);
    m_listen->setToolTip(alpaca ? tr("An Alpaca camera cannot be listened to: each frame is "
                                     "exposed here.")
                                : tr("Read the frames another program (Ekos, say) takes; "
                                     "expose nothing."));
    // Not tied to being idle: a run in progress has its own copy of the exposure, so an edit
    // cannot disturb it.
    m_exposure->setEnabled(!m_listen->isChecked());
}

void CameraSourcePanel::ShowStatus(const QString &text, bool problem)
{
    // Messages from a server can contain < or &. They are escaped before the span is put around
    // them, so that the colour tag is the only markup in a problem's text.
    m_status->setText(
        problem ? QStringLiteral("<span style='color:#c00000'>%1</span>").arg(text.toHtmlEscaped())
                : text.toHtmlEscaped());
    // The label wraps, so a longer text may need more height than the window has.
    GrowToFit(window());
}

void CameraSourcePanel::ShowFrame(const CameraReading &reading)
{
    QString where = tr("Frame %1").arg(reading.frame);
    if (reading.position)
        where += tr(" at focuser position %1").arg(*reading.position);
    // The loop's exposures are also sent as frames, but ShowStep writes the status for those. This
    // also drops a frame that was still queued when the reading ended. While reading, the line
    // looks like "Frame 7 at focuser position 12040: e = +1.23 ± 0.06 px"; without a focuser the
    // position is left out.
    if (m_activity != Activity::Reading)
        return;
    ShowStatus(where + QStringLiteral(": ") + ReadingText(reading.live.reading));
}

void CameraSourcePanel::ShowStep(const autofocus::AutofocusProgress &progress)
{
    // The loop's first exposure marks a new run, so the points of the last one go. Until then the
    // old plot stays up for the user to look at.
    if (progress.exposure == 1)
        m_plot->Clear();
    m_plot->setVisible(true);
    const focus::FocusReading &r = progress.reading;
    // The reading after a reversal lies off the line by the play it measures: not plotted.
    if (r.ok() && progress.activity != autofocus::AutofocusProgress::Activity::Reversing)
        m_plot->AddReading(progress.position, r.focusError, r.focusErrorSigma);
    if (progress.line)
        m_plot->ShowLine(*progress.line);
    // The last two texts go into one arg() call, which fills both places in a single pass; a
    // percent sign inside the reading's text is then not taken for a place to fill.
    ShowStatus(tr("Exposure %1 at %2: %3, %4")
                   .arg(progress.exposure)
                   .arg(progress.position)
                   .arg(ReadingText(r), ActivityWords(progress.activity)));
}

void CameraSourcePanel::ShowOutcome(const autofocus::AutofocusResult &result)
{
    if (result.line)
        m_plot->ShowLine(*result.line);
    m_plot->ShowFinalPosition(result.position);
    // Starts with the outcome's phrase and adds only the parts the result has. A focused run may
    // read "Focused at 12040 (started at 11000), e = +0.04 ± 0.03 px, 9 exposures".
    QString text;
    switch (result.outcome)
    {
    case autofocus::AutofocusResult::Outcome::Focused:
        text = tr("Focused at %1 (started at %2)").arg(result.position).arg(result.startPosition);
        break;
    case autofocus::AutofocusResult::Outcome::Failed:
        text = tr("Not focused: left at %1 (started at %2)")
                   .arg(result.position)
                   .arg(result.startPosition);
        break;
    case autofocus::AutofocusResult::Outcome::Stopped:
        text = tr("Stopped at %1 (started at %2)").arg(result.position).arg(result.startPosition);
        break;
    case autofocus::AutofocusResult::Outcome::Measured:
        text = tr("Back at %1").arg(result.position);
        break;
    }
    if (result.hasReading)
        text += QString::asprintf(", e = %+.2f ± %.2f px", result.focusErrorPx, result.sigmaPx);
    if (result.defocus)
        text += tr(", defocus %1 ± %2 µm (critical focus zone %3 µm)")
                    .arg(result.defocus->microns, 0, 'f', 1)
                    .arg(result.defocus->sigmaMicrons, 0, 'f', 1)
                    .arg(result.defocus->criticalZoneMicrons, 0, 'f', 1);
    text += result.exposures == 1 ? tr(", 1 exposure") : tr(", %1 exposures").arg(result.exposures);
    // The measured play need not be a whole number of steps, so it is rounded for display: 41.6 ±
    // 3.2 is shown as 42 ± 3.
    if (result.backlash)
        text += tr("; backlash measured: %1 ± %2 steps")
                    .arg(std::lround(result.backlash->steps))
                    .arg(std::lround(result.backlash->sigmaSteps));
    // Focused and stopped say it all; a failure gives the loop's reason.
    if (result.outcome == autofocus::AutofocusResult::Outcome::Failed && !result.message.empty())
        text += QStringLiteral(": ") + QString::fromStdString(result.message);
    // Only a failure is coloured as a problem; a stop was the user's own wish, as it is for the
    // worker's messages.
    ShowStatus(text, result.outcome == autofocus::AutofocusResult::Outcome::Failed);
}

void CameraSourcePanel::ShowAdvice(const QString &advice)
{
    m_advice->setText(advice);
    GrowToFit(window());
}

void CameraSourcePanel::ShowBacklashNote(const QString &note)
{
    m_backlashNote->setText(note);
    // An empty note hides the label, so it takes no room in the form.
    m_backlashNote->setVisible(!note.isEmpty());
}

QString CameraSourcePanel::ChosenFocuser() const
{
    // Empty when "(none)" is selected or nothing is listed, because FocuserKey() returns an empty
    // id before it would add the server's name.
    return Devices().FocuserKey();
}

} // namespace live
