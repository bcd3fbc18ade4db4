// Writes a star field with a known focus plane as a 16-bit FITS file (rows top-down), so that
// the command line, the guide's picture and the benchmark read a field whose truth is known.
//   sparvel-make-field OUT.fits [name=value ...] [FITS:NAME=NUMBER ...]
//   e.g. sparvel-make-field a.fits tiltX=4e-4 shiftPx=0.4 FITS:FOCPOS=2100 FITS:XPIXSZ=3.76
#include "simulator/StarField.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fitsio.h>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace
{
using Setter = std::function<void(simulator::StarFieldLayout &, double)>;

std::map<std::string, Setter> Setters()
{
    using S = simulator::StarFieldLayout;
    return {
        {"width",
         [](S &s, double v)
         {
             s.width = int(v);
         }},
        {"height",
         [](S &s, double v)
         {
             s.height = int(v);
         }},
        {"stars",
         [](S &s, double v)
         {
             s.stars = int(v);
         }},
        {"centre",
         [](S &s, double v)
         {
             s.plane.centre = v;
         }},
        {"tiltX",
         [](S &s, double v)
         {
             s.plane.tiltX = v;
         }},
        {"tiltY",
         [](S &s, double v)
         {
             s.plane.tiltY = v;
         }},
        {"curvature",
         [](S &s, double v)
         {
             s.plane.curvature = v;
         }},
        {"coma",
         [](S &s, double v)
         {
             s.plane.coma = v;
         }},
        {"shiftPx",
         [](S &s, double v)
         {
             s.shiftPx = v;
         }},
        {"phiCentral",
         [](S &s, double v)
         {
             s.phiCentral = v;
         }},
        {"faintStars",
         [](S &s, double v)
         {
             s.faintStars = int(v);
         }},
        {"blends",
         [](S &s, double v)
         {
             s.blends = int(v);
         }},
        {"crowdedPairs",
         [](S &s, double v)
         {
             s.crowdedPairs = int(v);
         }},
        {"saturatedStars",
         [](S &s, double v)
         {
             s.saturatedStars = int(v);
         }},
        {"trail",
         [](S &s, double v)
         {
             s.trail = v != 0.0;
         }},
        {"seed",
         [](S &s, double v)
         {
             s.seed = static_cast<std::uint64_t>(v);
         }},
    };
}
} // namespace

int main(int argc, char *argv[])
{
    if (argc < 2)
    {
        std::fprintf(stderr, "usage: sparvel-make-field OUT.fits [name=value ...]\n");
        return 2;
    }
    simulator::StarFieldLayout layout;
    std::vector<std::pair<std::string, double>> cards;
    const auto setters = Setters();
    for (int i = 2; i < argc; ++i)
    {
        const std::string arg = argv[i];
        const std::size_t eq = arg.find('=');
        if (eq == std::string::npos)
        {
            std::fprintf(stderr, "sparvel-make-field: not name=value: %s\n", argv[i]);
            return 2;
        }
        const std::string name = arg.substr(0, eq);
        const double value = std::strtod(arg.c_str() + eq + 1, nullptr);
        if (name.rfind("FITS:", 0) == 0)
            cards.push_back({name.substr(5), value});
        else if (const auto s = setters.find(name); s != setters.end())
            s->second(layout, value);
        else
        {
            std::fprintf(stderr, "sparvel-make-field: unknown name: %s\n", name.c_str());
            return 2;
        }
    }
    const simulator::StarField field = simulator::MakeStarField(layout);
    std::vector<unsigned short> pixels(field.image.pixels.size());
    std::transform(field.image.pixels.begin(), field.image.pixels.end(), pixels.begin(),
                   [](float v)
                   { return static_cast<unsigned short>(std::clamp(std::lround(v), 0L, 65535L)); });
    fitsfile *file = nullptr;
    int status = 0;
    const std::string path = std::string("!") + argv[1];
    long axes[2] = {layout.width, layout.height};
    fits_create_file(&file, path.c_str(), &status);
    fits_create_img(file, USHORT_IMG, 2, axes, &status);
    char order[] = "TOP-DOWN";
    fits_write_key(file, TSTRING, "ROWORDER", order, "rows as drawn", &status);
    for (auto &[name, value] : cards)
        fits_write_key(file, TDOUBLE, name.c_str(), &value, nullptr, &status);
    fits_write_img(file, TUSHORT, 1, pixels.size(), pixels.data(), &status);
    fits_close_file(file, &status);
    if (status != 0)
    {
        char text[FLEN_STATUS];
        fits_get_errstatus(status, text);
        std::fprintf(stderr, "sparvel-make-field: %s\n", text);
        return 2;
    }
    return 0;
}
