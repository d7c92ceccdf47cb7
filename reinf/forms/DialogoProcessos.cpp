// The shared part of the R-2050 kind and R-2060 activity dialogs.
#include "reinf/forms/DialogoProcessos.h"

#include <ranges>

#include "forms/TF_PesquisaGlobal5.h"
#include "platform/db/Query.h"
#include "platform/ui/GridView.h"
#include "reinf/forms/ProcessoSuspensao.h"

namespace reinf {

DialogoProcessos::DialogoProcessos(shell::LibraryContext& context, QWidget* pOwner, db::DataSource& registro)
    : DialogoLista(context, pOwner, registro)
{
    // Held in a std::function, so the dialog window is created only when a lookup runs and a test
    // can swap the whole step.
    Pesquisa = [this](const QString& sql) {
        auto pesquisa = forms::Create<forms::TF_PesquisaGlobal5>(this->context(), this);
        return pesquisa->Open(sql, 1, 2, 1, forms::pgWordSearch, QString());
    };
}

void DialogoProcessos::pesquisaSuspensao(db::Query& processos, ui::GridView* grade)
{
    // An empty list still passes while a row is being inserted, because that row is the one to
    // fill. An empty list without one has nothing to receive a choice.
    if (processos.IsEmpty() && processos.State() != db::DataSetState::Insert)
        return;
    grade->setFocus();
    const core::Variant id = Pesquisa(consultaSuspensoes());
    if (id.isNull()) {
        processos.Cancel();
        return;
    }
    // The row stays unposted here.
    preencheSuspensao(processos, id);
}

void DialogoProcessos::B_SairClick()
{
    // If a Post throws, the loop ends and the base close below is not reached, so the dialog stays
    // open on the row that failed. Rows without changes are not posted here.
    for (db::Query* q : std::views::reverse(listas()))
        if (db::isEditing(*q) && q->Modified())
            q->Post();
    TF_DetailGrid5::B_SairClick();
}

} // namespace reinf
