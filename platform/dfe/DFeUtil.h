// Text helpers of the DFe layer. Every text is UTF-8 in a std::string; numbers are formatted and
// read in fixed forms, never through the process locale (Qt sets it from the environment).
#pragma once
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/TDateTime.h"

namespace dfe {

// ---- plain text -------------------------------------------------------------------------------

/// Only the characters 0-9 of the text.
std::string onlyNumbers(std::string_view text);
/// Blanks, tabs, CR and LF removed at both ends.
std::string trim(std::string_view text);
/// ASCII lower/upper case (other bytes unchanged).
std::string lowerAscii(std::string_view text);
std::string upperAscii(std::string_view text);
/// Equality without regard to ASCII letter case.
bool equalsIgnoreCase(std::string_view a, std::string_view b);
/// Position of needle in text without regard to ASCII letter case, from `from`.
std::size_t findIgnoreCase(std::string_view text, std::string_view needle, std::size_t from = 0);
/// Every occurrence of `from` replaced by `to`.
std::string replaceAll(std::string_view text, std::string_view from, std::string_view to);

/// Pads on the left with `fill` to `width` characters; a longer text is cut to its first
/// `width` characters when `cut` is set, else returned whole. Widths count UTF-8 characters.
std::string padLeft(std::string_view text, std::size_t width, char fill = '0', bool cut = true);
/// Pads on the right with `fill` to `width` characters; cut like padLeft.
std::string padRight(std::string_view text, std::size_t width, char fill = '0', bool cut = true);
/// First `count` UTF-8 characters.
std::string leftChars(std::string_view text, std::size_t count);

/// Runs of blanks and tabs reduced to one blank.
std::string collapseBlanks(std::string_view text);
/// CR and LF removed.
std::string removeLineBreaks(std::string_view text);
/// Each line break (CR LF, CR or LF) made one blank, so the words on either side stay apart.
std::string lineBreaksToBlanks(std::string_view text);
/// The characters XML 1.0 does not allow removed: the C0 controls other than tab, LF and CR,
/// and U+FFFE and U+FFFF (DEL and the C1 controls are allowed and stay). Takes UTF-8; a
/// malformed byte stays as it is.
std::string removeInvalidXmlChars(std::string_view text);
/// Latin letters with accents (and ç, ñ, º, ª) replaced by their plain ASCII letter.
std::string removeAccents(std::string_view text);

// ---- UTF-8 ------------------------------------------------------------------------------------

/// Whether the bytes are well-formed UTF-8.
bool isValidUtf8(std::string_view bytes);
/// Number of UTF-8 characters (a malformed byte counts as one).
std::size_t utf8Length(std::string_view text);
/// ISO-8859-1 (and Windows-1252 for 0x80..0x9F) bytes to UTF-8.
std::string latin1ToUtf8(std::string_view bytes);
/// Text of unknown origin to UTF-8: a UTF-8 byte-order mark is dropped, UTF-16 (by its mark) is
/// converted, valid UTF-8 is kept, anything else is taken as Windows-1252.
std::string toUtf8(std::string_view bytes);
/// Reads a whole file as bytes; nullopt when it cannot be read.
std::optional<std::string> readFile(const std::string& path);

/// What tells that a file or folder changed without reading it: its path, time of change and size.
struct FileStamp {
    std::string path;
    std::optional<std::filesystem::file_time_type> changed; ///< none when it cannot be looked at
    std::uintmax_t size = 0; ///< 0 for a folder
    bool regular = false; ///< a regular file (after links)
    bool operator==(const FileStamp&) const = default;
};
FileStamp fileStamp(const std::string& path);
/// Writes bytes to a file (folders created); false when it cannot be written.
bool writeFile(const std::string& path, std::string_view bytes);

// ---- XML text ---------------------------------------------------------------------------------

inline constexpr std::string_view kUtf8Declaration = R"(<?xml version="1.0" encoding="UTF-8"?>)";

/// The text with `<?xml version="1.0" encoding="UTF-8"?>` in front when it has no declaration;
/// a declaration naming another encoding is replaced by that one (the bytes are converted from
/// ISO-8859-1/Windows-1252 when they are not valid UTF-8).
std::string ensureUtf8Declaration(std::string_view xml);
/// Whether the text starts (after blanks and a byte-order mark) with an XML declaration.
bool hasXmlDeclaration(std::string_view xml);
/// Removes the first text from "<?" to the next "?>" (the whole text when there is none).
std::string removeFirstDeclaration(std::string_view xml);
/// Removes every exact occurrence of each of the given declaration texts (e.g.
/// `<?xml version="1.0"?>`), leaving other declarations in place.
std::string removeDeclarations(std::string_view xml, std::initializer_list<std::string_view> forms);

/// Content of the first element named `name` (own tags excluded), found without regard to
/// letter case, with or without a namespace prefix and with or without attributes; the content
/// ends at the matching closing tag (nested elements of the same name are skipped). Empty when
/// the element is absent, self-closing or unclosed.
std::string elementContent(std::string_view xml, std::string_view name);
/// "&", "<", ">", '"' and "'" written as entities.
std::string escapeXml(std::string_view text);
/// Decodes "&amp;", "&lt;", "&gt;", "&quot;", "&apos;", "&#39;", decimal "&#NNN;" and
/// hexadecimal "&#xHH;" references (to UTF-8); anything else is kept as it stands.
std::string decodeEntities(std::string_view text);
/// The inside of a "<![CDATA[...]]>" wrapping the whole (trimmed) text; else the text.
std::string unwrapCData(std::string_view text);

// ---- numbers, without regard to the process locale --------------------------------------------

/// Fixed notation with exactly `decimals` places and the given separator, no thousands
/// separator; rounded half away from zero on the number's shortest decimal form, so 1.005 with
/// two places gives "1.01" and 1234.567 gives "1234.57". "-" only when the rounded value is not zero.
std::string formatDecimal(double value, int decimals, char separator = '.');
/// Shortest point-decimal text that reads back to the same double ("1.5", "2.21", "0").
std::string formatDouble(double value);
/// Reads a point-decimal number (blanks around allowed); nullopt when the whole text is not one.
std::optional<double> parseDouble(std::string_view text);
/// Like parseDouble, also accepting "," as the decimal separator.
std::optional<double> parseDecimal(std::string_view text);
/// Reads a whole decimal integer (sign allowed, blanks around allowed).
std::optional<long long> parseInteger(std::string_view text);

// ---- dates ------------------------------------------------------------------------------------

/// "yyyy-mm-dd".
std::string formatDateIso(core::TDateTime dt);
/// "yyyy-mm".
std::string formatYearMonth(core::TDateTime dt);
/// "yyyymmddhhnnss".
std::string formatTimestamp(core::TDateTime dt);
/// "dd/mm/yyyy".
std::string formatDateBr(core::TDateTime dt);
/// "dd/mm/yyyy hh:nn:ss".
std::string formatDateTimeBr(core::TDateTime dt);

// ---- paths ------------------------------------------------------------------------------------

/// The folder with one trailing "/" ("\\" taken as "/", doubled separators collapsed); empty
/// stays empty.
std::string pathWithDelim(std::string_view path);
/// Folder of the running program, ending with "/".
std::string applicationPath();
/// Replaces a file name's extension (".xml").
std::string changeFileExt(std::string_view fileName, std::string_view ext);
/// A name safe as one file-name component: path separators, "..", control characters and
/// characters Windows forbids become "_"; empty becomes "_".
std::string safeFileName(std::string_view name);

} // namespace dfe
