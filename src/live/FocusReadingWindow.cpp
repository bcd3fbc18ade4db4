/*
 * Shows the current focus reading and keeps it from looking fresher than it is. Show is the main
 * way in: it restarts the age clock, sets the unit, hands the frame and the history to the child
 * views, then fills in the number or blanks it through ShowNoNumber. A timer runs CheckStale,
 * which blanks a number that has grown too old. Edits in the controls go to the shared settings,
 * whose subscription calls ShowSettings to bring the controls into line. SetScreenRead changes
 * between the screen and another source and clears what the former one left.
 */
#include "live/FocusReadingWindow.h"

#include "live/FocusPlot.h"
#include "live/FrameView.h"
#include "live/GrowToFit.h"
#include "live/SettingsFile.h"
#include "reading/StatusWords.h"
#include "record/ReadingRecord.h"

#include <QCloseEvent>
#include <QDateTime>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>

namespace live
{

namespace
{
const QString kZoomKey = QStringLiteral("reading/viewZoomPercent");

// The size is a multiple of the default font's, so the readout follows the font size set for the
// application.
QLabel *LabelWithPointSize(double factor, bool bold, QWidget *parent)
{
    auto *label = new QLabel(parent);
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() * factor);
    font.setBold(bold);
    label->setFont(font);
    label->setAlignment(Qt::AlignCenter);
    return label;
}
} // namespace

FocusReadingWindow::FocusReadingWindow(reading::ReadingSettings &settings, QWidget *parent)
    : QWidget(parent, Qt::Window), m_settings(settings)
{
    // Stored as a whole percentage, so 150 becomes 1.5, and 100 stands in when nothing is stored.
    // This comes before the controls are built, because BuildViewZoom takes its first value from
    // the settings.
    m_settings.SetViewZoom(
        QSettings(SettingsOrganisation(), SettingsProgram()).value(kZoomKey, 100).toInt() / 100.0);
    setWindowTitle(tr("Focus Reading"));
    // Qt leaves this window out when it decides whether the last one has closed, so a reading
    // window still open does not keep the program running.
    setAttribute(Qt::WA_QuitOnClose, false);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(BuildReadout());
    m_plot = new FocusPlot(this);
    layout->addWidget(m_plot, 1);
    layout->addWidget(BuildControls());
    m_frameView = new FrameView(this);
    // In no layout yet: AddSourcePanel gives it a place, and SetScreenRead shows it once another
    // source is read.
    m_frameView->setVisible(false);

    // Four checks a second, so an old number outstays its limit by about a quarter of a second at
    // most while the event loop is free.
    m_staleCheck.setInterval(250);
    connect(&m_staleCheck, &QTimer::timeout, this, &FocusReadingWindow::CheckStale);
    m_staleCheck.start();
    ShowNoNumber(tr("Waiting for the first reading."));
    // Subscribed last, because ShowSettings writes to three controls that must exist by then.
    m_subscription = m_settings.Subscribe([this](reading::SettingChange) { ShowSettings(); });
}

FocusReadingWindow::~FocusReadingWindow()
{
    // The callback holds `this`, and the settings are only referred to here, so they could
    // otherwise call into a destroyed window.
    m_settings.Unsubscribe(m_subscription);
}

// What the settings hold, changed here or elsewhere; a control's own rounding is not written
// back.
void FocusReadingWindow::ShowSettings()
{
    // Without the blockers, setValue would fire valueChanged and write the shown value back: a
    // tolerance of 0.333 shows as 0.33 and would then be stored as 0.33.
    const QSignalBlocker count(m_count), tolerance(m_tolerance), zoom(m_zoom);
    m_count->setValue(m_settings.MeanCount());
    m_tolerance->setValue(m_settings.Tolerance());
    m_zoom->setValue(qRound(m_settings.ViewZoom() * 100));
}

