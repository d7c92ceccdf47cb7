#pragma once
// Database1's own connection (a query before DBSync): the ERP database folder opened through the
// ERP's database client, the way the host opens it.
#include <memory>

#include "platform/core/TDateTime.h"
#include "platform/db/Database.h"

namespace kavro {

/// The parameters of the connecting database that the opener reads:
///  "SERVER NAME"  the ERP database folder. The host hands its folder over under this name (the
///                 "*BDE*SERVER NAME" session row); before any DBSync it is the design-time value,
///                 the setting KAVRO_SERVER_NAME. Required; a folder without a database is refused,
///                 never created.
///  "USER NAME"    the session's database user (Oracle's upper case); empty: the client's default.
///  "PASSWORD"     not read: the ERP database client has no logins. It never reaches a message.
inline constexpr const char* erpFolderParameter = "SERVER NAME";
inline constexpr const char* erpUserParameter = "USER NAME";

/// Opens the ERP database folder named by the database's parameters; the handle is the caller's
/// (Database closes it). `serverClock` null: the machine's clock. Throws db::EDatabaseError.
sqlite3* openErpConnection(const db::Database& database, std::shared_ptr<const core::Clock> serverClock = {});

/// openErpConnection as Database1's opener.
db::Database::Opener erpDatabaseOpener(std::shared_ptr<const core::Clock> serverClock = {});

} // namespace kavro
