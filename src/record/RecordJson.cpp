/*
 * Builds one JSON object from a reading and can print it on a single line. RecordJson passes the
 * same object through a row of Add helpers, which fill separate groups of keys. Small converters
 * turn a missing value into an explicit null, so the set of top-level keys doesn't depend on what
 * was measured. Numbers of the reading itself are shown only when the status is Ok, while what was
 * set aside and the sub-patterns appear whatever the status.
 */
#include "record/RecordJson.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>

namespace record
{

namespace
{

// An explicit null keeps the key in the object; assigning an undefined value would remove it.
QJsonValue Null()
{
    return QJsonValue(QJsonValue::Null);
}

// The value is evaluated before the call even when present is false, so an argument must never
// read an empty optional.
QJsonValue NumberIf(bool present, double value)
{
    return present ? QJsonValue(value) : Null();
}

// A missing pair is a single null, not an array of two nulls.
QJsonValue PairIf(bool present, double first, double second)
{
    return present ? QJsonValue(QJsonArray{first, second}) : Null();
}

// Only an empty optional becomes null; a zero is written as 0.
template <typename T> QJsonValue Optional(const std::optional<T> &value)
{
    return value ? QJsonValue(*value) : Null();
}

// A text that is present but empty stays "", unlike in TextIfAny, where an empty string means
// there is none.
QJsonValue Text(const std::optional<std::string> &text)
{
    return text ? QJsonValue(QString::fromStdString(*text)) : Null();
}

QJsonValue TextIfAny(const std::string &text)
{
    return text.empty() ? Null() : QJsonValue(QString::fromStdString(text));
}

// What of the spikes was left out because it did not follow their profile, spike by spike.
QJsonValue SetAside(const focus::FocusReading &r)
{
    if (r.setAsidePieces() == 0)
        return Null();
    // Matched to r.setAside by index, so the names must keep the order of that array.
    static const char *const names[3] = {"central", "outer_1", "outer_2"};
    QJsonObject object;
    object["what"] = "pixels along the spikes that do not follow their profile: drawn over the "
                     "view (text, boxes, lines) or another star's light";
    // Totals over the three spikes: pieces of 1, 0 and 2 give 3.
    int pieces = 0, pixels = 0;
    QJsonObject spikes;
    for (int i = 0; i < 3; ++i)
    {
        const focus::SpikeSetAside &s = r.setAside[std::size_t(i)];
        pieces += s.pieces;
        pixels += s.pixels;
        // A spike with nothing set aside still gets its entry, with zeros, once another spike has
        // some.
        spikes[names[i]] = QJsonObject{
            {"pieces", s.pieces}, {"pixels", s.pixels}, {"pieces_measured", s.examined}};
    }
    object["pieces"] = pieces;
    object["pixels"] = pixels;
    object["spikes"] = spikes;
    return object;
}

// A three-sector mask's frame: each pattern, in the order of their angles, its reading or why
// there is none. Null for an ordinary mask's.
QJsonValue SubPatterns(const focus::FocusReading &r)
{
    if (!r.threePatterns)
        return Null();
    QJsonArray patterns;
    for (const focus::SubPatternReading &s : r.threePatterns->subPatterns)
    {
        // A pattern that wasn't read keeps its place in the array and its angle; its two numbers
        // are null and a message says why.
        QJsonObject object{{"phi_central", s.phiCentral},
                           {"focus_error_px", NumberIf(s.read, s.focusError)},
                           {"focus_error_sigma_px", NumberIf(s.read, s.focusErrorSigma)}};
        if (!s.read)
            object["message"] = QString::fromStdString(s.message);
        patterns.append(object);
    }
    return patterns;
}

// How far the three patterns disagree, when all three were read.
QJsonValue Collimation(bool ok, const focus::FocusReading &r)
{
    // The pointer-like threePatterns is tested before allRead is looked at, so this order must
    // stay. The frame's own status has to be Ok as well, even if all three patterns were read.
    if (!ok || !r.threePatterns || !r.threePatterns->allRead)
        return Null();
    const focus::CollimationReading &c = r.threePatterns->collimation;
    return QJsonObject{{"error_px", c.errorPx},
                       {"sigma_px", c.sigmaPx},
                       {"angle_deg", c.angleDeg},
                       {"collimated", c.collimated},
                       {"pattern_most_off", c.mostOff}};
}

void AddWhere(const ReadingRecord &record, QJsonObject &object)
{
    object["source"] = SourceCode(record.source);
    object["file"] = TextIfAny(record.file);
    object["frame"] = Optional(record.frame);
    object["position"] = Optional(record.position);
    // The same UTC form, with milliseconds, as the CSV's time_utc, so lines from both outputs can
    // be matched.
    object["time"] = record.timeMs
                         ? QJsonValue(QDateTime::fromMSecsSinceEpoch(*record.timeMs, Qt::UTC)
                                          .toString(Qt::ISODateWithMs))
                         : Null();
}

void AddWhy(const ReadingRecord &record, QJsonObject &object)
{
    object["status"] = StatusCode(record.status);
    object["reason"] = ReasonCode(record.reason);
    // Written as it is, so an empty message is "" and not null, while an empty covering window
    // below is null.
    object["message"] = QString::fromStdString(record.message);
    object["star_radius_px"] = Optional(record.starRadiusPx);
    object["reach_px"] = Optional(record.reachPx);
    object["covering_window"] = TextIfAny(record.coveringWindow);
}

void AddNumbers(const ReadingRecord &record, QJsonObject &object)
{
    const bool ok = record.ok();
    const focus::FocusReading &r = record.reading;
    object["focus_error_px"] = NumberIf(ok, r.focusError);
    object["focus_error_sigma_px"] = NumberIf(ok, r.focusErrorSigma);
    object["phi_central"] = NumberIf(ok, r.phiCentral);
    object["phi_outer"] = PairIf(ok, r.phiOuter[0], r.phiOuter[1]);
    object["theta"] = NumberIf(ok, r.theta);
    object["star_xy"] = PairIf(ok, r.star.x, r.star.y);
    object["crossing_xy"] = PairIf(ok, r.crossing.x, r.crossing.y);
    object["unit"] = QString::fromStdString(record.unit);
    object["view_zoom_percent"] = Optional(record.viewZoomPercent);
    object["zoom_seen_percent"] = Optional(record.zoomSeenPercent);
    // This and the sub-patterns don't depend on ok: a refused frame can still show what was left
    // out and which patterns were read.
    object["set_aside"] = SetAside(r);
    object["sub_patterns"] = SubPatterns(r);
    object["collimation"] = Collimation(ok, r);
}

void AddJudgement(const ReadingRecord &record, QJsonObject &object)
{
    object["mean_px"] = Optional(record.meanPx);
    object["mean_count"] = Optional(record.meanCount);
    object["tolerance_px"] = Optional(record.tolerancePx);
    // Each argument below is guarded by this flag too, as NumberIf alone wouldn't stop an empty
    // defocus from being read.
    const bool microns = record.defocus.has_value();
    object["defocus_um"] = NumberIf(microns, microns ? record.defocus->microns : 0.0);
    object["defocus_sigma_um"] = NumberIf(microns, microns ? record.defocus->sigmaMicrons : 0.0);
    object["critical_zone_um"] =
        NumberIf(microns, microns ? record.defocus->criticalZoneMicrons : 0.0);
    object["verdict"] = record.verdict ? QJsonValue(VerdictCode(*record.verdict)) : Null();
    object["verdict_text"] = record.verdict ? QJsonValue(VerdictWords(*record.verdict)) : Null();
    // The code and the sentence come from separate fields, so one can be null while the other
    // isn't.
    object["which_way"] = record.whichWay ? QJsonValue(WhichWayCode(*record.whichWay)) : Null();
    object["which_way_in"] = TextIfAny(record.whichWayWords);
}

void AddFacts(const FrameFacts &facts, QJsonObject &object)
{
    object["filter"] = Text(facts.filter);
    object["focuser_position"] = Optional(facts.focuserPosition);
    object["focuser_temperature"] = Optional(facts.focuserTemperature);
    object["exposure_s"] = Optional(facts.exposureSeconds);
    object["date_obs"] = Text(facts.dateObs);
}

} // namespace

QJsonObject RecordJson(const ReadingRecord &record)
{
    // QJsonObject keeps its keys sorted, so the order of these calls doesn't show in the output.
    // The helpers must use different keys, since a later assignment replaces an earlier one.
    QJsonObject object;
    AddWhere(record, object);
    AddWhy(record, object);
    AddNumbers(record, object);
    AddJudgement(record, object);
    AddFacts(record.facts, object);
    object["picture"] = record.picture;
    return object;
}

std::string RecordJsonLine(const ReadingRecord &record)
{
    // Line breaks inside texts are escaped, so the result stays on one line. Unlike
    // RecordCsv::Line, it has no line break at its end.
    return QJsonDocument(RecordJson(record)).toJson(QJsonDocument::Compact).toStdString();
}

} // namespace record