QWidget *FocusReadingWindow::BuildReadout()
{
    auto *box = new QWidget(this);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    m_digits = LabelWithPointSize(3.2, true, box);
    m_digits->setObjectName(QStringLiteral("focusError"));
    m_mean = LabelWithPointSize(1.3, false, box);
    m_mean->setObjectName(QStringLiteral("mean"));
    m_verdict = LabelWithPointSize(1.6, true, box);
    m_verdict->setObjectName(QStringLiteral("verdict"));
    m_verdict->setAutoFillBackground(true);
    m_verdict->setMargin(6);
    m_angles = LabelWithPointSize(1.0, false, box);
    m_status = LabelWithPointSize(1.0, false, box);
    m_status->setObjectName(QStringLiteral("status"));
    m_status->setWordWrap(true);
    m_method = LabelWithPointSize(0.85, false, box);
    m_method->setObjectName(QStringLiteral("captureMethod"));
    m_zoomNote = LabelWithPointSize(0.85, false, box);
    m_zoomNote->setObjectName(QStringLiteral("zoomNote"));
    // The unit beside the number, smaller: the digits are what is read from afar.
    m_unitLabel = LabelWithPointSize(1.6, false, box);
    m_unitLabel->setObjectName(QStringLiteral("focusUnit"));
    m_unitLabel->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
    // Wide enough from the start for the widest number and unit: the window keeps its size.
    m_digits->setMinimumWidth(
        m_digits->fontMetrics().horizontalAdvance(QStringLiteral("-88.88 ± 8.88")));
    m_unitLabel->setMinimumWidth(m_unitLabel->fontMetrics().horizontalAdvance(
        UnitName(reading::ErrorUnit::CameraPixels) + "  "));
    // Equal stretches on both sides keep the number and its unit centred as a pair.
    auto *number = new QHBoxLayout;
    number->addStretch(1);
    number->addWidget(m_digits);
    number->addWidget(m_unitLabel);
    number->addStretch(1);
    layout->addLayout(number);
    for (QLabel *label : {m_zoomNote, m_mean, m_verdict, m_angles, m_status, m_method})
        layout->addWidget(label);
    return box;
}

QWidget *FocusReadingWindow::BuildControls()
{
    auto *box = new QWidget(this);
    auto *form = new QFormLayout(box);
    form->setContentsMargins(0, 0, 0, 0);
    m_count = new QSpinBox(box);
    m_count->setRange(reading::ReadingSettings::MinMeanCount,
                      reading::ReadingSettings::MaxMeanCount);
    m_count->setValue(m_settings.MeanCount());
    m_count->setSuffix(tr(" readings"));
    // Connected after the range and the value are set, so that filling the control does not count
    // as an edit by the user.
    connect(m_count, &QSpinBox::valueChanged, this,
            [this](int count) { m_settings.SetMeanCount(count); });
    form->addRow(tr("Mean of the last"), m_count);
    m_tolerance = new QDoubleSpinBox(box);
    m_tolerance->setRange(reading::ReadingSettings::MinTolerance,
                          reading::ReadingSettings::MaxTolerance);
    m_tolerance->setDecimals(2);
    m_tolerance->setSingleStep(0.05);
    m_tolerance->setValue(m_settings.Tolerance());
    connect(m_tolerance, &QDoubleSpinBox::valueChanged, this,
            [this](double tolerance) { m_settings.SetTolerance(tolerance); });
    m_tolerance->setPrefix(QStringLiteral("± "));
    m_tolerance->setObjectName(QStringLiteral("tolerance"));
    form->addRow(tr("In focus within"), m_tolerance);
    form->addRow(BuildViewZoom(box));
    // Writes the suffix of the tolerance box, so it cannot come before that box is made.
    SetUnit(reading::ErrorUnit::ScreenPixels);

    auto *buttons = new QHBoxLayout;
    m_turn = new QPushButton(tr("&Turn guide onto spike"), box);
    m_turn->setEnabled(false);
    // The angle is read at the click, not when connecting. Show stores it with each good reading,
    // and ShowNoNumber disables the button, so an angle whose number is gone cannot be sent.
    connect(m_turn, &QPushButton::clicked, this, [this] { emit TurnGuideRequested(m_phiCentral); });
    m_logButton = new QPushButton(tr("Log to file..."), box);
    connect(m_logButton, &QPushButton::clicked, this, &FocusReadingWindow::ChooseLogFile);
    buttons->addWidget(m_turn);
    buttons->addWidget(m_logButton);
    form->addRow(buttons);
    m_log = new QLabel(box);
    m_log->setWordWrap(true);
    form->addRow(m_log);
    return box;
}

