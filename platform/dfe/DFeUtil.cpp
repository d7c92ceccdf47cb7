// Text helpers of the DFe layer.
#include "platform/dfe/DFeUtil.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <system_error>

#include <sys/stat.h>

namespace dfe {

namespace {

// Covers only the four blanks XML allows between tokens. It is independent of the locale, so bytes
// of 0x80 and above never count as blanks.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Changes A to Z only. Bytes of multi-byte UTF-8 characters pass through untouched, so case
// folding cannot corrupt them, but "É" and "é" stay different.
char lowerChar(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
char upperChar(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

/// Length of the UTF-8 sequence starting at s[i] (1 for a malformed byte).
std::size_t sequenceLength(std::string_view s, std::size_t i)
{
    const auto c = static_cast<unsigned char>(s[i]);
    std::size_t n = 1;
    // Lead bytes 0xC0 and 0xC1 keep length 1, because they could only begin overlong forms; those
    // above 0xF4 would pass U+10FFFF. The result is at least 1, so loops that step by it always
    // advance.
    if (c >= 0xC2 && c <= 0xDF)
        n = 2;
    else if (c >= 0xE0 && c <= 0xEF)
        n = 3;
    else if (c >= 0xF0 && c <= 0xF4)
        n = 4;
    // A sequence cut off by the end of the text counts as a single malformed byte. This also keeps
    // the loop below from reading past the view.
    if (i + n > s.size())
        return 1;
    // Each following byte must look like 10xxxxxx. Overlong three- and four-byte forms and
    // surrogates still pass here; isValidUtf8 rejects those from the decoded value.
    for (std::size_t k = 1; k < n; ++k)
        if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80)
            return 1;
    return n;
}

// Writes one code point in one to four bytes: U+00E7 gives 0xC0|3 and 0x80|0x27, so C3 A7. The
// value is not checked, so callers must keep out surrogates and anything above U+10FFFF.
void appendUtf8(std::string& out, std::uint32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Joins the payload bits of the sequence at i: C3 A7 gives (3 << 6) | 0x27 = 0xE7. The length n
// must come from sequenceLength at the same position, since nothing here checks the bounds. With n
// = 1 the raw byte is returned, even a malformed one.
std::uint32_t decodeAt(std::string_view s, std::size_t i, std::size_t n)
{
    const auto b = [&](std::size_t k) { return static_cast<std::uint32_t>(static_cast<unsigned char>(s[i + k])); };
    switch (n) {
    case 2: return ((b(0) & 0x1F) << 6) | (b(1) & 0x3F);
    case 3: return ((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
    case 4: return ((b(0) & 0x07) << 18) | ((b(1) & 0x3F) << 12) | ((b(2) & 0x3F) << 6) | (b(3) & 0x3F);
    default: return b(0);
    }
}

// Windows-1252 in 0x80..0x9F; the five undefined positions stay C1 controls.
constexpr std::array<std::uint16_t, 32> kCp1252{0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                                0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                                0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                                0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Plain letters of U+00C0..U+00FF; an empty entry keeps the character.
constexpr std::array<const char*, 64> kSemAcento{"A", "A", "A", "A", "A",  "A",  "AE", "C", "E", "E", "E",  "E", "I",
                                                 "I", "I", "I", "D", "N",  "O",  "O",  "O", "O", "O", "",   "O", "U",
                                                 "U", "U", "U", "Y", "TH", "ss", "a",  "a", "a", "a", "a",  "a", "ae",
                                                 "c", "e", "e", "e", "e",  "i",  "i",  "i", "i", "d", "n",  "o", "o",
                                                 "o", "o", "o", "",  "o",  "u",  "u",  "u", "u", "y", "th", "y"};

// Expects the bytes after the byte order mark. Unpaired surrogates become U+FFFD, so the output is
// valid UTF-8 whatever the input.
std::string utf16ToUtf8(std::string_view bytes, bool bigEndian)
{
    std::string out;
    std::size_t i = 0;
    auto unit = [&](std::size_t k) -> std::uint32_t {
        const auto a = static_cast<unsigned char>(bytes[k]), b = static_cast<unsigned char>(bytes[k + 1]);
        return bigEndian ? (a << 8 | b) : (b << 8 | a);
    };
    // Needs two bytes for each unit, so an odd last byte is dropped.
    while (i + 1 < bytes.size()) {
        std::uint32_t u = unit(i);
        i += 2;
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < bytes.size()) {
            const std::uint32_t low = unit(i);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                i += 2;
                // Each half carries ten bits: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
                // U+1F600.
                u = 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00);
            } else {
                // Only the high half is replaced. The unit after it has not been consumed and is
                // decoded by itself in the next round.
                u = 0xFFFD;
            }
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            // Reached by a low surrogate without a high one before it, and by a high one at the
            // very end of the text.
            u = 0xFFFD;
        }
        appendUtf8(out, u);
    }
    return out;
}

// Gives the offset of the first significant byte, or the size of the text when there is none.
// Either is a valid start for compare(), so callers need no bounds check.
std::size_t skipBomAndBlanks(std::string_view xml)
{
    std::size_t i = 0;
    if (xml.substr(0, 3) == "\xEF\xBB\xBF")
        i = 3;
    while (i < xml.size() && isBlank(xml[i]))
        ++i;
    return i;
}

/// Value of the pseudo-attribute `name` inside a declaration text.
std::string declarationAttribute(std::string_view decl, std::string_view name)
{
    // A hit on the name counts only when '=' and a quoted value follow; otherwise the search goes
    // on behind it. An empty result means the attribute is absent, empty or has no closing quote.
    // The name must not be empty, or the position would never advance.
    std::size_t pos = 0;
    while ((pos = findIgnoreCase(decl, name, pos)) != std::string_view::npos) {
        std::size_t i = pos + name.size();
        while (i < decl.size() && isBlank(decl[i]))
            ++i;
        if (i < decl.size() && decl[i] == '=') {
            ++i;
            while (i < decl.size() && isBlank(decl[i]))
                ++i;
            if (i < decl.size() && (decl[i] == '"' || decl[i] == '\'')) {
                // The value ends at the same kind of quote that opened it, so the other kind may
                // appear inside.
                const char q = decl[i];
                const auto end = decl.find(q, i + 1);
                if (end != std::string_view::npos)
                    return std::string(decl.substr(i + 1, end - i - 1));
            }
        }
        pos += name.size();
    }
    return {};
}

// One tag as found by nextTag. The name is a view into the scanned text and is valid only as long
// as that text; start and end are offsets into it.
struct Tag {
    std::size_t start = 0; // '<'
    std::size_t end = 0; // one past '>'
    std::string_view name; // qualified name
    bool closing = false;
    bool selfClosing = false;
};

/// The next element tag at or after `from`, skipping comments, CDATA, declarations and
/// processing instructions. False when no more.
bool nextTag(std::string_view xml, std::size_t from, Tag& tag)
{
    std::size_t i = from;
    while ((i = xml.find('<', i)) != std::string_view::npos) {
        // Comments and CDATA are tested before the general "<!" case, because they may contain '>'
        // and end only at their own terminator. If the terminator is missing, the scan stops.
        if (xml.compare(i, 4, "<!--") == 0) {
            const auto e = xml.find("-->", i + 4);
            if (e == std::string_view::npos)
                return false;
            i = e + 3;
            continue;
        }
        if (xml.compare(i, 9, "<![CDATA[") == 0) {
            const auto e = xml.find("]]>", i + 9);
            if (e == std::string_view::npos)
                return false;
            i = e + 3;
            continue;
        }
        if (i + 1 < xml.size() && (xml[i + 1] == '?' || xml[i + 1] == '!')) {
            const auto e = xml.find('>', i + 2);
            if (e == std::string_view::npos)
                return false;
            i = e + 1;
            continue;
        }
        std::size_t k = i + 1;
        // Clears what an earlier call left, as callers reuse one Tag in a loop. The tag may be
        // partly filled when the function returns false, so its fields count only after true.
        tag = Tag{};
        tag.start = i;
        if (k < xml.size() && xml[k] == '/') {
            tag.closing = true;
            ++k;
        }
        const std::size_t nameStart = k;
        while (k < xml.size() && !isBlank(xml[k]) && xml[k] != '>' && xml[k] != '/')
            ++k;
        tag.name = xml.substr(nameStart, k - nameStart);
        // Find the end of the tag, stepping over quoted attribute values.
        char quote = 0;
        // In <a b="x>y"/> the '>' inside the quotes is passed over, and k stops at the last one.
        while (k < xml.size()) {
            const char c = xml[k];
            if (quote) {
                if (c == quote)
                    quote = 0;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '>') {
                break;
            }
            ++k;
        }
        if (k >= xml.size())
            return false;
        // At this point k is on the '>', so a '/' just before it marks an empty element such as
        // <a/>.
        tag.selfClosing = !tag.closing && k > i && xml[k - 1] == '/';
        tag.end = k + 1;
        // A '<' followed directly by a blank or '>' has no name and is passed over as if it were
        // text.
        if (tag.name.empty()) {
            i = tag.end;
            continue;
        }
        return true;
    }
    return false;
}

// A wanted name without a prefix matches whatever prefix the tag has: "infNFe" finds "nfe:infNFe".
// With a prefix, the whole qualified name must agree. Letter case is ignored in both cases.
bool sameElement(std::string_view tagName, std::string_view wanted)
{
    if (wanted.find(':') != std::string_view::npos)
        return equalsIgnoreCase(tagName, wanted);
    const auto colon = tagName.find(':');
    const auto local = colon == std::string_view::npos ? tagName : tagName.substr(colon + 1);
    return equalsIgnoreCase(local, wanted);
}

/// Splits a shortest decimal text ("-1234.567", "1e-07" is never produced with fixed) into
/// sign, integer digits and fraction digits, viewing `buffer`.
struct DecimalText {
    // Sign kept apart, so the digits can be rounded as plain text and the sign dropped if they all
    // turn out zero.
    bool negative = false;
    std::string_view integer;
    std::string_view fraction;
};

// Produces the fewest digits that read back as the same double, without an exponent. The result
// points into the caller's buffer, which must outlive it. The buffer's 512 characters are ample:
// the largest double has 309 integer digits, and the tiny ones need well under 400 characters.
DecimalText shortestFixed(double value, char (&buffer)[512])
{
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    DecimalText d;
    std::string_view s(buffer, r.ec == std::errc() ? static_cast<std::size_t>(r.ptr - buffer) : 0);
    if (!s.empty() && s.front() == '-') {
        d.negative = true;
        s.remove_prefix(1);
    }
    const auto dot = s.find('.');
    d.integer = s.substr(0, dot);
    if (dot != std::string_view::npos)
        d.fraction = s.substr(dot + 1);
    if (d.integer.empty())
        d.integer = "0";
    return d;
}

} // namespace

// ---- plain text -------------------------------------------------------------------------------

std::string onlyNumbers(std::string_view text)
{
    // Keeps the digits in order and drops everything else, signs and separators included:
    // "12.345-6" becomes "123456".
    std::string out;
    for (char c : text)
        if (c >= '0' && c <= '9')
            out += c;
    return out;
}

std::string trim(std::string_view text)
{
    // The second loop stops at b, so a text of blanks alone gives an empty string instead of
    // running past its start.
    std::size_t b = 0, e = text.size();
    while (b < e && isBlank(text[b]))
        ++b;
    while (e > b && isBlank(text[e - 1]))
        --e;
    return std::string(text.substr(b, e - b));
}

std::string lowerAscii(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        c = lowerChar(c);
    return out;
}

std::string upperAscii(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        c = upperChar(c);
    return out;
}

// Compares byte by byte after ASCII folding, so texts of different byte length can never be equal
// and leave at once.
bool equalsIgnoreCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lowerChar(a[i]) != lowerChar(b[i]))
            return false;
    return true;
}

// Returns a byte offset counted from the start of the text, not from `from`, or npos.
std::size_t findIgnoreCase(std::string_view text, std::string_view needle, std::size_t from)
{
    // An empty needle matches at `from` itself as long as that lies within the text, as
    // std::string_view::find does.
    if (needle.empty())
        return from <= text.size() ? from : std::string_view::npos;
    if (needle.size() > text.size())
        return std::string_view::npos;
    // A needle that starts with a non-letter (a tag's '<') jumps from one candidate to the next.
    const char first = needle.front();
    // True only for a first character without an upper or lower case form. A letter could appear
    // in either case, and a search for one exact byte would miss half of the hits.
    const bool jump = lowerChar(first) == first && !(first >= 'a' && first <= 'z');
    for (std::size_t i = from; i + needle.size() <= text.size(); ++i) {
        if (jump && (i = text.find(first, i)) == std::string_view::npos)
            break;
        // The jump may have moved i close to the end, past what the loop condition checked, so the
        // room for the needle is tested again before comparing.
        if (i + needle.size() > text.size())
            break;
        std::size_t k = 0;
        while (k < needle.size() && lowerChar(text[i + k]) == lowerChar(needle[k]))
            ++k;
        if (k == needle.size())
            return i;
    }
    return std::string_view::npos;
}

std::string replaceAll(std::string_view text, std::string_view from, std::string_view to)
{
    // An empty `from` would match at every position without moving forward, so it is treated as
    // not found and the text comes back unchanged.
    auto p = from.empty() ? std::string_view::npos : text.find(from);
    if (p == std::string_view::npos)
        return std::string(text);
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    // The search resumes behind the replaced piece and looks only at the source, so inserted text
    // is not replaced again: "a" to "aa" turns "aa" into "aaaa" and ends.
    for (; p != std::string_view::npos; p = text.find(from, i)) {
        out.append(text.substr(i, p - i)).append(to);
        i = p + from.size();
    }
    out.append(text.substr(i));
    return out;
}

// Counts characters, not bytes, so the cut never falls inside a UTF-8 sequence. A text with fewer
// characters is returned whole.
std::string leftChars(std::string_view text, std::size_t count)
{
    std::size_t i = 0, n = 0;
    while (i < text.size() && n < count) {
        i += sequenceLength(text, i);
        ++n;
    }
    return std::string(text.substr(0, i));
}

// The width is in characters. Text that is already wide enough stays whole unless `cut` is set,
// and then its leftmost characters are kept, here as in padRight.
std::string padLeft(std::string_view text, std::size_t width, char fill, bool cut)
{
    const std::size_t len = utf8Length(text);
    if (len >= width)
        return cut ? leftChars(text, width) : std::string(text);
    // Cannot wrap around, since len < width holds here. The fill is a single byte, so it has to be
    // ASCII for the result to stay UTF-8.
    return std::string(width - len, fill) + std::string(text);
}

std::string padRight(std::string_view text, std::size_t width, char fill, bool cut)
{
    const std::size_t len = utf8Length(text);
    if (len >= width)
        return cut ? leftChars(text, width) : std::string(text);
    return std::string(text) + std::string(width - len, fill);
}

// Each run of spaces and tabs becomes one space, a lone tab included. Line breaks are kept and end
// a run, so blanks on both sides of a break leave one space on each side.
std::string collapseBlanks(std::string_view text)
{
    std::string out;
    bool blank = false;
    for (char c : text) {
        if (c == ' ' || c == '\t') {
            if (!blank)
                out += ' ';
            blank = true;
        } else {
            out += c;
            blank = false;
        }
    }
    return out;
}

// Nothing takes the place of the break: "a\nb" becomes "ab". Use lineBreaksToBlanks where the
// words must stay apart.
std::string removeLineBreaks(std::string_view text)
{
    std::string out;
    for (char c : text)
        if (c != '\r' && c != '\n')
            out += c;
    return out;
}

std::string lineBreaksToBlanks(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            out += ' ';
            // A CR LF pair is one line break and gives one blank; without this step "a\r\nb" would
            // get two.
            if (i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else {
            out += text[i] == '\n' ? ' ' : text[i];
        }
    }
    return out;
}

std::string removeInvalidXmlChars(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t n = sequenceLength(text, i);
        const std::uint32_t cp = decodeAt(text, i, n);
        // XML 1.0 allows only tab, LF and CR below 0x20, and excludes U+FFFE and U+FFFF. The
        // length test matters: a malformed byte also has n = 1, but its value is at least 0x80, so
        // it is kept.
        const bool forbidden = (n == 1 && cp < 0x20 && cp != '\t' && cp != '\n' && cp != '\r')
            || (n == 3 && (cp == 0xFFFE || cp == 0xFFFF));
        if (!forbidden)
            out.append(text.substr(i, n));
        i += n;
    }
    return out;
}

