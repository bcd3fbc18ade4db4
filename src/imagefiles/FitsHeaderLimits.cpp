#include "imagefiles/FitsHeaderLimits.h"

#include <string_view>

namespace imagefiles
{

namespace
{

constexpr std::size_t kCard = 80;
constexpr long long kMaxColumns = 999; // FITS 4.0, section 7.2.1

// The value of a "KEYWORD = value / comment" card when it is a whole number and nothing else:
// cfitsio would refuse anything else, and then (4.2.0, ffgttb) go on with a column count it
// never read.
bool WholeValue(std::string_view card, long long &value)
{
    if (card.substr(8, 2) != "= ")
        return false;
    std::size_t at = 10;
    while (at < card.size() && card[at] == ' ')
        ++at;
    const std::size_t start = at;
    if (at < card.size() && (card[at] == '+' || card[at] == '-'))
        ++at;
    const std::size_t digits = at;
    while (at < card.size() && card[at] >= '0' && card[at] <= '9')
        ++at;
    if (at == digits || at - digits > 18)
        return false;
    const std::size_t end = at;
    while (at < card.size() && card[at] == ' ')
        ++at;
    if (at < card.size() && card[at] != '/')
        return false;
    value = std::stoll(std::string(card.substr(start, end - start)));
    return true;
}

// What a card of an extension header must hold, for the keywords cfitsio sizes things from.
std::string CheckCard(std::string_view card)
{
    const std::string_view keyword = card.substr(0, 8);
    const bool columns = keyword == "TFIELDS ";
    if (!columns && keyword != "NAXIS1  " && keyword != "NAXIS2  ")
        return {};
    long long value = 0;
    const std::string name(keyword.substr(0, keyword.find(' ')));
    if (!WholeValue(card, value))
        return "the FITS header's " + name + " is not a whole number";
    if (columns && (value < 0 || value > kMaxColumns))
        return "the FITS table claims " + std::to_string(value) + " columns; FITS allows 0 to 999";
    if (value < 0)
        return "the FITS header's " + name + " is negative";
    return {};
}

} // namespace

std::string CheckFitsHeaderLimits(const char *header, std::size_t size)
{
    // The end of the file, or what follows the last HDU: cfitsio reads no extension there.
    if (size < kCard || std::string_view(header, 9) != "XTENSION=")
        return {};
    for (std::size_t at = 0; at + kCard <= size; at += kCard)
    {
        const std::string_view card(header + at, kCard);
        if (card.substr(0, 8) == "END     ")
            return {};
        if (std::string problem = CheckCard(card); !problem.empty())
            return problem;
    }
    // cfitsio takes a header that runs to the end of the file for one, with values it makes
    // up for the missing cards.
    return size >= kMaxFitsHeaderBytes ? "a FITS header is longer than any camera writes"
                                       : "a FITS header has no END card";
}

} // namespace imagefiles
