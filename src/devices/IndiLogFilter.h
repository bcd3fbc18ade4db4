#pragma once

#include <cstddef>
#include <string>

namespace devices
{

// libindi's client logs, on the standard error, every message it cannot place ("Dispatch
// command error(-1): INDI: Could not find property CCD_BINNING in ...") followed by the whole
// XML message, several lines of it, as often as a driver sends one. Those are the protocol's
// business, not the user's: this tells them, a line at a time, from everything else.
class IndiLogFilter
{
  public:
    // Whether the line (without its newline) is to be passed on.
    bool pass(const std::string &line);

  private:
    enum class State
    {
        Outside,      // passing lines on
        AfterError,   // an error line dropped: its message may follow
        InsideMessage // dropping the message's lines until its closing tag
    };
    static constexpr std::size_t kLongestMessage = 100'000; // lines; then pass again

    State state_ = State::Outside;
    std::string closingTag_;
    std::size_t dropped_ = 0;
};

// From now on, the process's standard error goes through an IndiLogFilter unless the
// protocol's detail is shown (ProtocolDetailShown); what is left is written on at once. Once
// per process; at exit every line written before is passed on.
void FilterLibindiLog();
// Whether this build filters at all: not on platforms without pipes, nor under the address
// sanitizer, whose reports must reach the standard error whole.
bool LibindiLogFilterable();

} // namespace devices
