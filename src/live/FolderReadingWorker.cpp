/*
 * Reads the focus from each file the watcher reports as complete, and emits the outcome, good or
 * bad, as one FolderFrame. Watch creates the watcher on the thread it runs on, so it must be
 * called on the worker's thread for the reading to happen there. The watcher's signal leads to
 * Read, which gathers header, reading and star crop before FrameRead goes out.
 */
#include "live/FolderReadingWorker.h"

#include "focus/FocusReader.h"
#include "imagefiles/ImageFileReader.h"
#include "watch/FolderWatcher.h"

#include <QDateTime>
#include <QFileInfo>
#include <QStringList>

namespace live
{

// Defined here, where FolderWatcher is a complete type: the header only declares it, and the
// unique_ptr must be able to delete it.
FolderReadingWorker::FolderReadingWorker() = default;
FolderReadingWorker::~FolderReadingWorker() = default;

void FolderReadingWorker::Watch(const QString &folder)
{
    m_watcher = std::make_unique<watch::FolderWatcher>(folder);
    // Connected before start, so that nothing reported while it starts is missed.
    connect(m_watcher.get(), &watch::FolderWatcher::fileComplete, this, &FolderReadingWorker::Read);
    connect(m_watcher.get(), &watch::FolderWatcher::notice, this, &FolderReadingWorker::Problem);
    if (const QString problem = m_watcher->start(); !problem.isEmpty())
    {
        m_watcher.reset();
        emit Problem(problem);
        return;
    }
    emit Watching(folder);
}

void FolderReadingWorker::StopWatching()
{
    m_watcher.reset();
}

void FolderReadingWorker::Read(const QString &path)
{
    FolderFrame frame;
    frame.path = path;
    // The time the reading begins, not the time of the exposure or of the file.
    frame.live.capturedAtMs = QDateTime::currentMSecsSinceEpoch();
    frame.live.origin = record::Source::Folder;
    frame.live.file = path;
    const imagefiles::ImageFileResult file = imagefiles::ReadImageFile(path);
    if (file.ok())
    {
        frame.header = imagefiles::ReadFrameHeader(file.keywords);
        frame.live.captured = true;
        frame.live.reading = focus::ReadFocus(file.image, focus::ReadOptions{});
        frame.live.unit = reading::ErrorUnit::CameraPixels;
        frame.live.crop = reading::CropAroundStar(file.image, frame.live.reading);
    }
    else
    {
        // An unreadable file is still sent on, with captured left false, so the window can say
        // why.
        frame.live.captureProblem = QString::fromStdString(file.error);
    }
    // Worded last, since the words draw on the header, the reading and the problem set above.
    frame.live.statusWords = FolderFrameWords(frame);
    emit FrameRead(frame);
}

QString FolderFrameWords(const FolderFrame &frame)
{
    const QString name = QFileInfo(frame.path).fileName();
    if (!frame.live.captured)
        return QObject::tr("%1: not read: %2").arg(name, frame.live.captureProblem);
    QStringList said;
    const imagefiles::FrameHeader &header = frame.header;
    if (header.filter)
        said << QObject::tr("filter %1").arg(QString::fromStdString(*header.filter));
    if (header.focuserPosition)
        said << QObject::tr("focuser at %1").arg(*header.focuserPosition, 0, 'f', 0);
    if (header.focuserTemperature)
        said << QStringLiteral("%1 °C").arg(*header.focuserTemperature, 0, 'f', 1);
    if (header.exposureSeconds)
        said << QStringLiteral("%1 s").arg(*header.exposureSeconds);
    // For example "a.fits (filter R, focuser at 12500, -4.5 °C, 30 s)"; a header without any of
    // these leaves the bare name.
    const QString what = said.isEmpty() ? name : name + " (" + said.join(", ") + ")";
    if (frame.live.reading.ok())
        return what;
    const std::string &message = frame.live.reading.message;
    return QObject::tr("%1: no reading (%2)")
        .arg(what, message.empty() ? QString(focus::StatusName(frame.live.reading.status))
                                   : QString::fromStdString(message));
}

} // namespace live
