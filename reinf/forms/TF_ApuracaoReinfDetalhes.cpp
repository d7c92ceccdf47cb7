// The detail form itself: layout, show and close, the engine, the state rules, the dashboard and
// the page changes.
#include "reinf/forms/TF_ApuracaoReinfDetalhes.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <type_traits>

#include "platform/core/Errors.h"
#include "platform/report/Report.h"
#include "platform/ui/DbDateEdit.h"
#include "platform/ui/DbEdit.h"
#include "platform/ui/DbLookupCombo.h"
#include "platform/ui/GridView.h"
#include "platform/ui/Guard.h"
#include "platform/ui/ModalLoop.h"
#include "reinf/apportionment/RegistroApuracao.h"
#include "reinf/apportionment/TReinfApuracao.h"
#include "reinf/forms/TF_ApuracaoReinf.h"
#include "reinf/forms/TF_ReinfRetorno.h"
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

const QColor corSemInformacao(0xC0, 0xC0, 0xC0);
const QColor corNaoEnviado(0xFF, 0x00, 0x00);
const QColor corProcessamento(0xFF, 0x80, 0x00);
const QColor corAutorizado(0x00, 0x80, 0x00);
const QColor corLinkErro(0xFF, 0x00, 0x00);
const QColor corLinkConsulta(0x00, 0x00, 0x80);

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

void pinta(QWidget* w, QPalette::ColorRole papel, const QColor& cor)
{
    QPalette p = w->palette();
    p.setColor(papel, cor);
    w->setPalette(p);
}

/// A picture or link text of the dashboard: a left click runs its action.
class Clicavel : public QLabel {
public:
    Clicavel(QWidget* parent, std::function<void()> clique) : QLabel(parent), m_clique(std::move(clique))
    {
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        QLabel::mouseReleaseEvent(event);
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            ui::guarded(this, m_clique);
    }

private:
    std::function<void()> m_clique;
};

/// One dashboard panel as designed: place, title, which links it has.
struct DefinicaoPainel {
    EnumTipoEvento tipo;
    const char* evento;
    int linha, coluna;
    const char* titulo;
    bool linkErro;
    bool fechamento; ///< its "consultar" is the closing consultation
};

using T = EnumTipoEvento;
const DefinicaoPainel definicoesPaineis[18] = {
    {T::teR1000, "R1000", 0, 0, "R-1000 - Informações do Contribuinte", true, false},
    {T::teR1050, "R1050", 0, 1, "R-1050 - Tabela de entidades ligadas", true, false},
    {T::teR1070, "R1070", 0, 2, "R-1070 -  Processos Administrativos/Judiciais", true, false},
    {T::teR2010, "R2010", 0, 3, "R-2010 - Serviços Tomados", true, false},
    {T::teR2020, "R2020", 0, 4, "R-2020 - Serviços Prestados", false, false},
    {T::teR2030, "R2030", 0, 5, "R-2030 -  Recebidos por Associação Desportiva", false, false},
    {T::teR2040, "R2040", 1, 0, "R-2040 -  Repassados p Associação Desportiva ", false, false},
    {T::teR2050, "R2050", 1, 1, "R-2050 - Produção Produtor Rural PJ / Agroindústria", true, false},
    {T::teR2055, "R2055", 1, 2, "  R-2055 - Aquisição de Produção Rural", true, false},
    {T::teR2060, "R2060", 1, 3, "R-2060 - CPRB ", true, false},
    {T::teR2070, "R2070", 1, 4, "R-2070 - DIRF", false, false},
    {T::teR2099, "R2099", 1, 5, "R-2099 - Fechamento", true, true},
    {T::teR4010, "R4010", 2, 0, "R-4010 - Pagamentos/créditos a beneficiário PF", true, false},
    {T::teR4020, "R4020", 2, 1, "R-4020 - Pagamentos/créditos a beneficiário PJ", true, false},
    {T::teR4040, "R4040", 2, 2, "R-4040 - Pagamentos/créditos a beneficiários não identificados", true, false},
    {T::teR4080, "R4080", 2, 3, "R-4080 - Retenção no recebimento", true, false},
    {T::teR4099, "R4099", 2, 4, "R-4099 - Fechamento/ Reabertura", true, true},
    {T::teR9000, "R9000", 2, 5, "R-9000 - Exclusão de eventos ", true, false},
};

bool ehFechamento(EnumTipoEvento tipo) { return tipo == T::teR2099 || tipo == T::teR4099; }

// The constant lookups: one-row selects of dual; the indicator lists also carry the code and the
// text together, which is what their drop-down shows.
QString listaConstante(std::initializer_list<std::pair<int, const char*>> linhas)
{
    QStringList selects;
    for (const auto& [codigo, descricao] : linhas) {
        const QString texto = QString::fromUtf8(descricao);
        selects << QStringLiteral("SELECT %1 CODIGO, '%2' DESCRICAO, '%1 - %2' DESCRICAO_COMPLETA FROM dual")
                       .arg(codigo)
                       .arg(texto);
    }
    return selects.join(QStringLiteral("\nUNION ALL\n")) + QStringLiteral("\nORDER BY 1");
}

// The dashboard: one line per event kind that has rows (the rows an R-9000 excludes left out),
// the closings' latest rows while the stored state is FE, EV or PR, and the R-9000 rows.
const char* const sqlSituacaoEvento = R"(WITH P AS (SELECT :id_reinf_apuracao ID),
EV AS (SELECT E.ID_REINF_EVENTO, E.TIPO_EVENTO, E.SITUACAO_RFB, E.NUMERO_PROTOCOLO, E.DATA_TRANSMISSAO,
              E.ID_REINF_EVENTO_REFERENCIA,
              CASE WHEN E.SITUACAO_RFB = 'NE' AND COALESCE(SUBSTR(E.MENSAGEM, 1, 100), '') <> '' THEN 1 ELSE 0 END COM_MENSAGEM
         FROM KAVRO_FIS.REINF_EVENTO E, P WHERE E.ID_REINF_APURACAO = P.ID),
TIPOS (ORDEM, EVENTO) AS (VALUES (1, 'R1000'), (2, 'R1050'), (3, 'R1070'), (4, 'R2010'), (5, 'R2050'),
              (6, 'R2055'), (7, 'R2060'), (8, 'R4010'), (9, 'R4020'), (10, 'R4040'), (11, 'R4080'), (14, 'R9000')),
CONTAGEM AS (
  SELECT T.ORDEM, T.EVENTO, MAX(E.COM_MENSAGEM) EXIBE_INFORMACAO,
         SUM(CASE WHEN E.SITUACAO_RFB = 'P' THEN 1 ELSE 0 END) EM_PROCESSAMENTO,
         SUM(CASE WHEN E.SITUACAO_RFB = 'NE' THEN 1 ELSE 0 END) NAO_ENVIADOS,
         SUM(CASE WHEN E.SITUACAO_RFB = 'A' THEN 1 ELSE 0 END) AUTORIZADOS
    FROM TIPOS T JOIN EV E ON E.TIPO_EVENTO = T.EVENTO
   WHERE T.EVENTO = 'R9000'
      OR NOT EXISTS (SELECT 1 FROM EV X WHERE X.TIPO_EVENTO = 'R9000' AND X.ID_REINF_EVENTO_REFERENCIA = E.ID_REINF_EVENTO)
   GROUP BY T.ORDEM, T.EVENTO)
SELECT ORDEM,
       CASE WHEN NAO_ENVIADOS > 0 THEN 'NE' WHEN EM_PROCESSAMENTO > 0 THEN 'P' WHEN AUTORIZADOS > 0 THEN 'A' END SITUACAO_RFB,
       EVENTO, EXIBE_INFORMACAO, NULL ID_REINF_EVENTO, NULL NUMERO_PROTOCOLO, NULL DATA_TRANSMISSAO,
       EM_PROCESSAMENTO, NAO_ENVIADOS, AUTORIZADOS
  FROM CONTAGEM
