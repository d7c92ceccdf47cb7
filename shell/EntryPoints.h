#pragma once
// What the three exports do, on a library context: the session hand-over, the opening of the
// apportionment list and the leaving. The C exports (library/) wrap these and catch.
struct sqlite3;

namespace shell {

class LibraryContext;

enum class ShowMode { Modeless, Modal };

/// Attaches the library to the host's connection and session (steps D1 to D9): installs the
/// exception handler, attaches `handle` to Database1, reads and deletes the "*BDE*" session rows,
/// makes them Database1's parameters and sets the language from "LANGUAGE". Catches nothing:
/// what was done before a failure stays done.
void DBSync(LibraryContext& context, sqlite3* handle);

/// Opens the apportionment list. Modal: a server clock more than 0.125 day away from the local
/// one shows the warning instead of the form; the form is freed either way. Modeless: shown at
/// once, no clock check; it stays (hidden when closed) until the library is unloaded.
void Ex_F_ApuracaoReinf(LibraryContext& context, ShowMode mode);

/// Frees the three single-selection lookup dialogs, the error dialog and the data module, in that
/// order. The modeless lists are freed first: they work on the data module's database.
void LibExit(LibraryContext& context);

} // namespace shell
