#include "FitsFixture.h"
#include "focuscli/FocusCommand.h"
#include "simulator/StarField.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <fitsio.h>
#include <sstream>

// sparvel-focus --field on FITS star fields with a known focus plane, read in-process.
class FieldCommandTest : public QObject
{
    Q_OBJECT

  private slots:
    void initTestCase();
    void jsonOfAMappedFrame();
    void jsonWithoutAMap();
    void tableInWords();
    void seriesGivesTheStepAndTheScrews();
    void seriesWithoutPositions();
    void mapPicture();
    void maskTurnedComparesTheMaps_data();
    void maskTurnedComparesTheMaps();
    void wrongCombinations_data();
    void wrongCombinations();

  private:
    struct Run
    {
        int status = -1;
        QStringList lines;
        std::string err;
    };
    Run run(const QStringList &arguments) const;
    QString write(const QString &name, const simulator::StarFieldLayout &layout,
                  const QList<QPair<QString, double>> &cards) const;

    QTemporaryDir dir_;
    simulator::StarFieldLayout tilted_;
    QString tiltedFile_, sparseFile_, movedFile_, firstFile_;
    static constexpr double PxPerStep = 0.004;
};

FieldCommandTest::Run FieldCommandTest::run(const QStringList &arguments) const
{
    std::ostringstream out, err;
    focuscli::FocusCommand command(out, err);
    Run result;
    result.status = command.run(QStringList{"sparvel-focus"} + arguments);
    result.lines = QString::fromStdString(out.str()).split('\n', Qt::SkipEmptyParts);
    result.err = err.str();
    return result;
}

QString FieldCommandTest::write(const QString &name, const simulator::StarFieldLayout &layout,
                                const QList<QPair<QString, double>> &cards) const
{
    const simulator::StarField field = simulator::MakeStarField(layout);
    const QString path = dir_.filePath(name);
    FitsFixture fits(path);
    fits.image(FLOAT_IMG, {layout.width, layout.height},
               std::vector<double>(field.image.pixels.begin(), field.image.pixels.end()));
    fits.stringKey("ROWORDER", "TOP-DOWN"); // rows as the generator drew them
    for (const auto &[key, value] : cards)
        fits.realKey(key.toLatin1().constData(), value);
    const std::string problem = fits.finish();
    return problem.empty() ? path : QString();
}

void FieldCommandTest::initTestCase()
{
    QVERIFY(dir_.isValid());
    tilted_.width = 1800;
    tilted_.height = 1200;
    tilted_.stars = 24;
    tilted_.plane = {0.25, 6e-4, -4e-4, 0.0};
    tiltedFile_ =
        write("tilted.fits", tilted_, {{"XPIXSZ", 3.76}, {"FOCALLEN", 500}, {"APTDIA", 100}});
    const QList<QPair<QString, double>> optics{
        {"XPIXSZ", 3.76}, {"FOCALLEN", 500}, {"APTDIA", 100}};
    firstFile_ =
        write("first.fits", tilted_, optics + QList<QPair<QString, double>>{{"FOCPOS", 3000}});
    simulator::StarFieldLayout moved = tilted_;
    moved.seed = 7;
    moved.shiftPx = PxPerStep * 120;
    movedFile_ =
        write("moved.fits", moved, optics + QList<QPair<QString, double>>{{"FOCPOS", 3120}});
    QVERIFY(!firstFile_.isEmpty() && !movedFile_.isEmpty());
    simulator::StarFieldLayout sparse = tilted_;
    sparse.stars = 4;
    sparseFile_ = write("sparse.fits", sparse, {});
    QVERIFY(!tiltedFile_.isEmpty() && !sparseFile_.isEmpty());
}