std::string removeAccents(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t n = sequenceLength(text, i);
        // The letters handled here, U+00C0 to U+00FF and the ordinals U+00AA and U+00BA, all take
        // two bytes in UTF-8. Longer sequences and ASCII are copied as they are.
        if (n == 2) {
            const std::uint32_t cp = decodeAt(text, i, n);
            const char* plain = nullptr;
            if (cp >= 0xC0 && cp <= 0xFF)
                plain = kSemAcento[cp - 0xC0];
            else if (cp == 0xAA)
                plain = "a";
            else if (cp == 0xBA)
                plain = "o";
            // The empty entries belong to the signs U+00D7 and U+00F7, which are not letters and
            // fall through to the plain copy. A replacement may be longer than one letter, as "ss"
            // for U+00DF.
            if (plain && *plain) {
                out += plain;
                i += n;
                continue;
            }
        }
        out.append(text.substr(i, n));
        i += n;
    }
    return out;
}

// ---- UTF-8 ------------------------------------------------------------------------------------

bool isValidUtf8(std::string_view bytes)
{
    for (std::size_t i = 0; i < bytes.size();) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        const std::size_t n = sequenceLength(bytes, i);
        // ASCII was handled above, so length 1 here can only mean a malformed or truncated
        // sequence.
        if (n == 1)
            return false;
        const std::uint32_t cp = decodeAt(bytes, i, n);
        // Overlong forms, surrogates and values beyond Unicode are not UTF-8.
        if ((n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF)) || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += n;
    }
    return true;
}

