#pragma once
// A grid's change the database refused for now (another session's lock, say): it stays pending in
// the grid's cache, and Grava or the grid's next post writes it. Whoever meets this failure keeps
// the change; undoing it would make the message a lie.
#include "shell/ErroComAviso.h"

namespace forms {

class AlteracaoPendente : public shell::ErroComAviso {
public:
    using shell::ErroComAviso::ErroComAviso;
};

} // namespace forms
