// Dialogs open over the window that raised them, wherever it stands on the screen: the filter of
// a list and the error dialog of a failed "Exclui", also when the focus is not back on the list
// yet after the question.
#include <QPlainTextEdit>
#include <QTimer>

#include "BrowseForms.h"
#include "shell/TF_Erro.h"
#include "support/OffscreenScreen.h"

namespace {

using browse_forms::F_Empresas;

// Room on the screen for a list far from its centre.
const bool telaGrande = testing_support::offscreenScreen(1600, 1000, false);

class SobreAJanela : public browse_forms::BrowseFixture {
protected:
    SobreAJanela()
    {
        form = forms::Create<F_Empresas>(*context);
        form->show();
        form->move(640, 500);
        form->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }
    ~SobreAJanela() override
    {
        if (form)
            form->hide();
    }
    /// The distance between the centres of two frames.
    static int distancia(const QWidget& a, const QWidget& b)
    {
        return (a.frameGeometry().center() - b.frameGeometry().center()).manhattanLength();
    }

    forms::FormPtr<F_Empresas> form;
};

TEST_F(SobreAJanela, TheFilterOpensOverItsList)
{
    ASSERT_TRUE(telaGrande);
    ASSERT_EQ(form->pos(), QPoint(640, 500));
    bool visto = false;
    quandoAbrir<forms::TF_FiltroGlobal2>([&](forms::TF_FiltroGlobal2& f) {
        visto = true;
        EXPECT_LE(distancia(f, *form), 2) << f.frameGeometry().x() << "," << f.frameGeometry().y();
        clica(f.B_Cancela);
    });
    clica(form->B_Filtro);
    EXPECT_TRUE(visto);
}

TEST_F(SobreAJanela, TheErrorOfExcluiOpensOverTheListThoughAnotherWindowIsActive)
{
    // The database refuses the deletion.
    sql("CREATE TRIGGER KAVRO_FIS.RECUSA_EXCLUSAO BEFORE DELETE ON EMPRESA"
        " BEGIN SELECT RAISE(ABORT, 'exclusão recusada'); END");
    const std::string antes = banco("SELECT COUNT(*) FROM KAVRO_FIS.EMPRESA");
    shell::TF_Erro erro(context->session(), context->application().owner());
    ui::ExceptionHandler* anterior = context->application().exceptionHandler();
    context->application().setExceptionHandler(&erro);
    // Another window of the program, far from the list, takes the focus while the question shows.
    QWidget outra;
    outra.setWindowTitle(QStringLiteral("outra"));
    outra.setGeometry(20, 20, 300, 200);
    outra.show();
    script->answer(ui::DialogResult::Yes);
    script->onShow([&](const testing_support::ShownDialog&) {
        outra.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&outra));
    });
    bool visto = false;
    QTimer espera;
    espera.setInterval(5);
    QObject::connect(&espera, &QTimer::timeout, [&] {
        if (!erro.isVisible())
            return;
        espera.stop();
        visto = true;
        EXPECT_LE(distancia(erro, *form), 2) << erro.frameGeometry().x() << "," << erro.frameGeometry().y();
        EXPECT_TRUE(erro.Memo1->toPlainText().contains(QString::fromUtf8("exclusão recusada")))
            << erro.Memo1->toPlainText().toStdString();
        erro.SpeedButton1Click();
    });
    espera.start();
    clica(form->B_Exclui);
    espera.stop();
    context->application().setExceptionHandler(anterior);
    EXPECT_TRUE(visto);
    EXPECT_EQ(form->exclusoes, 1);
    EXPECT_EQ(banco("SELECT COUNT(*) FROM KAVRO_FIS.EMPRESA"), antes);
}

} // namespace
