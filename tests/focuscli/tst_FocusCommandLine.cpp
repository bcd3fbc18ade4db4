#include "FitsFixture.h"
#ifdef SPARVEL_TEST_XISF
#include "XisfFixture.h"
#endif
#include "simulator/ThreePatternFrame.h"
#include "support/focus/AnalyticFrame.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <fitsio.h>
#include <random>

// The installed command as a user runs it: options, exit statuses, what it prints, and the
// same frame saved as FITS, 16-bit PNG and XISF giving the same reading.
class FocusCommandLineTest : public QObject
{
    Q_OBJECT

  private slots:
    void initTestCase();
    void helpAndVersion();
    void badOptions_data();
    void badOptions();
    void withoutAReading_data();
    void withoutAReading();
    void withAReading_data();
    void withAReading();
    void sameFrameInFitsAndPngReadsAlike();
    void seriesKeepsOneSignThroughTheTurn();
    void seriesLearnsTheNight();
    void explainDrawsWhatWasSetAside();
    void threePatternsInJsonAndTable();

  private:
    struct Run
    {
        int status = -1;
        QStringList lines;
        QString err;
    };
    Run run(const QStringList &arguments) const;
    void checkLines(const QStringList &names, const QStringList &statuses, int exitCode) const;
    QString path(const QString &name) const { return dir_.filePath(name); }

    QTemporaryDir dir_;
    focustest::FrameTruth truth_;
};

namespace
{

// The frame's pixels as whole 16-bit camera counts.
std::vector<quint16> CameraCounts(const focus::FocusImage &frame)
{
    std::vector<quint16> counts(frame.pixels.size());
    std::transform(frame.pixels.begin(), frame.pixels.end(), counts.begin(),
                   [](float v)
                   { return static_cast<quint16>(std::clamp(std::lround(v), 0L, 65535L)); });
    return counts;
}

bool SavePng16(const std::vector<quint16> &counts, int width, int height, const QString &file)
{
    QImage image(width, height, QImage::Format_Grayscale16);
    for (int y = 0; y < height; ++y)
        std::copy_n(counts.data() + std::size_t(y) * width, width,
                    reinterpret_cast<quint16 *>(image.scanLine(y)));
    return image.save(file, "png");
}

// Unsigned 16-bit FITS as cameras write it (BZERO 32768), rows bottom-up or top-down.
std::string SaveFits16(const std::vector<quint16> &counts, int width, int height, bool topDown,
                       const QString &file)
{
    std::vector<double> raw;
    raw.reserve(counts.size());
    for (int fileRow = 0; fileRow < height; ++fileRow)
    {
        const int row = topDown ? fileRow : height - 1 - fileRow;
        for (int x = 0; x < width; ++x)
            raw.push_back(double(counts[std::size_t(row) * width + x]) - 32768.0);
    }
    FitsFixture fits(file);
    fits.image(SHORT_IMG, {width, height}, raw, 1.0, 32768.0);
    if (topDown)
        fits.stringKey("ROWORDER", "TOP-DOWN");
    return fits.finish();
}

} // namespace

void FocusCommandLineTest::initTestCase()
{
    QVERIFY(dir_.isValid());
    focustest::AnalyticFrameLayout frameLayout;
    frameLayout.width = 320;
    frameLayout.height = 240;
    frameLayout.crossing = {170.3, 118.6};
    frameLayout.phiCentral = 35.0;
    frameLayout.focusError = 1.5;
    frameLayout.gain = 2.0;
    frameLayout.readNoise = 5.0;
    frameLayout.seed = 7;
    const focus::FocusImage frame = focustest::MakeAnalyticFrame(frameLayout, &truth_);
    const std::vector<quint16> counts = CameraCounts(frame);
    QVERIFY(SavePng16(counts, frame.width, frame.height, path("star.png")));
    QCOMPARE(SaveFits16(counts, frame.width, frame.height, false, path("star.fits")),
             std::string());
    QCOMPARE(SaveFits16(counts, frame.width, frame.height, true, path("star-top-down.fits")),
             std::string());
#ifdef SPARVEL_TEST_XISF
    // As N.I.N.A. saves it: 16-bit, zstd-compressed with byte shuffling.
    XisfImageLayout xisf;
    xisf.width = frame.width;
    xisf.height = frame.height;
    xisf.codec = "zstd";
    xisf.shuffle = true;
    QFile star(path("star.xisf"));
    QVERIFY(star.open(QIODevice::WriteOnly));
    star.write(XisfFile(xisf, std::vector<double>(counts.begin(), counts.end())));
#endif

    // Sky alone: read noise over a flat background.
    QImage sky(200, 150, QImage::Format_Grayscale16);
    std::mt19937 random(11);
    std::normal_distribution<double> noise(500.0, 8.0);
    for (int y = 0; y < sky.height(); ++y)
        for (int x = 0; x < sky.width(); ++x)
            reinterpret_cast<quint16 *>(sky.scanLine(y))[x] = static_cast<quint16>(noise(random));
    QVERIFY(sky.save(path("sky.png"), "png"));

    QFile cut(path("cut.fits"));
    QFile whole(path("star.fits"));
    QVERIFY(whole.open(QIODevice::ReadOnly) && cut.open(QIODevice::WriteOnly));
    cut.write(whole.read(5000));
}

