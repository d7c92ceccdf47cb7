#pragma once
// The demo month of March on a data folder of its own, with its R-4010 and R-4020 rows computed,
// and another connection to it: the other session that reads what was stored and holds the
// folder's write lock when a test asks.
#include "reinf/forms/DetalhesNaPasta.h"

namespace reinfteste {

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
