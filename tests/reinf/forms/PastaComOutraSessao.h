#pragma once
// The demo month of March on a data folder of its own, with its R-4010 and R-4020 rows computed,
// and another connection to it: the other session that reads what was stored and holds the
// folder's write lock when a test asks.
#include <QString>

#include "reinf/forms/DetalhesNaPasta.h"

namespace reinfteste {

/// What the form adds to a refusal that leaves a grid's change pending.
inline const QString pendente =
    QString::fromUtf8("A alteração não foi gravada e continua pendente: \"Grava\" ou a próxima alteração a grava.");
/// The question before closing or reopening what holds a change.
inline const QString alterados = QString::fromUtf8("Dados alterados. Deseja gravar o registro?");

class PastaComOutraSessao : public DetalhesNaPasta {
protected:
    PastaComOutraSessao()
    {
        naTela([&](reinf::TF_ApuracaoReinfDetalhes& d) {
            for (bool r4010 : {true, false}) {
                pagina(d.PgC_Dirf, r4010 ? d.TbS_R4010 : d.TbS_R4020);
                script->answer(ui::DialogResult::Yes);
                clica(r4010 ? d.BtnApurarR4010 : d.BtnApurarR4020);
            }
        });
    }
};

} // namespace reinfteste