// Counts a malformed byte as one character, by the same steps as leftChars, so the two agree on
// any input.
std::size_t utf8Length(std::string_view text)
{
    std::size_t n = 0;
    for (std::size_t i = 0; i < text.size(); i += sequenceLength(text, i))
        ++n;
    return n;
}

// Reads the bytes as Windows-1252: 0x80 to 0x9F go through the table, and from 0xA0 on the byte
// equals its code point. Every byte has a mapping, so this cannot fail. Text that is already UTF-8
// would be encoded twice, hence the check in toUtf8.
std::string latin1ToUtf8(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size() * 2);
    for (char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x80)
            out += ch;
        else if (c < 0xA0)
            appendUtf8(out, kCp1252[c - 0x80]);
        else
            appendUtf8(out, c);
    }
    return out;
}

// The order decides the result. A byte order mark settles the encoding first; then valid UTF-8 is
// kept; only the rest is read as Windows-1252. A lone E9 byte is not valid UTF-8 and becomes C3
// A9. The mark itself is not part of the result.
std::string toUtf8(std::string_view bytes)
{
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF")
        bytes.remove_prefix(3);
    else if (bytes.substr(0, 2) == "\xFF\xFE")
        return utf16ToUtf8(bytes.substr(2), false);
    else if (bytes.substr(0, 2) == "\xFE\xFF")
        return utf16ToUtf8(bytes.substr(2), true);
    if (isValidUtf8(bytes))
        return std::string(bytes);
    return latin1ToUtf8(bytes);
}