UNION ALL
SELECT CASE E.TIPO_EVENTO WHEN 'R2099' THEN 12 ELSE 13 END, E.SITUACAO_RFB, E.TIPO_EVENTO, E.COM_MENSAGEM,
       E.ID_REINF_EVENTO, E.NUMERO_PROTOCOLO, E.DATA_TRANSMISSAO, 0, 0, 0
  FROM EV E, P JOIN KAVRO_FIS.REINF_APURACAO A ON A.ID_REINF_APURACAO = P.ID
 WHERE A.SITUACAO IN ('FE', 'EV', 'PR') AND E.TIPO_EVENTO IN ('R2099', 'R4099')
   AND E.ID_REINF_EVENTO = (SELECT MAX(M.ID_REINF_EVENTO) FROM EV M WHERE M.TIPO_EVENTO = E.TIPO_EVENTO)
 ORDER BY 1)";

QString sqlFuncaoContribuinte(const char* funcao)
{
    return QStringLiteral("select KAVRO_FIS.PKG_REINF_APURACAO.%1(:codigo_empresa, :id_reinf_apuracao) valor from dual")
        .arg(QLatin1String(funcao));
}

} // namespace

/// Switches the competence off as soon as the inserted row it belongs to is stored: the list's
/// update never writes the first day, so a changed month would show what is not stored.
class VigiaRegistro : public db::DataLink {
public:
    explicit VigiaRegistro(std::function<void()> aoGravar) : m_aoGravar(std::move(aoGravar)) {}
    void stateChanged() override
    {
        const bool inserindo = dataSet() && dataSet()->State() == db::DataSetState::Insert;
        if (m_inserindo && !inserindo)
            m_aoGravar();
        m_inserindo = inserindo;
    }
    void activeChanged() override { stateChanged(); }

private:
    std::function<void()> m_aoGravar;
    bool m_inserindo = false;
};

TF_ApuracaoReinfDetalhes::TF_ApuracaoReinfDetalhes(shell::LibraryContext& context, TF_ApuracaoReinf& lista)
    : TF_DetailGrid5(context, &lista), qryAmbiente(context.session(), QStringLiteral("Data_Base")),
      qryClassificacao(context.session(), QStringLiteral("Data_Base")),
      qryObrigaECD(context.session(), QStringLiteral("Data_Base")),
      qryDesoneraFolha(context.session(), QStringLiteral("Data_Base")),
      qryAcordoMulta(context.session(), QStringLiteral("Data_Base")),
      qrySituacaoPJ(context.session(), QStringLiteral("Data_Base")), dsAmbiente(&qryAmbiente),
      dsClassificacao(&qryClassificacao), dsObrigaECD(&qryObrigaECD), dsDesoneraFolha(&qryDesoneraFolha),
      dsAcordoMulta(&qryAcordoMulta), dsSituacaoPJ(&qrySituacaoPJ),
      qryPrimeiraTransmissaoR1000(context.session(), QStringLiteral("Data_Base")),
      qryHabilitarDadosContribuinte(context.session(), QStringLiteral("Data_Base")),
      qryHabilitarValidadeContribuinte(context.session(), QStringLiteral("Data_Base")),
      qrySituacaoEvento(context.session(), QStringLiteral("Data_Base")),
      qryVersao(context.session(), QStringLiteral("Data_Base")),
      qryRptProtocolos(context.session(), QStringLiteral("Data_Base")), dsRptProtocolos(&qryRptProtocolos),
      m_lista(lista)
{
    setObjectName(QStringLiteral("F_ApuracaoReinfDetalhes"));
    setWindowTitle(QStringLiteral("Apuração Reinf Detalhes"));
    // Designed at 850 x 600; below that (a screen of that size less the title bar) the content
    // scrolls instead of falling off the window.
    resize(850, 600);
    // A sizeable window, opened maximized.
    setWindowFlags((windowFlags() & ~Qt::MSWindowsFixedSizeDialogHint) | Qt::WindowMaximizeButtonHint);
    setWindowState(Qt::WindowMaximized);

    qryAmbiente.SQL().setText(listaConstante({{0, "Produção"}, {1, "Homologação"}}));
    qryClassificacao.SQL().setText(
        QStringLiteral("SELECT CODIGO, CODIGO || ' - ' || DESCRICAO DESCRICAO FROM KAVRO_FIS.V_CLASSIFICACAO_TRIBUTARIA"
                       " ORDER BY CODIGO"));
    qryObrigaECD.SQL().setText(listaConstante({{0, "Empresa Não obrigada à ECD"}, {1, "Empresa obrigada à ECD"}}));
    qryDesoneraFolha.SQL().setText(
        listaConstante({{0, "Não aplicável"}, {1, "Empresa enquadrada nos termos da Lei 12.546/2011 e alterações"}}));
    qryAcordoMulta.SQL().setText(listaConstante({{0, "Sem acordo"}, {1, "Com acordo"}}));
    qrySituacaoPJ.SQL().setText(
        listaConstante({{0, "Situação Normal"}, {1, "Extinção"}, {2, "Fusão"}, {3, "Cisão"}, {4, "Incorporação"}}));
    qryPrimeiraTransmissaoR1000.SQL().setText(sqlFuncaoContribuinte("primeiraTransmissaoR1000"));
    qryHabilitarDadosContribuinte.SQL().setText(sqlFuncaoContribuinte("habilitarDadosContribuinte"));
    qryHabilitarValidadeContribuinte.SQL().setText(sqlFuncaoContribuinte("habilitarValidadeContribuinte"));
    qrySituacaoEvento.SQL().setText(QString::fromUtf8(sqlSituacaoEvento));
    qrySituacaoEvento.BeforeOpen = [this](db::Dataset& ds) { qrySituacaoEventoBeforeOpen(ds); };

    btnConsultar = new QToolButton(this);
    btnConsultar->setObjectName(QStringLiteral("btnConsultar"));
    btnConsultar->setText(QStringLiteral("&Consultar"));
    btnConsultar->setToolTip(QString::fromUtf8("A consulta só pode ser realizada na situação Em Processamento"));
    ToolBar1->addWidget(btnConsultar)->setVisible(false);

    auto* externo = new QVBoxLayout(clientArea());
    externo->setContentsMargins(0, 0, 0, 0);
    scbConteudo = new QScrollArea(clientArea());
    scbConteudo->setObjectName(QStringLiteral("scbConteudo"));
    scbConteudo->setFrameShape(QFrame::NoFrame);
    scbConteudo->setWidgetResizable(true);
    externo->addWidget(scbConteudo);
    auto* conteudo = new QWidget;
    conteudo->setObjectName(QStringLiteral("pnlConteudo"));
    scbConteudo->setWidget(conteudo);
    auto* layout = new QVBoxLayout(conteudo);
    // Thin margins: at the designed size the content fits without scrolling, and with a vertical
    // scroll bar the rows of buttons still hold their texts.
    layout->setContentsMargins(4, 4, 4, 4);
    pnlTop = cria<QWidget>(conteudo, "pnlTop");
    new QHBoxLayout(pnlTop);
    pnlTop->layout()->setSpacing(10);
    layout->addWidget(pnlTop);
    montaCabecalho(pnlTop);
    pgctrlApuracao = new QTabWidget(conteudo);
    pgctrlApuracao->setObjectName(QStringLiteral("pgctrlApuracao"));
    layout->addWidget(pgctrlApuracao, 1);
    tbParametros = pagina(pgctrlApuracao, "tbParametros", "Dados do Contribuinte");
    tbApuracao = pagina(pgctrlApuracao, "tbApuracao", "Apuração");
    tbFechamento = pagina(pgctrlApuracao, "tbFechamento", "Fechamento");
    montaParametros();
    montaApuracao();
    montaFechamento();

    // Every data-aware control edits the list's row.
    db::DataSource* registro = &m_lista.DS_MainTable;
    const auto liga = [registro](auto* controle, const char* campo) {
        controle->setDataSource(registro);
        controle->setDataField(QLatin1String(campo));
    };
    const auto mostra = [&liga](ui::DbEdit* e, const char* campo) {
        liga(e, campo);
        e->setReadOnly(true);
        e->setFocusPolicy(Qt::NoFocus);
    };
    mostra(edtRazaoSocial, "RAZAO_SOCIAL");
    liga(edtCompetencia, "DATA_INICIAL");
    mostra(edtVersao, "VERSAO");
    mostra(edtUsuarioAlteracao, "USUARIO_ALTERACAO");
    mostra(edtDataAlteracao, "DATA_ALTERACAO");
    mostra(edtDataApuracao, "DATA_APURACAO");
    mostra(edtUsuarioApuracao, "USUARIO_APURACAO");
    mostra(edtUsuarioFechamento, "USUARIO_FECHAMENTO");
    mostra(edtDataFechamento, "DATA_FECHAMENTO");
    mostra(edtDataTransmissao, "DATA_TRANSMISSAO");
    mostra(edtUsuarioTransmissao, "USUARIO_TRANSMISSAO");
    mostra(edtNomeResponsavel, "NOME");
    liga(Edt_CodigoResponsavel, "CODIGO_ENTIDADE");
    liga(edtValidadeInicio, "VALIDADE_INICIAL_CONTRIBUINTE");
    liga(edtValidadeFim, "VALIDADE_FINAL_CONTRIBUINTE");
    liga(edtContatoNome, "CONTATO_NOME");
    liga(edtContatoCpf, "CONTATO_CPF");
    liga(edtContatoTelFixo, "CONTATO_TEL_FIXO");
    liga(edtContatoTelCelular, "CONTATO_TEL_CELULAR");
    liga(edtContatoEmail, "CONTATO_EMAIL");
    struct Consulta {
        ui::DbLookupCombo* combo;
        const char* campo;
        db::DataSource* lista;
        const char* mostrado;
    };
    for (const Consulta& c :
         {Consulta{cmbAmbiente, "AMBIENTE", &dsAmbiente, "DESCRICAO"},
          Consulta{cmbClassificacao, "CLASSIFICACAO_TRIBUTARIA", &dsClassificacao, "DESCRICAO"},
          Consulta{cmbObrigaECD, "INDICATIVO_ESCRITURACAO_ECD", &dsObrigaECD, "DESCRICAO_COMPLETA"},
          Consulta{cmbDesoneraFolha, "INDICATIVO_DESONERACAO_FOLHA", &dsDesoneraFolha, "DESCRICAO_COMPLETA"},
          Consulta{cmbAcordoMulta, "POSSUI_ACORDO_ISENCAO_MULTA", &dsAcordoMulta, "DESCRICAO_COMPLETA"},
          Consulta{cmbSituacaoPJ, "SITUACAO_PESSOA_JURIDICA", &dsSituacaoPJ, "DESCRICAO_COMPLETA"}}) {
        c.combo->setKeyField(QStringLiteral("CODIGO"));
        c.combo->setListField(QLatin1String(c.mostrado));
        c.combo->setListSource(c.lista);
        liga(c.combo, c.campo);
    }

    // Handlers bound by name.
    ui::connectGuarded(pgctrlApuracao, &QTabWidget::currentChanged, this, [this](int) {
        if (!m_trocandoPagina)
            pgctrlApuracaoChange();
    });
    ui::connectGuarded(pgctrlEventos, &QTabWidget::currentChanged, this, [this](int) {
        if (!m_trocandoPagina)
            pgctrlEventosChange();
    });
    ui::connectGuarded(PgC_Dirf, &QTabWidget::currentChanged, this, [this](int) {
        if (!m_trocandoPagina)
            PgC_DirfChange();
    });
    tbCPRB->installEventFilter(this);
    ui::connectGuarded(Edt_CodigoResponsavel, &ui::DbEdit::exited, this,
                       [this] { saidaEditor(&TF_ApuracaoReinfDetalhes::Edt_CodigoResponsavelExit); });
    ui::connectGuarded(edtCompetencia, &ui::DbEdit::exited, this,
                       [this] { saidaEditor(&TF_ApuracaoReinfDetalhes::edtCompetenciaExit); });
    ui::connectGuarded(cmbAmbiente, &ui::DbLookupCombo::valueChanged, this,
                       &TF_ApuracaoReinfDetalhes::cmbAmbientePropertiesCloseUp);
    ui::connectGuarded(btnConsultar, &QToolButton::clicked, this, [this] {
        if (confirmaSaidaEditor())
            btnConsultarClick();
    });
    ligaAcao(btnAlterarContribuinte, [this] { btnAlterarContribuinteClick(); });
    ligaAcao(btnProtocolo, [this] { btnProtocoloClick(); });

    m_vigiaRegistro = std::make_unique<VigiaRegistro>([this] {
        if (edtCompetencia->isEnabled() && !inserindo())
            edtCompetencia->setEnabled(false);
        // A new month takes its number when it is stored: the engine follows it.
        if (FReinf && MainTable && MainTable->Active() && !MainTable->IsEmpty()) {
            const db::Field& id = MainTable->FieldByName(QStringLiteral("ID_REINF_APURACAO"));
            if (!id.IsNull() && id.AsLargeInt() != m_idMotor) {
                m_idMotor = id.AsLargeInt();
                FReinf = std::make_unique<TReinfApuracao>(m_idMotor);
            }
        }
    });
    m_vigiaRegistro->setDataSource(registro);
    ligaAcoesFechamento();

    montaGradesEventos();
    montaAcoesFamilia();
    // No caption cut: the columns as wide as their titles and their bands' titles.
    for (ui::GridView* g : findChildren<ui::GridView*>())
        g->fitCaptions();
    context.F_ApuracaoReinfDetalhes = this;
}

