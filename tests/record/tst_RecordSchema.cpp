/*
 * Checks that one focus reading comes out alike from the JSON lines for files and frames, the
 * reading board, the CSV log and, where built in, the INDI device texts. A test builds a reading,
 * hands it to the writers, then turns their output back into fields looked up by name, so that it
 * compares what a consumer would receive. The expected status and reason words are spelled out in
 * the data rows, so changing a word in a writer means changing it here too. The last test instead
 * keeps one board through several readings, because there the outcome depends on what was
 * published before.
 */
#include "focuscli/FileReport.h"
#include "focuscli/ReportJson.h"
#include "reading/LiveReadingJson.h"
#include "reading/ReadingLog.h"
#include "reading/StatusWords.h"
#include "record/RecordCsv.h"
#include "serve/ReadingBoard.h"
#ifdef SPARVEL_SCHEMA_WITH_INDI
#include "indidriver/DeviceTexts.h"
#include "indidriver/FrameSeriesReader.h"
#endif

#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QStringList>
#include <QTest>

// Makes the struct known to Qt's meta-type system, through which addColumn and QFETCH store and
// fetch a row's value. The macro specialises a Qt template, so it has to stand outside any
// namespace.
Q_DECLARE_METATYPE(focus::FocusReading)

using focus::ReadingStatus;
using focus::RefusalCode;

// The same reading through every writer: the same fields, the same status and reason, the same
// numbers, and no number where there is no reading.
class RecordSchemaTest : public QObject
{
    Q_OBJECT

  private slots:
    // QTest pairs a test with its rows by name: the slot ending in _data runs first and fills the
    // table, then the test runs once for each row. Rename the two together, or the test loses its
    // rows and QFETCH fails.
    void everyWriterSaysTheSame_data();
    void everyWriterSaysTheSame();
    void screenCausesDecideStatusAndReason_data();
    void screenCausesDecideStatusAndReason();
    void endedSourcesCarryNoNumber_data();
    void endedSourcesCarryNoNumber();
    void csvColumnsAreTheSchemasFields();
    void csvQuotesWhatWouldSplitAColumn();
    void boardJudgesReadingsWithoutAMean();
};

namespace
{

// Status and code are set independently, so a row can also pair a failed status with
// RefusalCode::None and check which reason the writers fall back to.
focus::FocusReading Core(ReadingStatus status, RefusalCode code, const char *message)
{
    focus::FocusReading r;
    r.status = status;
    r.refusal = code;
    r.message = message;
    // Numbers a failed measurement left behind must never reach an output.
    r.focusError = 0.731;
    r.focusErrorSigma = 0.042;
    r.phiCentral = 33.5;
    // The outer angles lie 20 degrees either side of the central one, 33.5 - 20 = 13.5 and 33.5 +
    // 20 = 53.5, in agreement with theta below.
    r.phiOuter[0] = 13.5;
    r.phiOuter[1] = 53.5;
    r.theta = 20.0;
    r.star = {120.25, 80.5};
    r.crossing = {121.0, 81.0};
    return r;
}

// Text that is not valid JSON gives an empty object rather than an error, so a broken line shows
// up as missing fields in the comparisons that follow.
QJsonObject Parsed(const std::string &line)
{
    return QJsonDocument::fromJson(QByteArray::fromStdString(line)).object();
}

// A new board for each call keeps earlier readings from adding a mean or a verdict to this one.
// The fields are read back from the board's JSON text, not from the object passed in.
QJsonObject Served(const QJsonObject &fields)
{
    serve::ReadingBoard board;
    board.publish(fields);
    return Parsed(board.latest().json);
}

// The CSV line as the header names its columns.
QMap<QString, QString> CsvFields(const QString &line)
{
    // A plain split at commas, which holds only while no value contains one; a quoted value with a
    // comma would shift the columns after it. The quoting test therefore looks at the raw line.
    const QStringList names = record::RecordCsv::Header().trimmed().split(',');
    const QStringList values = line.trimmed().split(',');
    QMap<QString, QString> fields;
    // Stops at the shorter list. A column without a value stays out of the map, and looking it up
    // in the const maps of the tests gives an empty string.
    for (qsizetype i = 0; i < names.size() && i < values.size(); ++i)
        fields[names[i]] = values[i];
    return fields;
}

// As sets, two objects compare equal whatever the order of their fields.
QSet<QString> Keys(const QJsonObject &object)
{
    const QStringList keys = object.keys();
    return {keys.begin(), keys.end()};
}

} // namespace