// An empty file gives an empty string; nullopt means that opening or reading failed.
std::optional<std::string> readFile(const std::string& path)
{
    // Plain stdio: the stream classes cost more than the read of a small file.
    std::FILE* in = std::fopen(path.c_str(), "rb");
    if (!in)
        return std::nullopt;
    std::string bytes;
    char buffer[8192];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;)
        bytes.append(buffer, n);
    // The error flag has to be read before fclose, after which the stream may no longer be used.
    // Without it, a read that breaks off halfway would pass for a shorter file.
    const bool failed = std::ferror(in) != 0;
    std::fclose(in);
    if (failed)
        return std::nullopt;
    return bytes;
}

// A path that is empty or cannot be examined gives a stamp with no time, size 0 and regular false;
// no exception reports it.
FileStamp fileStamp(const std::string& path)
{
    // One look at the file: callers ask before every exchange.
    FileStamp stamp{path, std::nullopt, 0, false};
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0)
        return stamp;
    const auto desdeEpoca = std::chrono::seconds(st.st_mtim.tv_sec) + std::chrono::nanoseconds(st.st_mtim.tv_nsec);
    // The system time is converted to the file clock, the one std::filesystem uses for its times,
    // so both can be compared.
    stamp.changed = std::chrono::file_clock::from_sys(std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(desdeEpoca)));
    // Directories and devices keep their change time, but their size stays 0.
    stamp.regular = S_ISREG(st.st_mode);
    if (stamp.regular)
        stamp.size = static_cast<std::uintmax_t>(st.st_size);
    return stamp;
}

