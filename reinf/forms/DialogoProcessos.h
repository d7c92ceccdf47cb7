#pragma once
// What the R-2050 kind and R-2060 activity dialogs share: the lookup seam, the suspension-process
// lookup of a process grid, and "Sair" saving the lists' pending rows before it closes.
#include <functional>

#include "platform/core/Variant.h"
#include "reinf/forms/DialogoLista.h"

namespace reinf {

class DialogoProcessos : public DialogoLista {
    Q_OBJECT
public:
    DialogoProcessos(shell::LibraryContext& context, QWidget* pOwner, db::DataSource& registro);

    /// Posts each list being edited or inserted with changes, the last prepared first, then closes.
    void B_SairClick() override;

    /// Opens a lookup and returns the chosen code (Null when cancelled); a seam for tests.
    std::function<core::Variant(const QString& sql)> Pesquisa;

protected:
    /// The suspension lookup on the current row of `processos`, shown in `grade`: a cancel drops
    /// the row's changes (a row just appended disappears).
    void pesquisaSuspensao(db::Query& processos, ui::GridView* grade);
};

} // namespace reinf