// The screen shows the camera's frame at the viewer's zoom: at 400 % a focus error of 1 camera
// pixel is 4 on the screen. The user says the zoom; the pattern may suggest one, never set it.
QWidget *FocusReadingWindow::BuildViewZoom(QWidget *parent)
{
    // A widget rather than a bare layout, so that SetScreenRead can hide the whole row in one
    // call.
    m_zoomRow = new QWidget(parent);
    auto *row = new QHBoxLayout(m_zoomRow);
    row->setContentsMargins(0, 0, 0, 0);
    m_zoom = new QSpinBox(m_zoomRow);
    m_zoom->setObjectName(QStringLiteral("viewZoom"));
    m_zoom->setRange(10, 3200);
    m_zoom->setSingleStep(25);
    m_zoom->setSuffix(QStringLiteral(" %"));
    m_zoom->setValue(qRound(m_settings.ViewZoom() * 100));
    m_zoom->setToolTip(tr("The zoom your camera program shows the frame at. The screen's "
                          "readings are divided by it, so that the verdict is in camera "
                          "pixels."));
    auto *label = new QLabel(tr("&View zoom"), m_zoomRow);
    label->setBuddy(m_zoom);
    m_zoomSeen = new QLabel(m_zoomRow);
    m_zoomSeen->setObjectName(QStringLiteral("zoomSeen"));
    m_useZoomSeen = new QPushButton(m_zoomRow);
    m_useZoomSeen->setObjectName(QStringLiteral("useZoomSeen"));
    m_zoomSeen->setVisible(false);
    m_useZoomSeen->setVisible(false);
    row->addWidget(label);
    row->addWidget(m_zoom);
    row->addWidget(m_zoomSeen, 1);
    row->addWidget(m_useZoomSeen);
    // Goes through the spin box rather than straight to the settings, so that the handler below
    // also stores the zoom and hides the offer.
    connect(m_useZoomSeen, &QPushButton::clicked, this,
            [this] { m_zoom->setValue(m_zoomSeenPercent); });
    // The offer was made against the old value, so it is hidden at once; ShowZoomSeen decides
    // afresh at the next good reading. At 250 %, the stored value is 250 and the settings get 2.5.
    connect(m_zoom, &QSpinBox::valueChanged, this,
            [this](int percent)
            {
                QSettings(SettingsOrganisation(), SettingsProgram()).setValue(kZoomKey, percent);
                m_zoomSeen->setVisible(false);
                m_useZoomSeen->setVisible(false);
                m_settings.SetViewZoom(percent / 100.0);
            });
    return m_zoomRow;
}

// Offered while the pattern shows another zoom than the one set; gone once they agree.
void FocusReadingWindow::ShowZoomSeen(const reading::LiveReading &result)
{
    // Leaves an offer already showing as it is, so that one failed reading does not snatch the
    // button away from under the mouse.
    if (!m_screenRead || !result.captured || !result.reading.ok())
        return;
    // A factor of 4 becomes 400, to compare with the spin box's percentage. Zero stands for no
    // zoom seen and makes no offer.
    const int seen = result.zoomSeen ? *result.zoomSeen * 100 : 0;
    const bool offer = seen > 0 && seen != m_zoom->value();
    if (offer)
    {
        m_zoomSeenPercent = seen;
        m_zoomSeen->setText(tr("the pattern looks shown at %1 %").arg(seen));
        m_useZoomSeen->setText(tr("Use %1 %").arg(seen));
    }
    m_zoomSeen->setVisible(offer);
    m_useZoomSeen->setVisible(offer);
}

