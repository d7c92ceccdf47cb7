#pragma once
// Oracle DATE values as the database stores them ("YYYY-MM-DD HH:MM:SS") and Oracle's format models.
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/TDateTime.h"

namespace erpdb {

/// A date with time to the second, as Oracle's DATE.
struct OraDate {
    int year = 0, month = 1, day = 1, hour = 0, minute = 0, second = 0;
};

/// Reads "YYYY-MM-DD", "YYYY-MM-DD HH:MM[:SS[.fff]]" (or with "T"); nullopt when not a valid date.
std::optional<OraDate> parseIsoDate(std::string_view text);
/// The one stored form: "YYYY-MM-DD HH:MM:SS".
std::string formatIso(const OraDate& date);

core::TDateTime toDateTime(const OraDate& date);
/// Whole seconds; the fraction of a second is dropped.
OraDate fromDateTime(core::TDateTime value);

/// TO_CHAR(date, format): DD, D, DDD, MM, MON, MONTH, YYYY, YYY, YY, Y, RRRR, RR, HH, HH12, HH24, MI,
/// SS, AM/PM, J (the Julian day), FM, "quoted text" and punctuation; month names in Portuguese.
/// Throws RoutineError.
std::string formatDate(const OraDate& date, std::string_view format);
/// TO_DATE(text, format), the same elements; missing trailing time elements are zero.
/// Throws RoutineError with Oracle's codes (ORA-01843, ORA-01847, ORA-01861, ORA-01830).
OraDate parseDate(std::string_view text, std::string_view format);
/// TO_CHAR(number, format): 9, 0, D, G, '.', ',', FM, S, MI; `decimal`/`group` are the session's
/// characters for D and G. Without a format, Oracle's plain text (no leading zero before the
/// decimal character). Too small a format gives '#' as Oracle does.
std::string formatNumber(double value, std::string_view format, char decimal, char group);

} // namespace erpdb