// Replaces the whole content and creates missing parent directories first. An error in creating
// them is not examined, because opening the file then fails and gives false.
bool writeFile(const std::string& path, std::string_view bytes)
{
    std::error_code ec;
    const auto parent = std::filesystem::path(path).parent_path();
    if (!parent.empty())
        std::filesystem::create_directories(parent, ec);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out)
        return false;
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffer, so a write error such as a full disk may show only now. The
    // state must therefore be tested after this call.
    out.close();
    return static_cast<bool>(out);
}

// ---- XML text ---------------------------------------------------------------------------------

bool hasXmlDeclaration(std::string_view xml)
{
    const std::size_t i = skipBomAndBlanks(xml);
    return xml.compare(i, 5, "<?xml") == 0;
}

// The result depends on the declaration found: none, then one is put in front and the text
// converted; UTF-8 or no encoding named, then the text is returned unchanged; any other encoding,
// then the declaration is replaced and the body converted where needed.
std::string ensureUtf8Declaration(std::string_view xml)
{
    const std::size_t i = skipBomAndBlanks(xml);
    if (xml.compare(i, 5, "<?xml") != 0) {
        // Converting first also removes a byte order mark, which would otherwise end up behind the
        // new declaration.
        std::string body = toUtf8(xml);
        return std::string(kUtf8Declaration) + body;
    }
    const auto end = xml.find("?>", i);
    // A declaration that never ends cannot be replaced, so the text is returned as it came.
    if (end == std::string_view::npos)
        return std::string(xml);
    const std::string_view decl = xml.substr(i, end + 2 - i);
    const std::string encoding = declarationAttribute(decl, "encoding");
    if (encoding.empty() || equalsIgnoreCase(encoding, "utf-8") || equalsIgnoreCase(encoding, "utf8"))
        return std::string(xml);
    const std::string_view rest = xml.substr(end + 2);
    // The bytes decide, not the declared name: a body that is already valid UTF-8 is kept, so a
    // wrong declaration does not cause double encoding. Whatever stood before the old declaration
    // is dropped with it.
    return std::string(kUtf8Declaration) + (isValidUtf8(rest) ? std::string(rest) : latin1ToUtf8(rest));
}

