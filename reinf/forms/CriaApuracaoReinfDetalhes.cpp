// The apportionment list's one way to its detail form.
#include "platform/core/Errors.h"
#include "reinf/forms/TF_ApuracaoReinf.h"

namespace reinf {

forms::FormPtr<forms::TF_DetailGrid5> CriaApuracaoReinfDetalhes(shell::LibraryContext&, TF_ApuracaoReinf&)
{
    throw core::Error("O formulário de detalhes da apuração ainda não faz parte desta versão da biblioteca.");
}

} // namespace reinf