void FieldCommandTest::jsonOfAMappedFrame()
{
    const Run r = run({"--field", "--json", tiltedFile_});
    QCOMPARE(r.status, 0);
    QCOMPARE(r.lines.size(), 1);
    const QJsonObject o = QJsonDocument::fromJson(r.lines[0].toUtf8()).object();
    QVERIFY(std::abs(o["phi_central"].toDouble() - tilted_.phiCentral) < 0.5);
    const QJsonArray stars = o["stars"].toArray();
    QVERIFY(stars.size() >= 20);
    for (const QJsonValue &v : stars)
    {
        const QJsonObject s = v.toObject();
        QCOMPARE(s["star_xy"].toArray().size(), 2);
        QVERIFY(s.contains("focus_error_px") && s.contains("focus_error_sigma_px"));
        QVERIFY(s["used"].isBool());
    }
    const QJsonObject f = o["field"].toObject();
    QVERIFY(f["curvature_px"].isNull());
    QVERIFY(f["warnings"].isArray() && f["warnings"].toArray().isEmpty());
    QVERIFY(f["stars_used"].toInt() >= 15);
    const QList<QPair<QString, QPointF>> places{{"centre", {900, 600}},
                                                {"top_left", {0, 0}},
                                                {"top_right", {1800, 0}},
                                                {"bottom_left", {0, 1200}},
                                                {"bottom_right", {1800, 1200}}};
    for (const auto &[name, at] : places)
    {
        const QJsonObject c = f[name].toObject();
        const double truth = tilted_.plane.at(at.x(), at.y(), tilted_.width, tilted_.height);
        const double e = c["focus_error_px"].toDouble(), sigma = c["sigma_px"].toDouble();
        QVERIFY2(sigma > 0 && std::abs(e - truth) <= 3 * sigma + 0.02, qPrintable(name));
        // f/5 with 3.76 um pixels from the header: micrometres in proportion to the pixels.
        QVERIFY(c["defocus_um"].isDouble() && c["sigma_um"].isDouble());
        QVERIFY(std::abs(c["defocus_um"].toDouble() / e - c["sigma_um"].toDouble() / sigma) <
                1e-6 * std::abs(c["sigma_um"].toDouble() / sigma));
    }
}

void FieldCommandTest::jsonWithoutAMap()
{
    const Run r = run({"--field", "--json", sparseFile_, dir_.filePath("missing.fits")});
    QCOMPARE(r.status, 2);
    QCOMPARE(r.lines.size(), 2);
    const QJsonObject sparse = QJsonDocument::fromJson(r.lines[0].toUtf8()).object();
    QVERIFY(sparse["field"].isNull());
    QVERIFY(!sparse["message"].toString().isEmpty());
    const QJsonObject missing = QJsonDocument::fromJson(r.lines[1].toUtf8()).object();
    QVERIFY(missing["field"].isNull());
    QVERIFY(!missing["message"].toString().isEmpty());
    QCOMPARE(run({"--field", sparseFile_}).status, 1);
}

void FieldCommandTest::tableInWords()
{
    const Run r = run({"--field", "--pixel-size", "3.76", "--focal-ratio", "5", tiltedFile_});
    QCOMPARE(r.status, 0);
    const QString text = r.lines.join('\n');
    for (const char *word : {"centre", "top left", "top right", "bottom left", "bottom right", "um",
                             "tilt", "stars used"})
        QVERIFY2(text.contains(word), word);
}

