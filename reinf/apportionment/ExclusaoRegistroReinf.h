#pragma once
// The deletion of one data row of an editable event table together with its event row, while
// that event row was never sent and no other row of the table names it.
#include <cstdint>

#include "platform/core/Variant.h"

namespace db {
class Database;
}

namespace reinf {

enum class RegistroReinf { R1050, R4010, R4020, R4040, R4080 };

/// Deletes row `id` of the kind's table and its unsent, unshared event row `idEvento`, then
/// commits the connection's open transaction (none: nothing to commit).
void excluirRegistroReinf(db::Database& banco, RegistroReinf tipo, std::int64_t id, const core::Variant& idEvento);

} // namespace reinf
