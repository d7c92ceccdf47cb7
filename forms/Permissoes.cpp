// The permission flags of the template forms.
#include "forms/Permissoes.h"

#include "platform/db/Query.h"
#include "shell/LibraryContext.h"

namespace forms {

// Asks Oracle for three package flags in one row from DUAL and turns each into a bool that forbids
// an operation. NVL makes an unset flag 0, and just an exact 1 forbids, so null or another number
// leaves the operation allowed.
Permissoes lePermissoes(shell::LibraryContext& context)
{
    db::Query flags(context.session(), QStringLiteral("Data_Base"));
    flags.SQL().Add(QStringLiteral("SELECT NVL(kavro.pkg_kavro.get_NO_INSERT,0) NO_INSERT, "
                                   "NVL(kavro.pkg_kavro.get_NO_UPDATE,0) NO_UPDATE, "
                                   "NVL(kavro.pkg_kavro.get_NO_DELETE,0) NO_DELETE from DUAL"));
    flags.Open();
    Permissoes p;
    p.NO_Insert = flags.FieldByName(QStringLiteral("NO_INSERT")).AsFloat() == 1;
    p.NO_Update = flags.FieldByName(QStringLiteral("NO_UPDATE")).AsFloat() == 1;
    p.NO_Delete = flags.FieldByName(QStringLiteral("NO_DELETE")).AsFloat() == 1;
    return p;
}

} // namespace forms
