#include "MainForm.h"
#include "SparvelMaskControls.h"
#include "capture/OpenScreenCapture.h"
#include "forms/Application.h"
#include "forms/WindowSystem.h"
#include "reading/LaunchOptions.h"
#include "reading/LiveFocusReading.h"
#include "wayland/HideGuideButton.h"

#include <cstdio>
#include <memory>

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

std::unique_ptr<reading::LiveFocusReading> StartFocusReading(const QString &logPath)
{
    QString whyNot;
    std::unique_ptr<capture::ScreenCapture> screen = capture::OpenScreenCapture(whyNot);
    return std::make_unique<reading::LiveFocusReading>(std::move(screen), whyNot, logPath);
}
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

    PreferX11OnWayland();
    TApplication application(argv[0]);
    Application->Initialize();
    Application->CreateForm(Form1);
    Application->CreateForm(Form2);
    // Only through XWayland, where the guide keeps clicks from native windows.
    wayland::AddHideGuideButtonIfNeeded(Form2, Form1);
    std::unique_ptr<reading::LiveFocusReading> focusReading;
    if (options.focusReading)
        focusReading = StartFocusReading(options.logPath);
    Application->Run();
    return 0;
}
