// The library's start-up block.
#include "library/Startup.h"

#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

#include "bankslips/banks/BankRules.h"
#include "bankslips/registration/UDeDadosParaJSON.h"
#include "contracts/gen/Units.h"
#include "forms/TF_PesquisaGlobal.h"
#include "forms/TF_PesquisaGlobal2.h"
#include "forms/TF_PesquisaGlobal5.h"
#include "forms/TF_PesquisaGlobal5Report.h"
#include "forms/TF_ProcessarContabilizacaoInconsistencia.h"
#include "library/ErpConnection.h"
#include "platform/ui/Translation.h"
#include "shell/TDataModule_Library.h"
#include "shell/TF_Erro.h"

namespace kavro {

void initializeUnits()
{
    bankslips::registerBankRules();
    contracts::initializeUnits();
}

void finalizeUnits() { contracts::finalizeUnits(); }

namespace {
// Held by the context that filled the field map: the lists go when that context goes (unloading).
struct FieldListsAtUnload {
    FieldListsAtUnload() = default;
    FieldListsAtUnload(const FieldListsAtUnload&) = delete;
    FieldListsAtUnload& operator=(const FieldListsAtUnload&) = delete;
    ~FieldListsAtUnload() { bankslips::freeFieldLists(); }
};
} // namespace

void startUp(shell::LibraryContext& context)
{
    // Unit initialisations: the bank rule classes by name and the SOAP-contract registrations ran
    // at load (initializeUnits; registering the banks again is a no-op); the field map fills its
    // lists after both.
    bankslips::registerBankRules();
    if (bankslips::fillFieldLists())
        context.singleInstance<FieldListsAtUnload>();

    // The lookup dialogs, owned by the application object, in their order.
    QWidget* owner = context.application().owner();
    context.globalForm(shell::GlobalForm::F_PesquisaGlobal) =
        forms::Create<forms::TF_PesquisaGlobal>(context, owner).release();
    context.globalForm(shell::GlobalForm::F_PesquisaGlobal2) =
        forms::Create<forms::TF_PesquisaGlobal2>(context, owner).release();
    context.globalForm(shell::GlobalForm::F_PesquisaGlobal5) =
        forms::Create<forms::TF_PesquisaGlobal5>(context, owner).release();
    context.globalForm(shell::GlobalForm::F_PesquisaGlobal5Report) =
        forms::Create<forms::TF_PesquisaGlobal5Report>(context, owner).release();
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

QWidget* createStandInList(shell::LibraryContext& context, QWidget* owner)
{
    auto* window = new QWidget(owner, Qt::Window);
    window->setObjectName(QStringLiteral("F_ApuracaoReinf"));
    window->setWindowTitle(QString::fromLatin1(libraryName));
    window->resize(800, 500);
    // Says what it is, in the session's language, so nobody takes it for a broken list.
    auto* text = new QLabel(window);
    text->setObjectName(QStringLiteral("lblStandIn"));
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    text->setMargin(24);
    auto* layout = new QVBoxLayout(window);
    layout->addWidget(text);
    new ui::FormTranslation(
        window, context.DataModule_Library() ? &context.dataModule().siLangDispatcher_Main : nullptr,
        {{QStringLiteral("lblStandIn"),
          {QStringLiteral("Apuração EFD-Reinf\n\nEsta janela ocupa o lugar da lista de apurações, que ainda não faz "
                          "parte desta versão da biblioteca. Feche-a para voltar."),
           QStringLiteral("Apuración EFD-Reinf\n\nEsta ventana ocupa el lugar de la lista de apuraciones, que todavía "
                          "no forma parte de esta versión de la biblioteca. Ciérrela para volver."),
           QStringLiteral("EFD-Reinf apportionment\n\nThis window stands in for the apportionment list, which is not "
                          "part of this version of the library yet. Close it to go back.")}}});
    return window;
}

} // namespace kavro
