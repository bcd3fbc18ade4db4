// The simulated telescope behind the Alpaca test server: the server tells it where the focuser
// is and asks for frames; it answers from the same optics the mask simulator camera uses, so the
// focus error follows the focuser with the given backlash.
//
// One command a line on the standard input:
//   set BEST SLOPE BACKLASH NOISE JITTER SEED [STARS TILT_X TILT_Y]   change the optics
//   at POSITION                                 the focuser reports a position
//   render WIDTH HEIGHT                         WIDTH*HEIGHT little-endian uint16, row after row
//   truth                                       "FOCUS_ERROR OPTICAL_POSITION" on a line
#include "simulator/SimulatedOptics.h"

#include <cstdint>
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

int main()
{
    simulator::SimulatedOptics optics(simulator::OpticsSettings{});
    std::string line;
    while (std::getline(std::cin, line))
    {
        std::istringstream words(line);
        std::string command;
        words >> command;
        if (command == "set")
        {
            simulator::OpticsSettings settings;
            words >> settings.bestFocus >> settings.slope >> settings.backlash >> settings.noise >>
                settings.jitter >> settings.seed;
            if (!(words >> settings.fieldStars >> settings.tiltX >> settings.tiltY))
                settings.fieldStars = 0;
            optics.change(settings);
        }
        else if (command == "at")
        {
            double position = 0;
            words >> position;
            optics.focuserAt(position);
        }
        else if (command == "render")
        {
            int width = 0, height = 0;
            words >> width >> height;
            const focus::FocusImage image = optics.render(width, height);
            std::vector<unsigned char> bytes(image.pixels.size() * 2);
            for (std::size_t i = 0; i < image.pixels.size(); ++i)
            {
                const auto value = static_cast<std::uint16_t>(image.pixels[i]);
                bytes[2 * i] = value & 0xff;
                bytes[2 * i + 1] = value >> 8;
            }
            std::fwrite(bytes.data(), 1, bytes.size(), stdout);
        }
        else if (command == "truth")
            std::printf("%.6f %.3f\n", optics.focusError(), optics.opticalPosition());
        std::fflush(stdout);
    }
    return 0;
}
