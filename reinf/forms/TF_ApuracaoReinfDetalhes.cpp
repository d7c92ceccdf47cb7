// The detail form itself: layout, show and close, the engine, the state rules, the dashboard and
// the page changes.
#include "reinf/forms/TF_ApuracaoReinfDetalhes.h"

#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "platform/report/Report.h"
#include "platform/ui/DbDateEdit.h"
#include "platform/ui/DbEdit.h"
#include "platform/ui/DbLookupCombo.h"
#include "reinf/apportionment/TReinfApuracao.h"
#include "reinf/forms/TF_ApuracaoReinf.h"
#include "shell/LibraryContext.h"

namespace reinf {

RegrasSituacao regrasSituacao(const QString& situacao, bool inserindo, bool somenteLeitura,
                              const FlagsContribuinte& flags, bool painelVisto)
{
    RegrasSituacao r;
    const bool aberto = situacao == QLatin1String("AB");
    const bool pode = !somenteLeitura;
    r.editoresLivres = pode && aberto;
    r.competencia = r.editoresLivres && inserindo;
    r.dadosContribuinte = pode && aberto && flags.habilitarDadosContribuinte == 1;
    r.validade = r.dadosContribuinte && flags.habilitarValidadeContribuinte == 1;
    r.ambiente = pode && flags.primeiraTransmissaoR1000 == 1;
    r.alterarContribuinteVisivel = flags.primeiraTransmissaoR1000 == 0;
    r.alterarContribuinte = pode && aberto;
    r.acoesFamilia = pode && aberto;
    r.fechar = pode && (painelVisto ? situacao != QLatin1String("PR") : true);
    r.enviar = pode && painelVisto && situacao == QLatin1String("FE");
    r.consultar = situacao == QLatin1String("PR") || situacao == QLatin1String("FE");
    return r;
}

TF_ApuracaoReinfDetalhes::TF_ApuracaoReinfDetalhes(shell::LibraryContext& context, TF_ApuracaoReinf& lista)
    : TF_DetailGrid5(context, &lista), m_lista(lista)
{
    setObjectName(QStringLiteral("F_ApuracaoReinfDetalhes"));
    setWindowTitle(QStringLiteral("Apuração Reinf Detalhes"));
    setMinimumSize(850, 600);
    context.F_ApuracaoReinfDetalhes = this;
}

TF_ApuracaoReinfDetalhes::~TF_ApuracaoReinfDetalhes() = default;

void TF_ApuracaoReinfDetalhes::FormShow() { TF_DetailGrid5::FormShow(); }

void TF_ApuracaoReinfDetalhes::FormClose(forms::CloseAction& Action)
{
    TF_DetailGrid5::FormClose(Action);
    if (Action != forms::CloseAction::None)
        FReinf.reset();
}

void TF_ApuracaoReinfDetalhes::B_NovoClick()
{
    liberarEdicao();
    TF_DetailGrid5::B_NovoClick();
}

void TF_ApuracaoReinfDetalhes::pgctrlApuracaoChange() {}
void TF_ApuracaoReinfDetalhes::pgctrlEventosChange() {}
void TF_ApuracaoReinfDetalhes::PgC_DirfChange() {}
void TF_ApuracaoReinfDetalhes::tbCPRBShow() {}
void TF_ApuracaoReinfDetalhes::qrySituacaoEventoBeforeOpen(db::Dataset&) {}
void TF_ApuracaoReinfDetalhes::imgErroClick(EnumTipoEvento pTipoEvento) { exibirMensagensRetorno(pTipoEvento); }
void TF_ApuracaoReinfDetalhes::imgUpdateClick(EnumTipoEvento pTipoEvento) { consultarRegistros(pTipoEvento); }
void TF_ApuracaoReinfDetalhes::aplicarSituacao() {}
void TF_ApuracaoReinfDetalhes::liberarEdicao() { habilitarEdicao(true); }
void TF_ApuracaoReinfDetalhes::bloquearEdicao() { habilitarEdicao(false); }
void TF_ApuracaoReinfDetalhes::habilitarEdicao(bool) {}
void TF_ApuracaoReinfDetalhes::configurarDadosContribuinte() {}
void TF_ApuracaoReinfDetalhes::exibirSituacao() {}
void TF_ApuracaoReinfDetalhes::atualizarPainelEventos() {}
void TF_ApuracaoReinfDetalhes::exibirMensagensRetorno(EnumTipoEvento) {}
void TF_ApuracaoReinfDetalhes::abrirEventosRetencao() {}
bool TF_ApuracaoReinfDetalhes::confirmaSaidaEditor() { return true; }
void TF_ApuracaoReinfDetalhes::btnConsultarClick() {}
void TF_ApuracaoReinfDetalhes::consultarRegistros(EnumTipoEvento) {}

PainelEvento* TF_ApuracaoReinfDetalhes::painel(EnumTipoEvento pTipoEvento)
{
    for (PainelEvento& p : paineis)
        if (p.moldura && p.tipo == pTipoEvento)
            return &p;
    return nullptr;
}

bool TF_ApuracaoReinfDetalhes::inserindo() const { return MainTable && MainTable->State() == db::DataSetState::Insert; }

QString TF_ApuracaoReinfDetalhes::situacao() const
{
    return MainTable ? MainTable->FieldByName(QStringLiteral("SITUACAO")).AsString() : QString();
}

void TF_ApuracaoReinfDetalhes::montaCabecalho(QWidget*) {}
void TF_ApuracaoReinfDetalhes::montaParametros() {}
void TF_ApuracaoReinfDetalhes::montaApuracao() {}
void TF_ApuracaoReinfDetalhes::montaFechamento() {}
void TF_ApuracaoReinfDetalhes::abreConsultasContribuinte() {}
void TF_ApuracaoReinfDetalhes::aplicaRegras(const RegrasSituacao&) {}

TF_ApuracaoReinfDetalhes* F_ApuracaoReinfDetalhes(shell::LibraryContext& context)
{
    return qobject_cast<TF_ApuracaoReinfDetalhes*>(context.F_ApuracaoReinfDetalhes.data());
}

} // namespace reinf
