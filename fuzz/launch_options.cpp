// sparvel-mask-guide's command line, the arguments split from the input at NUL bytes.

#include "FuzzInput.h"
#include "reading/LaunchOptions.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzinput::StartQt();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QStringList arguments = fuzzinput::Arguments("sparvel-mask-guide", data, size);
    const reading::LaunchOptions options =
        reading::ParseLaunchOptions(arguments, "1.0.0", "built with: everything\n");
    if (options.exitNow)
        fuzzinput::Require(!options.output.isEmpty() &&
                               (options.exitStatus == 0 || options.exitStatus == 2),
                           "an early end says something and ends with 0 or 2");
    else
        fuzzinput::Require(options.output.isEmpty(), "a start prints nothing");
    if (options.serveAt.size() > 0 || options.logPath.size() > 0)
        fuzzinput::Require(options.focusReading, "--serve and --log come with --focus-reading");
    return 0;
}
