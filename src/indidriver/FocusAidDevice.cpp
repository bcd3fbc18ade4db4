#include "indidriver/FocusAidDevice.h"

#include "indidriver/DeviceTexts.h"
#include "devices/ServerAddress.h"
#include "indidriver/ServerFrameListener.h"
#include "indidriver/SnoopedBlob.h"
#include "indidriver/StderrLineClipper.h"

#include <cmath>
#include <cstring>
#include <indicom.h>
#include <limits>

namespace indidriver
{

namespace
{

constexpr const char *kOptionsTab = "Options";
constexpr const char *kReadingTab = "Main Control";
constexpr const char *kDefaultCamera = "CCD Simulator";
constexpr double kNoNumber = std::numeric_limits<double>::quiet_NaN();

enum OpticsElement
{
    kPixelSize,
    kFocalRatio,
};

enum ReadingElement
{
    kError,
    kSigma,
    kMean,
    kMeanSigma,
    kPhi,
    kDefocus,
    kDefocusSigma,
    kFrame,
    kReadingElements,
};

enum StatusElement
{
    kStatus,
    kReason,
    kVerdict,
    kReasonCode,
    kStatusElements,
};

bool Named(const char *a, const char *b)
{
    return a && b && std::strcmp(a, b) == 0;
}

// The value of the named element in a snooped def/set vector, if it carries one.
std::optional<std::string> ElementText(XMLEle *root, const char *element)
{
    for (XMLEle *e = nextXMLEle(root, 1); e; e = nextXMLEle(root, 0))
        if (Named(findXMLAttValu(e, "name"), element))
            return std::string(pcdataXMLEle(e));
    return std::nullopt;
}

std::optional<double> ElementNumber(XMLEle *root, const char *element)
{
    const std::optional<std::string> text = ElementText(root, element);
    double value = 0;
    if (!text || f_scansexa(text->c_str(), &value) < 0 || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// INDI 1.9's server takes an entity at the very start of a text's value for text, and so
// escapes it again: clients would show "&apos;" for the quote a reason starts with when it
// names the camera. Such a reason is worded so that it does not start with one.
std::string ForTextValue(const std::string &text)
{
    if (text.empty() || std::strchr("'\"&<>", text.front()) == nullptr)
        return text;
    return text.front() == '\'' ? "camera " + text : "reason: " + text;
}

// Zero in a setting means "not set": the header or the camera says it, or nobody does.
std::optional<double> Setting(double value)
{
    return value > 0 ? std::optional(value) : std::nullopt;
}

} // namespace

FocusAidDevice::FocusAidDevice()
{
    setVersion(SPARVEL_DRIVER_MAJOR, SPARVEL_DRIVER_MINOR);
}

FocusAidDevice::~FocusAidDevice() = default;

const char *FocusAidDevice::getDefaultName()
{
    return "Sparvel Focus";
}

bool FocusAidDevice::initProperties()
{
    INDI::DefaultDevice::initProperties();
    setDriverInterface(AUX_INTERFACE);
    initSettings();
    initReading();
    addDebugControl();
    return true;
}

void FocusAidDevice::initSettings()
{
    IUFillText(&activeCcdText_[0], "ACTIVE_CCD", "Camera", kDefaultCamera);
    IUFillTextVector(&activeDevices_, activeCcdText_, 1, getDeviceName(), "ACTIVE_DEVICES",
                     "Snoop devices", kOptionsTab, IP_RW, 60, IPS_IDLE);
    const std::string defaultServer =
        devices::ServerAddress{"localhost", devices::kIndiDefaultPort}.text();
    IUFillText(&serverText_[0], "ADDRESS", "This server (host:port)", defaultServer.c_str());
    IUFillTextVector(&server_, serverText_, 1, getDeviceName(), "FOCUS_SERVER", "INDI server",
                     kOptionsTab, IP_RW, 60, IPS_IDLE);
    IUFillNumber(&opticsNumbers_[kPixelSize], "PIXEL_SIZE_UM", "Pixel size (um, 0: camera's)",
                 "%.2f", 0, 100, 0, 0);
    IUFillNumber(&opticsNumbers_[kFocalRatio], "FOCAL_RATIO", "Focal ratio (0: unknown)", "%.2f", 0,
                 100, 0, 0);
    IUFillNumberVector(&optics_, opticsNumbers_, 2, getDeviceName(), "FOCUS_OPTICS", "Optics",
                       kOptionsTab, IP_RW, 60, IPS_IDLE);
    IUFillNumber(&meanNumbers_[0], "FRAMES", "Frames", "%.0f", 1, 1000, 1, reader_.meanFrames());
    IUFillNumberVector(&mean_, meanNumbers_, 1, getDeviceName(), "FOCUS_MEAN", "Mean over",
                       kOptionsTab, IP_RW, 60, IPS_IDLE);
}

void FocusAidDevice::initReading()
{
    const struct
    {
        const char *name;
        const char *label;
        const char *format;
    } elements[kReadingElements] = {
        {"ERROR_PX", "Focus error (px)", "%.3f"},
        {"SIGMA_PX", "Sigma (px)", "%.3f"},
        {"MEAN_PX", "Mean error (px)", "%.3f"},
        {"MEAN_SIGMA_PX", "Mean's sigma (px)", "%.3f"},
        {"PHI_DEG", "Central spike (deg)", "%.2f"},
        {"DEFOCUS_UM", "Defocus (um)", "%.1f"},
        {"DEFOCUS_SIGMA_UM", "Defocus sigma (um)", "%.1f"},
        {"FRAME", "Frames read", "%.0f"},
    };
    for (int i = 0; i < kReadingElements; ++i)
        IUFillNumber(&readingNumbers_[i], elements[i].name, elements[i].label, elements[i].format,
                     -1e9, 1e9, 0, i == kFrame ? 0 : kNoNumber);
    IUFillNumberVector(&reading_, readingNumbers_, kReadingElements, getDeviceName(),
                       "FOCUS_READING", "Reading", kReadingTab, IP_RO, 0, IPS_IDLE);
    IUFillText(&statusTexts_[kStatus], "STATUS", "Status", "");
    IUFillText(&statusTexts_[kReason], "REASON", "Reason", "");
    IUFillText(&statusTexts_[kVerdict], "VERDICT", "Verdict", "");
    IUFillText(&statusTexts_[kReasonCode], "REASON_CODE", "Reason code", "");
    IUFillTextVector(&status_, statusTexts_, kStatusElements, getDeviceName(), "FOCUS_STATUS",
                     "Status", kReadingTab, IP_RO, 0, IPS_IDLE);
}

// The settings are there before the device is connected, as ACTIVE_DEVICES is on every
// driver that snoops, so that a client can set the camera first.
void FocusAidDevice::ISGetProperties(const char *dev)
{
    INDI::DefaultDevice::ISGetProperties(dev);
    if (dev && !Named(dev, getDeviceName()))
        return;
    defineProperty(&activeDevices_);
    defineProperty(&server_);
    defineProperty(&optics_);
    defineProperty(&mean_);
    // Once: a later client's getProperties must not undo what was set since.
    if (configLoaded_)
        return;
    configLoaded_ = true;
    loadConfig(true, "ACTIVE_DEVICES");
    loadConfig(true, "FOCUS_SERVER");
    loadConfig(true, "FOCUS_OPTICS");
    loadConfig(true, "FOCUS_MEAN");
    watchCamera(activeCcdText_[0].text ? activeCcdText_[0].text : "");
}

bool FocusAidDevice::updateProperties()
{
    INDI::DefaultDevice::updateProperties();
    if (isConnected())
    {
        forgetReading();
        defineProperty(&reading_);
        defineProperty(&status_);
        if (uploadLocal_)
            sayFramesStayOnTheServer();
    }
    else
    {
        deleteProperty(reading_.name);
        deleteProperty(status_.name);
    }
    return true;
}

bool FocusAidDevice::Connect()
{
    framesRead_ = 0;
    reader_.restart();
    watchCamera(activeCcdText_[0].text ? activeCcdText_[0].text : "");
#if INDI_VERSION_MAJOR < 2
    // This libindi's server passes snooped frames in shared memory: listen as a client at once,
    // so that the first frame is read too.
    listenAsClient();
#endif
    return true;
}

bool FocusAidDevice::Disconnect()
{
    if (listener_)
        listener_->stop();
    return true;
}

bool FocusAidDevice::saveConfigItems(FILE *fp)
{
    INDI::DefaultDevice::saveConfigItems(fp);
    IUSaveConfigText(fp, &activeDevices_);
    IUSaveConfigText(fp, &server_);
    IUSaveConfigNumber(fp, &optics_);
    IUSaveConfigNumber(fp, &mean_);
    return true;
}

bool FocusAidDevice::ISNewText(const char *dev, const char *name, char *texts[], char *names[],
                               int n)
{
    if (Named(dev, getDeviceName()) && Named(name, activeDevices_.name))
    {
        IUUpdateText(&activeDevices_, texts, names, n);
        activeDevices_.s = IPS_OK;
        IDSetText(&activeDevices_, nullptr);
        watchCamera(activeCcdText_[0].text ? activeCcdText_[0].text : "");
        return true;
    }
    if (Named(dev, getDeviceName()) && Named(name, server_.name))
    {
        const std::string before = serverText_[0].text ? serverText_[0].text : "";
        IUUpdateText(&server_, texts, names, n);
        const bool valid =
            devices::ParseServerAddress(serverText_[0].text, devices::kIndiDefaultPort).has_value();
        server_.s = valid ? IPS_OK : IPS_ALERT;
        if (!valid)
            IUSaveText(&serverText_[0], before.c_str());
        IDSetText(&server_, valid ? nullptr : "not an address: give host or host:port");
        if (valid && listener_ && listener_->running())
            listenAsClient(); // again, at the new address
        return valid;
    }
    return INDI::DefaultDevice::ISNewText(dev, name, texts, names, n);
}

bool FocusAidDevice::ISNewNumber(const char *dev, const char *name, double values[], char *names[],
                                 int n)
{
    if (Named(dev, getDeviceName()) && (Named(name, optics_.name) || Named(name, mean_.name)))
    {
        INumberVectorProperty &property = Named(name, optics_.name) ? optics_ : mean_;
        if (IUUpdateNumber(&property, values, names, n) < 0)
            return false; // out of range, which libindi has told the client
        applySettings();
        property.s = IPS_OK;
        IDSetNumber(&property, nullptr);
        return true;
    }
    return INDI::DefaultDevice::ISNewNumber(dev, name, values, names, n);
}

void FocusAidDevice::applySettings()
{
    reader_.setPixelSizeMicrons(Setting(opticsNumbers_[kPixelSize].value));
    reader_.setFocalRatio(Setting(opticsNumbers_[kFocalRatio].value));
    reader_.setMeanFrames(static_cast<int>(std::lround(meanNumbers_[0].value)));
}

// INDI has no way to stop snooping: a camera given up on is only told to send no more
// frames, and its messages are passed over by name.
void FocusAidDevice::watchCamera(const std::string &camera)
{
    applySettings();
    if (camera == camera_)
        return;
    if (!camera_.empty())
        IDSnoopBLOBs(camera_.c_str(), nullptr, B_NEVER);
    camera_ = camera;
    sensorPixelMicrons_ = 0.0;
    binning_ = 1.0;
    uploadLocal_ = false;
    reader_.restart();
    if (isConnected())
    {
        // The last camera's reading is not this one's.
        forgetReading();
        IDSetNumber(&reading_, nullptr);
        IDSetText(&status_, nullptr);
    }
    if (camera_.empty())
        return;
    IDSnoopDevice(camera_.c_str(), "CCD_INFO");
    IDSnoopDevice(camera_.c_str(), "CCD_BINNING");
    IDSnoopDevice(camera_.c_str(), "UPLOAD_MODE");
    IDSnoopDevice(camera_.c_str(), "CCD1");
    // Also, not Only: the camera's pixel size and upload mode come as ordinary messages.
    IDSnoopBLOBs(camera_.c_str(), "CCD1", B_ALSO);
    if (listener_ && listener_->running())
        listenAsClient(); // the new camera's frames
}

bool FocusAidDevice::ISSnoopDevice(XMLEle *root)
{
    if (!Named(findXMLAttValu(root, "device"), camera_.c_str()))
        return INDI::DefaultDevice::ISSnoopDevice(root);
    const char *name = findXMLAttValu(root, "name");
    if (Named(name, "CCD_INFO") || Named(name, "CCD_BINNING"))
        takeCameraNumbers(root);
    else if (Named(name, "UPLOAD_MODE"))
        takeUploadMode(root);
    else if (Named(name, "CCD1") && Named(tagXMLEle(root), "setBLOBVector"))
        readBlob(root);
    return true;
}

void FocusAidDevice::takeCameraNumbers(XMLEle *root)
{
    // Some cameras give only the pixel's width.
    if (const std::optional<double> pixel = ElementNumber(root, "CCD_PIXEL_SIZE"))
        sensorPixelMicrons_ = *pixel;
    else if (const std::optional<double> width = ElementNumber(root, "CCD_PIXEL_SIZE_X"))
        sensorPixelMicrons_ = *width;
    if (const std::optional<double> binning = ElementNumber(root, "HOR_BIN"))
        binning_ = *binning;
}

std::optional<double> FocusAidDevice::cameraPixelMicrons() const
{
    if (!(sensorPixelMicrons_ > 0))
        return std::nullopt;
    return sensorPixelMicrons_ * (binning_ >= 1 ? binning_ : 1.0);
}

// A camera that only saves its frames on the server sends none to read: say so at once.
void FocusAidDevice::takeUploadMode(XMLEle *root)
{
    const std::optional<std::string> local = ElementText(root, "UPLOAD_LOCAL");
    if (!local)
        return;
    uploadLocal_ = local->rfind("On", 0) == 0;
    if (uploadLocal_ && isConnected())
        sayFramesStayOnTheServer();
}

void FocusAidDevice::sayFramesStayOnTheServer()
{
    publishNoReading("no_frames", "'" + camera_ + "' only saves its frames on the server " +
                                      "(UPLOAD_MODE is Local); set it to Client or Both");
}

void FocusAidDevice::readBlob(XMLEle *root)
{
    if (!isConnected() || (listener_ && listener_->running()))
        return; // the listener reads the frames
    const SnoopedMessage snooped = BlobFromSnoop(root);
    switch (snooped.kind)
    {
    case SnoopedMessage::Kind::NoFrame:
        return;
    case SnoopedMessage::Kind::Attached:
        LOG_INFO("The server passes snooped frames in shared memory, which a driver cannot read: "
                 "reading them as a client of the server at FOCUS_SERVER instead.");
        listenAsClient();
        return;
    case SnoopedMessage::Kind::Broken:
    {
        devices::CameraFrame frame;
        frame.outcome = devices::CameraFrame::Outcome::Undecodable;
        frame.message = snooped.problem;
        readFrame(frame);
        return;
    }
    case SnoopedMessage::Kind::Frame:
        readFrame(DecodeBlobFrame(camera_, snooped.blob, cameraPixelMicrons()));
        return;
    }
}

void FocusAidDevice::listenAsClient()
{
    const std::optional<devices::ServerAddress> address = devices::ParseServerAddress(
        serverText_[0].text ? serverText_[0].text : "", devices::kIndiDefaultPort);
    if (!listener_)
    {
        ClipStderrLines(); // the client's complaints would otherwise end the driver's log
        listener_ = std::make_unique<ServerFrameListener>([this](const devices::CameraFrame &frame)
                                                          { readFrame(frame); });
    }
    listener_->stop();
    if (!address || camera_.empty())
        return;
    // The frames come through the client: the server need not copy them into shared memory.
    IDSnoopBLOBs(camera_.c_str(), "CCD1", B_NEVER);
    listener_->start(*address, camera_);
}

void FocusAidDevice::readFrame(const devices::CameraFrame &frame)
{
    if (!isConnected())
        return;
    if (frame.outcome == devices::CameraFrame::Outcome::Failed)
    {
        publishNoReading("failed", frame.message);
        return;
    }
    ++framesRead_;
    publish(reader_.read(frame));
}

void FocusAidDevice::publish(const SeriesReading &reading)
{
    const focus::FocusReading &r = reading.report.reading;
    const bool ok = reading.hasReading();
    readingNumbers_[kError].value = ok ? r.focusError : kNoNumber;
    readingNumbers_[kSigma].value = ok ? r.focusErrorSigma : kNoNumber;
    readingNumbers_[kPhi].value = ok ? r.phiCentral : kNoNumber;
    readingNumbers_[kMean].value = reading.mean.value_or(kNoNumber);
    readingNumbers_[kMeanSigma].value = reading.meanSigma.value_or(kNoNumber);
    readingNumbers_[kDefocus].value =
        reading.report.defocus ? reading.report.defocus->microns : kNoNumber;
    readingNumbers_[kDefocusSigma].value =
        reading.report.defocus ? reading.report.defocus->sigmaMicrons : kNoNumber;
    readingNumbers_[kFrame].value = framesRead_;
    reading_.s = ok ? IPS_OK : IPS_ALERT;

    const DeviceTexts texts = DeviceTextsOf(RecordOfSeries(reading, framesRead_));
    IUSaveText(&statusTexts_[kStatus], texts.status.c_str());
    IUSaveText(&statusTexts_[kReason], ForTextValue(texts.reason).c_str());
    IUSaveText(&statusTexts_[kVerdict], texts.verdict.c_str());
    IUSaveText(&statusTexts_[kReasonCode], texts.reasonCode.c_str());
    status_.s = reading_.s;
    IDSetText(&status_, nullptr);

    if (!ok)
        IDSetNumber(&reading_, "%s", reading.reason.c_str());
    else if (reading.signAfresh)
        IDSetNumber(&reading_, "the sign starts afresh: %s", reading.signAfresh->c_str());
    else
        IDSetNumber(&reading_, nullptr);
}

// A new session shows nothing of the last one's frames, and says what it waits for: a status
// left empty would look like a device that does nothing.
void FocusAidDevice::forgetReading()
{
    for (int i = 0; i < kFrame; ++i)
        readingNumbers_[i].value = kNoNumber;
    readingNumbers_[kFrame].value = 0;
    reading_.s = IPS_IDLE;
    IUSaveText(&statusTexts_[kStatus], camera_.empty() ? "no_camera" : "waiting");
    IUSaveText(&statusTexts_[kReason],
               camera_.empty() ? "no camera set: name it in ACTIVE_DEVICES"
                               : ("waiting for a frame from the camera '" + camera_ + "'").c_str());
    IUSaveText(&statusTexts_[kVerdict], "");
    IUSaveText(&statusTexts_[kReasonCode], camera_.empty() ? "no_camera" : "not_started");
    status_.s = camera_.empty() ? IPS_ALERT : IPS_BUSY;
}

void FocusAidDevice::publishNoReading(const char *status, const std::string &reason)
{
    for (int i = 0; i < kFrame; ++i)
        readingNumbers_[i].value = kNoNumber;
    reading_.s = IPS_ALERT;
    IUSaveText(&statusTexts_[kStatus], status);
    IUSaveText(&statusTexts_[kReason], ForTextValue(reason).c_str());
    IUSaveText(&statusTexts_[kVerdict], "");
    IUSaveText(&statusTexts_[kReasonCode], status);
    status_.s = IPS_ALERT;
    IDSetText(&status_, nullptr);
    IDSetNumber(&reading_, "%s", reason.c_str());
}

} // namespace indidriver
