#include "live/LiveFocusReading.h"

#include "capture/ScreenCapture.h"
#include "guide/GuideGeometry.h"
#include "live/CameraFocusSource.h"
#include "live/CameraSourcePanel.h"
#include "live/FocusCues.h"
#include "live/FocusCuesBar.h"
#include "live/FocusReadingWindow.h"
#include "live/FolderFocusSource.h"
#include "reading/ClearPlacement.h"
#include "reading/FramePicture.h"
#include "reading/GuideTurn.h"
#include "reading/LiveRecord.h"
#include "reading/ReadingSession.h"
#include "reading/ReadingSquare.h"
#include "reading/StatusWords.h"
#include "record/RecordJson.h"
#ifdef SPARVEL_HAVE_CAMERA_WINDOW
#include "field/FieldPicture.h"
#include "focuscli/FieldReport.h"
#endif

#include <QDateTime>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>
#include <cmath>

namespace live
{

namespace
{
#ifdef SPARVEL_HAVE_CAMERA_WINDOW
// A camera frame's map as sparvel-focus --field gives a camera's frame.
QJsonObject FieldJson(const CameraField &field)
{
    focuscli::FieldReport report;
    report.width = field.width;
    report.height = field.height;
    report.reading = field.stars;
    report.map = field.map;
    if (field.position)
        report.focuserPosition = *field.position;
    QJsonObject json = focuscli::FieldReportJson(report);
    json.remove("file");
    json["frame"] = field.frame;
    return json;
}
#endif
// Qt places a window at its logical position times the scale factor, rounded.
QRect ToDevicePixels(const QRect &logical, double factor)
{
    if (factor == 1.0)
        return logical;
    const QPoint topLeft(qRound(logical.x() * factor), qRound(logical.y() * factor));
    const QPoint end(qRound((logical.x() + logical.width()) * factor),
                     qRound((logical.y() + logical.height()) * factor));
    return {topLeft, QSize(end.x() - topLeft.x(), end.y() - topLeft.y())};
}

// Before the window manager has framed a window its frame is not known yet: allow for a
// title bar and borders of the usual size.
const QMargins UsualFrame(4, 30, 4, 4);

constexpr qint64 WindowsSettleMs = 300;

// The page's picture is small: a phone shows it beside the number.
constexpr int ServedPictureSide = 256;

bool Framed(const QWidget *window)
{
    return window->frameGeometry().size() != window->geometry().size();
}

QSize FrameSize(const QWidget *window)
{
    return Framed(window) ? window->frameGeometry().size() : window->size().grownBy(UsualFrame);
}

// Puts the window's frame at `frameTopLeft`; an unframed window is placed by its client area.
void MoveFrameTo(QWidget *window, const QPoint &frameTopLeft)
{
    window->move(Framed(window) ? frameTopLeft
                                : frameTopLeft + QPoint(UsualFrame.left(), UsualFrame.top()));
}
} // namespace

LiveFocusReading::LiveFocusReading(guide::GuideState &guide, GuideWindows windows,
                                   std::unique_ptr<capture::ScreenCapture> capture,
                                   const QString &whyNoCapture, const QString &logPath)
    : m_guide(guide), m_guideWindows(std::move(windows)),
      m_window(std::make_unique<FocusReadingWindow>(m_settings))
{
    connect(m_window.get(), &FocusReadingWindow::Closed, this, &LiveFocusReading::Stop);
    connect(m_window.get(), &FocusReadingWindow::TurnGuideRequested, this,
            &LiveFocusReading::TurnGuide);
    connect(m_window.get(), &FocusReadingWindow::LogRequested, this, &LiveFocusReading::SetLog);
    connect(m_window.get(), &FocusReadingWindow::WentSilent, this, &LiveFocusReading::WentSilent);
    // Readings in another unit are not plotted or averaged with these.
    m_settings.Subscribe(
        [this](reading::SettingChange change)
        {
            if (change == reading::SettingChange::ViewZoom)
                m_history.Clear();
        });
    m_cues = new FocusCues(this);
    m_window->AddSection(m_cues->Bar());
    if (!logPath.isEmpty())
        SetLog(logPath);
    AddCameraSource();
    if (capture)
    {
        // The panel is moved off what is read just before this; until the window manager has
        // carried that out, it may still show where it opened, where it is not masked.
        QElapsedTimer started;
        started.start();
        auto target = [this, started]() -> std::optional<reading::ReadingTarget>
        {
            // The screen is not read while a camera is the source.
            if (!ScreenChosen() || started.elapsed() < WindowsSettleMs)
                return std::nullopt;
            std::optional<reading::ReadingTarget> target = TargetUnderGuide();
            NoteGuideShown(target.has_value());
            return target;
        };
        m_session = std::make_unique<reading::ReadingSession>(std::move(capture), target);
        connect(m_session.get(), &reading::ReadingSession::ReadingReady, this,
                &LiveFocusReading::Received);
    }
    else
        m_window->ShowCaptureImpossible(whyNoCapture);
    PlaceWindows();
    m_window->show();
}

LiveFocusReading::~LiveFocusReading()
{
    // The worker first: nothing may arrive for a window being taken down.
    m_session.reset();
    m_folder.reset();
    m_camera.reset();
}

// ---- a camera as a second source -------------------------------------------------------------

void LiveFocusReading::AddCameraSource()
{
#ifdef SPARVEL_HAVE_CAMERA_WINDOW
    m_camera = std::make_unique<CameraFocusSource>(m_window.get(), m_settings);
    connect(m_camera.get(), &CameraFocusSource::ReadingReady, this, &LiveFocusReading::Received);
    // One source's readings are not plotted or averaged with the other's, nor the loop's
    // readings at one position with those at another.
    connect(m_camera.get(), &CameraFocusSource::SourceChanged, this,
            [this]
            {
                m_history.Clear();
                m_spikeAngle.reset();
            });
    // The loop's readings at earlier positions stay on the plot; the mean starts again, as
    // it does when the sign starts afresh.
    connect(m_camera.get(), &CameraFocusSource::FocuserMoved, this,
            [this] { m_history.RestartMean(); });
    connect(m_camera.get(), &CameraFocusSource::SignAfresh, this,
            [this] { m_history.RestartMean(); });
    connect(m_camera.get(), &CameraFocusSource::AutofocusStarted, this,
            [this] { m_history.Clear(); });
    // A camera's reading ended by choosing the screen is no news of the screen's.
    connect(m_camera.get(), &CameraFocusSource::ReadingEnded, this,
            [this](const QString &why)
            {
                if (m_camera->CameraChosen())
                    SourceStopped(why);
            });
    connect(m_camera.get(), &CameraFocusSource::FieldReady, this,
            [this](const CameraField &field)
            {
                if (m_publishField)
                    m_publishField(FieldJson(field), QByteArray::fromStdString(
                                                         field::FieldPicturePng({field.width,
                                                                                 field.height,
                                                                                 field.stars.stars,
                                                                                 field.map,
                                                                                 {},
                                                                                 std::nullopt,
                                                                                 std::nullopt})));
            });
    // A folder's frames beside the camera's, chosen in the same row.
    m_folder = std::make_unique<FolderFocusSource>(m_window.get(), m_camera->Panel());
    connect(m_folder.get(), &FolderFocusSource::ReadingReady, this, &LiveFocusReading::Received);
    connect(m_folder.get(), &FolderFocusSource::SignAfresh, this,
            [this] { m_history.RestartMean(); });
    connect(m_folder.get(), &FolderFocusSource::SourceChanged, this,
            [this]
            {
                m_history.Clear();
                m_spikeAngle.reset();
            });
    connect(m_folder.get(), &FolderFocusSource::WatchEnded, this,
            [this]
            {
                if (m_folder->Chosen())
                    SourceStopped(tr("the folder is no longer watched."));
            });
#endif
}

bool LiveFocusReading::ScreenChosen() const
{
#ifdef SPARVEL_HAVE_CAMERA_WINDOW
    return !m_camera || m_camera->Panel()->ScreenChosen();
#else
    return true;
#endif
}

// ---- end of the camera source ----------------------------------------------------------------

// The panel opens beside the guide's centre, over what is read; in the reading mode it and the
// reading window go where they cover none of the largest square the reading may grow to.
// The overlay and the guide stay where they are.
void LiveFocusReading::PlaceWindows()
{
    m_window->adjustSize();
    const QScreen *screen = QGuiApplication::primaryScreen();
    QWidget *overlay = m_guideWindows.overlay;
    if (!screen || !overlay)
        return;
    const QRect available = screen->availableGeometry();
    const QRect mustStayClear = reading::ReadingSquare(overlay->geometry(), CircleRadius(1.0));
    const QRect betterClear = reading::LargestReadingSquare(overlay->geometry(), CircleRadius(1.0));
    QList<QRect> taken;
    if (QWidget *panelWindow = m_guideWindows.panel)
    {
        const QSize panel = FrameSize(panelWindow);
        const QPoint at = reading::PlaceClear(panel, available, mustStayClear, betterClear, {});
        MoveFrameTo(panelWindow, at);
        taken << QRect(at, panel);
    }
    m_window->move(reading::PlaceClear(FrameSize(m_window.get()), available, mustStayClear,
                                       betterClear, taken));
}

// The guide's circle as its size step makes it, in device pixels at `factor`.
int LiveFocusReading::CircleRadius(double factor) const
{
    const int height = guide::CircleSizeAt(m_guide.SizeStep(), guide::StartCircle).height;
    return static_cast<int>(std::lround(height / 2.0 * factor));
}

std::optional<reading::ReadingTarget> LiveFocusReading::TargetUnderGuide() const
{
    const QWidget *guideWindow = m_guideWindows.overlay;
    if (!guideWindow || !guideWindow->isVisible())
        return std::nullopt;
    const double factor = guideWindow->devicePixelRatioF();
    const QRect overlay = ToDevicePixels(guideWindow->geometry(), factor);
    const int radius = CircleRadius(factor);
    reading::ReadingTarget target;
    target.square = reading::ReadingSquare(overlay, radius);
    target.largest = reading::LargestReadingSquare(overlay, radius);
    if (m_guideWindows.overlayShape)
        target.own = m_guideWindows.overlayShape().translated(overlay.topLeft());
    const std::pair<const QWidget *, QString> windows[] = {
        {m_guideWindows.panel, QObject::tr("Control Panel")},
        {m_window.get(), QObject::tr("Focus Reading")}};
    for (const auto &[window, name] : windows)
        if (window && window->isVisible() && !window->isMinimized())
        {
            const QRect frame = ToDevicePixels(window->frameGeometry(), factor);
            target.own += frame;
            target.windows.push_back({name, frame});
        }
    target.starHint =
        QPointF(overlay.x() + overlay.width() / 2.0, overlay.y() + overlay.height() / 2.0);
    return target;
}

// One telescope, one sign: each reading of the screen is put on the central spike's angle
// nearest the last one (the camera source does the same for its frames). The screen is read
// ten times a second, so a star gone for seconds is taken for lost.
void LiveFocusReading::FollowSpikeAngle(reading::LiveReading &result)
{
    if (const std::optional<std::string> afresh =
            m_spikeAngle.follow(result.reading, result.capturedAtMs / 1000.0))
    {
        qInfo("sparvel-mask-guide: the sign starts afresh: %s", afresh->c_str());
        m_history.RestartMean();
    }
}

void LiveFocusReading::Received(const reading::LiveReading &received)
{
    reading::LiveReading result = received;
    if (result.captured && ScreenChosen())
        FollowSpikeAngle(result);
    InCurrentUnit(result);
    Record(result, true);
}

void LiveFocusReading::InCurrentUnit(reading::LiveReading &result) const
{
    if (!ScreenChosen())
        result.unit = reading::ErrorUnit::CameraPixels;
    else
        ToCameraPixels(result, m_settings.ViewZoom());
}

void LiveFocusReading::SourceStopped(const QString &why)
{
    reading::LiveReading ended =
        SourceEnded(reading::SourceState::Stopped, why, QDateTime::currentMSecsSinceEpoch());
    InCurrentUnit(ended);
    Record(ended, true);
}

// The window says so itself, and counts the seconds on.
void LiveFocusReading::WentSilent(double seconds)
{
    reading::LiveReading silent =
        SourceEnded(reading::SourceState::Silent, QString::number(seconds, 'f', 1),
                    QDateTime::currentMSecsSinceEpoch());
    InCurrentUnit(silent);
    Record(silent, false);
}

void LiveFocusReading::NoteGuideShown(bool shown)
{
    if (shown || !m_guideShown)
    {
        m_guideShown = shown;
        return;
    }
    m_guideShown = false;
    // Asked while a frame is being handed out: said once that is done.
    QMetaObject::invokeMethod(
        this,
        [this]
        {
            if (ScreenChosen())
                SourceStopped(tr("the guide is not on the screen, so nothing under it is read."));
        },
        Qt::QueuedConnection);
}

void LiveFocusReading::Record(const reading::LiveReading &result, bool show)
{
    const bool ok = result.captured && result.reading.ok();
    // What was read before a source was lost is not averaged into a verdict of now.
    if (SourceLost(result))
        m_history.RestartMean();
    m_history.Add(result.capturedAtMs, ok ? std::optional(result.reading.focusError) : std::nullopt,
                  result.reading.phiCentral);
    const std::optional<double> mean = m_history.MeanOfLast(m_settings.MeanCount());
    if (show)
        m_window->Show(result, m_history, mean);
    m_cues->Received(result, mean, m_settings.Tolerance());
    const bool picture = PublishPicture(result);
    record::ReadingRecord read =
        LiveRecord(result, {mean, m_settings.MeanCount(), m_settings.Tolerance()});
    read.picture = picture;
    read.whichWay = m_cues->KnownWay();
    read.whichWayWords = m_cues->KnownDirection().toStdString();
    if (m_publish)
        m_publish(record::RecordJson(read));
    if (m_log.IsOpen())
    {
        const bool written = m_log.Write(read);
        // Shown once when it starts failing and once when it works again, not on every frame.
        if (written != m_logWorking)
            m_window->ShowLog(m_log.Path(), m_log.Error());
        m_logWorking = written;
    }
}

void LiveFocusReading::PublishTo(std::function<void(const QJsonObject &)> publish)
{
    m_publish = std::move(publish);
}

void LiveFocusReading::PublishFieldsTo(
    std::function<void(const QJsonObject &, const QByteArray &)> publish)
{
    m_publishField = std::move(publish);
}

void LiveFocusReading::PublishPicturesTo(std::function<void(const QByteArray &)> publish)
{
    m_publishPicture = std::move(publish);
}

// Before the reading, so that a page fetching the picture for it gets this one. A frame that
// gave no picture keeps the last (a failed download), unless the source is lost.
bool LiveFocusReading::PublishPicture(const reading::LiveReading &result)
{
    if (!m_publishPicture)
        return false;
    if (result.crop)
    {
        m_publishPicture(DrawnPng(*result.crop, reading::Stretch::Auto, ServedPictureSide));
        m_pictureServed = true;
    }
    else if (m_pictureServed && (SourceLost(result) || ScreenChosen()))
    {
        m_publishPicture(QByteArray());
        m_pictureServed = false;
    }
    return m_pictureServed;
}

// The guide redraws at the new angle and the panel's sliders follow it.
void LiveFocusReading::TurnGuide(double phiCentral)
{
    const reading::SliderPositions sliders = reading::SlidersForSpike(phiCentral);
    m_guide.SetAngle(sliders.coarse, sliders.fineTenths);
}

void LiveFocusReading::SetLog(const QString &path)
{
    if (path.isEmpty())
    {
        m_log.Close();
        m_window->ShowLog(QString(), QString());
        return;
    }
    m_logWorking = m_log.Open(path);
    m_window->ShowLog(m_log.IsOpen() ? path : QString(), m_log.Error());
}

void LiveFocusReading::Stop()
{
    m_session.reset();
    m_folder.reset();
    m_camera.reset();
    // The server and the log outlive the window: neither keeps its last reading as current.
    SourceStopped(tr("the Focus Reading window was closed."));
    m_cues->Stop();
    m_log.Close();
}

} // namespace live
