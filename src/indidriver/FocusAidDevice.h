#pragma once

#include "indidriver/FrameSeriesReader.h"

#include <defaultdevice.h>
#include <memory>
#include <optional>
#include <string>

namespace indidriver
{

class ServerFrameListener;

// "Sparvel Focus", an INDI auxiliary device: it snoops the frames of the camera named in
// ACTIVE_DEVICES (whoever asks for them: Ekos, another client) and publishes the mask's
// focus reading of each in FOCUS_READING, with the reason in FOCUS_STATUS when a frame gives
// none. It never commands the camera. Where the server cannot pass snooped frames to a driver,
// it takes them as a client of the server named in FOCUS_SERVER.
class FocusAidDevice : public INDI::DefaultDevice
{
  public:
    FocusAidDevice();
    ~FocusAidDevice() override;

  protected:
    const char *getDefaultName() override;
    bool initProperties() override;
    void ISGetProperties(const char *dev) override;
    bool updateProperties() override;
    bool ISNewText(const char *dev, const char *name, char *texts[], char *names[], int n) override;
    bool ISNewNumber(const char *dev, const char *name, double values[], char *names[],
                     int n) override;
    bool ISSnoopDevice(XMLEle *root) override;
    bool saveConfigItems(FILE *fp) override;
    bool Connect() override;
    bool Disconnect() override;

  private:
    void initSettings();
    void initReading();
    void watchCamera(const std::string &camera);
    void takeCameraNumbers(XMLEle *root);
    void takeUploadMode(XMLEle *root);
    void sayFramesStayOnTheServer();
    void readBlob(XMLEle *root);
    void listenAsClient();
    void readFrame(const devices::CameraFrame &frame);
    void publish(const SeriesReading &reading);
    void forgetReading();
    void publishNoReading(const char *status, const std::string &reason);
    void applySettings();
    std::optional<double> cameraPixelMicrons() const;

    FrameSeriesReader reader_;
    std::unique_ptr<ServerFrameListener> listener_;
    std::string camera_; // the camera whose frames are read
    int framesRead_ = 0;
    bool configLoaded_ = false;
    double sensorPixelMicrons_ = 0.0;
    double binning_ = 1.0;
    bool uploadLocal_ = false;

    IText activeCcdText_[1]{};
    ITextVectorProperty activeDevices_{};
    IText serverText_[1]{};
    ITextVectorProperty server_{};
    INumber opticsNumbers_[2]{};
    INumberVectorProperty optics_{};
    INumber meanNumbers_[1]{};
    INumberVectorProperty mean_{};
    INumber readingNumbers_[8]{};
    INumberVectorProperty reading_{};
    IText statusTexts_[4]{};
    ITextVectorProperty status_{};
};

} // namespace indidriver