void FieldCommandTest::seriesGivesTheStepAndTheScrews()
{
    const Run r = run({"--field", "--series", "--json", "--tilt-plate", "30:0.5:0,120,240",
                       firstFile_, movedFile_});
    QCOMPARE(r.status, 0);
    QCOMPARE(r.lines.size(), 3);
    const QJsonObject o = QJsonDocument::fromJson(r.lines[2].toUtf8()).object();
    QVERIFY(o["series"].toBool());
    const QJsonArray step = o["px_per_step"].toArray();
    QCOMPARE(step.size(), 2);
    QVERIFY(std::abs(step[0].toDouble() - PxPerStep) <= 3 * step[1].toDouble());
    // At the first frame's position: the first frame's plane.
    const QJsonObject corner = o["field"].toObject()["top_right"].toObject();
    const double truth = tilted_.plane.at(1800, 0, tilted_.width, tilted_.height);
    QVERIFY(std::abs(corner["focus_error_px"].toDouble() - truth) <=
            3 * corner["sigma_px"].toDouble() + 0.02);
    // e grows with the position: positive e is beyond focus, and the tilt grows towards +x, so
    // the screw at 0 degrees moves the sensor towards the telescope, by the tilt's height there
    // (30 mm at 3.76 um a pixel, f/5, 0.5 mm a turn).
    const QJsonArray screws = o["screws"].toArray();
    QCOMPARE(screws.size(), 3);
    const QJsonObject atZero = screws[0].toObject();
    QCOMPARE(atZero["angle_deg"].toDouble(), 0.0);
    QVERIFY(atZero["turns"].toDouble() > 0.0);
    QVERIFY(screws[1].toObject()["turns"].toDouble() < 0.0);
    const double umPerPx = o["sensor_um_per_px"].toDouble();
    QVERIFY(umPerPx > 0.0);
    const double expected = tilted_.plane.tiltX * 30000.0 / 3.76 * umPerPx / 500.0;
    QVERIFY2(std::abs(atZero["turns"].toDouble() - expected) <=
                 3 * atZero["sigma_turns"].toDouble(),
             qPrintable(QString("%1, expected %2").arg(atZero["turns"].toDouble()).arg(expected)));

    // The other kind of focuser turns every screw the other way.
    const Run reversed = run({"--field", "--series", "--json", "--focuser-reversed", "--tilt-plate",
                              "30:0.5:0,120,240", firstFile_, movedFile_});
    const QJsonObject r2 = QJsonDocument::fromJson(reversed.lines[2].toUtf8()).object();
    QCOMPARE(r2["screws"].toArray()[0].toObject()["turns"].toDouble(), -atZero["turns"].toDouble());
}

void FieldCommandTest::seriesWithoutPositions()
{
    const Run r = run({"--field", "--series", "--json", "--tilt-plate", "30:0.5:0,120,240",
                       tiltedFile_, tiltedFile_});
    QCOMPARE(r.lines.size(), 3);
    const QJsonObject o = QJsonDocument::fromJson(r.lines[2].toUtf8()).object();
    QVERIFY(o["field"].isObject());
    QVERIFY(o["px_per_step"].isNull());
    QVERIFY(o["screws"].isNull());
    QVERIFY(o["message"].toString().contains("FOCPOS"));
    const QJsonObject tilt = o["field"].toObject()["tilt"].toObject();
    QVERIFY(tilt["px_per_1000_px"].toArray()[0].toDouble() > 0.5);
    // The tilt grows towards +x and -y: between 270 and 360 degrees.
    QVERIFY(tilt["axis_deg"].toDouble() > 270.0 && tilt["axis_deg"].toDouble() < 360.0);
}

// The picture's colours follow the plane: red where e is positive (the top right here), blue
// where negative (the bottom left).
void FieldCommandTest::mapPicture()
{
    const QString picture = dir_.filePath("map.png");
    const Run r = run({"--field", "--map", picture, tiltedFile_});
    QCOMPARE(r.status, 0);
    QImage image(picture);
    QVERIFY(!image.isNull());
    QVERIFY(image.width() >= 800);
    const QColor topRight = image.pixelColor(image.width() - 60, 140);
    const QColor bottomLeft = image.pixelColor(60, image.height() - 160);
    QVERIFY2(topRight.red() > topRight.blue() + 10, qPrintable(topRight.name()));
    QVERIFY2(bottomLeft.blue() > bottomLeft.red() + 10, qPrintable(bottomLeft.name()));
}

void FieldCommandTest::maskTurnedComparesTheMaps_data()
{
    QTest::addColumn<double>("opticalTiltX"); // what the optics add, the same either way
    QTest::addColumn<bool>("agree");
    QTest::newRow("the sensor's tilt") << 0.0 << true;
    QTest::newRow("coma's tilt too") << 4e-4 << false;
}

