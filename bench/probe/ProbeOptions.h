#pragma once

#include <cstdint>
#include <string>
#include <vector>

// What the probe is told on its command line.
struct ProbeOptions
{
    int x = 0;
    int y = 0;
    uint32_t colour = 0xFF0000;
    int settleMilliseconds = 1000;
    int holdMilliseconds = 0;
    int timeoutMilliseconds = 20000;
    std::vector<std::string> command;

    // Fills the options from argv; on a mistake, says what is wrong and returns false.
    bool Parse(int argc, char **argv);
};