void RecordSchemaTest::everyWriterSaysTheSame_data()
{
    QTest::addColumn<focus::FocusReading>("core");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("reason");

    focus::FocusReading good = Core(ReadingStatus::Ok, RefusalCode::None, "");
    QTest::newRow("good") << good << "ok"
                          << "none";
    QTest::newRow("too faint") << Core(ReadingStatus::TooFaint, RefusalCode::SpikesTooFaint,
                                       "the spikes are too faint to measure")
                               << "too_faint"
                               << "spikes_too_faint";
    // The written reason differs from the name of the core's code. It is the same word that
    // NoReadingCause::LopsidedUnderLine gives in the screen test, so both routes to this refusal
    // read alike.
    QTest::newRow("lopsided") << Core(ReadingStatus::TooFaint, RefusalCode::LopsidedWhereHidden,
                                      "a spike's profile is too lopsided")
                              << "too_faint"
                              << "lopsided_under_line";
    QTest::newRow("covered spike")
        << Core(ReadingStatus::TooFaint, RefusalCode::SpikeCovered, "the central spike is covered")
        << "too_faint"
        << "spike_covered";
    QTest::newRow("saturated, no pattern")
        << Core(ReadingStatus::NoPattern, RefusalCode::NotMaskPattern,
                "the lines found are of unequal widths")
        << "no_pattern"
        << "not_mask_pattern";
    // Shares its status with the row above; only the reason tells the two refusals apart.
    QTest::newRow("outer spikes parallel")
        << Core(ReadingStatus::NoPattern, RefusalCode::SpikesDoNotCross,
                "the outer spikes do not cross")
        << "no_pattern"
        << "spikes_do_not_cross";
    QTest::newRow("no star") << Core(ReadingStatus::NoStar, RefusalCode::NoStar, "no star found")
                             << "no_star"
                             << "no_star";
    // A reading made without a code (a stand-in) still gets the reason its status implies.
    QTest::newRow("status without a code")
        << Core(ReadingStatus::TooFaint, RefusalCode::None, "faint") << "too_faint"
        << "spikes_too_faint";
}

