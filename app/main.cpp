#include "MainForm.h"
#include "SparvelMaskControls.h"
#include "forms/Application.h"
#include "forms/WindowSystem.h"
#include "guide/GuideState.h"
#include "live/FocusReadingLoader.h"
#include "reading/LaunchOptions.h"
#include "wayland/HideGuideButton.h"

#include <QFileInfo>
#include <QObject>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>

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

// Before the application object exists, which would otherwise say where the program is.
QString ExecutableDir(const char *argv0)
{
    const QString self = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    if (!self.isEmpty())
        return QFileInfo(self).absolutePath();
    return QFileInfo(QString::fromLocal8Bit(argv0)).absolutePath();
}

// Loaded and made ready before any window opens, so that a missing module or a bad address
// ends the program in a line.
std::unique_ptr<live::FocusReadingModule> PrepareFocusReading(const reading::LaunchOptions &options,
                                                              const char *argv0)
{
    auto loaded = live::LoadFocusReading(ExecutableDir(argv0));
    if (!loaded)
    {
        std::fprintf(stderr, "sparvel-mask-guide: %s\n",
                     loaded.error().message.toLocal8Bit().constData());
        return nullptr;
    }
    std::unique_ptr<live::FocusReadingModule> module = std::move(loaded).value();
    const std::string trouble =
        module->Prepare({options.logPath, options.serveAt, options.verbose});
    if (!trouble.empty())
    {
        std::fprintf(stderr, "sparvel-mask-guide: %s\n", trouble.c_str());
        return nullptr;
    }
    return module;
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

    // Only a reading loads the module, and with it the devices, capture, sound and server.
    std::unique_ptr<live::FocusReadingModule> readingModule;
    if (options.focusReading)
    {
        readingModule = PrepareFocusReading(options, argv[0]);
        if (!readingModule)
            return 2;
    }

    PreferX11OnWayland();
    // Outlives the forms, which follow it until they are gone.
    guide::GuideState guide;
    TApplication application(argv[0]);
    Application->Initialize();
    Application->CreateForm(Form1, guide);
    Application->CreateForm(Form2, guide);
    // Only through XWayland, where the guide keeps clicks from native windows.
    wayland::AddHideGuideButtonIfNeeded(Form2, Form1);
    std::unique_ptr<QObject> focusReading;
    if (readingModule)
        focusReading = readingModule->Start(guide, {Form1, Form2,
                                                    []
                                                    {
                                                        return Form1->WindowShape();
                                                    }});
    Application->Run();
    return 0;
}
