// The apportionment list.
#include "reinf/forms/TF_ApuracaoReinf.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QShowEvent>
#include <QVBoxLayout>

#include "platform/ui/DbLookupCombo.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/GridColumn.h"
#include "platform/ui/GridView.h"
#include "platform/ui/Guard.h"
#include "reinf/apportionment/RegistroApuracao.h"
#include "shell/LibraryContext.h"

namespace reinf {

TF_ApuracaoReinf::TF_ApuracaoReinf(shell::LibraryContext& context, QWidget* parent)
    : TF_EntryGrid5(context, parent), qryEmpresa(context.session(), QStringLiteral("Data_Base")),
      dsEmpresa(&qryEmpresa), qryDadosIniciais(context.session(), QStringLiteral("Data_Base"))
{
    setObjectName(QStringLiteral("F_ApuracaoReinf"));
    setWindowTitle(QStringLiteral("Apuração REINF"));
    Template_Separator2->setVisible(false);
    Template_Separator3->setVisible(false);

    MainTable.SQL().setText(sqlApuracoes().join(QLatin1Char('\n')));
    defineAtualizacaoApuracao(UPD_MainTable);
    MainTable.AfterInsert = [this](db::Dataset& ds) { MainTableAfterInsert(ds); };
    MainTable.BeforePost = [this](db::Dataset& ds) { MainTableBeforePost(ds); };
    qryEmpresa.SQL().setText(sqlEmpresasApuracao().join(QLatin1Char('\n')));
    qryEmpresa.AfterScroll = [this](db::Dataset& ds) { qryEmpresaAfterScroll(ds); };
    qryDadosIniciais.SQL().setText(sqlDadosIniciaisApuracao().join(QLatin1Char('\n')));

    // The company in the top panel, under the tool bar.
    pnlEmpresa = new QWidget(Template_Panel1);
    pnlEmpresa->setObjectName(QStringLiteral("pnlEmpresa"));
    auto* linha = new QHBoxLayout(pnlEmpresa);
    linha->setContentsMargins(8, 6, 8, 6);
    lblEmpresa = new QLabel(QStringLiteral("Empresa"), pnlEmpresa);
    lblEmpresa->setObjectName(QStringLiteral("lblEmpresa"));
    cmbEmpresa = new ui::DbLookupCombo(pnlEmpresa);
    cmbEmpresa->setObjectName(QStringLiteral("cmbEmpresa"));
    cmbEmpresa->setKeyField(QStringLiteral("CODIGO_EMPRESA"));
    cmbEmpresa->setListField(QStringLiteral("RAZAO_SOCIAL"));
    cmbEmpresa->setListSource(&dsEmpresa);
    cmbEmpresa->setMinimumWidth(360);
    lblEmpresa->setBuddy(cmbEmpresa);
    linha->addWidget(lblEmpresa);
    linha->addWidget(cmbEmpresa);
    linha->addStretch(1);
    static_cast<QVBoxLayout*>(Template_Panel1->layout())->addWidget(pnlEmpresa);

    grdPrincipal = new ui::GridView(clientArea());
    grdPrincipal->setObjectName(QStringLiteral("grdPrincipal"));
    struct Coluna {
        const char* campo;
        const char* titulo;
        int largura;
    };
    for (const Coluna& c :
         {Coluna{"ID_REINF_APURACAO", "ID", 60}, Coluna{"CODIGO_EMPRESA", "Empresa", 70},
          Coluna{"VERSAO", "Versão Reinf", 100}, Coluna{"COMPETENCIA", "Competência", 130},
          Coluna{"AMBIENTE_DESC", "Ambiente", 100}, Coluna{"SITUACAO_DESC", "Situação", 130},
          Coluna{"DATA_FECHAMENTO", "Data Fechamento", 130}, Coluna{"USUARIO_FECHAMENTO", "Usuário Fechamento", 150}})
        grdPrincipal
            ->addColumn(QStringLiteral("grdPrincipalDBTableView1") + QLatin1String(c.campo), QLatin1String(c.campo),
                        QString::fromUtf8(c.titulo))
            .setWidth(c.largura);
    grdPrincipal->setDataSource(&DS_MainTable);
    // A browse: a month changes only through the detail form, which keeps the rules of its state.
    grdPrincipal->setEditing(false);
    cxGridTV = grdPrincipal;
    ui::connectGuarded(grdPrincipal, &ui::GridView::cellDoubleClicked, this,
                       [this](ui::GridColumn*) { grdPrincipalDBTableView1DblClick(); });
    auto* layout = new QVBoxLayout(clientArea());
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(grdPrincipal);
    resize(940, 480);

    context.F_ApuracaoReinf = this;
}

TF_ApuracaoReinf::~TF_ApuracaoReinf()
{
    grdPrincipal->setDataSource(nullptr);
    cmbEmpresa->setListSource(nullptr);
    qryEmpresa.AfterScroll = nullptr;
}

void TF_ApuracaoReinf::showEvent(QShowEvent* event)
{
    // The window that was active when the list opened is the host's: the list goes to its centre
    // (the first time; without one it stays centred on the screen).
    QWidget* host = QApplication::activeWindow();
    TF_EntryGrid5::showEvent(event);
    if (event->spontaneous() || m_centradoNoHost)
        return;
    m_centradoNoHost = true;
    if (host && host != this && host->isVisible()) {
        QRect frame = frameGeometry();
        frame.moveCenter(host->frameGeometry().center());
        move(frame.topLeft());
    }
}

// ---------------------------------------------------------------- handlers

void TF_ApuracaoReinf::FormShow()
{
    TF_EntryGrid5::FormShow();
    qryEmpresa.Close();
    qryEmpresa.Open();
    cmbEmpresa->setEditValue(qryEmpresa.FieldByName(QStringLiteral("CODIGO_EMPRESA")).Value());
    B_LocalizaClick();
}

void TF_ApuracaoReinf::B_LocalizaClick()
{
    TF_EntryGrid5::B_LocalizaClick();
    recarrega();
}

void TF_ApuracaoReinf::qryEmpresaAfterScroll(db::Dataset& DataSet)
{
    if (DataSet.Active())
        recarrega();
}

void TF_ApuracaoReinf::recarrega()
{
    MainTable.Close();
    MainTable.ParamByName(QStringLiteral("CODIGO_EMPRESA"))
        .setValue(qryEmpresa.FieldByName(QStringLiteral("CODIGO_EMPRESA")).Value());
    MainTable.Open();
}

void TF_ApuracaoReinf::B_NovoClick()
{
    TF_EntryGrid5::B_NovoClick();
    detalhe([this](forms::TF_DetailGrid5& d) { d.NovoRegistro(MainTable); });
}

void TF_ApuracaoReinf::B_AlteraClick()
{
    TF_EntryGrid5::B_AlteraClick();
    detalhe([this](forms::TF_DetailGrid5& d) { d.AlteraRegistro(MainTable); });
}

void TF_ApuracaoReinf::B_ExcluiClick()
{
    TF_EntryGrid5::B_ExcluiClick();
    // A month the authority holds events of stays: said before any question.
    if (MainTable.Active() && !MainTable.IsEmpty()) {
        const QString situacao = MainTable.FieldByName(QStringLiteral("SITUACAO")).AsString();
        const char* motivo = situacao == QLatin1String("EV")
            ? "A apuração de %1 foi enviada à Receita e não pode ser excluída: os eventos do período estão "
              "autorizados na Receita e ficam registrados nela."
            : situacao == QLatin1String("PR")
            ? "A apuração de %1 está em processamento na Receita e não pode ser excluída: os eventos do período "
              "foram transmitidos e aguardam o retorno da Receita."
            : nullptr;
        if (motivo) {
            context().dialogs().messageBox(QString::fromUtf8(motivo).arg(
                                               MainTable.FieldByName(QStringLiteral("COMPETENCIA")).AsString()),
                                           QStringLiteral("Apuração Reinf"), ui::MessageIcon::Warning,
                                           ui::MessageButtons::OK);
            return;
        }
    }
    // Not shown: the template asks and deletes in one transaction.
    detalhe([this](forms::TF_DetailGrid5& d) { d.ExcluiRegistro(MainTable, true, 0); });
}

void TF_ApuracaoReinf::grdPrincipalDBTableView1DblClick() { B_AlteraClick(); }

void TF_ApuracaoReinf::MainTableAfterInsert(db::Dataset& DataSet)
{
    preencheNovaApuracao(DataSet, qryEmpresa, qryDadosIniciais);
}

void TF_ApuracaoReinf::MainTableBeforePost(db::Dataset& DataSet)
{
    verificaApuracao(DataSet, context().dialogs(),
                     [this](core::TDateTime data, double empresa) { return existeApuracaoNoPeriodo(data, empresa); });
    numeraNovaApuracao(DataSet);
}

void TF_ApuracaoReinf::MainTableAfterOpen(db::Dataset& DataSet)
{
    TF_EntryGrid5::MainTableAfterOpen(DataSet);
    formataApuracao(DataSet);
}

void TF_ApuracaoReinf::MainTableAfterPost(db::Dataset& DataSet)
{
    TF_EntryGrid5::MainTableAfterPost(DataSet);
    // Written at once, inside the transaction the detail form's save has started.
    MainTable.ApplyUpdates();
    MainTable.CommitUpdates();
}

// ---------------------------------------------------------------- operations

bool TF_ApuracaoReinf::existeApuracaoNoPeriodo(core::TDateTime data, double empresa)
{
    return reinf::existeApuracaoNoPeriodo(context().session(), data, empresa);
}

void TF_ApuracaoReinf::detalhe(const std::function<void(forms::TF_DetailGrid5&)>& operacao)
{
    // Created per action and freed at once, also after an error.
    forms::FormPtr<forms::TF_DetailGrid5> detalhes = CriaDetalhe(context(), *this);
    operacao(*detalhes);
}

TF_ApuracaoReinf* F_ApuracaoReinf(shell::LibraryContext& context)
{
    return qobject_cast<TF_ApuracaoReinf*>(context.F_ApuracaoReinf.data());
}

} // namespace reinf