void RecordSchemaTest::everyWriterSaysTheSame()
{
    QFETCH(focus::FocusReading, core);
    QFETCH(QString, status);
    QFETCH(QString, reason);
    const bool ok = status == "ok";

    // sparvel-focus on a file and on a camera's frame.
    const focuscli::FileReport report = focuscli::ReportOnReading("star.fits", core);
    const QJsonObject file = Parsed(focuscli::ReportJsonLine(report));
    const QJsonObject frame = Parsed(focuscli::FrameJsonLine(3, 1200, report));
    // The guide's server, from a camera's frame in the reading window.
    reading::LiveReading live;
    // The cause is left at its default, so the core's own status and code decide what is written.
    live.captured = true;
    live.reading = core;
    live.origin = record::Source::Camera;
    live.unit = reading::ErrorUnit::CameraPixels;
    live.capturedAtMs = 1'700'000'000'123;
    const QJsonObject served = Served(reading::LiveReadingJson(live, std::nullopt, 5, 0.1));
    const QMap<QString, QString> csv = CsvFields(reading::ReadingLog::Line(live, std::nullopt));

    // The file's fields are the yardstick. Equal sets mean that a file's line also has the keys
    // for frame and position, though it has neither: a field without a value is written as null,
    // not left out.
    const QSet<QString> fields = Keys(file);
    QCOMPARE(Keys(frame), fields);
    // The server adds only its sequence.
    QSet<QString> servedFields = Keys(served);
    servedFields.remove("sequence");
    QCOMPARE(servedFields, fields);

    for (const QJsonObject &object : {file, frame, served})
    {
        QCOMPARE(object["status"].toString(), status);
        QCOMPARE(object["reason"].toString(), reason);
        // A failed reading needs an explicit null here: a missing key gives an undefined value,
        // for which isNull() is false, and the check fails. With a good reading, isNull() must be
        // false for the same six fields.
        for (const char *number : {"focus_error_px", "focus_error_sigma_px", "phi_central", "theta",
                                   "star_xy", "crossing_xy"})
            QVERIFY2(object[number].isNull() != ok, number);
        if (ok)
        {
            QCOMPARE(object["focus_error_px"].toDouble(), core.focusError);
            QCOMPARE(object["focus_error_sigma_px"].toDouble(), core.focusErrorSigma);
        }
    }
    QCOMPARE(file["source"].toString(), QString("file"));
    QCOMPARE(frame["source"].toString(), QString("camera"));
    QCOMPARE(served["source"].toString(), QString("camera"));
    QCOMPARE(frame["frame"].toInt(), 3);
    QCOMPARE(frame["position"].toInt(), 1200);

    QCOMPARE(csv["status"], status);
    QCOMPARE(csv["reason"], reason);
    // The deprecated column repeats the reason here, including the reason derived from the status
    // when the core gave no code.
    QCOMPARE(csv["cause"], reason);
    QCOMPARE(csv["source"], QString("camera"));
    QCOMPARE(csv["focus_error_px"].isEmpty(), !ok);
    if (ok)
        QCOMPARE(csv["focus_error_px"].toDouble(), core.focusError);

#ifdef SPARVEL_SCHEMA_WITH_INDI
    indidriver::SeriesReading series;
    series.report = report;
    const indidriver::DeviceTexts device = indidriver::DeviceTextsOf(RecordOfSeries(series, 3));
    QCOMPARE(QString::fromStdString(device.status), status);
    QCOMPARE(QString::fromStdString(device.reasonCode), reason);
    // The device has both a code and a sentence for the reason. The code reads "none" for a good
    // reading, while the sentence must then be empty.
    QCOMPARE(device.reason.empty(), ok);
#endif
}

void RecordSchemaTest::screenCausesDecideStatusAndReason_data()
{
    using reading::NoReadingCause;
    QTest::addColumn<focus::FocusReading>("core");
    QTest::addColumn<bool>("captured");
    // Kept as an int, so the enum needs no meta-type declaration; the test casts it back.
    QTest::addColumn<int>("cause");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("reason");

    const focus::FocusReading faint =
        Core(ReadingStatus::TooFaint, RefusalCode::SpikesTooFaint, "too faint");
    const focus::FocusReading noPattern =
        Core(ReadingStatus::NoPattern, RefusalCode::NotMaskPattern, "not the pattern");
    const focus::FocusReading good = Core(ReadingStatus::Ok, RefusalCode::None, "");
    // A star elsewhere in the square while the core found only faint spikes: no star under
    // the centre, not a faint one.
    QTest::newRow("star off the centre")
        << faint << true << int(NoReadingCause::StarNotUnderCentre) << "no_star"
        << "star_not_under_centre";
    // The cause outranks the core in the status as well as the reason: no_pattern from the core
    // becomes too_faint.
    QTest::newRow("faint spikes the core took for no pattern")
        << noPattern << true << int(NoReadingCause::SpikesTooFaint) << "too_faint"
        << "spikes_too_faint";
    QTest::newRow("lopsided under the line")
        << faint << true << int(NoReadingCause::LopsidedUnderLine) << "too_faint"
        << "lopsided_under_line";
    // The one row that is ok and still has a reason. The number stays, because it depends on the
    // status and not on whether a reason is given.
    QTest::newRow("a window over a reading")
        << good << true << int(NoReadingCause::CoveredByOwnWindow) << "ok"
        << "covered_by_window";
    QTest::newRow("spikes leave the area")
        << faint << true << int(NoReadingCause::SpikesLeaveArea) << "too_faint"
        << "spikes_leave_area";
    // The core is a good reading on purpose: without a capture its 0.731 must not be written.
    QTest::newRow("guide off the screen")
        << good << false << int(NoReadingCause::GuideOffScreen) << "unreadable"
        << "guide_off_screen";
    QTest::newRow("screen not readable")
        << good << false << int(NoReadingCause::CaptureImpossible) << "unreadable"
        << "capture_impossible";
}

