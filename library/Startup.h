#pragma once
// The library's start-up: unit initialisations and the start-up block, in one explicit order.
#include "shell/LibraryContext.h"

namespace kavro {

/// The unit initialisations that run when the library is loaded, on the loading thread, before
/// the start-up block and whether or not the host has its QApplication yet: the bank rule classes
/// by name, then the contract units' registrations with the SOAP run time, in their order. No
/// static initialiser does any of this.
void initializeUnits();
/// Their finalisations at unload, in reverse order: the once-only guards step back, nothing is
/// unregistered.
void finalizeUnits();

/// Runs, on a fresh context, the unit initialisations and then the start-up block:
///  1. unit initialisations, in this order as their units join the library: grid layer,
///     translation layer, bank-rule registrations (the 28 bank rule classes; already made at load,
///     so again a no-op), the field map of the slip-registration service (its five lists, freed
///     when this context goes, unless an earlier context filled them), Reinf units (none yet); the
///     SOAP-contract registrations, which come between the banks and the field map, have run at
///     load (initializeUnits);
///  2. the grid layer's deferred initialisation (nothing to do for our grid layer);
///  3. the global forms, each owned by the application object, in this order: F_PesquisaGlobal,
///     F_PesquisaGlobal2, F_PesquisaGlobal5, F_PesquisaGlobal5Report, F_Erro, then
///     DataModule_Library, whose creation loads the grid translation file; before it, the context
///     gets the ERP database client (erpDatabaseOpener) as the opener of Database1's own
///     connection, unless it already has one;
///  4. the short date format "dd/mm/yyyy";
///  5. the apportionment list's factory (TF_ApuracaoReinf), unless the context already has one.
/// Throws what a step throws (a translation file that cannot be read); earlier steps stay done.
void startUp(shell::LibraryContext& context);

} // namespace kavro