FocusCommandLineTest::Run FocusCommandLineTest::run(const QStringList &arguments) const
{
    QProcess process;
    process.start(SPARVEL_FOCUS_PROGRAM, arguments);
    Run result;
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
    {
        process.kill();
        process.waitForFinished();
        result.err = "the program did not end normally";
        return result;
    }
    result.status = process.exitCode();
    result.lines =
        QString::fromUtf8(process.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    result.err = QString::fromUtf8(process.readAllStandardError());
    return result;
}

void FocusCommandLineTest::helpAndVersion()
{
    const Run help = run({"--help"});
    QCOMPARE(help.status, 0);
    QVERIFY(!help.lines.isEmpty());
    QCOMPARE(help.lines[0], QString("Usage: sparvel-focus [options] FILE..."));
    QVERIFY(help.lines.join('\n').contains("--json"));
    QCOMPARE(help.err, QString());

    const Run version = run({"--version"});
    QCOMPARE(version.status, 0);
    QVERIFY(!version.lines.isEmpty());
    QCOMPARE(version.lines[0], QString("sparvel-focus " SPARVEL_VERSION));
    // What the build can do follows, for the user and for the package's checks.
    QVERIFY2(version.lines.value(1).startsWith("built with: "),
             qPrintable(version.lines.join('\n')));
}

void FocusCommandLineTest::badOptions_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("complaint");
    QTest::newRow("unknown option") << QStringList{"--bogus", "star.png"} << "bogus";
    QTest::newRow("no files") << QStringList{"--json"} << "no image files";
    QTest::newRow("--star without a value") << QStringList{"--star"} << "star";
    QTest::newRow("--star with one number") << QStringList{"--star", "12", "star.png"} << "X,Y";
    QTest::newRow("--star not a number") << QStringList{"--star", "a,b", "star.png"} << "X,Y";
    QTest::newRow("--explain with two files")
        << QStringList{"--explain", "seen.png", "star.png", "star.fits"} << "one image file";
    QTest::newRow("--series with a camera")
        << QStringList{"--series", "--indi", "localhost", "--camera", "C"} << "series";
    QTest::newRow("--watch with files") << QStringList{"--watch", ".", "star.png"} << "FILE";
    QTest::newRow("--watch with a camera")
        << QStringList{"--watch", ".", "--indi", "localhost", "--camera", "C"} << "camera";
    QTest::newRow("--watch without a folder") << QStringList{"--watch"} << "watch";
}

void FocusCommandLineTest::badOptions()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, complaint);
    const Run result = run(arguments);
    QCOMPARE(result.status, 2);
    QVERIFY2(result.lines.isEmpty(), qPrintable(result.lines.join('\n')));
    const QStringList errLines = result.err.split('\n', Qt::SkipEmptyParts);
    QVERIFY(!errLines.isEmpty());
    QVERIFY2(errLines[0].startsWith("sparvel-focus: ") && errLines[0].contains(complaint),
             qPrintable(result.err));
}

