#pragma once
// The host's session parameters: the "*BDE*" rows of KAVRO.KAVRO_SESSION the library reads.
#include <string>
#include <utility>
#include <vector>

struct sqlite3;

namespace host {

/// The "*BDE*" rows for as long as the object lives. The session table keeps the rows of each
/// connection apart, so hosts started together on one database never read each other's; writing
/// first removes every "*BDE*" row the connection may still hold (the library reads the first row
/// of a name, so an older one would win), and the destructor removes whatever the library has not
/// taken, however the run ends. The handle is borrowed and must outlive the object.
class SessionRows {
public:
    /// Each parameter's name without the prefix ("LANGUAGE") and its value, in the order given.
    using Parameters = std::vector<std::pair<std::string, std::string>>;

    /// Replaces the "*BDE*" rows by `parameters`, all or nothing. Throws erpdb::SqlError.
    SessionRows(sqlite3* handle, const Parameters& parameters);
    SessionRows(const SessionRows&) = delete;
    SessionRows& operator=(const SessionRows&) = delete;
    /// Never throws: a failure is written to the standard error.
    ~SessionRows();

private:
    sqlite3* m_handle;
};

} // namespace host