void RecordSchemaTest::screenCausesDecideStatusAndReason()
{
    QFETCH(focus::FocusReading, core);
    QFETCH(bool, captured);
    QFETCH(int, cause);
    QFETCH(QString, status);
    QFETCH(QString, reason);
    // The origin is not set, so the source checked below is the default one, the screen.
    reading::LiveReading screen;
    screen.captured = captured;
    screen.reading = core;
    // Each row gets the window's name and both sizes, whatever its cause. The checks below can
    // thus show that a writer passes them on only for the reason they belong to.
    screen.cause = {reading::NoReadingCause(cause), QStringLiteral("Control Panel"),
                    QStringLiteral("no display"), 14.5, 9.0};
    const QJsonObject served = Served(reading::LiveReadingJson(screen, std::nullopt, 5, 0.1));
    const QMap<QString, QString> csv = CsvFields(reading::ReadingLog::Line(screen, std::nullopt));
    QCOMPARE(served["source"].toString(), QString("screen"));
    QCOMPARE(served["status"].toString(), status);
    QCOMPARE(served["reason"].toString(), reason);
    QCOMPARE(csv["status"], status);
    QCOMPARE(csv["reason"], reason);
    const bool ok = status == "ok";
    QCOMPARE(served["focus_error_px"].isNull(), !ok);
    QCOMPARE(csv["focus_error_px"].isEmpty(), !ok);
    // The sizes where the reason needs them, and only there.
    const bool sizes = reason == "spikes_leave_area";
    // Other reasons need the field present and null, since a missing one would not count as null.
    QCOMPARE(served["star_radius_px"].isNull(), !sizes);
    if (sizes)
    {
        QCOMPARE(served["star_radius_px"].toDouble(), 14.5);
        QCOMPARE(served["reach_px"].toDouble(), 9.0);
    }
    // A null field reads as an empty string, so rows with another reason compare against an empty
    // QString.
    QCOMPARE(served["covering_window"].toString(),
             reason == "covered_by_window" ? QString("Control Panel") : QString());
}

void RecordSchemaTest::endedSourcesCarryNoNumber_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("reason");
    QTest::newRow("stopped") << int(reading::SourceState::Stopped) << "stopped"
                             << "source_stopped";
    QTest::newRow("silent, stale") << int(reading::SourceState::Silent) << "silent"
                                   << "source_silent";
}

void RecordSchemaTest::endedSourcesCarryNoNumber()
{
    QFETCH(int, state);
    QFETCH(QString, status);
    QFETCH(QString, reason);
    reading::LiveReading ended =
        reading::SourceEnded(reading::SourceState(state), QStringLiteral("3"), 1000);
    // Whatever the last frame measured stays out of an ended source's reading.
    ended.reading = Core(ReadingStatus::Ok, RefusalCode::None, "");
    // Here 0.05 goes in where the other tests pass nullopt, so an ended source is offered a number
    // besides the one in its reading.
    const QJsonObject served = Served(reading::LiveReadingJson(ended, 0.05, 5, 0.1));
    const QMap<QString, QString> csv = CsvFields(reading::ReadingLog::Line(ended, std::nullopt));
    QCOMPARE(served["status"].toString(), status);
    QCOMPARE(served["reason"].toString(), reason);
    QVERIFY(served["focus_error_px"].isNull());
    // The core's message was set to an empty string above, so this text has to come from the ended
    // state.
    QVERIFY(!served["message"].toString().isEmpty());
    QCOMPARE(csv["status"], status);
    QCOMPARE(csv["reason"], reason);
    QVERIFY(csv["focus_error_px"].isEmpty());
}

