// The apportionment list's one way to its detail form.
#include "reinf/forms/TF_ApuracaoReinf.h"
#include "reinf/forms/TF_ApuracaoReinfDetalhes.h"

namespace reinf {

forms::FormPtr<forms::TF_DetailGrid5> CriaApuracaoReinfDetalhes(shell::LibraryContext& context, TF_ApuracaoReinf& lista)
{
    return forms::Create<TF_ApuracaoReinfDetalhes>(context, lista);
}

} // namespace reinf