void FocusReadingWindow::SetUnit(reading::ErrorUnit unit)
{
    m_unit = unit;
    m_tolerance->setSuffix(QStringLiteral(" ") + UnitName(unit));
}

// Added before AddSourcePanel, a section moves into the reading's column with the rest; added
// after it, the section spans the window below both columns.
void FocusReadingWindow::AddSection(QWidget *section)
{
    section->setParent(this);
    layout()->addWidget(section);
}

void FocusReadingWindow::Show(const reading::LiveReading &result,
                              const reading::ReadingHistory &history, std::optional<double> mean)
{
    // A source that stopped sends nothing more: its silence is no news, and not shown as
    // waiting.
    if (result.source == reading::SourceState::Stopped)
        m_sinceReading.invalidate();
    else
        m_sinceReading.start();
    // A failed attempt has restarted the clock above as well: it measures the time since the last
    // result, not since the last number. Clearing the flag lets CheckStale announce the next
    // silence.
    m_silenceSaid = false;
    // Comes before ShowVerdict, which labels the mean with the stored unit.
    SetUnit(result.unit);
    ShowZoomSeen(result);
    // A result without a crop leaves the earlier frame standing, unless the source has stopped.
    if (result.crop)
        m_frameView->Show(result.crop, result.capturedAtMs);
    else if (result.source == reading::SourceState::Stopped)
        m_frameView->ShowEnded(StatusInWords(result));
    if (!result.captureMethod.isEmpty())
        m_method->setText(tr("Screen read through %1").arg(result.captureMethod));
    // The capture time serves as now, so the plot's right edge is the moment of this result and
    // not of the painting. It stands before the early return so that the plot moves on with failed
    // readings too.
    m_plot->Show(history, result.capturedAtMs, m_settings.Tolerance());
    const focus::FocusReading &r = result.reading;
    // A failed reading blanks the number but not the mean, which is shown as the caller passed it.
    if (!result.captured || !r.ok())
    {
        ShowNoNumber(StatusInWords(result));
        ShowVerdict(mean);
        return;
    }
    m_digits->setEnabled(true);
    m_digits->setText(QString::asprintf("%+.2f ± %.2f", r.focusError, r.focusErrorSigma));
    m_unitLabel->setText(UnitName(result.unit));
    // The reading is already divided by the view zoom; the note multiplies it back. An error of
    // +0.50 at a zoom of 4 is noted as +2.00 screen pixels at 400 %.
    m_zoomNote->setVisible(result.viewZoom != 1.0);
    m_zoomNote->setText(result.viewZoom == 1.0
                            ? QString()
                            : tr("read as %1 ± %2 screen px at a view zoom of %3 %")
                                  .arg(QString::asprintf("%+.2f", r.focusError * result.viewZoom))
                                  .arg(r.focusErrorSigma * result.viewZoom, 0, 'f', 2)
                                  .arg(qRound(result.viewZoom * 100)));
    m_angles->setText(tr("Central spike at %1°, outer spikes at ± %2° (θ)")
                          .arg(r.phiCentral, 0, 'f', 2)
                          .arg(r.theta, 0, 'f', 2));
    m_status->setText(StatusInWords(result));
    m_phiCentral = r.phiCentral;
    m_turn->setEnabled(m_screenRead);
    ShowVerdict(mean);
}

// Leaves the mean, the verdict and the plot alone; a caller that wants the verdict cleared as well
// follows with ShowVerdict and no mean.
void FocusReadingWindow::ShowNoNumber(const QString &status)
{
    m_digits->setText(QStringLiteral("—"));
    m_digits->setEnabled(false);
    m_unitLabel->setText(QString());
    m_zoomNote->setText(QString());
    m_zoomNote->setVisible(false);
    m_angles->setText(QString());
    m_status->setText(status);
    m_turn->setEnabled(false);
}