// Removes the first "<?...?>" wherever it stands, whatever its target, and keeps the text on both
// sides. Without a complete pair the text is unchanged.
std::string removeFirstDeclaration(std::string_view xml)
{
    const auto b = xml.find("<?");
    if (b == std::string_view::npos)
        return std::string(xml);
    const auto e = xml.find("?>", b + 2);
    if (e == std::string_view::npos)
        return std::string(xml);
    return std::string(xml.substr(0, b)) + std::string(xml.substr(e + 2));
}

// Removes every exact occurrence of each form, one form after the other. Matching is by bytes, so
// a different quote or space makes it another form.
std::string removeDeclarations(std::string_view xml, std::initializer_list<std::string_view> forms)
{
    std::string out(xml);
    for (const auto form : forms) {
        if (form.empty())
            continue;
        // Signed documents are long and full of '<': a skipping search instead of one per '<'.
        const std::boyer_moore_horspool_searcher searcher(form.begin(), form.end());
        // The end is asked for again in each round because erase shortens the string. The search
        // goes on from the place of the cut, so text joined across that cut is not matched.
        for (auto p = std::search(out.begin(), out.end(), searcher); p != out.end();
             p = std::search(p, out.end(), searcher))
            p = out.erase(p, p + static_cast<std::ptrdiff_t>(form.size()));
    }
    return out;
}

// Returns the raw text between the first matching start tag and its own end tag, with inner markup
// and entities untouched. Empty means absent, empty, self-closing or never closed; the caller
// cannot tell these apart.
std::string elementContent(std::string_view xml, std::string_view name)
{
    Tag tag;
    std::size_t pos = 0;
    while (nextTag(xml, pos, tag)) {
        pos = tag.end;
        if (tag.closing || !sameElement(tag.name, name))
            continue;
        if (tag.selfClosing)
            return {};
        const std::size_t contentStart = tag.end;
        // Counts open elements of the same name, so <a><a>1</a>2</a> yields "<a>1</a>2" rather
        // than stopping at the inner end tag. Self-closing ones leave the depth alone.
        int depth = 1;
        Tag inner;
        std::size_t p = contentStart;
        while (nextTag(xml, p, inner)) {
            p = inner.end;
            if (!sameElement(inner.name, name))
                continue;
            if (inner.closing) {
                if (--depth == 0)
                    return std::string(xml.substr(contentStart, inner.start - contentStart));
            } else if (!inner.selfClosing) {
                ++depth;
            }
        }
        return {};
    }
    return {};
}

// Works in one pass over the input, so the '&' of an inserted reference is not escaped again. Text
// that is already escaped is: "&lt;" becomes "&amp;lt;".
std::string escapeXml(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c;
        }
    }
    return out;
}

