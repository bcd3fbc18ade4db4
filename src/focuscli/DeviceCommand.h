#pragma once

#include "focuscli/DeviceOptions.h"
#include "focuscli/FieldRun.h"
#include "focuscli/ReportJson.h"

#include <functional>
#include <optional>
#include <ostream>
#include <string>

namespace focuscli
{

// sparvel-focus with --indi or --alpaca: frames from a camera on the server, read as files
// are, or the closed loop with its focuser. Connection, device and option errors give status 2
// with a one-line message; Ctrl-C stops at once (the focuser's motion halted).
class DeviceCommand
{
  public:
    // A line the user needs while the command runs, such as that it now listens.
    using Notice = std::function<void(const std::string &)>;

    // Each reading also goes to `readings` when it is set; notices go to `say`, or else to `err`.
    DeviceCommand(std::ostream &out, std::ostream &err, ReadingSink readings = {}, Notice say = {});
    int run(const DeviceOptions &options);
    // From here on the frames are read as fields, each map also going to `fields` when set.
    void readFields(const FieldSettings &settings, FieldSink fields = {});

  private:
    int problem(const std::string &message);
    void notice(const std::string &line);

    std::ostream &out_;
    std::ostream &err_;
    ReadingSink readings_;
    Notice say_;
    std::optional<FieldSettings> field_;
    FieldSink fields_;
};

} // namespace focuscli