void FocusCommandLineTest::withoutAReading_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("statuses");
    QTest::addColumn<int>("exitCode");
    QTest::newRow("sky without a star") << QStringList{"sky.png"} << QStringList{"no_star"} << 1;
    QTest::newRow("unreadable files around the sky")
        << QStringList{"missing.fits", "sky.png", "cut.fits"}
        << QStringList{"unreadable", "no_star", "unreadable"} << 2;
}

void FocusCommandLineTest::withoutAReading()
{
    QFETCH(QStringList, names);
    QFETCH(QStringList, statuses);
    QFETCH(int, exitCode);
    checkLines(names, statuses, exitCode);
}

void FocusCommandLineTest::withAReading_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("statuses");
    QTest::addColumn<int>("exitCode");
    QTest::newRow("a frame of the pattern") << QStringList{"star.fits"} << QStringList{"ok"} << 0;
    QTest::newRow("a reading and none")
        << QStringList{"star.png", "sky.png"} << QStringList{"ok", "no_star"} << 1;
    QTest::newRow("bad files among good ones")
        << QStringList{"missing.fits", "star.png", "cut.fits", "sky.png"}
        << QStringList{"unreadable", "ok", "unreadable", "no_star"} << 2;
}

void FocusCommandLineTest::withAReading()
{
    QFETCH(QStringList, names);
    QFETCH(QStringList, statuses);
    QFETCH(int, exitCode);
    checkLines(names, statuses, exitCode);
}

void FocusCommandLineTest::checkLines(const QStringList &names, const QStringList &statuses,
                                      int exitCode) const
{
    QStringList files;
    for (const QString &name : names)
        files << path(name);
    const Run result = run(QStringList{"--json"} + files);
    QCOMPARE(result.lines.size(), files.size());
    for (qsizetype i = 0; i < files.size(); ++i)
    {
        QJsonParseError error;
        const QJsonObject line = QJsonDocument::fromJson(result.lines[i].toUtf8(), &error).object();
        QCOMPARE(error.error, QJsonParseError::NoError);
        QCOMPARE(line["file"].toString(), files[i]);
        QVERIFY2(line["status"].toString() == statuses[i], qPrintable(result.lines[i]));
        const bool ok = statuses[i] == "ok";
        QCOMPARE(line["focus_error_px"].isDouble(), ok);
        QCOMPARE(line["star_xy"].toArray().size(), ok ? 2 : 0);
        QVERIFY(ok || !line["message"].toString().isEmpty());
    }
    QCOMPARE(result.status, exitCode);
    // Reasons go in the lines; nothing else reaches the standard error, not even the
    // decoders' own complaints.
    QCOMPARE(result.err, QString());
}

void FocusCommandLineTest::sameFrameInFitsAndPngReadsAlike()
{
    QStringList files{path("star.png"), path("star.fits"), path("star-top-down.fits")};
#ifdef SPARVEL_TEST_XISF
    files << path("star.xisf");
#endif
    const Run result = run(QStringList{"--json"} + files);
    QCOMPARE(result.status, 0);
    QCOMPARE(result.lines.size(), files.size());
    const QJsonObject png = QJsonDocument::fromJson(result.lines[0].toUtf8()).object();
    QVERIFY2(png["status"] == "ok", qPrintable(result.lines[0]));
    // The reading is of this frame, not of a picture turned upside down.
    QVERIFY(std::abs(png["focus_error_px"].toDouble() - truth_.focusError) < 0.2);
    QVERIFY(std::abs(png["phi_central"].toDouble() - truth_.phiCentral) < 0.2);
    for (int i = 1; i < files.size(); ++i)
    {
        const QJsonObject fits = QJsonDocument::fromJson(result.lines[i].toUtf8()).object();
        for (const char *field : {"status", "focus_error_px", "focus_error_sigma_px", "phi_central",
                                  "phi_outer", "theta", "star_xy", "crossing_xy"})
            QVERIFY2(fits[field] == png[field],
                     qPrintable(result.lines[i] + "\n" + result.lines[0]));
    }
}