// Judges the mean and not the latest reading, so a single noisy value shifts the verdict only as
// far as it shifts the mean.
void FocusReadingWindow::ShowVerdict(std::optional<double> mean)
{
    const int count = m_settings.MeanCount();
    m_mean->setText(mean ? tr("mean of the last %1: %2 %3")
                               .arg(count)
                               .arg(*mean, 0, 'f', 2)
                               .arg(UnitName(m_unit))
                         : tr("mean of the last %1: —").arg(count));
    // Starts from the label's present colours, which may be the green or orange of an earlier
    // verdict; without a mean, the window's own palette replaces them.
    QPalette palette = m_verdict->palette();
    if (!mean)
    {
        m_verdict->setText(tr("no reading"));
        palette = this->palette();
    }
    else if (reading::ReadingHistory::InFocus(mean, m_settings.Tolerance()))
    {
        m_verdict->setText(tr("IN FOCUS"));
        palette.setColor(QPalette::Window, QColor(40, 160, 70));
        palette.setColor(QPalette::WindowText, Qt::white);
    }
    else
    {
        m_verdict->setText(tr("out of focus"));
        palette.setColor(QPalette::Window, QColor(200, 120, 30));
        palette.setColor(QPalette::WindowText, Qt::white);
    }
    m_verdict->setPalette(palette);
}

void FocusReadingWindow::ShowCaptureImpossible(const QString &why)
{
    // Kept even while another source is read, so that SetScreenRead can give the reason when the
    // user returns to the screen.
    m_captureImpossible = true;
    m_whyCaptureImpossible = why;
    if (m_screenRead)
        ShowNoNumber(why);
    ShowVerdict(std::nullopt);
}

// A reading that no newer one has followed for a while is not shown as if it were current.
void FocusReadingWindow::CheckStale()
{
    // The reason why capture is impossible must not be overwritten by a waiting text. An invalid
    // clock means that no reading is due, after a stop or a change of source, and it is tested
    // first because its elapsed time would mean nothing.
    if ((m_captureImpossible && m_screenRead) || !m_sinceReading.isValid() ||
        m_sinceReading.elapsed() < m_staleAfterMs)
        return;
    const double seconds = m_sinceReading.elapsed() / 1000.0;
    // Repeated at each check while the silence lasts, so the age shown keeps counting up; the flag
    // below holds the signal to one for each silence.
    ShowNoNumber(tr("Waiting for a reading: the last one is %1 s old.").arg(seconds, 0, 'f', 1));
    ShowVerdict(std::nullopt);
    if (!m_silenceSaid)
    {
        m_silenceSaid = true;
        emit WentSilent(seconds);
    }
}

void FocusReadingWindow::ShowLog(const QString &path, const QString &error)
{
    // This flag also decides what the next click on the button does in ChooseLogFile.
    m_logging = !path.isEmpty();
    m_logButton->setText(m_logging ? tr("Stop logging") : tr("Log to file..."));
    // The error is shown as rich text, so it is escaped: a "<" in a file name would otherwise be
    // read as markup.
    if (!error.isEmpty())
        m_log->setText(
            QStringLiteral("<span style='color:#c00000'>%1</span>").arg(error.toHtmlEscaped()));
    else
        m_log->setText(m_logging ? tr("Logging every reading to %1").arg(path) : QString());
}

void FocusReadingWindow::ChooseLogFile()
{
    if (m_logging)
    {
        // Neither the flag nor the button's text changes here; both follow when ShowLog is called
        // with the outcome.
        emit LogRequested(QString());
        return;
    }
    const QString path = QFileDialog::getSaveFileName(
        this, tr("Log the readings to"), QStringLiteral("focus-run.csv"), tr("CSV (*.csv)"));
    // A cancelled dialog gives an empty path, which must not be sent on, since it would mean to
    // stop logging.
    if (!path.isEmpty())
        emit LogRequested(path);
}

// ---- other sources than the screen (an INDI camera) ----------------------------------------

