// What is recorded together commits together: in the caller's transaction when one is open,
// else in one of its own.
#pragma once

#include <type_traits>

#include "platform/db/Database.h"

namespace reinf {

/// Runs `gravar` inside a transaction: the caller's when it has one open (its commit or rollback
/// decides), otherwise a new one, committed when `gravar` returns and rolled back when it throws.
/// Returns what `gravar` returns.
template <class Gravar> auto emTransacaoPropria(db::Database& base, Gravar&& gravar)
{
    const bool propria = !base.InTransaction();
    if (propria)
        base.StartTransaction();
    try {
        if constexpr (std::is_void_v<decltype(gravar())>) {
            gravar();
            if (propria)
                base.Commit();
        } else {
            auto resultado = gravar();
            if (propria)
                base.Commit();
            return resultado;
        }
    } catch (...) {
        if (propria && base.InTransaction()) {
            try {
                base.Rollback();
            } catch (...) {
                // the failure that brought us here is the one to report
            }
        }
        throw;
    }
}

} // namespace reinf
