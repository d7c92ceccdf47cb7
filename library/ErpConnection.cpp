// Database1's own connection through the ERP database client.
#include "library/ErpConnection.h"

#include <QDir>

#include "erpdb/Database.h"
#include "platform/db/DatabaseError.h"

namespace kavro {

sqlite3* openErpConnection(const db::Database& database, std::shared_ptr<const core::Clock> serverClock)
{
    const std::string name = database.DatabaseName().toStdString();
    const QString folder = database.paramValue(QString::fromLatin1(erpFolderParameter)).trimmed();
    if (folder.isEmpty())
        throw db::EDatabaseError("Banco de dados '" + name + "' sem o parâmetro " + erpFolderParameter
                                 + " (pasta do banco de dados ERP) para conectar");
    erpdb::SessionOptions options;
    const QString user = database.paramValue(QString::fromLatin1(erpUserParameter)).trimmed();
    if (!user.isEmpty())
        options.user = user.toStdString();
    options.clock = std::move(serverClock);
    // Only the folder and the client's own text go into the message: never a parameter's value
    // other than the folder (the password stands among them).
    try {
        return erpdb::openDatabase(QDir::cleanPath(folder), options);
    } catch (const db::EDatabaseError&) {
        throw;
    } catch (const std::exception& e) {
        throw db::EDatabaseError("Não foi possível conectar o banco de dados '" + name + "': " + e.what());
    }
}

db::Database::Opener erpDatabaseOpener(std::shared_ptr<const core::Clock> serverClock)
{
    return [serverClock](const db::Database& database) { return openErpConnection(database, serverClock); };
}

} // namespace kavro
