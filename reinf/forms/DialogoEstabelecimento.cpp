// The shared part of the R-2050 and R-2060 establishment dialogs.
#include "reinf/forms/DialogoEstabelecimento.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "forms/TF_PesquisaGlobal5.h"
#include "platform/db/DataSource.h"
#include "platform/db/Query.h"
#include "platform/ui/DbEdit.h"
#include "platform/ui/GridColumn.h"
#include "platform/ui/GridView.h"
#include "platform/ui/Guard.h"
#include "reinf/forms/ReabreAoFim.h"
#include "shell/LibraryContext.h"

namespace reinf {

// Builds the company line and the grid of rows below an establishment, and runs each add, change
// or removal through the dialog that criaDetalhes supplies. The company helper m_empresa supplies
// the search query and handles both the chosen and the typed code. A derived dialog calls
// linhaEmpresa before grupoDaLista, which uses btnEmpresa, and needs a prepared list before
// abreDetalhes, which works on the first one.
DialogoEstabelecimento::DialogoEstabelecimento(shell::LibraryContext& context, QWidget* pOwner,
                                               db::DataSource& registro, double pCodigoEmpresa)
    : DialogoLista(context, pOwner, registro), FCodigoEmpresaApuracao(pCodigoEmpresa),
      m_empresa(registro, pCodigoEmpresa)
{
    // Inside the lambda, this-> is required: the constructor's parameter context hides the method
    // of that name.
    Pesquisa = [this](const QString& sql, const forms::ValoresParametros& valores) {
        auto pesquisa = forms::Create<forms::TF_PesquisaGlobal5>(this->context(), this);
        return pesquisa->Open(sql, 1, 2, 1, forms::pgWordSearch, QString(), valores);
    };
}

void DialogoEstabelecimento::linhaEmpresa(QVBoxLayout* corpo, QHBoxLayout* linha)
{
    linha->addWidget(new QLabel(QStringLiteral("Empresa"), clientArea()));
    edtEmpresa = m_empresa.criaEditor(clientArea());
    edtEmpresa->setMaximumWidth(80);
    linha->addWidget(edtEmpresa);
    btnEmpresa = new QPushButton(QStringLiteral("..."), clientArea());
    btnEmpresa->setObjectName(QStringLiteral("btnEmpresa"));
    btnEmpresa->setFocusPolicy(Qt::NoFocus);
    linha->addWidget(btnEmpresa);
    lblRazaoSocial = new QLabel(clientArea());
    lblRazaoSocial->setObjectName(QStringLiteral("lblRazaoSocial"));
    linha->addWidget(lblRazaoSocial, 1);
    // Has to be set before FormShow, which asks m_empresa to show the name.
    m_empresa.nome = lblRazaoSocial;
    corpo->addLayout(linha);
    ui::connectGuarded(btnEmpresa, &QPushButton::clicked, this, &DialogoEstabelecimento::btnEmpresaClick);
    ui::connectGuarded(edtEmpresa, &ui::DbEdit::exited, this, &DialogoEstabelecimento::edtEmpresaExit);
}

DialogoLista::Grupo DialogoEstabelecimento::grupoDaLista(QVBoxLayout* corpo, db::DataSource& fonte, const Grade& grade)
{
    // The position carries the meaning: botoes[0] adds, botoes[1] changes, botoes[2] removes, and
    // the returned group keeps that order.
    Grupo g =
        grupo(corpo, QString::fromUtf8(grade.grupo),
              {{grade.botoes[0], "Adicionar"}, {grade.botoes[1], "Alterar"}, {grade.botoes[2], "Remover"}}, "grdTipo");
    grdTipo = g.grade;
    grdTipo->setDataSource(&fonte);
    // Rows are changed through the detail dialog, not in the cells.
    grdTipo->setEditing(false);
    grdTipo->setFooterVisible(true);
    grdTipo->setBandHeadersVisible(true);
    // Bands go in before the columns, which refer to them by position: banda 0 is the first entry
    // of grade.bandas.
    for (const QString& banda : grade.bandas)
        grdTipo->addBand(banda);
    for (const Coluna& coluna : grade.colunas) {
        // The column's name is the grid's name plus the field, so a field VALOR would give
        // grdTipoVALOR.
        ui::GridColumn& c = grdTipo->addColumn(QStringLiteral("grdTipo") + QLatin1String(coluna.campo),
                                               QLatin1String(coluna.campo), QString::fromUtf8(coluna.titulo));
        c.setBandIndex(coluna.banda);
        c.setWidth(grade.largura);
        if (grade.somenteLeitura)
            c.setReadOnly(true);
        if (coluna.valor) {
            c.setDisplayFormat(QStringLiteral(",0.00"));
            c.setFooterSummary(ui::GridSummaryKind::Sum, QStringLiteral(",0.00"));
        }
    }
    // btnEmpresa is still null here unless linhaEmpresa ran first.
    marcaEscrita({btnEmpresa, g.botoes[0], g.botoes[1], g.botoes[2]});
    return g;
}

void DialogoEstabelecimento::FormShow()
{
    DialogoLista::FormShow();
    m_empresa.mostraNome();
}

void DialogoEstabelecimento::btnEmpresaClick()
{
    // A cancelled search is not filtered out here: its Null reaches escolhida as well.
    m_empresa.escolhida(Pesquisa(m_empresa.consultaPesquisa(), m_empresa.valoresPesquisa()), context().dialogs());
}

void DialogoEstabelecimento::edtEmpresaExit() { m_empresa.verifica(context().dialogs()); }

void DialogoEstabelecimento::abreDetalhes(Operacao operacao)
{
    // A row below takes its key from the establishment row, so a new establishment is posted
    // before one is added or changed. If that post throws, no dialog opens.
    if (operacao != Operacao::Exclusao)
        gravaRegistroNovo();
    db::Query& lista = *listas().front();
    // Reopened whatever the dialog did, unless it holds a change not yet stored (this dialog's
    // Grava or its closing's question takes it).
    const ReabreAoFim reabre(*this, lista);
    // Declared after reabre and so destroyed before it: the dialog is already gone when the list
    // is reopened, also on the early return or an exception.
    forms::FormPtr<forms::TF_DetailGrid5> dialogo = criaDetalhes();
    if (!dialogo)
        return;
    switch (operacao) {
    case Operacao::Nova: dialogo->NovoRegistro(lista); break;
    case Operacao::Alteracao: dialogo->AlteraRegistro(lista); break;
    case Operacao::Exclusao: dialogo->ExcluiRegistro(lista, true, 0); break;
    }
}

} // namespace reinf