// Frames of one telescope whose central spike wobbles about 0 degrees (by more than the angle
// is read to), e = +0.7 px along the normal at each frame's own angle: alone, each file's sign
// follows which side of 0 its angle fell; as a series every reading keeps the first one's
// sign, and a frame without a reading between them does not break it.
// A bright bar across a spike: the JSON says what was set aside, and the picture shows it in red
// beside the lines read.
void FocusCommandLineTest::explainDrawsWhatWasSetAside()
{
    QImage frame(path("star.png"));
    QVERIFY(!frame.isNull());
    frame = frame.convertToFormat(QImage::Format_Grayscale8);
    const double phi = truth_.phiOuter[0] * M_PI / 180.0;
    const double cx = truth_.crossing.x + 70.0 * std::cos(phi),
                 cy = truth_.crossing.y + 70.0 * std::sin(phi);
    for (int y = int(cy) - 10; y <= int(cy) + 10; ++y)
        for (int x = int(cx) - 1; x <= int(cx) + 1; ++x)
            frame.setPixel(x, y, 255);
    QVERIFY(frame.save(path("barred.png"), "png"));
    const Run result = run({"--json", "--explain", path("seen.png"), path("barred.png")});
    QCOMPARE(result.status, 0);
    const QJsonObject reading = QJsonDocument::fromJson(result.lines.value(0).toUtf8()).object();
    QCOMPARE(reading["status"].toString(), QStringLiteral("ok"));
    QVERIFY2(reading["set_aside"].toObject()["pieces"].toInt() > 0,
             qPrintable(result.lines.value(0)));
    const QImage seen(path("seen.png"));
    QCOMPARE(seen.size(), frame.size());
    int red = 0;
    for (int y = 0; y < seen.height(); ++y)
        for (int x = 0; x < seen.width(); ++x)
        {
            const QColor c = seen.pixelColor(x, y);
            red += c.red() > 150 && c.green() < 120 && c.blue() < 120;
        }
    QVERIFY(red > 0);
}

// A mask with a grating in each third: collimated and not, as 16-bit PNGs. The JSON gives the three
// patterns in the order of their angles and the collimation; the table says it in words; an
// ordinary frame's line has neither field.
void FocusCommandLineTest::threePatternsInJsonAndTable()
{
    simulator::ThreePatternFrameLayout frameLayout;
    frameLayout.width = 400;
    frameLayout.height = 400;
    frameLayout.star = {201.3, 198.6};
    frameLayout.mask.rotation = 110.0;
    frameLayout.mask.theta = 14.0;
    frameLayout.gain = 1.0;
    frameLayout.readNoise = 5.0;
    frameLayout.wavefront = {4.0, 0.0, 0.0};
    simulator::ThreePatternTruth collimated;
    const focus::FocusImage straight = simulator::MakeThreePatternFrame(frameLayout, &collimated);
    QVERIFY(SavePng16(CameraCounts(straight), frameLayout.width, frameLayout.height,
                      path("three.png")));
    frameLayout.wavefront = {4.0, 0.0, 1.5};
    simulator::ThreePatternTruth tilted;
    const focus::FocusImage off = simulator::MakeThreePatternFrame(frameLayout, &tilted);
    QVERIFY(
        SavePng16(CameraCounts(off), frameLayout.width, frameLayout.height, path("three-off.png")));

    const Run result = run({"--json", path("three.png"), path("three-off.png"), path("star.png")});
    QCOMPARE(result.status, 0);
    QCOMPARE(result.lines.size(), 3);
    const simulator::ThreePatternTruth *truths[2] = {&collimated, &tilted};
    for (int file = 0; file < 2; ++file)
    {
        const QJsonObject line = QJsonDocument::fromJson(result.lines[file].toUtf8()).object();
        QVERIFY2(line["status"] == "ok", qPrintable(result.lines[file]));
        const simulator::ThreePatternTruth &truth = *truths[file];
        QVERIFY(std::abs(line["focus_error_px"].toDouble() - truth.meanFocusError) <=
                3.0 * line["focus_error_sigma_px"].toDouble() + 0.05);
        const QJsonArray patterns = line["sub_patterns"].toArray();
        QCOMPARE(patterns.size(), 3);
        for (int k = 0; k < 3; ++k)
        {
            const QJsonObject p = patterns[k].toObject();
            const double phi = p["phi_central"].toDouble();
            QVERIFY(phi >= 0.0 && phi < 360.0);
            QVERIFY(std::abs(phi - truth.patterns[k].phiCentral) < 0.5);
            QVERIFY(std::abs(p["focus_error_px"].toDouble() - truth.patterns[k].focusError) <=
                    3.0 * p["focus_error_sigma_px"].toDouble() + 0.05);
        }
        const QJsonObject c = line["collimation"].toObject();
        QCOMPARE(c["collimated"].toBool(), file == 0);
        QVERIFY(std::abs(c["error_px"].toDouble() -
                         std::hypot(truth.collimationX, truth.collimationY)) <=
                3.0 * c["sigma_px"].toDouble() + 0.05);
        QVERIFY(c["angle_deg"].toDouble() >= 0.0 && c["angle_deg"].toDouble() < 360.0);
    }
    const QJsonObject ordinary = QJsonDocument::fromJson(result.lines[2].toUtf8()).object();
    // Every line carries every field: an ordinary mask's has no patterns and no collimation.
    QVERIFY(ordinary.value("focus_error_px").isDouble());
    QVERIFY(ordinary.value("sub_patterns").isNull() && ordinary.value("collimation").isNull());

    const Run table = run({path("three.png"), path("three-off.png")});
    QCOMPARE(table.status, 0);
    QVERIFY2(table.lines.value(1).contains("[collimated"), qPrintable(table.lines.join('\n')));
    QVERIFY2(table.lines.value(2).contains("[not collimated") &&
                 table.lines.value(2).contains("towards"),
             qPrintable(table.lines.join('\n')));
}