// The choice above everything, the source's own controls beside the reading: the window
// grows wider rather than taller than a laptop's screen.
void FocusReadingWindow::AddSourcePanel(QWidget *choice, QWidget *controls)
{
    // The cast holds because the constructor installs a QVBoxLayout on this window.
    auto *column = static_cast<QVBoxLayout *>(layout());
    auto *reading = new QVBoxLayout;
    // Taking the first item moves the next one to index 0, so the loop ends when the column is
    // empty and the order is kept. The stretch is read before the item is taken, as it is lost
    // with it; this is how the plot goes on filling the spare height.
    while (column->count() > 0)
    {
        const int stretch = column->stretch(0);
        reading->addItem(column->takeAt(0));
        reading->setStretch(reading->count() - 1, stretch);
    }
    auto *side = new QVBoxLayout;
    side->addWidget(m_frameView);
    side->addWidget(controls, 1);
    auto *row = new QHBoxLayout;
    row->addLayout(reading, 1);
    row->addLayout(side);
    column->addWidget(choice);
    column->addLayout(row, 1);
    m_sourceRow = row;
}

void FocusReadingWindow::AddSourceControls(QWidget *controls)
{
    // Does nothing until AddSourcePanel has made the row.
    if (m_sourceRow)
        m_sourceRow->addWidget(controls);
}

void FocusReadingWindow::ShowWaiting(const QString &why)
{
    // With the clock invalid, CheckStale leaves `why` standing instead of replacing it with the
    // age of the former source's reading.
    m_sinceReading.invalidate();
    ShowNoNumber(why);
    ShowVerdict(std::nullopt);
}

void FocusReadingWindow::FitOnScreen()
{
    // Taken before the resize, because the right edge and the top are held to where they were.
    const QRect before = frameGeometry();
    adjustSize();
    GrowToFit(this);
    const QScreen *screen = this->screen();
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    const int right = std::min(before.right(), available.right());
    // QRect's right edge is left + width - 1, hence the + 1: a right edge at 1899 and a new width
    // of 800 put the left at 1100. If the window is wider than the space up to that edge, the left
    // limit wins and the window runs on to the right.
    const int left = std::max(available.left(), right - frameGeometry().width() + 1);
    move(left, before.top());
}

void FocusReadingWindow::SetStaleAfterMs(int ms)
{
    m_staleAfterMs = ms;
}

// What was shown of the screen (a reading, or why there is none) is not the camera's, nor
// the other way round: each source starts without a reading.
void FocusReadingWindow::SetScreenRead(bool screen)
{
    // Choosing the same source again must not wipe the reading it shows.
    if (screen == m_screenRead)
        return;
    m_screenRead = screen;
    m_method->setVisible(screen);
    // A camera's frames are in its own pixels already; the screen shows its own picture.
    m_zoomRow->setVisible(screen);
    m_frameView->Show(nullptr, 0);
    m_frameView->setVisible(!screen);
    GrowToFit(this);
    m_zoomSeen->setVisible(false);
    m_useZoomSeen->setVisible(false);
    // Set at once, so that the tolerance is labelled in the new source's pixels before its first
    // reading arrives.
    SetUnit(screen ? reading::ErrorUnit::ScreenPixels : reading::ErrorUnit::CameraPixels);
    // The former source's age must not count against the new one, which may need far longer for
    // its first reading.
    m_sinceReading.invalidate();
    if (screen && m_captureImpossible)
        ShowNoNumber(m_whyCaptureImpossible);
    else
        ShowNoNumber(screen ? tr("Waiting for a reading of the screen.")
                            : tr("No reading from the camera yet."));
    ShowVerdict(std::nullopt);
}

// ---- end of other sources -------------------------------------------------------------------

void FocusReadingWindow::closeEvent(QCloseEvent *event)
{
    // Accepting hides the window but does not delete it, as this class does not set
    // WA_DeleteOnClose; the timer and the settings subscription go on until it is destroyed.
    event->accept();
    emit Closed();
}

} // namespace live
