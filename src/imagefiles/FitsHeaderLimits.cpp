#include "imagefiles/FitsHeaderLimits.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <string>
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

constexpr std::size_t kValueChars = 71; // cfitsio's FLEN_VALUE

// Whether cfitsio's parse of a quoted string starting at `quote` stays inside its value
// buffer: in 4.2.0 (ffpsvc) a doubled quote ('') at the buffer's last places writes a byte
// or two past its end, on the stack, for any keyword it reads.
bool QuotedValueFits(std::string_view card, std::size_t quote)
{
    const std::size_t length = card.size();
    std::size_t ii = quote + 1, jj = 1;
    for (; ii < length && jj < kValueChars - 1; ++ii, ++jj)
    {
        if (card[ii] != '\'')
            continue;
        if (ii + 1 < length && card[ii + 1] == '\'')
        {
            ++ii;
            ++jj;
        }
        else
            break;
    }
    if (ii == length || jj == kValueChars - 1)
        return true; // cfitsio closes the string itself, within the buffer
    return jj + 1 < kValueChars;
}

// What a card must hold before cfitsio reads it, for the keywords cfitsio sizes things from.
std::string CheckCard(std::string_view card)
{
    // cfitsio reads a card as a C string: it ends at a NUL.
    card = card.substr(0, card.find('\0'));
    // A string value starts after the card's first "=" and blanks; only one that starts near
    // the card's beginning can hold enough characters to overrun.
    for (std::size_t at = 0; at < std::min<std::size_t>(card.size(), 80 - (kValueChars - 3)); ++at)
        if (card[at] == '\'' && !QuotedValueFits(card, at))
            return "a FITS header card holds a string value cfitsio cannot read safely";
    if (card.size() < kCard)
        return {};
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

// A table extension must begin with these cards, in this order, each a whole number (FITS
// 4.0, section 7.2.1). cfitsio reads them by position and, in 4.2.0, on an error in one of them
// (a bad character, a value that is no number) may go on to read a table whose column count
// it never read.
constexpr std::string_view kTableCards[] = {"BITPIX  ", "NAXIS   ", "NAXIS1  ", "NAXIS2  ",
                                            "PCOUNT  ", "GCOUNT  ", "TFIELDS "};

// The extension's type from a first card of the form XTENSION= 'TYPE' (blanks allowed before
// the quote and around the type, as cfitsio allows them), or nothing.
std::optional<std::string_view> ExtensionType(std::string_view card)
{
    if (card.substr(0, 10) != "XTENSION= ")
        return std::nullopt;
    const std::size_t open = card.find_first_not_of(' ', 10);
    if (open == std::string_view::npos || card[open] != '\'')
        return std::nullopt;
    const std::size_t close = card.find('\'', open + 1);
    if (close == std::string_view::npos)
        return std::nullopt;
    std::string_view type = card.substr(open + 1, close - open - 1);
    while (!type.empty() && type.back() == ' ')
        type.remove_suffix(1);
    while (!type.empty() && type.front() == ' ')
        type.remove_prefix(1);
    return type;
}

std::string CheckExtensionStart(const char *header, std::size_t size)
{
    const std::optional<std::string_view> type = ExtensionType(std::string_view(header, kCard));
    if (!type)
        return "a FITS extension does not begin with XTENSION= 'TYPE'";
    // cfitsio's names for tables, the old ones included.
    if (*type != "BINTABLE" && *type != "TABLE" && *type != "A3DTABLE" && *type != "3DTABLE")
        return {};
    for (std::size_t i = 0; i < std::size(kTableCards); ++i)
    {
        const std::size_t at = (i + 1) * kCard;
        long long value = 0;
        if (at + kCard > size)
            return "a FITS table header is cut short";
        const std::string_view card(header + at, kCard);
        if (card.substr(0, 8) != kTableCards[i] || !WholeValue(card, value))
            return "a FITS table header does not begin with the cards FITS requires (" +
                   std::string(kTableCards[i].substr(0, kTableCards[i].find(' '))) + " is card " +
                   std::to_string(i + 2) + ")";
    }
    return {};
}

} // namespace

std::string CheckFitsHeaderLimits(const char *header, std::size_t size)
{
    if (size < kCard)
        return {}; // the end of the file: cfitsio reads no HDU there
    // cfitsio reads the first card of anything it takes for an HDU before it knows whether it
    // begins one; the rest only when it does.
    if (std::string problem = CheckCard(std::string_view(header, kCard)); !problem.empty())
        return problem;
    // It goes by the keyword's name alone.
    if (std::string_view(header, 8) != "XTENSION" && std::string_view(header, 8) != "SIMPLE  ")
        return {};
    if (std::string_view(header, 8) == "XTENSION")
        if (std::string problem = CheckExtensionStart(header, size); !problem.empty())
            return problem;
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