void FocusCommandLineTest::seriesKeepsOneSignThroughTheTurn()
{
    const double angles[] = {0.3, -0.3, 0.2, -0.25, 0.3};
    QStringList files;
    for (int i = 0; i < int(std::size(angles)); ++i)
    {
        focustest::AnalyticFrameLayout frameLayout;
        frameLayout.width = frameLayout.height = 300;
        frameLayout.crossing = {150.0, 150.0};
        frameLayout.phiCentral = angles[i];
        // The generator draws e along the normal at the angle folded into [0, 180).
        frameLayout.focusError = angles[i] < 0.0 ? -0.7 : 0.7;
        frameLayout.readNoise = 30.0;
        frameLayout.seed = 40 + i;
        const focus::FocusImage frame = focustest::MakeAnalyticFrame(frameLayout);
        files << path(QString("turn-%1.png").arg(i));
        QVERIFY(SavePng16(CameraCounts(frame), frame.width, frame.height, files.back()));
        if (i == 2)
            files << path("sky.png");
    }
    const auto signs = [](const Run &result)
    {
        QList<int> signs;
        for (const QString &line : result.lines)
        {
            const QJsonObject object = QJsonDocument::fromJson(line.toUtf8()).object();
            if (object["status"] == "ok")
                signs << (object["focus_error_px"].toDouble() > 0.0 ? 1 : -1);
        }
        return signs;
    };
    const Run alone = run(QStringList{"--json"} + files);
    QCOMPARE(signs(alone), (QList<int>{1, -1, 1, -1, 1}));
    const Run series = run(QStringList{"--json", "--series"} + files);
    QCOMPARE(series.status, 1); // the sky gives no reading
    QCOMPARE(signs(series), (QList<int>{1, 1, 1, 1, 1}));
    QCOMPARE(series.err, QString());
    for (const QString &line : series.lines)
    {
        const QJsonObject object = QJsonDocument::fromJson(line.toUtf8()).object();
        if (object["status"] == "ok")
            QVERIFY2(std::abs(object["phi_central"].toDouble()) < 1.0, qPrintable(line));
    }
}

