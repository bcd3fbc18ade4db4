#include "reading/LaunchOptions.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>

namespace reading
{

namespace
{
// Written here rather than taken from the parser, whose own help text needs the application
// object, which must not exist before the forms are created.
QString HelpText(const QString &program)
{
    return QStringLiteral(
               "Usage: %1 [options]\n"
               "A see-through angle guide over the image of a star seen through a focusing mask.\n"
               "\n"
               "Options:\n"
               "  --focus-reading  Also open the \"Focus Reading\" window, which reads the\n"
               "                   focus error of the star under the guide ten times a second.\n"
               "  --log <file>     With --focus-reading: append every reading to <file> as CSV.\n"
               "  --serve <[ADDRESS:]PORT>\n"
               "                   With --focus-reading: serve the readings and a page for a\n"
               "                   phone over HTTP. A PORT alone listens on this computer\n"
               "                   only; ADDRESS:PORT (such as 0.0.0.0:8080) on the network.\n"
               "  --verbose        With --focus-reading: also print what the camera's server\n"
               "                   and its protocol say (INDI's log, Alpaca's requests).\n"
               "  -h, --help       Show this help and exit.\n"
               "  -v, --version    Show the version and exit.\n")
        .arg(program);
}

LaunchOptions EndWith(int status, const QString &output, bool error)
{
    LaunchOptions options;
    options.exitNow = true;
    options.exitStatus = status;
    options.output = output;
    options.outputIsError = error;
    return options;
}
} // namespace

QString LogPathProblem(const QString &path)
{
    const QFileInfo file(path);
    const QFileInfo folder(file.absolutePath());
    if (file.isDir())
        return QStringLiteral("%1 is a folder, not a file for the log").arg(path);
    if (!folder.isDir())
        return QStringLiteral("cannot write the log %1: the folder %2 does not exist")
            .arg(path, QDir::toNativeSeparators(folder.absoluteFilePath()));
    if (file.exists() ? !file.isWritable() : !folder.isWritable())
        return QStringLiteral("cannot write the log %1: permission denied").arg(path);
    return {};
}

LaunchOptions ParseLaunchOptions(const QStringList &arguments, const QString &version,
                                 const QString &features)
{
    if (arguments.size() <= 1)
        return {};
    const QString program = QFileInfo(arguments.first()).fileName();
    QCommandLineParser parser;
    const QCommandLineOption reading(QStringLiteral("focus-reading"));
    const QCommandLineOption log(QStringLiteral("log"), QString(), QStringLiteral("file"));
    const QCommandLineOption serveAt(QStringLiteral("serve"), QString(),
                                     QStringLiteral("[ADDRESS:]PORT"));
    const QCommandLineOption verbose(QStringLiteral("verbose"));
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption showVersion(
        QStringList{QStringLiteral("v"), QStringLiteral("version")});
    parser.addOptions({reading, log, serveAt, verbose, help, showVersion});
    if (!parser.parse(arguments))
        return EndWith(2, program + QStringLiteral(": ") + parser.errorText() + QLatin1Char('\n'),
                       true);
    if (parser.isSet(help))
        return EndWith(0, HelpText(program), false);
    if (parser.isSet(showVersion))
        return EndWith(0, program + QLatin1Char(' ') + version + QLatin1Char('\n') + features,
                       false);
    if (!parser.positionalArguments().isEmpty())
        return EndWith(2,
                       program + QStringLiteral(": unexpected argument '%1'; see --help\n")
                                     .arg(parser.positionalArguments().first()),
                       true);
    if (parser.isSet(log) && !parser.isSet(reading))
        return EndWith(2, program + QStringLiteral(": --log needs --focus-reading\n"), true);
    if (parser.isSet(log) && parser.value(log).isEmpty())
        return EndWith(2, program + QStringLiteral(": --log needs a file name\n"), true);
    if (parser.isSet(log))
        if (const QString problem = LogPathProblem(parser.value(log)); !problem.isEmpty())
            return EndWith(2, program + QStringLiteral(": ") + problem + QLatin1Char('\n'), true);
    if (parser.isSet(verbose) && !parser.isSet(reading))
        return EndWith(2, program + QStringLiteral(": --verbose needs --focus-reading\n"), true);
    if (parser.isSet(serveAt) && !parser.isSet(reading))
        return EndWith(2, program + QStringLiteral(": --serve needs --focus-reading\n"), true);
    if (parser.isSet(serveAt) && parser.value(serveAt).isEmpty())
        return EndWith(2, program + QStringLiteral(": --serve needs a port\n"), true);
    LaunchOptions options;
    options.serveAt = parser.value(serveAt);
    options.focusReading = parser.isSet(reading);
    options.logPath = parser.value(log);
    options.verbose = parser.isSet(verbose);
    return options;
}

} // namespace reading