TF_ApuracaoReinfDetalhes::~TF_ApuracaoReinfDetalhes()
{
    // The list's data source outlives the form: the links go first.
    m_vigiaRegistro.reset();
    for (ui::DbEdit* e : findChildren<ui::DbEdit*>())
        e->setDataSource(nullptr);
    for (ui::DbLookupCombo* c : findChildren<ui::DbLookupCombo*>()) {
        c->setDataSource(nullptr);
        c->setListSource(nullptr);
    }
}

// ---------------------------------------------------------------- show and close

void TF_ApuracaoReinfDetalhes::FormShow()
{
    TF_DetailGrid5::FormShow();
    // The template centres the window on its first show, which leaves the maximized state.
    setWindowState(windowState() | Qt::WindowMaximized);
    FReinf.reset();
    m_idMotor = MainTable->FieldByName(QStringLiteral("ID_REINF_APURACAO")).AsLargeInt();
    FReinf = std::make_unique<TReinfApuracao>(m_idMotor);
    ativaPagina(pgctrlApuracao, tbParametros);
    if (!qryAmbiente.Active())
        qryAmbiente.Open();
    for (db::Query* q :
         {&qryClassificacao, &qryObrigaECD, &qryDesoneraFolha, &qryAcordoMulta, &qrySituacaoPJ, &qrySituacaoEvento}) {
        q->Close();
        q->Open();
    }
    larguraClassificacoes();
    abreGradesEventos();
    aplicarSituacao();
    exibirSituacao();
    ativaPagina(PgC_Dirf, TbS_R4010);
    V_OnValidade = QStringLiteral("N");
}

void TF_ApuracaoReinfDetalhes::FormClose(forms::CloseAction& Action)
{
    TF_DetailGrid5::FormClose(Action);
    if (Action != forms::CloseAction::None)
        FReinf.reset();
}

void TF_ApuracaoReinfDetalhes::B_NovoClick()
{
    // A month that cannot be saved starts no other: "Novo" saves first.
    if (!B_Novo->isEnabled())
        return;
    liberarEdicao();
    TF_DetailGrid5::B_NovoClick();
}

// ---------------------------------------------------------------- state rules

RegrasSituacao TF_ApuracaoReinfDetalhes::regras(bool painel) const
{
    return regrasSituacao(situacao(), inserindo(), somenteLeitura(), m_flags, painel);
}

void TF_ApuracaoReinfDetalhes::aplicarSituacao()
{
    const QString s = situacao();
    if (s == QLatin1String("AB"))
        liberarEdicao();
    else if (s == QLatin1String("FE") || s == QLatin1String("EV") || s == QLatin1String("PR"))
        bloquearEdicao();
    configurarDadosContribuinte();
    // "Novo" saves this month and starts another: only an open month that may be saved does.
    const bool novo = !NO_Insert && !somenteLeitura() && s == QLatin1String("AB");
    B_Novo->setEnabled(novo);
    Novo1->setEnabled(novo);
}