// Each reference is decoded once, from left to right: "&amp;lt;" becomes "&lt;" and not "<".
// Anything that is not a known or valid reference stays in the text as written.
std::string decodeEntities(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] != '&') {
            // The plain run up to the next reference, at once.
            const std::size_t amp = std::min(text.find('&', i), text.size());
            out.append(text, i, amp - i);
            i = amp;
            continue;
        }
        const auto semi = text.find(';', i + 1);
        // The limit keeps a stray '&' from pairing with a distant ';'. Even "&#x10FFFF;" has its
        // ';' only 9 places after the '&'.
        if (semi == std::string_view::npos || semi - i > 12) {
            out += text[i++];
            continue;
        }
        const std::string_view ent = text.substr(i + 1, semi - i - 1);
        bool done = true;
        if (ent == "amp")
            out += '&';
        else if (ent == "lt")
            out += '<';
        else if (ent == "gt")
            out += '>';
        else if (ent == "quot")
            out += '"';
        else if (ent == "apos")
            out += '\'';
        else if (ent.size() > 1 && ent[0] == '#') {
            std::uint32_t cp = 0;
            const bool hex = ent[1] == 'x' || ent[1] == 'X';
            const std::string_view digits = ent.substr(hex ? 2 : 1);
            // The number must use up all digits and be a character: zero, surrogates, values above
            // U+10FFFF and numbers that overflow are left as text.
            const auto r = std::from_chars(digits.data(), digits.data() + digits.size(), cp, hex ? 16 : 10);
            if (!digits.empty() && r.ec == std::errc() && r.ptr == digits.data() + digits.size() && cp > 0
                && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF))
                appendUtf8(out, cp);
            else
                done = false;
        } else {
            done = false;
        }
        if (done) {
            i = semi + 1;
        } else {
            // Only the '&' is copied. The characters after it are looked at again, so a real
            // reference that follows closely is still decoded.
            out += text[i++];
        }
    }
    return out;
}

// Blanks around the section are ignored, but those inside it are kept. Text that is not wrapped is
// returned untrimmed. The 12 is the 9 characters of the opening plus the 3 of the end.
std::string unwrapCData(std::string_view text)
{
    const std::string t = trim(text);
    if (t.size() >= 12 && t.compare(0, 9, "<![CDATA[") == 0 && t.compare(t.size() - 3, 3, "]]>") == 0)
        return t.substr(9, t.size() - 12);
    return std::string(text);
}

// ---- numbers ----------------------------------------------------------------------------------

std::string formatDecimal(double value, int decimals, char separator)
{
    // NaN and infinities have no digits to format and are written as zero.
    if (!std::isfinite(value))
        value = 0.0;
    if (decimals < 0)
        decimals = 0;
    char buffer[512];
    const DecimalText d = shortestFixed(value, buffer);
    const auto places = static_cast<std::size_t>(decimals);
    const std::size_t kept = std::min(d.fraction.size(), places);
    // Rounds the shortest decimal text, not the binary value. 1.005 is stored slightly below that
    // number, but its text is "1.005", so two places give 1.01.
    const bool roundUp = d.fraction.size() > places && d.fraction[places] >= '5'; // half away from zero
    // The digits alone first, the rounding carried through them, then separator and sign.
    std::string out;
    out.reserve(d.integer.size() + places + 3);
    out.append(d.integer);
    out.append(d.fraction.substr(0, kept));
    // Pads a short fraction with zeros, so out now ends in exactly `places` fraction digits; the
    // separator's position below relies on that.
    out.append(places - kept, '0');
    if (roundUp) {
        std::size_t k = out.size();
        while (k > 0) {
            --k;
            if (out[k] == '9') {
                out[k] = '0';
            } else {
                ++out[k];
                break;
            }
            // The carry ran through every digit: 9.99 with one place has the digits "99", becomes
            // "00", then "100", and ends as "10.0".
            if (k == 0)
                out.insert(out.begin(), '1');
        }
    }
    // Tested before the separator goes in, while out holds digits only. It prevents a negative
    // zero: -0.004 with two places gives "0.00".
    const bool nonZero = out.find_first_not_of('0') != std::string::npos;
    if (places > 0)
        out.insert(out.size() - places, 1, separator);
    if (d.negative && nonZero)
        out.insert(out.begin(), '-');
    return out;
}

// Gives the shortest text that reads back as the same value, which may have an exponent for very
// large or small numbers. Use formatDecimal where a fixed number of places is needed.
std::string formatDouble(double value)
{
    if (!std::isfinite(value))
        return "0";
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, r.ptr);
}

// The whole trimmed text must be a number: "12x", an empty text or a value out of range gives
// nullopt. The decimal mark is the point, whatever the locale.
std::optional<double> parseDouble(std::string_view text)
{
    std::string t = trim(text);
    std::string_view s = t;
    // std::from_chars accepts a minus but no plus sign, so the plus is removed first.
    if (!s.empty() && s.front() == '+')
        s.remove_prefix(1);
    if (s.empty())
        return std::nullopt;
    double v = 0;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::general);
    if (r.ec != std::errc() || r.ptr != s.data() + s.size())
        return std::nullopt;
    return v;
}

