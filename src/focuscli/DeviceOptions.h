#pragma once

#include "autofocus/AutofocusOptions.h"
#include "focuscli/ReadingJudge.h"
#include "record/ReadingRecord.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QString>
#include <optional>
#include <string>
#include <variant>

namespace focuscli
{

// What to do with a camera (and a focuser) on a device server.
struct DeviceOptions
{
    enum class Mode
    {
        Frames,          // take N exposures and read each
        Listen,          // read what the camera sends, expose nothing
        Autofocus,       // the closed loop
        MeasureBacklash, // the focuser's play, measured alone
    };
    enum class Backend
    {
        Indi,   // device names on an INDI server
        Alpaca, // device numbers on an ASCOM Alpaca server
    };
    Mode mode = Mode::Frames;
    Backend backend = Backend::Indi;
    std::string server;  // HOST[:PORT] as given
    std::string camera;  // INDI: the device's name; Alpaca: its number
    std::string focuser; // empty: none
    double exposureSeconds = 1.0;
    int frames = 1;
    std::optional<int> backlashSteps; // empty: auto (the focuser's own above 0, else measured)
    int rangeSteps = 5000;
    double tolerancePx = record::DefaultTolerancePx;
    bool toleranceGiven = false; // then each frame gets a verdict too
    std::optional<double> pixelSizeMicrons;
    std::optional<double> focalRatio;
    bool json = false;

    JudgingOptions judging() const
    {
        return {toleranceGiven ? std::optional(tolerancePx) : std::nullopt, pixelSizeMicrons,
                focalRatio};
    }
    // The closed loop's options, the optics among them for the result in micrometres.
    autofocus::AutofocusOptions loopOptions() const;
};

// The command line's device options: registered on the parser beside the file options, and
// read back with every value checked.
class DeviceOptionSet
{
  public:
    DeviceOptionSet();
    void addTo(QCommandLineParser &parser) const;

    // Whether any device option is given (the command then reads from a camera); the tolerance
    // and the optics are for files too.
    bool anyGiven(const QCommandLineParser &parser) const;
    // The tolerance and the optics alone, for files: empty, or what is wrong in one line.
    std::optional<QString> readJudging(const QCommandLineParser &parser,
                                       JudgingOptions &judging) const;
    // The options, or what is wrong with them, in one line.
    std::variant<DeviceOptions, QString> read(const QCommandLineParser &parser, bool json) const;

  private:
    std::optional<QString> readNumbers(const QCommandLineParser &parser,
                                       DeviceOptions &options) const;
    std::optional<QString> readMode(const QCommandLineParser &parser, DeviceOptions &options) const;
    std::optional<QString> readMeasureMode(const QCommandLineParser &parser,
                                           DeviceOptions &options) const;
    std::optional<QString> readServer(const QCommandLineParser &parser,
                                      DeviceOptions &options) const;

    QCommandLineOption indi_;
    QCommandLineOption alpaca_;
    QCommandLineOption camera_;
    QCommandLineOption focuser_;
    QCommandLineOption exposure_;
    QCommandLineOption frames_;
    QCommandLineOption listen_;
    QCommandLineOption autofocus_;
    QCommandLineOption backlash_;
    QCommandLineOption measureBacklash_;
    QCommandLineOption range_;
    QCommandLineOption tolerance_;
    QCommandLineOption pixelSize_;
    QCommandLineOption focalRatio_;
};

} // namespace focuscli