void TF_ApuracaoReinfDetalhes::liberarEdicao()
{
    habilitarEdicao(true);
    edtCompetencia->setEnabled(regras().competencia);
}

void TF_ApuracaoReinfDetalhes::bloquearEdicao() { habilitarEdicao(false); }

void TF_ApuracaoReinfDetalhes::habilitarEdicao(bool pHabilitar)
{
    // The read-only view is a gate: nothing reopens what it switched off.
    const bool ligado = pHabilitar && !somenteLeitura();
    const QWidget* grupos[] = {grpbxValidade, pnlTopParam, grpbxContato, grpbxUltimaAlteracao};
    const auto foraDosGrupos = [&grupos](QWidget* w) {
        return std::find(std::begin(grupos), std::end(grupos), w->parentWidget()) == std::end(grupos);
    };
    for (ui::DbEdit* e : findChildren<ui::DbEdit*>())
        if (e->DataSource() && !e->ReadOnly() && foraDosGrupos(e))
            e->setEnabled(ligado);
    for (ui::DbLookupCombo* c : findChildren<ui::DbLookupCombo*>())
        if (c->DataSource() && foraDosGrupos(c))
            c->setEnabled(ligado);
    cmbAmbiente->setEnabled(false);
    btnFechar->setEnabled(!somenteLeitura());
    for (QWidget* w : std::initializer_list<QWidget*>{btnApurar,
                                                      btnApurarServicosTomados,
                                                      btnApurarR2055,
                                                      btnLimparProducaoRural,
                                                      btnAlterarContribuinte,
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
                                                      btnItemExcluirR4010,
                                                      btnSelecionaTodosR4010,
                                                      btnDesmarcaSelecaoR4010,
                                                      btnInverterSelecaoR4010,
                                                      BtnApurarR4020,
                                                      BtnExcluirR4020,
                                                      btnItemExcluirR4020,
                                                      btnSelecionaTodosR4020,
                                                      btnDesmarcaSelecaoR4020,
                                                      btnInverterSelecaoR4020,
                                                      BtnIncluirR4040,
                                                      BtnExcluirR4040,
                                                      BtnIncluirR4080,
                                                      BtnExcluirR4080})
        w->setEnabled(ligado);
    // The DIRF panels stay on: their exports only read. The retention grids follow the state.
    for (ui::GridView* g : {View_R4010, View_R4020})
        if (g)
            g->setEditing(ligado);
    // The row buttons follow their row too: a row waiting for the authority keeps them off.
    if (qry1050.Active())
        qry1050AfterScroll(qry1050);
    if (qry2050.Active())
        qry2050AfterScroll(qry2050);
    if (qry2060.Active())
        qry2060AfterScroll(qry2060);
}

void TF_ApuracaoReinfDetalhes::configurarDadosContribuinte()
{
    const auto le = [this](db::Query& q) {
        q.Close();
        q.ParamByName(QStringLiteral("codigo_empresa"))
            .setValue(MainTable->FieldByName(QStringLiteral("CODIGO_EMPRESA")).Value());
        q.ParamByName(QStringLiteral("id_reinf_apuracao"))
            .setValue(MainTable->FieldByName(QStringLiteral("ID_REINF_APURACAO")).Value());
        q.Open();
        const int valor = q.FieldByName(QStringLiteral("valor")).AsInteger();
        q.Close();
        return valor;
    };
    m_flags.primeiraTransmissaoR1000 = le(qryPrimeiraTransmissaoR1000);
    m_flags.habilitarDadosContribuinte = le(qryHabilitarDadosContribuinte);
    RegrasSituacao r = regras();
    btnAlterarContribuinte->setVisible(r.alterarContribuinteVisivel);
    for (QWidget* grupo : std::initializer_list<QWidget*>{pnlTopParam, grpbxContato, grpbxUltimaAlteracao}) {
        for (ui::DbEdit* e : grupo->findChildren<ui::DbEdit*>(QString(), Qt::FindDirectChildrenOnly))
            if (e->DataSource() && !e->ReadOnly())
                e->setEnabled(r.dadosContribuinte);
        for (ui::DbLookupCombo* c : grupo->findChildren<ui::DbLookupCombo*>(QString(), Qt::FindDirectChildrenOnly))
            if (c->DataSource())
                c->setEnabled(r.dadosContribuinte);
    }
    m_flags.habilitarValidadeContribuinte = le(qryHabilitarValidadeContribuinte);
    r = regras();
    edtValidadeInicio->setEnabled(r.validade);
    edtValidadeFim->setEnabled(r.validade);
    cmbAmbiente->setEnabled(r.ambiente);
}

void TF_ApuracaoReinfDetalhes::exibirSituacao()
{
    const QString s = situacao();
    txtSituacaoDescricao->setText(MainTable->FieldByName(QStringLiteral("SITUACAO_DESC")).AsString());
    if (s == QLatin1String("FE") || s == QLatin1String("AB"))
        pinta(txtSituacaoDescricao, QPalette::Window, QColor(0xFF, 0x00, 0x00));
    else if (s == QLatin1String("EV"))
        pinta(txtSituacaoDescricao, QPalette::Window, QColor(0x00, 0x80, 0x00));
    else if (s == QLatin1String("PR"))
        pinta(txtSituacaoDescricao, QPalette::Window, QColor(0xFF, 0x80, 0x00));
    btnConsultar->setEnabled(regras().consultar);
}

bool TF_ApuracaoReinfDetalhes::confirmaSaidaEditor()
{
    // A click on a button that takes the focus has already run the check; a shortcut or a button
    // that does not take it has not.
    QWidget* focado = focusWidget();
    if (focado == Edt_CodigoResponsavel || focado == edtCompetencia) {
        m_saidaRecusada = false;
        ExecutaOnExit();
    }
    const bool aceita = !m_saidaRecusada;
    m_saidaRecusada = false;
    return aceita;
}

void TF_ApuracaoReinfDetalhes::ligaAcao(QAbstractButton* botao, std::function<void()> handler)
{
    ui::connectGuarded(botao, &QAbstractButton::clicked, this, [this, handler = std::move(handler)] {
        if (confirmaSaidaEditor())
            handler();
    });
}

void TF_ApuracaoReinfDetalhes::saidaEditor(void (TF_ApuracaoReinfDetalhes::*handler)())
{
    m_saidaRecusada = false;
    try {
        (this->*handler)();
    } catch (...) {
        m_saidaRecusada = true;
        throw;
    }
}

// ---------------------------------------------------------------- dashboard

void TF_ApuracaoReinfDetalhes::qrySituacaoEventoBeforeOpen(db::Dataset& DataSet)
{
    static_cast<db::Query&>(DataSet)
        .ParamByName(QStringLiteral("id_reinf_apuracao"))
        .setAsFloat(MainTable->FieldByName(QStringLiteral("ID_REINF_APURACAO")).AsFloat());
}