// Real pattern frames of a generated night, saved as capture programs save them: three
// filters with known offsets, a falling temperature with a known drift and three refocusing
// moves. The series' numbers hold the truth within their sigma.
void FocusCommandLineTest::seriesLearnsTheNight()
{
    const double pxPerStep = -0.04, stepsPerDegree = -8.0, bestFocus = 20000.0;
    const char *filters[] = {"L", "R", "Ha"};
    const double offsets[] = {0.0, 15.0, -25.0};
    const double refocusedAt[] = {bestFocus + 18.0, bestFocus - 31.0, bestFocus - 60.0};
    QStringList files;
    const int frames = 36;
    for (int i = 0; i < frames; ++i)
    {
        const double temperature = 10.0 - 6.0 * i / (frames - 1.0);
        const double position = refocusedAt[i / 12];
        const int f = i % 3;
        focustest::AnalyticFrameLayout frameLayout;
        frameLayout.width = 300;
        frameLayout.height = 260;
        frameLayout.crossing = {150.0 + i % 5, 130.0 - i % 4};
        frameLayout.phiCentral = 35.0;
        frameLayout.focusError =
            pxPerStep * (position - bestFocus - offsets[f] - stepsPerDegree * (temperature - 10.0));
        frameLayout.gain = 2.0;
        frameLayout.readNoise = 8.0;
        frameLayout.seed = 100 + i;
        const std::vector<quint16> counts = CameraCounts(focustest::MakeAnalyticFrame(frameLayout));
        std::vector<double> raw;
        for (int row = frameLayout.height - 1; row >= 0; --row)
            for (int x = 0; x < frameLayout.width; ++x)
                raw.push_back(double(counts[std::size_t(row) * frameLayout.width + x]) - 32768.0);
        files << path(QString("night-%1.fits").arg(i, 2, 10, QChar('0')));
        FitsFixture fits(files.back());
        fits.image(SHORT_IMG, {frameLayout.width, frameLayout.height}, raw, 1.0, 32768.0);
        fits.stringKey("FILTER", filters[f]).intKey("FOCUSPOS", long(position));
        fits.realKey("FOCUSTEM", temperature);
        QCOMPARE(fits.finish(), std::string());
    }
    const Run result = run(QStringList{"--json", "--series"} + files);
    QCOMPARE(result.status, 0);
    QCOMPARE(result.lines.size(), frames + 1);
    const QJsonObject series = QJsonDocument::fromJson(result.lines.back().toUtf8()).object();
    QVERIFY2(series["series"].toBool(), qPrintable(result.lines.back()));
    QCOMPARE(series["frames"].toInt(), frames);
    QCOMPARE(series["reference_filter"].toString(), QString("L"));
    const auto within = [&](const QJsonValue &pair, double truth)
    {
        const QJsonArray values = pair.toArray();
        return values.size() == 2 && values[1].toDouble() > 0.0 &&
               std::abs(values[0].toDouble() - truth) < 4.0 * values[1].toDouble();
    };
    const QString line = result.lines.back();
    qInfo("%s", qPrintable(line));
    QVERIFY2(within(series["px_per_step"], pxPerStep), qPrintable(line));
    QVERIFY2(within(series["steps_per_degree"], stepsPerDegree), qPrintable(line));
    const QJsonObject fitted = series["filters"].toObject();
    QCOMPARE(fitted.keys(), (QStringList{"Ha", "L", "R"}));
    for (int f = 1; f < 3; ++f)
    {
        const QJsonObject filter = fitted[filters[f]].toObject();
        QVERIFY2(within(filter["offset_steps"], offsets[f]), qPrintable(line));
        QVERIFY2(within(filter["focus_error_px"], -pxPerStep * offsets[f]), qPrintable(line));
    }

    // In the table, what each header says ends its line, and the summary is in words.
    const Run table = run(QStringList{"--series"} + files.mid(0, 13));
    QCOMPARE(table.status, 0);
    QVERIFY2(table.lines.value(1).endsWith("[filter L, focuser at 20018, 10.0 C]"),
             qPrintable(table.lines.value(1)));
    const QString words = table.lines.join('\n');
    QVERIFY2(words.contains("focus error per focuser step: -0.0") &&
                 words.contains("filter offsets from L") && words.contains("Ha "),
             qPrintable(words));

    // The frames alone: no number, each with its reason, and no crash.
    const Run one = run({"--json", "--series", files[0]});
    const QJsonObject alone = QJsonDocument::fromJson(one.lines.back().toUtf8()).object();
    QVERIFY(alone["series"].toBool());
    QVERIFY(alone["px_per_step"].isNull() && !alone["px_per_step_reason"].toString().isEmpty());
    QVERIFY(alone["steps_per_degree"].isNull());
}

QTEST_GUILESS_MAIN(FocusCommandLineTest)
#include "tst_FocusCommandLine.moc"
