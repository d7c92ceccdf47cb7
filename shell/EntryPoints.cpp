// The session hand-over, the opening of the apportionment list and the leaving.
#include "shell/EntryPoints.h"

#include <QPointer>
#include <QWidget>

#include "platform/core/Errors.h"
#include "platform/ui/ModalLoop.h"
#include "shell/LibraryContext.h"
#include "shell/TDataModule_Library.h"
#include "shell/U_KAVRO.h"

namespace shell {

namespace {
int languageFrom(const db::Database& database)
{
    bool ok = false;
    const int language = database.paramValue(QStringLiteral("LANGUAGE")).trimmed().toInt(&ok);
    return ok ? language : 1;
}
} // namespace

void DBSync(LibraryContext& context, sqlite3* handle)
{
    TDataModule_Library& dm = context.dataModule();
    context.application().createHandle(); // D1
    context.application().setExceptionHandler(
        dynamic_cast<ui::ExceptionHandler*>(context.globalForm(GlobalForm::F_Erro).data())); // D2
    dm.Database1.Close(); // D3
    dm.Database1.attachHandle(handle); // D4
    const QStringList lines = ParametrosSessao(); // D5
    dm.Database1.detachHandle(); // D6
    dm.Database1.setParams(lines); // D7
    dm.Database1.attachHandle(handle); // D8
    // A number outside 1 to 3 ends as Portuguese in the dispatcher.
    dm.siLangDispatcher_Main.setActiveLanguage(languageFrom(dm.Database1)); // D9
}

void Ex_F_ApuracaoReinf(LibraryContext& context, ShowMode mode)
{
    if (!context.listFormFactory())
        throw core::Error("O formulário de apurações não está disponível.");
    QWidget* form = context.listFormFactory()(context, context.application().owner());
    if (!form)
        throw core::Error("O formulário de apurações não foi criado.");
    context.F_ApuracaoReinf = form;

    const core::TDateTime server = DataHoraServidor();
    const core::TDateTime local = context.clock().now();

    if (mode == ShowMode::Modeless) {
        // Closing only hides it; the application object frees it.
        context.modelessLists().emplace_back(form);
        form->show();
        return;
    }

    QPointer<QWidget> modal(form);
    struct FreeAtEnd {
        QPointer<QWidget>& form;
        ~FreeAtEnd() { delete form.data(); }
    } freeAtEnd{modal};
    if (server - 0.125 > local || server + 0.125 < local)
        context.dialogs().messageDlg(QStringLiteral("Data/hora do servidor é muito diferente do computador local."),
                                     ui::MsgDlgType::Warning, ui::MsgDlgBtn::OK);
    else
        ui::showModal(form);
}

void LibExit(LibraryContext& context)
{
    // A list left open would keep working on the freed database: it goes first.
    for (QPointer<QWidget>& list : context.modelessLists())
        delete list.data();
    context.modelessLists().clear();

    for (GlobalForm form : {GlobalForm::F_PesquisaGlobal, GlobalForm::F_PesquisaGlobal2, GlobalForm::F_PesquisaGlobal5,
                            GlobalForm::F_Erro})
        context.freeGlobalForm(form);
    context.freeDataModule();
    // The error dialog is gone: errors fall back to the built-in message.
    context.application().setExceptionHandler(nullptr);
    context.setLeft();
}

} // namespace shell