void TF_ApuracaoReinfDetalhes::atualizarPainelEventos()
{
    const RegrasSituacao r = regras(true);
    const QString s = situacao();
    btnEnviar->setEnabled(r.enviar);
    btnFechar->setEnabled(r.fechar);
    if (s == QLatin1String("FE") || s == QLatin1String("EV"))
        btnFechar->setText(QStringLiteral("Reabrir"));
    else if (s == QLatin1String("AB"))
        btnFechar->setText(QStringLiteral("Fechar"));

    for (PainelEvento& p : paineis) {
        pinta(p.moldura, QPalette::Window, corSemInformacao);
        pinta(p.titulo, QPalette::WindowText, corSemInformacao);
        for (QLabel* l : {p.imgErro, p.lblErro, p.imgConsulta, p.lblConsulta})
            if (l)
                l->setVisible(false);
    }

    qrySituacaoEvento.Close();
    qrySituacaoEvento.Open();
    for (qrySituacaoEvento.First(); !qrySituacaoEvento.Eof(); qrySituacaoEvento.Next()) {
        const QString evento = qrySituacaoEvento.FieldByName(QStringLiteral("evento")).AsString();
        PainelEvento* p = nullptr;
        for (PainelEvento& candidato : paineis)
            if (candidato.evento == evento)
                p = &candidato;
        if (!p)
            continue;
        const QString rfb = qrySituacaoEvento.FieldByName(QStringLiteral("situacao_rfb")).AsString();
        const bool informacao = qrySituacaoEvento.FieldByName(QStringLiteral("exibe_informacao")).AsInteger() > 0;
        const bool processando = qrySituacaoEvento.FieldByName(QStringLiteral("em_processamento")).AsInteger() > 0;
        const bool ne = rfb == QLatin1String("NE"), pr = rfb == QLatin1String("P");
        bool erro, consulta;
        if (ehFechamento(p->tipo)) {
            erro = ne && informacao;
            consulta = pr;
        } else {
            erro = (ne && informacao) || pr || processando;
            consulta = pr || processando;
        }
        for (QLabel* l : {p->imgErro, p->lblErro})
            if (l)
                l->setVisible(erro);
        for (QLabel* l : {p->imgConsulta, p->lblConsulta})
            if (l)
                l->setVisible(consulta);
        // A line with no state keeps the reset silver.
        if (ne)
            pinta(p->moldura, QPalette::Window, corNaoEnviado);
        else if (rfb == QLatin1String("A"))
            pinta(p->moldura, QPalette::Window, corAutorizado);
        else if (pr)
            pinta(p->moldura, QPalette::Window, corProcessamento);
        pinta(p->titulo, QPalette::WindowText, Qt::black);
    }
    repaint();
}

void TF_ApuracaoReinfDetalhes::exibirMensagensRetorno(EnumTipoEvento pTipoEvento)
{
    forms::FormPtr<TF_ReinfRetorno> retorno =
        forms::Create<TF_ReinfRetorno>(context().application().owner(),
                                       MainTable->FieldByName(QStringLiteral("ID_REINF_APURACAO")).AsFloat(),
                                       pTipoEvento);
    ui::showModal(retorno.get());
}

void TF_ApuracaoReinfDetalhes::imgErroClick(EnumTipoEvento pTipoEvento) { exibirMensagensRetorno(pTipoEvento); }

void TF_ApuracaoReinfDetalhes::imgUpdateClick(EnumTipoEvento pTipoEvento)
{
    if (!confirmaSaidaEditor())
        return;
    if (ehFechamento(pTipoEvento)) {
        if (PainelEvento* p = painel(pTipoEvento))
            qrySituacaoEvento.Locate(QStringLiteral("evento"), core::Variant(p->evento));
        btnConsultarClick();
    } else {
        consultarRegistros(pTipoEvento);
    }
}

// ---------------------------------------------------------------- page changes

void TF_ApuracaoReinfDetalhes::ativaPagina(QTabWidget* abas, QWidget* pagina)
{
    const bool antes = m_trocandoPagina;
    m_trocandoPagina = true;
    abas->setCurrentWidget(pagina);
    m_trocandoPagina = antes;
}

void TF_ApuracaoReinfDetalhes::pgctrlApuracaoChange()
{
    QWidget* atual = pgctrlApuracao->currentWidget();
    if (atual == tbFechamento) {
        atualizarPainelEventos();
    } else if (atual == tbParametros) {
        aplicarSituacao();
    } else if (atual == tbApuracao) {
        ativaPagina(pgctrlEventos, tbServicosTomados);
        const bool autorizado = FReinf && FReinf->PossuiFechamentoAutrorizado();
        pnlBotaoApurar->setVisible(!autorizado);
        btnApurarServicosTomados->setVisible(autorizado);
    }
}

void TF_ApuracaoReinfDetalhes::pgctrlEventosChange()
{
    // The family grids reopen their queries with their own tabs.
    reabreGradePagina(pgctrlEventos->currentWidget());
    if (pgctrlEventos->currentWidget() == tbDirf) {
        V_DataInicioPeriodo = MainTable->FieldByName(QStringLiteral("DATA_INICIAL")).AsDateTime().datePart();
        V_DataUltimoDiaPeriodo = core::EndOfTheMonth(V_DataInicioPeriodo).datePart();
        abrirEventosRetencao();
    }
}

void TF_ApuracaoReinfDetalhes::PgC_DirfChange() { abrirEventosRetencao(); }

void TF_ApuracaoReinfDetalhes::abrirEventosRetencao()
{
    // The income natures and the four retention queries belong to the DIRF grids.
    abreGradesRetencao();
}

void TF_ApuracaoReinfDetalhes::tbCPRBShow()
{
    const core::TDateTime julho2018 = core::EncodeDate(2018, 7, 1);
    if (inserindo() && !edtCompetencia->text().trimmed().isEmpty()) {
        // The CPRB rows need a stored apportionment.
        MainTable->Post();
        MainTable->Edit();
    }
    const db::Field& inicio = MainTable->FieldByName(QStringLiteral("DATA_INICIAL"));
    const bool antes = !inicio.IsNull() && inicio.AsDateTime() < julho2018;
    pnlCPRBIndisponivel->setVisible(antes);
    if (antes)
        posicionaCPRBIndisponivel();
}

void TF_ApuracaoReinfDetalhes::posicionaCPRBIndisponivel()
{
    // Over the whole tab, covering the grid.
    pnlCPRBIndisponivel->setGeometry(tbCPRB->rect());
    pnlCPRBIndisponivel->raise();
}

void TF_ApuracaoReinfDetalhes::posicionaValidade()
{
    auto* topo = static_cast<QGridLayout*>(pnlTopParam->layout());
    const int precisa = topo->itemAtPosition(0, 0)->minimumSize().width() + topo->horizontalSpacing()
        + grpbxValidade->minimumSizeHint().width();
    // The width the screen gives, not the panel's own: inside the scrolled content the panel is
    // at least as wide as the place already chosen needs, which would keep that place for good.
    const QWidget* conteudo = scbConteudo->widget();
    const int largura = pnlTopParam->width() - std::max(0, conteudo->width() - scbConteudo->viewport()->width());
    const bool aoLado = largura >= precisa;
    int linha = 0, coluna = 0, linhas = 0, colunas = 0;
    const int indice = topo->indexOf(grpbxValidade);
    if (indice >= 0) {
        topo->getItemPosition(indice, &linha, &coluna, &linhas, &colunas);
        if ((coluna == 1) == aoLado)
            return;
        topo->removeWidget(grpbxValidade);
    }
    if (aoLado)
        topo->addWidget(grpbxValidade, 0, 1, Qt::AlignTop);
    else
        topo->addWidget(grpbxValidade, 1, 0, Qt::AlignLeft);
}

void TF_ApuracaoReinfDetalhes::larguraClassificacoes()
{
    int maior = 0;
    const QFontMetrics fm = cmbClassificacao->view()->fontMetrics();
    for (int i = 0; i < cmbClassificacao->count(); ++i)
        maior = std::max(maior, fm.horizontalAdvance(cmbClassificacao->itemText(i)));
    const int margem = cmbClassificacao->view()->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 24;
    cmbClassificacao->view()->setMinimumWidth(maior + margem);
    cmbClassificacao->view()->setTextElideMode(Qt::ElideNone);
}

bool TF_ApuracaoReinfDetalhes::eventFilter(QObject* watched, QEvent* event)
{
    // Also when the lookups' widths change (their lists load after the first layout): a place
    // chosen while they were empty would leave them too narrow.
    if ((watched == pnlTopParam || watched == scbConteudo->viewport())
        && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest))
        posicionaValidade();
    if (watched == tbCPRB) {
        if (event->type() == QEvent::Show)
            ui::guarded(this, [this] { tbCPRBShow(); });
        else if (event->type() == QEvent::Resize && pnlCPRBIndisponivel->isVisible())
            posicionaCPRBIndisponivel();
    }
    return TF_DetailGrid5::eventFilter(watched, event);
}

// ---------------------------------------------------------------- helpers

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

// ---------------------------------------------------------------- layout

