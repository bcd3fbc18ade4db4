#include "focuscli/FocusCommand.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <cstdio>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>

// A sanitizer build keeps the standard error open: its reports are written there, and a
// failure without them could not be told apart.
#if (defined(__unix__) || defined(__APPLE__)) && !defined(__SANITIZE_ADDRESS__)
#include <fcntl.h>
#include <unistd.h>
#define SPARVEL_CAN_SILENCE_STDERR 1
#endif

namespace
{

// The image decoders report damage in a file on their own, several lines of it: libpng
// prints straight to the standard error, the Qt plugins through Qt's messages. The command
// already says in one line why a file could not be read, so both are kept out of sight while
// files are read, and the command's own messages are shown afterwards.
class QuietDecoders
{
  public:
    QuietDecoders()
    {
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
#ifdef SPARVEL_CAN_SILENCE_STDERR
        std::fflush(stderr);
        savedStderr_ = dup(STDERR_FILENO);
        const int nowhere = open("/dev/null", O_WRONLY);
        if (savedStderr_ >= 0 && nowhere >= 0)
            dup2(nowhere, STDERR_FILENO);
        if (nowhere >= 0)
            close(nowhere);
#endif
    }
    ~QuietDecoders()
    {
#ifdef SPARVEL_CAN_SILENCE_STDERR
        std::fflush(stderr);
        if (savedStderr_ >= 0)
        {
            dup2(savedStderr_, STDERR_FILENO);
            close(savedStderr_);
        }
#endif
        qInstallMessageHandler(nullptr);
    }
    // A line the user needs while the command runs (where the readings are served), past the
    // silenced standard error.
    void say(const std::string &line) const
    {
        const std::string text = line + "\n";
#ifdef SPARVEL_CAN_SILENCE_STDERR
        const int fd = savedStderr_ >= 0 ? savedStderr_ : STDERR_FILENO;
        [[maybe_unused]] const ssize_t written = write(fd, text.data(), text.size());
#else
        std::cerr << text << std::flush;
#endif
    }
    QuietDecoders(const QuietDecoders &) = delete;
    QuietDecoders &operator=(const QuietDecoders &) = delete;

  private:
    int savedStderr_ = -1;
};

// The map's picture has text, which needs a graphical application; it draws off screen, so
// that it works without a display. A served field map is drawn too. Everything else keeps
// the plain one.
bool DrawsAPicture(int argc, char *argv[])
{
    bool field = false, served = false;
    for (int i = 1; i < argc; ++i)
    {
        const std::string_view arg = argv[i];
        if (arg == "--")
            break;
        if (arg == "--map" || arg.substr(0, 6) == "--map=")
            return true;
        field = field || arg == "--field";
        served = served || arg == "--serve" || arg.substr(0, 8) == "--serve=";
    }
    return field && served;
}

} // namespace

int main(int argc, char *argv[])
{
    std::unique_ptr<QCoreApplication> application;
    if (DrawsAPicture(argc, argv))
    {
#ifndef _WIN32
        // No display needed: Windows' own platform draws without one, elsewhere offscreen.
        qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
        application = std::make_unique<QGuiApplication>(argc, argv);
    }
    else
        application = std::make_unique<QCoreApplication>(argc, argv);
    QCoreApplication::setApplicationName("sparvel-focus");
    QCoreApplication::setApplicationVersion(SPARVEL_VERSION);
    std::ostringstream messages;
    int status = 0;
    {
        QuietDecoders quiet;
        focuscli::FocusCommand command(std::cout, messages);
        command.onNotice([&quiet](const std::string &line) { quiet.say(line); });
        status = command.run(QCoreApplication::arguments());
        std::cout.flush();
    }
    std::cerr << messages.str();
    return status;
}
