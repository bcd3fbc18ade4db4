#include "imagefiles/FitsHeaderLimits.h"

#include <cstdlib>
#include <cstring>
#include <string_view>

namespace imagefiles
{

namespace
{

constexpr std::size_t kCard = 80;
constexpr long long kMaxColumns = 999; // FITS 4.0, section 7.2.1

// The integer after "KEYWORD = ", if the card holds one.
bool IntegerValue(std::string_view card, long long &value)
{
    if (card.size() < 10 || card.substr(8, 2) != "= ")
        return false;
    const std::string text(card.substr(10));
    char *end = nullptr;
    value = std::strtoll(text.c_str(), &end, 10);
    return end != text.c_str();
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
        long long columns = 0;
        if (card.substr(0, 8) == "TFIELDS " && IntegerValue(card, columns) &&
            (columns < 0 || columns > kMaxColumns))
            return "the FITS table claims " + std::to_string(columns) +
                   " columns; FITS allows at most 999";
    }
    // cfitsio takes a header that runs to the end of the file for one, with values it makes
    // up for the missing cards.
    return size >= kMaxFitsHeaderBytes ? "a FITS header is longer than any camera writes"
                                       : "a FITS header has no END card";
}

} // namespace imagefiles
