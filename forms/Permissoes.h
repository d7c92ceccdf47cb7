#pragma once
// The user's permission flags as the template forms read them from the ERP's package.
namespace shell {
class LibraryContext;
}

namespace forms {

/// True forbids the operation.
struct Permissoes {
    bool NO_Insert = false;
    bool NO_Update = false;
    bool NO_Delete = false;
};

/// Reads the flags of the session's user with a query of its own on "Data_Base", freed on
/// leaving, also when the read fails (the error then goes on to the caller).
Permissoes lePermissoes(shell::LibraryContext& context);

} // namespace forms
