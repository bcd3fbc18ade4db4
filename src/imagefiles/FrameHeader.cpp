#include "imagefiles/FrameHeader.h"

#include <QDateTime>
#include <QString>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <initializer_list>

namespace imagefiles
{

namespace
{

// A FITS value field holds at most 68 characters; a longer "name" is not one.
constexpr std::size_t kMaxTextLength = 68;
// Focusers count in steps up to a few million; a larger number is a corrupt field.
constexpr double kMaxFocuserSteps = 1e9;
// Sensors report -273 or 999 when absent; real focuser temperatures stay well inside this.
constexpr double kLowestTemperature = -80.0;
constexpr double kHighestTemperature = 80.0;
constexpr double kLongestExposureSeconds = 1e5;

const std::string *FirstOf(const std::map<std::string, std::string> &keywords,
                           std::initializer_list<const char *> names)
{
    for (const char *name : names)
        if (const auto found = keywords.find(name); found != keywords.end())
            return &found->second;
    return nullptr;
}

// The whole text as a finite number, or nothing (FITS writes exponents with E or D).
std::optional<double> Number(std::string text)
{
    std::replace(text.begin(), text.end(), 'D', 'E');
    std::replace(text.begin(), text.end(), 'd', 'e');
    const char *begin = text.c_str();
    while (*begin == ' ')
        ++begin;
    if (*begin == '\0')
        return std::nullopt;
    char *end = nullptr;
    const double value = std::strtod(begin, &end);
    while (*end == ' ')
        ++end;
    if (*end != '\0' || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<double> NumberIn(const std::string *text, double low, double high)
{
    if (!text)
        return std::nullopt;
    const std::optional<double> value = Number(*text);
    if (!value || *value < low || *value > high)
        return std::nullopt;
    return value;
}

std::optional<std::string> Name(const std::string *text)
{
    if (!text || text->empty() || text->size() > kMaxTextLength)
        return std::nullopt;
    const bool printable = std::all_of(text->begin(), text->end(),
                                       [](unsigned char c) { return std::isprint(c) != 0; });
    const bool blank = std::all_of(text->begin(), text->end(), [](char c) { return c == ' '; });
    if (!printable || blank)
        return std::nullopt;
    return *text;
}

// 2027-01-04, or with a time: 2027-01-04T22:10:05 and its fractions of a second.
std::optional<std::string> Date(const std::string *text)
{
    if (!text || text->size() > kMaxTextLength)
        return std::nullopt;
    const QString date = QString::fromStdString(*text);
    const bool valid = QDateTime::fromString(date, Qt::ISODateWithMs).isValid() ||
                       QDate::fromString(date, Qt::ISODate).isValid();
    if (!valid)
        return std::nullopt;
    return *text;
}

} // namespace

FrameHeader ReadFrameHeader(const std::map<std::string, std::string> &keywords)
{
    FrameHeader header;
    header.filter = Name(FirstOf(keywords, {"FILTER"}));
    header.focuserPosition =
        NumberIn(FirstOf(keywords, {"FOCPOS", "FOCUSPOS"}), -kMaxFocuserSteps, kMaxFocuserSteps);
    header.focuserTemperature = NumberIn(FirstOf(keywords, {"FOCTEMP", "FOCUSTEM"}),
                                         kLowestTemperature, kHighestTemperature);
    const std::optional<double> exposure =
        NumberIn(FirstOf(keywords, {"EXPTIME", "EXPOSURE"}), 0.0, kLongestExposureSeconds);
    if (exposure && *exposure > 0.0)
        header.exposureSeconds = exposure;
    header.dateObs = Date(FirstOf(keywords, {"DATE-OBS"}));
    return header;
}

} // namespace imagefiles