// Takes a comma or a point as the decimal mark, but no thousands separators: "1,5" is 1.5, while
// "1.234,56" turns into "1.234.56" and gives nullopt.
std::optional<double> parseDecimal(std::string_view text)
{
    std::string t(text);
    for (char& c : t)
        if (c == ',')
            c = '.';
    return parseDouble(t);
}

// Follows the rules of parseDouble for whole numbers: "12.0" and values beyond long long give
// nullopt instead of a shortened result.
std::optional<long long> parseInteger(std::string_view text)
{
    std::string t = trim(text);
    std::string_view s = t;
    if (!s.empty() && s.front() == '+')
        s.remove_prefix(1);
    if (s.empty())
        return std::nullopt;
    long long v = 0;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    if (r.ec != std::errc() || r.ptr != s.data() + s.size())
        return std::nullopt;
    return v;
}

// ---- dates ------------------------------------------------------------------------------------

namespace {
std::string two(int v) { return padLeft(std::to_string(v), 2); }
std::string four(int v) { return padLeft(std::to_string(v), 4); }
} // namespace

std::string formatDateIso(core::TDateTime dt)
{
    const auto d = core::DecodeDate(dt);
    return four(d.year) + "-" + two(d.month) + "-" + two(d.day);
}

std::string formatYearMonth(core::TDateTime dt)
{
    const auto d = core::DecodeDate(dt);
    return four(d.year) + "-" + two(d.month);
}

// Fourteen digits without separators, from year to second, as in 20241125134557, so that sorting
// as text is sorting by time.
std::string formatTimestamp(core::TDateTime dt)
{
    const auto d = core::DecodeDate(dt);
    const auto t = core::DecodeTime(dt);
    return four(d.year) + two(d.month) + two(d.day) + two(t.hour) + two(t.minute) + two(t.second);
}

std::string formatDateBr(core::TDateTime dt)
{
    const auto d = core::DecodeDate(dt);
    return two(d.day) + "/" + two(d.month) + "/" + four(d.year);
}

std::string formatDateTimeBr(core::TDateTime dt)
{
    const auto t = core::DecodeTime(dt);
    return formatDateBr(dt) + " " + two(t.hour) + ":" + two(t.minute) + ":" + two(t.second);
}

// ---- paths ------------------------------------------------------------------------------------

std::string pathWithDelim(std::string_view path)
{
    // A blank path stays empty. Adding the delimiter would turn it into "/", the root directory.
    // The check also ensures that out has a last character below.
    if (trim(path).empty())
        return {};
    std::string out;
    for (char c : path) {
        if (c == '\\')
            c = '/';
        // Runs of delimiters shrink to one, also at the start and when mixed: "a\\/b" becomes
        // "a/b/".
        if (c == '/' && !out.empty() && out.back() == '/')
            continue;
        out += c;
    }
    if (out.back() != '/')
        out += '/';
    return out;
}

// Gives the directory of the running executable with a trailing '/', read from Linux's /proc. If
// the link cannot be read, the current directory takes its place.
std::string applicationPath()
{
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec)
        return pathWithDelim(std::filesystem::current_path(ec).string());
    return pathWithDelim(exe.parent_path().string());
}

std::string changeFileExt(std::string_view fileName, std::string_view ext)
{
    const auto slash = fileName.find_last_of("/\\");
    const auto dot = fileName.find_last_of('.');
    std::string base(fileName);
    // A dot before the last slash belongs to a directory: "a.b/c" with ".xml" becomes "a.b/c.xml".
    // The new extension must bring its own dot; an empty one just removes the old.
    if (dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash))
        base.resize(dot);
    return base + std::string(ext);
}

// Makes one path component out of any text by replacing separators, control characters and the
// characters Windows forbids. Different names can give the same result: "a/b" and "a:b" both
// become "a_b".
std::string safeFileName(std::string_view name)
{
    std::string out;
    for (char c : name) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || c == '/' || c == '\\' || c == ':' || c == '*' || c == '?' || c == '"' || c == '<' || c == '>'
            || c == '|')
            out += '_';
        else
            out += c;
    }
    // An empty name cannot be a file, and "." and ".." name directories, so all three become "_".
    if (out.empty() || out == "." || out == "..")
        return "_";
    out = replaceAll(out, "..", "__");
    return out;
}

} // namespace dfe
