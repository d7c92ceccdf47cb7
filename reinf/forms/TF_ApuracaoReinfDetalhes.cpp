// The detail form itself: layout, show and close, the engine, the state rules, the dashboard and
// the page changes.
#include "reinf/forms/TF_ApuracaoReinfDetalhes.h"

#include <QAbstractButton>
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

#include <type_traits>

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

namespace {

template <class W> W* cria(QWidget* parent, const char* nome, const char* texto = nullptr)
{
    auto* w = new W(parent);
    w->setObjectName(QLatin1String(nome));
    if constexpr (std::is_base_of_v<QAbstractButton, W> || std::is_base_of_v<QLabel, W>)
        if (texto)
            w->setText(QString::fromUtf8(texto));
    if (parent && parent->layout())
        parent->layout()->addWidget(w);
    return w;
}

QWidget* pagina(QTabWidget* abas, const char* nome, const char* titulo)
{
    auto* w = new QWidget(abas);
    w->setObjectName(QLatin1String(nome));
    new QVBoxLayout(w);
    abas->addTab(w, QString::fromUtf8(titulo));
    return w;
}

} // namespace

TF_ApuracaoReinfDetalhes::TF_ApuracaoReinfDetalhes(shell::LibraryContext& context, TF_ApuracaoReinf& lista)
    : TF_DetailGrid5(context, &lista), m_lista(lista)
{
    setObjectName(QStringLiteral("F_ApuracaoReinfDetalhes"));
    setWindowTitle(QStringLiteral("Apuração Reinf Detalhes"));
    setMinimumSize(850, 600);
    setWindowState(Qt::WindowMaximized);

    btnConsultar = new QToolButton(this);
    btnConsultar->setObjectName(QStringLiteral("btnConsultar"));
    btnConsultar->setText(QStringLiteral("&Consultar"));
    btnConsultar->setToolTip(QString::fromUtf8("A consulta só pode ser realizada na situação Em Processamento"));
    ToolBar1->addWidget(btnConsultar)->setVisible(false);

    auto* layout = new QVBoxLayout(clientArea());
    pnlTop = cria<QWidget>(clientArea(), "pnlTop");
    new QHBoxLayout(pnlTop);
    layout->addWidget(pnlTop);
    montaCabecalho(pnlTop);
    pgctrlApuracao = new QTabWidget(clientArea());
    pgctrlApuracao->setObjectName(QStringLiteral("pgctrlApuracao"));
    layout->addWidget(pgctrlApuracao, 1);
    tbParametros = pagina(pgctrlApuracao, "tbParametros", "Dados do Contribuinte");
    tbApuracao = pagina(pgctrlApuracao, "tbApuracao", "Apuração");
    tbFechamento = pagina(pgctrlApuracao, "tbFechamento", "Fechamento");
    montaParametros();
    montaApuracao();
    montaFechamento();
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

void TF_ApuracaoReinfDetalhes::montaCabecalho(QWidget* parent)
{
    cria<QLabel>(parent, "lblEmpresaContribuinte", "Empresa Contribuinte");
    edtRazaoSocial = cria<ui::DbEdit>(parent, "edtRazaoSocial");
    cria<QLabel>(parent, "lblCompetencia", "Competência");
    edtCompetencia = cria<ui::DbDateEdit>(parent, "edtCompetencia");
    cria<QLabel>(parent, "lblVersao", "Versão");
    edtVersao = cria<ui::DbEdit>(parent, "edtVersao");
    pnlSituacao = cria<QWidget>(parent, "pnlSituacao");
    new QHBoxLayout(pnlSituacao);
    txtSituacaoDescricao = cria<QLabel>(pnlSituacao, "txtSituacaoDescricao");
    txtSituacaoDescricao->setAlignment(Qt::AlignCenter);
    txtSituacaoDescricao->setAutoFillBackground(true);
}

void TF_ApuracaoReinfDetalhes::montaParametros()
{
    pnlTopParam = cria<QWidget>(tbParametros, "pnlTopParam");
    new QGridLayout(pnlTopParam);
    cmbAmbiente = cria<ui::DbLookupCombo>(pnlTopParam, "cmbAmbiente");
    cmbClassificacao = cria<ui::DbLookupCombo>(pnlTopParam, "cmbClassificacao");
    cmbObrigaECD = cria<ui::DbLookupCombo>(pnlTopParam, "cmbObrigaECD");
    cmbDesoneraFolha = cria<ui::DbLookupCombo>(pnlTopParam, "cmbDesoneraFolha");
    cmbAcordoMulta = cria<ui::DbLookupCombo>(pnlTopParam, "cmbAcordoMulta");
    cmbSituacaoPJ = cria<ui::DbLookupCombo>(pnlTopParam, "cmbSituacaoPJ");
    grpbxValidade = cria<QGroupBox>(pnlTopParam, "grpbxValidade");
    grpbxValidade->setTitle(QStringLiteral("Validade dos Dados do Contribuinte"));
    new QHBoxLayout(grpbxValidade);
    edtValidadeInicio = cria<ui::DbDateEdit>(grpbxValidade, "edtValidadeInicio");
    edtValidadeFim = cria<ui::DbDateEdit>(grpbxValidade, "edtValidadeFim");
    grpbxContato = cria<QGroupBox>(tbParametros, "grpbxContato");
    grpbxContato->setTitle(QStringLiteral("Contato"));
    new QGridLayout(grpbxContato);
    edtContatoNome = cria<ui::DbEdit>(grpbxContato, "edtContatoNome");
    edtContatoCpf = cria<ui::DbEdit>(grpbxContato, "edtContatoCpf");
    edtContatoTelFixo = cria<ui::DbEdit>(grpbxContato, "edtContatoTelFixo");
    edtContatoTelCelular = cria<ui::DbEdit>(grpbxContato, "edtContatoTelCelular");
    edtContatoEmail = cria<ui::DbEdit>(grpbxContato, "edtContatoEmail");
    grpbxUltimaAlteracao = cria<QGroupBox>(tbParametros, "grpbxUltimaAlteracao");
    grpbxUltimaAlteracao->setTitle(QString::fromUtf8("Ultima Alteração"));
    new QGridLayout(grpbxUltimaAlteracao);
    edtUsuarioAlteracao = cria<ui::DbEdit>(grpbxUltimaAlteracao, "edtUsuarioAlteracao");
    edtDataAlteracao = cria<ui::DbEdit>(grpbxUltimaAlteracao, "edtDataAlteracao");
    btnAlterarContribuinte =
        cria<QPushButton>(grpbxUltimaAlteracao, "btnAlterarContribuinte", "Alterar dados na Receita");
    btnAlterarContribuinte->setToolTip(QString::fromUtf8(
        "Alterações nos dados do contribuinte deverão ser salvas para que sejam transmistidas posteriormente"));
    grpbxEntidade1050 = cria<QGroupBox>(tbParametros, "grpbxEntidade1050");
    grpbxEntidade1050->setTitle(QStringLiteral(" Entidade Ligadas "));
    new QVBoxLayout(grpbxEntidade1050);
    pnlR1050Acoes = cria<QWidget>(grpbxEntidade1050, "pnlR1050Acoes");
    new QHBoxLayout(pnlR1050Acoes);
    btnAdicionar1050 = cria<QPushButton>(pnlR1050Acoes, "btnAdicionar1050", "Adicionar");
    btnRemover1050 = cria<QPushButton>(pnlR1050Acoes, "btnRemover1050", "Remover");
    btnRetificar1050 = cria<QPushButton>(pnlR1050Acoes, "btnRetificar1050", "Retificar Evento");
}

void TF_ApuracaoReinfDetalhes::montaApuracao()
{
    pnlBotaoApurar = cria<QWidget>(tbApuracao, "pnlBotaoApurar");
    new QHBoxLayout(pnlBotaoApurar);
    btnApurar = cria<QPushButton>(pnlBotaoApurar, "btnApurar", "Apurar");
    cria<QLabel>(pnlBotaoApurar, "lblUltimaApuracao", "Ultima Apuração:");
    edtDataApuracao = cria<ui::DbEdit>(pnlBotaoApurar, "edtDataApuracao");
    edtUsuarioApuracao = cria<ui::DbEdit>(pnlBotaoApurar, "edtUsuarioApuracao");
    pgctrlEventos = new QTabWidget(tbApuracao);
    pgctrlEventos->setObjectName(QStringLiteral("pgctrlEventos"));
    tbApuracao->layout()->addWidget(pgctrlEventos);
    tbServicosTomados = pagina(pgctrlEventos, "tbServicosTomados", "Serviços Tomados");
    btnApurarServicosTomados = cria<QPushButton>(tbServicosTomados, "btnApurarServicosTomados", "Apurar");
    const auto indisponivel = [this](const char* nome, const char* titulo) {
        QWidget* w = pagina(pgctrlEventos, nome, titulo);
        cria<QLabel>(w, "", titulo);
        cria<QPushButton>(w, "", "Apurar")->setEnabled(false);
        cria<QLabel>(w, "", "Indisponível no momento");
        return w;
    };
    tbServicosPrestados = indisponivel("tbServicosPrestados", "Serviços Prestados");
    tbRecebidoAssociacao = indisponivel("tbRecebidoAssociacao", "Recebido Associação Desportiva");
    tbRepassadoAssociacao = indisponivel("tbRepassadoAssociacao", "Repassado Associação Desportiva");
    tbProducaoRural = pagina(pgctrlEventos, "tbProducaoRural", "Produção Produtor Rural PJ / Agroindustria");
    btnAdicionar2050 = cria<QPushButton>(tbProducaoRural, "btnAdicionar2050", "Adicionar");
    btnExcluir2050Receita = cria<QPushButton>(tbProducaoRural, "btnExcluir2050Receita", "Retificar Evento");
    tbAquisicaoProducaoRural = pagina(pgctrlEventos, "tbAquisicaoProducaoRural", "Aquisição Produção Rural");
    btnApurarR2055 = cria<QPushButton>(tbAquisicaoProducaoRural, "btnApurarR2055", "Apurar");
    btnLimparProducaoRural = cria<QPushButton>(tbAquisicaoProducaoRural, "btnLimparProducaoRural", "Excluir");
    btnExportaExcel = cria<QPushButton>(tbAquisicaoProducaoRural, "btnExportaExcel", "Exportar");
    tbCPRB = pagina(pgctrlEventos, "tbCPRB", "CPRB");
    btnAdicionar2060 = cria<QPushButton>(tbCPRB, "btnAdicionar2060", "Adicionar");
    btnExcluir2060Receita = cria<QPushButton>(tbCPRB, "btnExcluir2060Receita", "Retificar Evento");
    pnlCPRBIndisponivel = cria<QWidget>(tbCPRB, "pnlCPRBIndisponivel");
    new QVBoxLayout(pnlCPRBIndisponivel);
    cria<QLabel>(pnlCPRBIndisponivel, "", "Evento Disponível a partir de julho de 2018");
    tbEspetaculosDesportivos = indisponivel("tbEspetaculosDesportivos", "Espetáculos Desportivos");
    tbDirf = pagina(pgctrlEventos, "tbDirf", "DIRF");
    cria<QLabel>(tbDirf, "lblResponsavel", "Responsável");
    Edt_CodigoResponsavel = cria<ui::DbEdit>(tbDirf, "Edt_CodigoResponsavel");
    edtNomeResponsavel = cria<ui::DbEdit>(tbDirf, "edtNomeResponsavel");
    btnPesquisaResponsavel = cria<QToolButton>(tbDirf, "btnPesquisaResponsavel", "...");
    PgC_Dirf = new QTabWidget(tbDirf);
    PgC_Dirf->setObjectName(QStringLiteral("PgC_Dirf"));
    tbDirf->layout()->addWidget(PgC_Dirf);
    TbS_R4010 = pagina(PgC_Dirf, "TbS_R4010", "R-4010");
    TbS_R4020 = pagina(PgC_Dirf, "TbS_R4020", "R-4020");
    TbS_R4040 = pagina(PgC_Dirf, "TbS_R4040", "R-4040");
    TbS_R4080 = pagina(PgC_Dirf, "TbS_R4080", "R-4080");
    const auto acoes = [](QWidget* tab, const char* nome) {
        auto* p = cria<QWidget>(tab, nome);
        new QHBoxLayout(p);
        return p;
    };
    pnlR4010Acoes = acoes(TbS_R4010, "pnlR4010Acoes");
    BtnApurarR4010 = cria<QPushButton>(pnlR4010Acoes, "BtnApurarR4010", "Apurar");
    BtnExcluirR4010 = cria<QPushButton>(pnlR4010Acoes, "BtnExcluirR4010", "Excluir");
    btnItemExcluirR4010 = cria<QPushButton>(pnlR4010Acoes, "btnItemExcluirR4010", "Excluir Item");
    btnSelecionaTodosR4010 = cria<QPushButton>(pnlR4010Acoes, "btnSelecionaTodosR4010", "Selecionar Todos");
    btnDesmarcaSelecaoR4010 = cria<QPushButton>(pnlR4010Acoes, "btnDesmarcaSelecaoR4010", "Desmarcar");
    btnInverterSelecaoR4010 = cria<QPushButton>(pnlR4010Acoes, "btnInverterSelecaoR4010", "Inverter Seleção");
    pnlR4020Acoes = acoes(TbS_R4020, "pnlR4020Acoes");
    BtnApurarR4020 = cria<QPushButton>(pnlR4020Acoes, "BtnApurarR4020", "Apurar");
    BtnExcluirR4020 = cria<QPushButton>(pnlR4020Acoes, "BtnExcluirR4020", "Excluir");
    btnItemExcluirR4020 = cria<QPushButton>(pnlR4020Acoes, "btnItemExcluirR4020", "Excluir Item");
    btnSelecionaTodosR4020 = cria<QPushButton>(pnlR4020Acoes, "btnSelecionaTodosR4020", "Selecionar Todos");
    btnDesmarcaSelecaoR4020 = cria<QPushButton>(pnlR4020Acoes, "btnDesmarcaSelecaoR4020", "Desmarcar");
    btnInverterSelecaoR4020 = cria<QPushButton>(pnlR4020Acoes, "btnInverterSelecaoR4020", "Inverter Seleção");
    pnlR4040Acoes = acoes(TbS_R4040, "pnlR4040Acoes");
    BtnIncluirR4040 = cria<QPushButton>(pnlR4040Acoes, "BtnIncluirR4040", "Incluir");
    BtnExcluirR4040 = cria<QPushButton>(pnlR4040Acoes, "BtnExcluirR4040", "Excluir");
    pnlR4080Acoes = acoes(TbS_R4080, "pnlR4080Acoes");
    BtnIncluirR4080 = cria<QPushButton>(pnlR4080Acoes, "BtnIncluirR4080", "Incluir");
    BtnExcluirR4080 = cria<QPushButton>(pnlR4080Acoes, "BtnExcluirR4080", "Excluir");
}

void TF_ApuracaoReinfDetalhes::montaFechamento()
{
    auto* faixa = cria<QWidget>(tbFechamento, "pnlFaixaFechamento");
    new QHBoxLayout(faixa);
    cria<QLabel>(faixa, "lblUltimoFechamento", "Ultimo Fechamento:");
    edtUsuarioFechamento = cria<ui::DbEdit>(faixa, "edtUsuarioFechamento");
    edtDataFechamento = cria<ui::DbEdit>(faixa, "edtDataFechamento");
    btnFechar = cria<QPushButton>(faixa, "btnFechar", "Fechar Apuração");
    cria<QLabel>(faixa, "lblUltimaTransmissao", "Ultima Transmissão:");
    edtDataTransmissao = cria<ui::DbEdit>(faixa, "edtDataTransmissao");
    edtUsuarioTransmissao = cria<ui::DbEdit>(faixa, "edtUsuarioTransmissao");
    btnEnviar = cria<QPushButton>(faixa, "btnEnviar", "Enviar Eventos");
    btnProtocolo = cria<QPushButton>(faixa, "btnProtocolo", "Protocolo Envio");
}
void TF_ApuracaoReinfDetalhes::abreConsultasContribuinte() {}
void TF_ApuracaoReinfDetalhes::aplicaRegras(const RegrasSituacao& r)
{
    Edt_CodigoResponsavel->setEnabled(r.editoresLivres);
    edtCompetencia->setEnabled(r.competencia);
    for (QWidget* w :
         std::initializer_list<QWidget*>{cmbClassificacao, cmbObrigaECD, cmbDesoneraFolha, cmbAcordoMulta,
                                         cmbSituacaoPJ, edtContatoNome, edtContatoCpf, edtContatoTelFixo,
                                         edtContatoTelCelular, edtContatoEmail, edtUsuarioAlteracao, edtDataAlteracao})
        w->setEnabled(r.dadosContribuinte);
    edtValidadeInicio->setEnabled(r.validade);
    edtValidadeFim->setEnabled(r.validade);
    cmbAmbiente->setEnabled(r.ambiente);
    btnAlterarContribuinte->setVisible(r.alterarContribuinteVisivel);
    btnAlterarContribuinte->setEnabled(r.alterarContribuinte);
    for (QWidget* w : std::initializer_list<QWidget*>{btnApurar,
                                                      btnApurarServicosTomados,
                                                      btnApurarR2055,
                                                      btnLimparProducaoRural,
                                                      btnExcluir2050Receita,
                                                      btnAdicionar2050,
                                                      btnAdicionar2060,
                                                      BtnApurarR4010,
                                                      pnlR1050Acoes,
                                                      btnAdicionar1050,
                                                      btnRemover1050,
                                                      btnRetificar1050,
                                                      btnPesquisaResponsavel,
                                                      BtnExcluirR4010,
                                                      pnlR4010Acoes,
                                                      btnItemExcluirR4010,
                                                      btnSelecionaTodosR4010,
                                                      btnDesmarcaSelecaoR4010,
                                                      btnInverterSelecaoR4010,
                                                      BtnApurarR4020,
                                                      BtnExcluirR4020,
                                                      pnlR4020Acoes,
                                                      btnItemExcluirR4020,
                                                      btnSelecionaTodosR4020,
                                                      btnDesmarcaSelecaoR4020,
                                                      btnInverterSelecaoR4020,
                                                      pnlR4040Acoes,
                                                      BtnIncluirR4040,
                                                      BtnExcluirR4040,
                                                      pnlR4080Acoes,
                                                      BtnIncluirR4080,
                                                      BtnExcluirR4080})
        w->setEnabled(r.acoesFamilia);
    btnFechar->setEnabled(r.fechar);
    btnEnviar->setEnabled(r.enviar);
    btnConsultar->setEnabled(r.consultar);
}

TF_ApuracaoReinfDetalhes* F_ApuracaoReinfDetalhes(shell::LibraryContext& context)
{
    return qobject_cast<TF_ApuracaoReinfDetalhes*>(context.F_ApuracaoReinfDetalhes.data());
}

} // namespace reinf
