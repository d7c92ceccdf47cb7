// The library's start-up block.
#include "library/Startup.h"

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
#include "reinf/forms/TF_ApuracaoReinf.h"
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
    erro->setIdioma([&context] { return context.language(); });
    context.globalForm(shell::GlobalForm::F_Erro) = erro;
    // Database1 connects by itself (a query before DBSync) through the ERP's database client.
    if (!context.databaseOpener())
        context.setDatabaseOpener(erpDatabaseOpener());
    context.createDataModule();
    context.formatSettings().shortDateFormat = QStringLiteral("dd/mm/yyyy");
    if (!context.listFormFactory())
        context.setListFormFactory([](shell::LibraryContext& c, QWidget* owner) -> QWidget* {
            return forms::Create<reinf::TF_ApuracaoReinf>(c, owner).release();
        });
}

} // namespace kavro
