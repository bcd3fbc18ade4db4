#include "MainForm.h"
#include "SparvelMaskControls.h"
#include "capture/OpenScreenCapture.h"
#include "forms/Application.h"
#include "forms/WindowSystem.h"
#include "reading/LaunchOptions.h"
#include "reading/LiveFocusReading.h"
#include "wayland/HideGuideButton.h"
#ifdef SPARVEL_HAVE_SERVE
#include "serve/ReadingBoard.h"
#include "serve/ReadingServer.h"
#include "serve/ServeAddress.h"
#endif

#include <cstdio>
#include <memory>
#include <optional>
#include <string>

namespace
{
QStringList Arguments(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

// What this build has, and what it lacks and why, as --version tells it.
QString BuildFeatures()
{
    QString text = QStringLiteral("built with: " SPARVEL_BUILT_WITH "\n");
    if (QStringLiteral(SPARVEL_BUILT_WITHOUT).size() > 0)
        text += QStringLiteral("built without: " SPARVEL_BUILT_WITHOUT "\n");
    return text;
}

std::unique_ptr<reading::LiveFocusReading> StartFocusReading(guide::GuideState &guide,
                                                             const QString &logPath)
{
    QString whyNot;
    std::unique_ptr<capture::ScreenCapture> screen = capture::OpenScreenCapture(whyNot);
    reading::GuideWindows windows{Form1, Form2,
                                  []
                                  {
                                      return Form1->WindowShape();
                                  }};
    return std::make_unique<reading::LiveFocusReading>(guide, std::move(windows), std::move(screen),
                                                       whyNot, logPath);
}
#ifdef SPARVEL_HAVE_SERVE
// The live reading served over HTTP while the program runs.
struct ServedReading
{
    serve::ReadingBoard board;
    std::unique_ptr<serve::ReadingServer> server;
};

// Checked before any window opens, so that a bad address ends the program in a line.
std::unique_ptr<ServedReading> StartServing(const QString &serveAt, std::string &problem)
{
    const std::optional<serve::ServeAddress> address =
        serve::ParseServeAddress(serveAt.toStdString(), problem);
    if (!address)
        return nullptr;
    auto served = std::make_unique<ServedReading>();
    served->server = std::make_unique<serve::ReadingServer>(*address, served->board);
    problem = served->server->start();
    if (!problem.empty())
        return nullptr;
    std::fprintf(stderr, "sparvel-mask-guide: %s\n", serve::ListeningNotice(*address).c_str());
    return served;
}
#endif
} // namespace

int main(int argc, char *argv[])
{
    // Read before anything of Qt exists; without arguments this changes nothing.
    const reading::LaunchOptions options = reading::ParseLaunchOptions(
        Arguments(argc, argv), QStringLiteral(SPARVEL_VERSION), BuildFeatures());
    if (options.exitNow)
    {
        std::fputs(options.output.toLocal8Bit().constData(),
                   options.outputIsError ? stderr : stdout);
        return options.exitStatus;
    }

#ifdef SPARVEL_HAVE_SERVE
    std::unique_ptr<ServedReading> served;
    if (!options.serveAt.isEmpty())
    {
        std::string problem;
        served = StartServing(options.serveAt, problem);
        if (!served)
        {
            std::fprintf(stderr, "sparvel-mask-guide: %s\n", problem.c_str());
            return 2;
        }
    }
#else
    if (!options.serveAt.isEmpty())
    {
        std::fputs("sparvel-mask-guide: this build cannot serve the readings (built without "
                   "cpp-httplib)\n",
                   stderr);
        return 2;
    }
#endif

    PreferX11OnWayland();
    // Outlives the forms, which follow it until they are gone.
    guide::GuideState guide;
    TApplication application(argv[0]);
    Application->Initialize();
    Application->CreateForm(Form1, guide);
    Application->CreateForm(Form2, guide);
    // Only through XWayland, where the guide keeps clicks from native windows.
    wayland::AddHideGuideButtonIfNeeded(Form2, Form1);
    std::unique_ptr<reading::LiveFocusReading> focusReading;
    if (options.focusReading)
        focusReading = StartFocusReading(guide, options.logPath);
#ifdef SPARVEL_HAVE_SERVE
    if (served)
        focusReading->PublishTo([board = &served->board](const QJsonObject &reading)
                                { board->publish(reading); });
#endif
    Application->Run();
    return 0;
}
