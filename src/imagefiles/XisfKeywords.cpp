#include "imagefiles/XisfKeywords.h"

#include <QString>
#include <array>

namespace imagefiles
{

namespace
{

enum class Unit
{
    AsIs,
    MetresToMillimetres,
};

struct PropertyName
{
    const char *id;
    const char *keyword;
    Unit unit;
};

constexpr std::array<PropertyName, 13> kProperties{{
    {"Instrument:Filter:Name", "FILTER", Unit::AsIs},
    {"Instrument:Focuser:Position", "FOCPOS", Unit::AsIs},
    {"Instrument:Focuser:Temperature", "FOCTEMP", Unit::AsIs},
    {"Instrument:Sensor:Temperature", "CCD-TEMP", Unit::AsIs},
    {"Instrument:ExposureTime", "EXPTIME", Unit::AsIs},
    {"Observation:Time:Start", "DATE-OBS", Unit::AsIs},
    {"Instrument:Sensor:XPixelSize", "XPIXSZ", Unit::AsIs},
    {"Instrument:Sensor:YPixelSize", "YPIXSZ", Unit::AsIs},
    {"Instrument:Telescope:FocalLength", "FOCALLEN", Unit::MetresToMillimetres},
    {"Instrument:Telescope:Aperture", "APTDIA", Unit::MetresToMillimetres},
    {"Instrument:Telescope:Name", "TELESCOP", Unit::AsIs},
    {"Instrument:Camera:Name", "INSTRUME", Unit::AsIs},
    {"Observation:Object:Name", "OBJECT", Unit::AsIs},
}};

// No amateur telescope is 20 m long: a larger "metres" value was written in millimetres, as
// some capture programs did.
constexpr double kLongestOpticsMetres = 20.0;

std::string InFitsUnits(const std::string &value, Unit unit)
{
    if (unit == Unit::AsIs)
        return value;
    bool ok = false;
    const double number = QString::fromStdString(value).toDouble(&ok);
    if (!ok || number > kLongestOpticsMetres)
        return value;
    return QString::number(number * 1000.0, 'g', 12).toStdString();
}

// FITS values are one line of printable text; an XISF attribute can hold anything.
std::string Printable(std::string text)
{
    for (char &c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            c = ' ';
    return text;
}

} // namespace

std::string PlainFitsValue(const std::string &written)
{
    const std::size_t first = written.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    std::string value = written.substr(first);
    if (value.size() >= 2 && value.front() == '\'' && value.back() == '\'')
    {
        const std::string inside = value.substr(1, value.size() - 2);
        value.clear();
        for (std::size_t i = 0; i < inside.size(); ++i)
        {
            value += inside[i];
            if (inside[i] == '\'' && i + 1 < inside.size() && inside[i + 1] == '\'')
                ++i; // FITS doubles a quote inside a string
        }
    }
    value.erase(value.find_last_not_of(' ') + 1);
    return value;
}

std::map<std::string, std::string> XisfKeywords(const XisfImageHeader &image)
{
    std::map<std::string, std::string> keywords;
    for (const auto &[name, value] : image.fitsKeywords)
    {
        std::string key = QString::fromStdString(name).trimmed().toUpper().toStdString();
        // COMMENT and HISTORY repeat and carry no value; the first of any other wins, as FITS.
        if (key.empty() || key == "COMMENT" || key == "HISTORY")
            continue;
        keywords.emplace(Printable(std::move(key)), PlainFitsValue(Printable(value)));
    }
    for (const auto &[id, value] : image.properties)
        for (const PropertyName &known : kProperties)
            if (id == known.id && !value.empty())
                keywords.emplace(known.keyword, Printable(InFitsUnits(value, known.unit)));
    return keywords;
}

} // namespace imagefiles
