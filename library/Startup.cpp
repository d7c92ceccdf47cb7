// The library's start-up block.
#include "library/Startup.h"

#include <QWidget>

#include "forms/TF_PesquisaGlobal2.h"
#include "forms/TF_PesquisaGlobal5.h"
#include "forms/TF_ProcessarContabilizacaoInconsistencia.h"
#include "library/ErpConnection.h"
#include "shell/TF_Erro.h"

namespace kavro {

void startUp(shell::LibraryContext& context)
{
    // The lookup dialogs, owned by the application object, in their order.
    QWidget* owner = context.application().owner();
    context.globalForm(shell::GlobalForm::F_PesquisaGlobal2) =
        forms::Create<forms::TF_PesquisaGlobal2>(context, owner).release();
    context.globalForm(shell::GlobalForm::F_PesquisaGlobal5) =
        forms::Create<forms::TF_PesquisaGlobal5>(context, owner).release();
    // The error dialog, owned by the application object; DBSync installs it as the handler.
    auto* erro = new shell::TF_Erro(context.session(), context.application().owner());
    erro->setJanelaInconsistencias([&context] { return forms::CriaJanelaInconsistencias(context); });
    context.globalForm(shell::GlobalForm::F_Erro) = erro;
    // Database1 connects by itself (a query before DBSync) through the ERP's database client.
    if (!context.databaseOpener())
        context.setDatabaseOpener(erpDatabaseOpener());
    context.createDataModule();
    context.formatSettings().shortDateFormat = QStringLiteral("dd/mm/yyyy");
    if (!context.listFormFactory())
        context.setListFormFactory(&createStandInList);
}

QWidget* createStandInList(shell::LibraryContext&, QWidget* owner)
{
    auto* window = new QWidget(owner, Qt::Window);
    window->setObjectName(QStringLiteral("F_ApuracaoReinf"));
    window->setWindowTitle(QString::fromLatin1(libraryName));
    window->resize(800, 500);
    return window;
}

} // namespace kavro