void TF_ApuracaoReinfDetalhes::montaCabecalho(QWidget* parent)
{
    auto* linha = static_cast<QHBoxLayout*>(parent->layout());
    linha->setContentsMargins(0, 0, 0, 0);
    linha->setSpacing(6);
    cria<QLabel>(parent, "lblEmpresaContribuinte", "Empresa Contribuinte");
    edtRazaoSocial = cria<ui::DbEdit>(parent, "edtRazaoSocial");
    edtRazaoSocial->setMinimumWidth(120);
    edtRazaoSocial->setMaximumWidth(420);
    linha->setStretchFactor(edtRazaoSocial, 1);
    cria<QLabel>(parent, "lblCompetencia", "Competência");
    edtCompetencia = cria<ui::DbDateEdit>(parent, "edtCompetencia");
    // Room for the longest month beside the clear and today buttons.
    int mes = 0;
    for (const QString& nome : mesesCompetencia())
        mes = std::max(mes, edtCompetencia->fontMetrics().horizontalAdvance(nome + QStringLiteral("/0000")));
    edtCompetencia->setFixedWidth(mes + 2 * 28 + 16);
    cria<QLabel>(parent, "lblVersao", "Versão");
    edtVersao = cria<ui::DbEdit>(parent, "edtVersao");
    edtVersao->setFixedWidth(edtVersao->fontMetrics().horizontalAdvance(QStringLiteral("0_00_00")) + 20);
    linha->addStretch(0);
    pnlSituacao = cria<QWidget>(parent, "pnlSituacao");
    new QHBoxLayout(pnlSituacao);
    pnlSituacao->layout()->setContentsMargins(0, 0, 0, 0);
    txtSituacaoDescricao = cria<QLabel>(pnlSituacao, "txtSituacaoDescricao");
    txtSituacaoDescricao->setAlignment(Qt::AlignCenter);
    txtSituacaoDescricao->setAutoFillBackground(true);
    pinta(txtSituacaoDescricao, QPalette::WindowText, Qt::white);
    QFont fonte = txtSituacaoDescricao->font();
    fonte.setBold(true);
    txtSituacaoDescricao->setFont(fonte);
    // The longest state text with a margin each side.
    txtSituacaoDescricao
        ->setMinimumSize(std::max(140, QFontMetrics(fonte).horizontalAdvance(QStringLiteral("Em Processamento")) + 24),
                         28);
}

namespace {

// A caption and its control on one row of a grid layout.
template <class W> W* campo(QWidget* parent, int linha, int coluna, const char* rotulo, const char* nome)
{
    auto* grade = static_cast<QGridLayout*>(parent->layout());
    auto* w = new W(parent);
    w->setObjectName(QLatin1String(nome));
    auto* l = new QLabel(QString::fromUtf8(rotulo), parent);
    l->setBuddy(w);
    grade->addWidget(l, linha, coluna);
    grade->addWidget(w, linha, coluna + 1);
    return w;
}

} // namespace

