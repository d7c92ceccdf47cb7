#pragma once
// The authority's messages of stored R-2010 returns grouped by the invoice position their location
// names (".../nfs[2]/..."), one return after another.
#include <cstddef>
#include <span>
#include <vector>

#include <QString>

#include "reinf/apportionment/MensagensRetornoR2010.h"

namespace reinf {

/// Groups the messages of one return at a time. What a grouping builds (the groups' texts, the
/// lists of where each description stands) is kept for the next one and written over: a long
/// return's texts are megabytes, and handed back to the system after each return they were paged
/// in again by the next. A text a caller copied out of a result stays as it was.
class AgrupadorMensagensR2010 {
public:
    /// Walks the return once: each `dscResp` is paired with the `localErroAviso` that precedes it
    /// in its occurrence. Consecutive occurrences located at the same "nfs[n]" make one group, in
    /// the order met; the occurrences without such a location make one last group of position 0.
    /// Entity and character references of the descriptions are decoded. An unclosed element ends
    /// the walk; a return without descriptions gives no group. The groups stay valid until the
    /// next call or the grouper's end.
    std::span<const MensagensNotaR2010> agrupar(const QString& pXmlRetorno);

private:
    struct Ocorrencia {
        std::size_t grupo;
        qsizetype conteudo;
        qsizetype tamanho;
    };
    struct Grupo {
        int posicao;
        int linhas = 0;
        qsizetype tamanho = 0;
    };

    std::vector<Ocorrencia> m_ocorrencias;
    std::vector<Grupo> m_grupos;
    /// The groups' texts: the first entries are the last result, the others wait for a longer one.
    std::vector<MensagensNotaR2010> m_mensagens;
    std::vector<char16_t*> m_escrita;
    std::vector<int> m_numeros;
};

} // namespace reinf
