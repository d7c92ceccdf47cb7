// Where a row goes after an exchange with the authority: every combination of "did anything
// leave", what came back and what the receipt query says the authority holds.
#include <gtest/gtest.h>

#include "reinf/apportionment/DestinoEnvio.h"

namespace {

using reinf::DesfechoEnvio;
using reinf::DestinoLinha;
using R = DesfechoEnvio::Resposta;
using A = DesfechoEnvio::Acervo;

struct Caso {
    const char* nome;
    DesfechoEnvio desfecho;
    DestinoLinha destino;
    const char* situacao;
};

DesfechoEnvio saiu(R resposta, bool talvez = false, A acervo = A::NaoPerguntado)
{
    return {true, resposta, talvez, acervo};
}

const Caso casos[] = {
    // Nothing reached the authority: whatever else is said, the row is as it was.
    {"nada saiu", {false, R::Nenhuma, false, A::NaoPerguntado}, DestinoLinha::ComoEstava, ""},
    {"nada saiu, mesmo num reenvio", {false, R::Recusado, true, A::MesmoId}, DestinoLinha::ComoEstava, ""},
    // Posted, and no answer of the authority: the stored batch goes again.
    {"sem resposta", saiu(R::Nenhuma), DestinoLinha::SemResposta, ""},
    {"página de erro ou lixo", saiu(R::Ilegivel), DestinoLinha::SemResposta, ""},
    {"página de erro num reenvio", saiu(R::Ilegivel, true, A::Nada), DestinoLinha::SemResposta, ""},
    // An answer of the authority.
    {"lote recebido com protocolo", saiu(R::Recebido), DestinoLinha::Processando, "P"},
    {"em processamento", saiu(R::Processando, true), DestinoLinha::Processando, "P"},
    {"autorizado", saiu(R::Autorizado), DestinoLinha::Autorizado, "A"},
    {"recusa de um primeiro envio", saiu(R::Recusado), DestinoLinha::Rejeitado, "NE"},
    {"recusa de um primeiro envio, acervo ignorado", saiu(R::Recusado, false, A::MesmoId), DestinoLinha::Rejeitado,
     "NE"},
    // A refusal of what the authority may hold: its receipts decide.
    {"recusa num reenvio, acervo por perguntar", saiu(R::Recusado, true), DestinoLinha::PerguntarAcervo, ""},
    {"recusa num reenvio, a Receita tem o Id", saiu(R::Recusado, true, A::MesmoId), DestinoLinha::Autorizado, "A"},
    {"recusa num reenvio, a Receita tem outro", saiu(R::Recusado, true, A::OutroEvento),
     DestinoLinha::AguardandoReceita, "P"},
    {"recusa num reenvio, sem consulta de recibos", saiu(R::Recusado, true, A::Indisponivel),
     DestinoLinha::AguardandoReceita, "P"},
    {"recusa num reenvio, a Receita nada tem", saiu(R::Recusado, true, A::Nada), DestinoLinha::Rejeitado, "NE"},
};

TEST(DestinoEnvio, CadaDesfechoLevaALinhaAUmDestino)
{
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const DestinoLinha d = reinf::destinoDaLinha(c.desfecho);
        EXPECT_EQ(d, c.destino);
        EXPECT_EQ(reinf::situacaoDoDestino(d), QString::fromUtf8(c.situacao));
    }
}

TEST(DestinoEnvio, NenhumaRecusaDeReenvioLevaAUmNovoOriginalSemQueAReceitaNadaTenha)
{
    // Only "the authority holds nothing" lets a re-posted event be made anew.
    for (const A acervo : {A::NaoPerguntado, A::Indisponivel, A::MesmoId, A::OutroEvento, A::Nada}) {
        const DestinoLinha d = reinf::destinoDaLinha(saiu(R::Recusado, true, acervo));
        EXPECT_EQ(d == DestinoLinha::Rejeitado, acervo == A::Nada) << static_cast<int>(acervo);
    }
}

TEST(DestinoEnvio, TrechoLegivelDoQueVoltou)
{
    struct Trecho {
        QString entrada;
        int limite;
        QString saida;
    };
    const Trecho trechos[] = {
        {QStringLiteral("<html>\r\n  <body>504 Gateway Time-out</body>\r\n</html>\r\n"), 300,
         QStringLiteral("<html> <body>504 Gateway Time-out</body> </html>")},
        {QStringLiteral("abc def ghi"), 7, QStringLiteral("abc def") + QChar(0x2026)},
        {QStringLiteral("abc    def ghi"), 4, QStringLiteral("abc") + QChar(0x2026)},
        {QString(), 10, QString()},
        {QStringLiteral("a\tb\x01"
                        "c"),
         10, QStringLiteral("a b c")},
    };
    for (const Trecho& t : trechos)
        EXPECT_EQ(reinf::trechoLegivel(t.entrada, t.limite), t.saida) << t.entrada.toStdString();
    // A reply of any size gives a message of the limit's size.
    EXPECT_EQ(reinf::trechoLegivel(QString(10'000'000, QLatin1Char('x'))).size(), 301);
}

} // namespace
