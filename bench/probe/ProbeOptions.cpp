#include "ProbeOptions.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
const char Usage[] = "usage: first_paint_probe --x X --y Y [--colour RRGGBB] [--settle-ms N]\n"
                     "       [--hold-ms N] [--timeout-ms N] -- program [arguments]\n";
} // namespace

bool ProbeOptions::Parse(int argc, char **argv)
{
    int i = 1;
    for (; i < argc && std::strcmp(argv[i], "--") != 0; i += 2)
    {
        if (i + 1 >= argc)
            break;
        const char *name = argv[i];
        const long value =
            std::strtol(argv[i + 1], nullptr, std::strcmp(name, "--colour") == 0 ? 16 : 10);
        if (std::strcmp(name, "--x") == 0)
            x = static_cast<int>(value);
        else if (std::strcmp(name, "--y") == 0)
            y = static_cast<int>(value);
        else if (std::strcmp(name, "--colour") == 0)
            colour = static_cast<uint32_t>(value);
        else if (std::strcmp(name, "--settle-ms") == 0)
            settleMilliseconds = static_cast<int>(value);
        else if (std::strcmp(name, "--hold-ms") == 0)
            holdMilliseconds = static_cast<int>(value);
        else if (std::strcmp(name, "--timeout-ms") == 0)
            timeoutMilliseconds = static_cast<int>(value);
        else
        {
            std::fprintf(stderr, "unknown option %s\n%s", name, Usage);
            return false;
        }
    }
    for (++i; i < argc; ++i)
        command.emplace_back(argv[i]);
    if (command.empty())
        std::fputs(Usage, stderr);
    return !command.empty();
}