// The mask turned by 180 degrees flips every reading of a real defocus; what the optics add
// stays. The last object is the sensor's own map, with a warning when the maps disagree.
void FieldCommandTest::maskTurnedComparesTheMaps()
{
    QFETCH(double, opticalTiltX);
    QFETCH(bool, agree);
    simulator::StarFieldLayout asIs = tilted_, turned = tilted_;
    asIs.plane.tiltX += opticalTiltX;
    turned.plane = {-tilted_.plane.centre, -tilted_.plane.tiltX + opticalTiltX,
                    -tilted_.plane.tiltY, 0.0};
    turned.noiseSeed = 5;
    const QString first = write("as-is.fits", asIs, {}), second = write("turned.fits", turned, {});
    const Run r = run({"--field", "--json", first, "--mask-turned", second});
    QCOMPARE(r.status, 0);
    QCOMPARE(r.lines.size(), 3);
    QVERIFY(QJsonDocument::fromJson(r.lines[1].toUtf8()).object()["mask_turned"].toBool());
    const QJsonObject o = QJsonDocument::fromJson(r.lines[2].toUtf8()).object();
    QVERIFY(o["mask_check"].toBool());
    QCOMPARE(o["agree"].toBool(), agree);
    QCOMPARE(o["warnings"].toArray().isEmpty(), agree);
    const QJsonObject corner = o["field"].toObject()["top_right"].toObject();
    const double truth = tilted_.plane.at(tilted_.width, 0, tilted_.width, tilted_.height);
    QVERIFY2(std::abs(corner["focus_error_px"].toDouble() - truth) <=
                 3.0 * corner["sigma_px"].toDouble() + 0.02,
             qPrintable(r.lines[2]));
}

void FieldCommandTest::wrongCombinations_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("no files") << QStringList{"--field"};
    QTest::newRow("with --watch") << QStringList{"--field", "--watch", "/tmp"};
    QTest::newRow("with --star") << QStringList{"--field", "--star", "1,2", "x.fits"};
    QTest::newRow("plate without series")
        << QStringList{"--field", "--tilt-plate", "30:0.5:0,120,240", "x.fits"};
    QTest::newRow("bad plate") << QStringList{"--field", "--series", "--tilt-plate", "30:0.5",
                                              "x.fits"};
    QTest::newRow("bad step") << QStringList{"--field", "--series", "--step-size", "-1", "x.fits"};
    QTest::newRow("two maps") << QStringList{"--field", "--map", "m.png", "a.fits", "b.fits"};
    QTest::newRow("plate without field")
        << QStringList{"--tilt-plate", "30:0.5:0,120,240", "x.fits"};
    QTest::newRow("mask turned in a series")
        << QStringList{"--field", "--series", "--mask-turned", "b.fits", "a.fits"};
    QTest::newRow("mask turned without field") << QStringList{"--mask-turned", "b.fits", "a.fits"};
    QTest::newRow("move without a camera")
        << QStringList{"--field", "--field-move", "100", "a.fits"};
    const QStringList camera{"--field", "--indi", "localhost:7624", "--camera", "C"};
    QTest::newRow("camera field with autofocus")
        << camera + QStringList{"--focuser", "F", "--autofocus"};
    QTest::newRow("camera series listening") << camera + QStringList{"--series", "--listen"};
    QTest::newRow("camera move without focuser")
        << camera + QStringList{"--series", "--frames", "2", "--field-move", "100"};
    QTest::newRow("camera move of no steps")
        << camera + QStringList{"--series", "--focuser", "F", "--frames", "2", "--field-move", "0"};
    QTest::newRow("camera and files") << camera + QStringList{"a.fits"};
    QTest::newRow("camera series without field")
        << QStringList{"--series", "--indi", "localhost:7624", "--camera", "C"};
}

void FieldCommandTest::wrongCombinations()
{
    QFETCH(QStringList, arguments);
    const Run r = run(arguments);
    QCOMPARE(r.status, 2);
    QVERIFY(r.lines.isEmpty());
    QVERIFY(QString::fromStdString(r.err).startsWith("sparvel-focus: "));
}

QTEST_MAIN(FieldCommandTest)
#include "tst_FieldCommand.moc"
