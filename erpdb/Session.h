#pragma once
// The state of one connection's database session (what Oracle keeps in package variables).
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "erpdb/Sql.h"
#include "platform/core/TDateTime.h"

namespace erpdb {

/// One accounting-posting inconsistency waiting to be written by grava_inconsistencia.
struct Inconsistencia {
    std::optional<double> codigoEmpresa;
    std::optional<std::string> data; // ISO date text
    std::optional<std::string> chave, especie, documento, descricaoErro;
};

/// Per-connection session: user, clock, current company, NLS settings, enabled roles, the
/// inconsistencies prepared by a failed posting and the routines' kept statements. Owned by the
/// handle's registered routines.
struct Session {
    std::string user; // upper case, as Oracle reports it
    std::shared_ptr<const core::Clock> clock; // the server clock
    std::optional<double> empresa; // set by PKG_KAVRO.SET_EMPRESA
    std::string nlsDateFormat = "DD/MM/YYYY"; // the ERP's sessions always run with it
    bool nlsParametersSet = false;
    std::set<std::string> enabledRoles;
    std::vector<Inconsistencia> inconsistenciasPendentes;
    /// The statements the routine bodies run on every call; released before the handle closes.
    KeptStatements statements;

    /// The server's date and time, whole seconds (Oracle's DATE has no fraction).
    core::TDateTime now() const;
};

} // namespace erpdb