void TF_ApuracaoReinfDetalhes::montaParametros()
{
    // The six lookups, each caption above its list, two by two in their order; the validity group
    // beside them when the page is wide enough, else below them (posicionaValidade).
    pnlTopParam = cria<QWidget>(tbParametros, "pnlTopParam");
    auto* topo = new QGridLayout(pnlTopParam);
    topo->setContentsMargins(0, 0, 0, 0);
    // A layout of its own, the controls staying children of the panel (the state rules go by it).
    auto* grade = new QGridLayout;
    grade->setVerticalSpacing(2);
    grade->setColumnStretch(0, 2);
    grade->setColumnStretch(1, 3);
    topo->addLayout(grade, 0, 0);
    topo->setColumnStretch(0, 1);
    const auto consulta = [this, grade](int ordem, const char* rotulo, const char* nome) {
        auto* c = new ui::DbLookupCombo(pnlTopParam);
        c->setObjectName(QLatin1String(nome));
        auto* l = new QLabel(QString::fromUtf8(rotulo), pnlTopParam);
        l->setBuddy(c);
        grade->addWidget(l, ordem / 2 * 2, ordem % 2);
        grade->addWidget(c, ordem / 2 * 2 + 1, ordem % 2);
        // Fixed lists: the box as wide as the longest text.
        c->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        return c;
    };
    cmbAmbiente = consulta(0, "Ambiente", "cmbAmbiente");
    cmbClassificacao = consulta(1, "Classificação Tributária", "cmbClassificacao");
    cmbObrigaECD = consulta(2, "Obrigatoriedade ECD", "cmbObrigaECD");
    cmbDesoneraFolha = consulta(3, "Desoneração da Folha pela CPRB", "cmbDesoneraFolha");
    cmbAcordoMulta = consulta(4, "Acordo Intern. Isenção Multa", "cmbAcordoMulta");
    cmbSituacaoPJ = consulta(5, "Situação PJ", "cmbSituacaoPJ");
    // The classifications come from the database and run to hundreds of pixels: the box keeps a
    // useful width and the drop-down list widens to the longest (larguraClassificacoes).
    cmbClassificacao->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    cmbClassificacao->setMinimumContentsLength(34);
    grpbxValidade = new QGroupBox(QStringLiteral("Validade dos Dados do Contribuinte"), pnlTopParam);
    grpbxValidade->setObjectName(QStringLiteral("grpbxValidade"));
    new QGridLayout(grpbxValidade);
    edtValidadeInicio = campo<ui::DbDateEdit>(grpbxValidade, 0, 0, "Início", "edtValidadeInicio");
    edtValidadeFim = campo<ui::DbDateEdit>(grpbxValidade, 0, 2, "Fim", "edtValidadeFim");
    for (ui::DbDateEdit* e : {edtValidadeInicio, edtValidadeFim})
        e->setMinimumWidth(e->fontMetrics().horizontalAdvance(QStringLiteral("00/00/00000")) + 2 * 28 + 16);
    static_cast<QGridLayout*>(grpbxValidade->layout())->setRowStretch(1, 1);
    pnlTopParam->installEventFilter(this);
    scbConteudo->viewport()->installEventFilter(this);
    posicionaValidade();

    auto* meio = cria<QWidget>(tbParametros, "pnlContato");
    new QHBoxLayout(meio);
    meio->layout()->setContentsMargins(0, 0, 0, 0);
    grpbxContato = cria<QGroupBox>(meio, "grpbxContato");
    grpbxContato->setTitle(QStringLiteral("Contato"));
    new QGridLayout(grpbxContato);
    edtContatoNome = campo<ui::DbEdit>(grpbxContato, 0, 0, "Contato", "edtContatoNome");
    edtContatoCpf = campo<ui::DbEdit>(grpbxContato, 0, 2, "CPF", "edtContatoCpf");
    edtContatoTelFixo = campo<ui::DbEdit>(grpbxContato, 1, 0, "Telefone Fixo", "edtContatoTelFixo");
    edtContatoTelCelular = campo<ui::DbEdit>(grpbxContato, 1, 2, "Telefone Celular", "edtContatoTelCelular");
    edtContatoEmail = campo<ui::DbEdit>(grpbxContato, 2, 0, "E-mail", "edtContatoEmail");
    static_cast<QHBoxLayout*>(meio->layout())->setStretchFactor(grpbxContato, 3);
    grpbxUltimaAlteracao = cria<QGroupBox>(meio, "grpbxUltimaAlteracao");
    grpbxUltimaAlteracao->setTitle(QString::fromUtf8("Última Alteração"));
    new QGridLayout(grpbxUltimaAlteracao);
    edtUsuarioAlteracao = campo<ui::DbEdit>(grpbxUltimaAlteracao, 0, 0, "Usuário:", "edtUsuarioAlteracao");
    edtDataAlteracao = campo<ui::DbEdit>(grpbxUltimaAlteracao, 1, 0, "Data:", "edtDataAlteracao");
    btnAlterarContribuinte = new QPushButton(QStringLiteral("Alterar dados na Receita"), grpbxUltimaAlteracao);
    btnAlterarContribuinte->setObjectName(QStringLiteral("btnAlterarContribuinte"));
    static_cast<QGridLayout*>(grpbxUltimaAlteracao->layout())->addWidget(btnAlterarContribuinte, 2, 0, 1, 2);
    btnAlterarContribuinte->setToolTip(QString::fromUtf8(
        "Alterações nos dados do contribuinte deverão ser salvas para que sejam transmistidas posteriormente"));
    static_cast<QHBoxLayout*>(meio->layout())->setStretchFactor(grpbxUltimaAlteracao, 1);

    grpbxEntidade1050 = cria<QGroupBox>(tbParametros, "grpbxEntidade1050");
    grpbxEntidade1050->setTitle(QStringLiteral("Entidades Ligadas"));
    new QVBoxLayout(grpbxEntidade1050);
    static_cast<QVBoxLayout*>(tbParametros->layout())->setStretchFactor(grpbxEntidade1050, 1);
    pnlR1050Acoes = cria<QWidget>(grpbxEntidade1050, "pnlR1050Acoes");
    new QHBoxLayout(pnlR1050Acoes);
    btnAdicionar1050 = cria<QPushButton>(pnlR1050Acoes, "btnAdicionar1050", "Adicionar");
    btnRemover1050 = cria<QPushButton>(pnlR1050Acoes, "btnRemover1050", "Remover");
    btnRetificar1050 = cria<QPushButton>(pnlR1050Acoes, "btnRetificar1050", "Retificar Evento");
    static_cast<QHBoxLayout*>(pnlR1050Acoes->layout())->addStretch(1);
    static_cast<QVBoxLayout*>(grpbxEntidade1050->layout())->addStretch(1);
}
void TF_ApuracaoReinfDetalhes::montaApuracao()
{
    pnlBotaoApurar = cria<QWidget>(tbApuracao, "pnlBotaoApurar");
    new QHBoxLayout(pnlBotaoApurar);
    btnApurar = cria<QPushButton>(pnlBotaoApurar, "btnApurar", "Apurar");
    cria<QLabel>(pnlBotaoApurar, "lblUltimaApuracao", "Última Apuração:");
    edtDataApuracao = cria<ui::DbEdit>(pnlBotaoApurar, "edtDataApuracao");
    edtUsuarioApuracao = cria<ui::DbEdit>(pnlBotaoApurar, "edtUsuarioApuracao");
    pgctrlEventos = new QTabWidget(tbApuracao);
    pgctrlEventos->setObjectName(QStringLiteral("pgctrlEventos"));
    static_cast<QVBoxLayout*>(tbApuracao->layout())->addWidget(pgctrlEventos, 1);
    tbServicosTomados = pagina(pgctrlEventos, "tbServicosTomados", "Serviços Tomados");
    btnApurarServicosTomados = cria<QPushButton>(tbServicosTomados, "btnApurarServicosTomados", "Apurar");
    const auto indisponivel = [this](const char* nome, const char* titulo) {
        QWidget* w = pagina(pgctrlEventos, nome, titulo);
        cria<QLabel>(w, "", titulo);
        cria<QPushButton>(w, "", "Apurar")->setEnabled(false);
        cria<QLabel>(w, "", "Indisponível no momento");
        static_cast<QVBoxLayout*>(w->layout())->addStretch(1);
        return w;
    };
    tbServicosPrestados = indisponivel("tbServicosPrestados", "Serviços Prestados");
    tbRecebidoAssociacao = indisponivel("tbRecebidoAssociacao", "Recebido Associação Desportiva");
    tbRepassadoAssociacao = indisponivel("tbRepassadoAssociacao", "Repassado Associação Desportiva");
    tbProducaoRural = pagina(pgctrlEventos, "tbProducaoRural", "Produção Produtor Rural PJ / Agroindústria");
    btnAdicionar2050 = cria<QPushButton>(tbProducaoRural, "btnAdicionar2050", "Adicionar");
    btnExcluir2050Receita = cria<QPushButton>(tbProducaoRural, "btnExcluir2050Receita", "Retificar Evento");
    tbAquisicaoProducaoRural = pagina(pgctrlEventos, "tbAquisicaoProducaoRural", "Aquisição Produção Rural");
    btnApurarR2055 = cria<QPushButton>(tbAquisicaoProducaoRural, "btnApurarR2055", "Apurar");
    btnLimparProducaoRural = cria<QPushButton>(tbAquisicaoProducaoRural, "btnLimparProducaoRural", "Excluir");
    btnExportaExcel = cria<QPushButton>(tbAquisicaoProducaoRural, "btnExportaExcel", "Exportar");
    tbCPRB = pagina(pgctrlEventos, "tbCPRB", "CPRB");
    btnAdicionar2060 = cria<QPushButton>(tbCPRB, "btnAdicionar2060", "Adicionar");
    btnExcluir2060Receita = cria<QPushButton>(tbCPRB, "btnExcluir2060Receita", "Retificar Evento");
    // Not in the tab's layout: when shown it covers the whole tab.
    pnlCPRBIndisponivel = new QWidget(tbCPRB);
    pnlCPRBIndisponivel->setObjectName(QStringLiteral("pnlCPRBIndisponivel"));
    pnlCPRBIndisponivel->setAutoFillBackground(true);
    new QVBoxLayout(pnlCPRBIndisponivel);
    cria<QLabel>(pnlCPRBIndisponivel, "lblCPRBIndisponivel", "Evento Disponível a partir de julho de 2018")
        ->setAlignment(Qt::AlignCenter);
    pnlCPRBIndisponivel->setVisible(false);
    tbEspetaculosDesportivos = indisponivel("tbEspetaculosDesportivos", "Espetáculos Desportivos");
    tbDirf = pagina(pgctrlEventos, "tbDirf", "DIRF");
    auto* responsavel = cria<QWidget>(tbDirf, "pnlResponsavel");
    new QHBoxLayout(responsavel);
    responsavel->layout()->setContentsMargins(0, 0, 0, 0);
    cria<QLabel>(responsavel, "lblResponsavel", "Responsável");
    Edt_CodigoResponsavel = cria<ui::DbEdit>(responsavel, "Edt_CodigoResponsavel");
    Edt_CodigoResponsavel->setMaximumWidth(100);
    btnPesquisaResponsavel = cria<QToolButton>(responsavel, "btnPesquisaResponsavel", "...");
    edtNomeResponsavel = cria<ui::DbEdit>(responsavel, "edtNomeResponsavel");
    edtNomeResponsavel->setMinimumWidth(320);
    static_cast<QHBoxLayout*>(responsavel->layout())->addStretch(1);
    PgC_Dirf = new QTabWidget(tbDirf);
    PgC_Dirf->setObjectName(QStringLiteral("PgC_Dirf"));
    static_cast<QVBoxLayout*>(tbDirf->layout())->addWidget(PgC_Dirf, 1);
    TbS_R4010 = pagina(PgC_Dirf, "TbS_R4010", "R-4010");
    TbS_R4020 = pagina(PgC_Dirf, "TbS_R4020", "R-4020");
    TbS_R4040 = pagina(PgC_Dirf, "TbS_R4040", "R-4040");
    TbS_R4080 = pagina(PgC_Dirf, "TbS_R4080", "R-4080");
    // Four page controls deep: thinner margins leave the action rows their width.
    for (QWidget* w : {tbDirf, TbS_R4010, TbS_R4020, TbS_R4040, TbS_R4080})
        w->layout()->setContentsMargins(4, 4, 4, 4);
    const auto acoes = [](QWidget* tab, const char* nome) {
        auto* p = cria<QWidget>(tab, nome);
        // The tab's own margins are enough: the row holds up to seven buttons at the minimum size.
        (new QHBoxLayout(p))->setContentsMargins(0, 0, 0, 0);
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

namespace {

/// A box showing a date and time as the database gives it ("dd/mm/yyyy hh:nn:ss"), never cut.
void mostraDataHoraInteira(QLineEdit* e)
{
    QStyleOptionFrame opcao;
    opcao.initFrom(e);
    const int moldura = 2 * e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opcao, e);
    // The line edit's own margin of 2 each side, and the cursor.
    e->setMinimumWidth(e->fontMetrics().horizontalAdvance(QStringLiteral("00/00/0000 00:00:00")) + moldura
                       + e->textMargins().left() + e->textMargins().right() + 2 * 2 + 4);
}

} // namespace

void TF_ApuracaoReinfDetalhes::montaFechamento()
{
    auto* faixa = cria<QWidget>(tbFechamento, "pnlFaixaFechamento");
    auto* colunas = new QHBoxLayout(faixa);
    const auto coluna = [faixa, colunas](const char* nome) {
        auto* c = new QFrame(faixa);
        c->setObjectName(QLatin1String(nome));
        c->setFrameShape(QFrame::StyledPanel);
        new QGridLayout(c);
        colunas->addWidget(c, 1);
        return c;
    };
    QFrame* fechamento = coluna("pnlUltimoFechamento");
    auto* g = static_cast<QGridLayout*>(fechamento->layout());
    g->addWidget(new QLabel(QString::fromUtf8("Último Fechamento:"), fechamento), 0, 0, 1, 2);
    edtUsuarioFechamento = new ui::DbEdit(fechamento);
    edtUsuarioFechamento->setObjectName(QStringLiteral("edtUsuarioFechamento"));
    edtDataFechamento = new ui::DbEdit(fechamento);
    edtDataFechamento->setObjectName(QStringLiteral("edtDataFechamento"));
    g->addWidget(edtUsuarioFechamento, 1, 0);
    g->addWidget(edtDataFechamento, 1, 1);
    btnFechar = new QPushButton(QString::fromUtf8("Fechar Apuração"), fechamento);
    btnFechar->setObjectName(QStringLiteral("btnFechar"));
    g->addWidget(btnFechar, 2, 0, 1, 2);

    QFrame* transmissao = coluna("pnlUltimaTransmissao");
    g = static_cast<QGridLayout*>(transmissao->layout());
    g->addWidget(new QLabel(QString::fromUtf8("Última Transmissão:"), transmissao), 0, 0, 1, 2);
    edtDataTransmissao = new ui::DbEdit(transmissao);
    edtDataTransmissao->setObjectName(QStringLiteral("edtDataTransmissao"));
    edtUsuarioTransmissao = new ui::DbEdit(transmissao);
    edtUsuarioTransmissao->setObjectName(QStringLiteral("edtUsuarioTransmissao"));
    g->addWidget(edtDataTransmissao, 1, 0);
    g->addWidget(edtUsuarioTransmissao, 1, 1);
    for (ui::DbEdit* e : {edtDataFechamento, edtDataTransmissao, edtDataAlteracao, edtDataApuracao})
        mostraDataHoraInteira(e);
    btnEnviar = new QPushButton(QStringLiteral("Enviar Eventos"), transmissao);
    btnEnviar->setObjectName(QStringLiteral("btnEnviar"));
    btnEnviar->setEnabled(false); // until the dashboard has seen the state
    btnProtocolo = new QPushButton(QStringLiteral("Protocolo Envio"), transmissao);
    btnProtocolo->setObjectName(QStringLiteral("btnProtocolo"));
    g->addWidget(btnEnviar, 2, 0);
    g->addWidget(btnProtocolo, 2, 1);

    QFrame* legenda = coluna("pnlLegenda");
    g = static_cast<QGridLayout*>(legenda->layout());
    const struct {
        QColor cor;
        const char* texto;
    } itens[] = {{corSemInformacao, "Sem Informação"},
                 {corNaoEnviado, "Não Enviado"},
                 {corProcessamento, "Processamento"},
                 {corAutorizado, "Autorizado"}};
    int linha = 0;
    for (const auto& item : itens) {
        auto* amostra = new QFrame(legenda);
        amostra->setFixedSize(28, 16);
        amostra->setAutoFillBackground(true);
        pinta(amostra, QPalette::Window, item.cor);
        g->addWidget(amostra, linha, 0);
        g->addWidget(new QLabel(QString::fromUtf8(item.texto), legenda), linha, 1);
        ++linha;
    }
    g->setColumnStretch(1, 1);

    auto* painelEventos = cria<QWidget>(tbFechamento, "pnlPainelEventos");
    static_cast<QVBoxLayout*>(tbFechamento->layout())->setStretchFactor(painelEventos, 1);
    montaPaineis(painelEventos);
}

void TF_ApuracaoReinfDetalhes::montaPaineis(QWidget* parent)
{
    auto* grade = new QGridLayout(parent);
    grade->setSpacing(8);
    const QIcon figuraErro = style()->standardIcon(QStyle::SP_MessageBoxCritical);
    const QIcon figuraConsulta = style()->standardIcon(QStyle::SP_BrowserReload);
    for (int i = 0; i < 18; ++i) {
        const DefinicaoPainel& d = definicoesPaineis[i];
        PainelEvento& p = paineis[static_cast<std::size_t>(i)];
        const QString sufixo = QString::fromLatin1(d.evento).mid(1);
        p.tipo = d.tipo;
        p.evento = QLatin1String(d.evento);
        // A white face inside a frame 2 pixels wide; the frame carries the colour.
        p.moldura = new QFrame(parent);
        p.moldura->setObjectName(QStringLiteral("pnl") + sufixo);
        p.moldura->setAutoFillBackground(true);
        p.moldura->setMinimumSize(100, 80);
        auto* borda = new QVBoxLayout(p.moldura);
        borda->setContentsMargins(2, 2, 2, 2);
        auto* face = new QWidget(p.moldura);
        face->setAutoFillBackground(true);
        pinta(face, QPalette::Window, Qt::white);
        borda->addWidget(face);
        auto* layoutFace = new QGridLayout(face);
        layoutFace->setContentsMargins(4, 2, 4, 2);
        // A line may break after a slash: "Administrativos/Judiciais" is wider than a narrow panel.
        p.titulo = new QLabel(QString::fromUtf8(d.titulo).replace(QLatin1Char('/'), QStringLiteral("/\u200B")), face);
        p.titulo->setObjectName(QStringLiteral("lblTitulo") + sufixo);
        p.titulo->setAlignment(Qt::AlignCenter);
        p.titulo->setWordWrap(true);
        QFont negrito = p.titulo->font();
        negrito.setBold(true);
        p.titulo->setFont(negrito);
        const auto link = [&](const QIcon& icone, const char* texto, const QString& nome, const QColor& cor,
                              std::function<void()> clique, QLabel*& figura, QLabel*& rotulo) {
            figura = new Clicavel(face, clique);
            figura->setObjectName(QStringLiteral("img") + nome + sufixo);
            figura->setPixmap(icone.pixmap(16, 16));
            rotulo = new Clicavel(face, clique);
            rotulo->setObjectName(QStringLiteral("lbl") + nome + sufixo);
            rotulo->setText(QString::fromUtf8(texto));
            rotulo->setProperty("link", true); // the reset leaves the links' own colours
            pinta(rotulo, QPalette::WindowText, cor);
        };
        const EnumTipoEvento tipo = d.tipo;
        link(
            figuraConsulta, "consultar", QStringLiteral("Update"), corLinkConsulta,
            [this, tipo] { imgUpdateClick(tipo); }, p.imgConsulta, p.lblConsulta);
        layoutFace->addWidget(p.imgConsulta, 0, 0);
        layoutFace->addWidget(p.lblConsulta, 0, 1);
        layoutFace->addWidget(p.titulo, 1, 0, 1, 3);
        if (d.linkErro) {
            link(
                figuraErro, "erros de envio", QStringLiteral("Erro"), corLinkErro, [this, tipo] { imgErroClick(tipo); },
                p.imgErro, p.lblErro);
            layoutFace->addWidget(p.imgErro, 2, 0);
            layoutFace->addWidget(p.lblErro, 2, 1);
        }
        layoutFace->setColumnStretch(2, 1);
        layoutFace->setRowStretch(1, 1);
        pinta(p.moldura, QPalette::Window, corSemInformacao);
        pinta(p.titulo, QPalette::WindowText, corSemInformacao);
        for (QLabel* l : {p.imgErro, p.lblErro, p.imgConsulta, p.lblConsulta})
            if (l)
                l->setVisible(false);
        grade->addWidget(p.moldura, d.linha, d.coluna);
    }
    for (int c = 0; c < 6; ++c)
        grade->setColumnStretch(c, 1);
}

TF_ApuracaoReinfDetalhes* F_ApuracaoReinfDetalhes(shell::LibraryContext& context)
{
    return qobject_cast<TF_ApuracaoReinfDetalhes*>(context.F_ApuracaoReinfDetalhes.data());
}

} // namespace reinf