void RecordSchemaTest::csvColumnsAreTheSchemasFields()
{
    // Every CSV column is a JSON field of the same name, but for the positions split in two,
    // the time under its old name, and the deprecated cause.
    const QJsonObject json = Parsed(
        focuscli::ReportJsonLine(focuscli::ReportOnReading("a.fits", focus::FocusReading{})));
    // These names are let through without a look at the JSON; a new column that is not a JSON
    // field of the same name has to be added here. The loop checks one direction only: JSON fields
    // without a column pass.
    const QSet<QString> renamed{"time_utc",   "star_x",     "star_y",
                                "crossing_x", "crossing_y", "cause"};
    for (const QString &column : record::RecordCsv::Header().trimmed().split(','))
        QVERIFY2(renamed.contains(column) || json.contains(column), qPrintable(column));
}

void RecordSchemaTest::csvQuotesWhatWouldSplitAColumn()
{
    record::ReadingRecord read;
    read.status = record::Status::Unreadable;
    read.reason = record::Reason::Unreadable;
    read.file = "night 1, \"M 13\".fits";
    const QString line = record::RecordCsv::Line(read);
    // The whole value is wrapped in quotes and each quote inside it is doubled. The commas at both
    // ends of the expected text show that the quotes enclose the full column.
    QVERIFY2(line.contains(QStringLiteral(",\"night 1, \"\"M 13\"\".fits\",")), qPrintable(line));
}

void RecordSchemaTest::boardJudgesReadingsWithoutAMean()
{
    // sparvel-focus's frames carry no mean: the board keeps one over its rule's count and
    // judges it, so that the page shows the verdict the reading carries.
    serve::ReadingBoard board;
    // The mean runs over the last 2 readings and is judged against a tolerance of 0.1.
    board.setVerdictRule(2, 0.1);
    const auto publish = [&](double e)
    {
        focus::FocusReading r = Core(ReadingStatus::Ok, RefusalCode::None, "");
        r.focusError = e;
        board.publish(focuscli::FrameJsonObject(1, std::nullopt, focuscli::ReportOnReading("", r)));
        return Parsed(board.latest().json);
    };
    // Only this reading's effect on the next mean matters: (0.5 - 0.44) / 2 = 0.03, which is in
    // focus although either reading alone is far outside 0.1. The signs have to be kept, as the
    // mean of the magnitudes would be 0.47.
    publish(0.5);
    QJsonObject latest = publish(-0.44);
    QVERIFY(qAbs(latest["mean_px"].toDouble() - 0.03) < 1e-12);
    QCOMPARE(latest["verdict"].toString(), QString("in_focus"));
    QCOMPARE(latest["verdict_text"].toString(), QString("in focus"));
    latest = publish(0.9);
    // The oldest reading has dropped out: (-0.44 + 0.9) / 2 = 0.23, where all three would give
    // 0.32. The small margin allows for rounding in the sum.
    QVERIFY(qAbs(latest["mean_px"].toDouble() - 0.23) < 1e-12);
    QCOMPARE(latest["verdict"].toString(), QString("out_of_focus"));
    // A frame that could not be read leaves no mean standing.
    board.publish(focuscli::FrameJsonObject(2, std::nullopt, focuscli::FileReport{}));
    latest = Parsed(board.latest().json);
    QVERIFY(latest["mean_px"].isNull());
    QVERIFY(latest["verdict"].isNull());
    // Fields left out are as good as null: the rule and the mean are added all the same.
    board.publish(QJsonObject{{"status", "ok"}, {"focus_error_px", 0.05}});
    latest = Parsed(board.latest().json);
    // The count is the rule's, not the number of readings averaged, which is one here. A mean of
    // exactly 0.05 shows that the unreadable frame emptied the window; with the earlier 0.9 still
    // in it, the mean would be 0.475.
    QCOMPARE(latest["mean_count"].toInt(), 2);
    QCOMPARE(latest["tolerance_px"].toDouble(), 0.1);
    QCOMPARE(latest["mean_px"].toDouble(), 0.05);
    QCOMPARE(latest["verdict"].toString(), QString("in_focus"));
}

// Runs the tests without creating an application object, so nothing added here may depend on one,
// such as widgets or an event loop.
QTEST_APPLESS_MAIN(RecordSchemaTest)
#include "tst_RecordSchema.moc"
