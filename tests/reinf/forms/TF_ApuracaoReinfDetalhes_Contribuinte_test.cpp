// The detail form's smaller operations, offscreen from the real list on the demo month, with real
// keys and clicks: the responsible person, "Alterar dados na Receita", the competence of a new
// month and the protocol report read back from its PDF.
#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>

#include "forms/BrowseForms.h"
#include "platform/db/Query.h"
#include "platform/report/ReportPreview.h"
#include "platform/ui/DbDateEdit.h"
#include "platform/ui/DbEdit.h"
#include "platform/ui/DbLookupCombo.h"
#include "platform/ui/GridView.h"
#include "reinf/ResponsaveisTeste.h"
#include "reinf/forms/TF_ApuracaoReinf.h"
#include "reinf/forms/TF_ApuracaoReinfDetalhes.h"
#include "support/PdfTools.h"

namespace {

using reinf::TF_ApuracaoReinfDetalhes;
using testing_support::ShownDialog;

// Works from the real list: the constructor fills the database and shows the list, abreMes opens a
// month from it, and the steps run inside the detail form. The list is shared by the whole test,
// so a test may open several months one after the other.
class Contribuinte : public browse_forms::BrowseFixture {
protected:
    Contribuinte()
    {
        erpdb::fillDemoMonth(handle, hostDir.path());
        reinf_testing::insereResponsaveis(handle);
        lista = forms::Create<reinf::TF_ApuracaoReinf>(*context);
        lista->show();
        lista->activateWindow();
        // An EXPECT, since the ASSERT macros return from the function and cannot be used in a
        // constructor.
        EXPECT_TRUE(QTest::qWaitForWindowActive(lista.get()));
    }
    ~Contribuinte() override
    {
        if (lista)
            lista->hide();
    }

    // Gives a month's identifier as text for a first day such as "2024-03-01". The stored value
    // carries a midnight time, so " 00:00:00" is appended before comparing. Company 1 is the
    // default.
    std::string id(const char* inicio, int empresa = 1)
    {
        return banco("SELECT ID_REINF_APURACAO FROM KAVRO_FIS.REINF_APURACAO WHERE CODIGO_EMPRESA = "
                     + std::to_string(empresa) + " AND DATA_INICIAL = '" + inicio + " 00:00:00'");
    }
    /// Opens the list's row of `inicio` in the detail form (a double click) and runs `passos` there.
    void abreMes(const char* inicio, std::function<void(TF_ApuracaoReinfDetalhes&)> passos)
    {
        // When a month was opened before in the same test, the list may not be the active window
        // any more; it is brought back first so that the click on its button arrives there.
        if (QApplication::activeWindow() != lista.get())
            volta(lista.get(), lista->grdPrincipal->tableView());
        ASSERT_TRUE(lista->MainTable.Locate("ID_REINF_APURACAO", std::stod(id(inicio))));
        quandoAbrir<TF_ApuracaoReinfDetalhes>(ligado(std::move(passos)));
        clica(lista->B_Altera);
    }
    // Wraps the steps so that they start in an active detail form. `passos` is copied into the
    // returned function, which therefore does not depend on this parameter still existing; what
    // the steps themselves capture by reference must still outlive the opening.
    template <typename Passos> static std::function<void(TF_ApuracaoReinfDetalhes&)> ligado(Passos passos)
    {
        return [passos](TF_ApuracaoReinfDetalhes& d) {
            // Offscreen, a late activation of the list can still arrive.
            QApplication::processEvents();
            // Comes after the events were processed: in the other order a late activation of the
            // list could take the focus away again, and the focus checks in the steps would fail.
            d.activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(&d));
            passos(d);
        };
    }
    // Changes the page with a mouse click in the middle of its tab, as a user would, instead of
    // setting the current widget. The ASSERT shows a click that missed, but returns from this
    // helper only.
    static void pagina(QTabWidget* abas, QWidget* aba)
    {
        QTabBar* barra = abas->tabBar();
        QTest::mouseClick(barra, Qt::LeftButton, {}, barra->tabRect(abas->indexOf(aba)).center());
        ASSERT_EQ(abas->currentWidget(), aba);
    }
    static void naDirf(TF_ApuracaoReinfDetalhes& d)
    {
        // The outer page goes first, since the tab bar of the events has to be visible before a
        // click can select the DIRF page in it.
        pagina(d.pgctrlApuracao, d.tbApuracao);
        pagina(d.pgctrlEventos, d.tbDirf);
    }
    /// Types `codigo` into the responsible person's code and leaves it with Tab.
    void responsavel(TF_ApuracaoReinfDetalhes& d, const QString& codigo)
    {
        // The check hangs on leaving the field, so typing alone is not enough: Tab triggers it,
        // and the events are processed before the caller looks at messages and focus.
        digita(d.Edt_CodigoResponsavel, codigo);
        QTest::keyClick(d.Edt_CodigoResponsavel, Qt::Key_Tab);
        QApplication::processEvents();
    }
    QString campo(TF_ApuracaoReinfDetalhes& d, const char* nome) { return d.MainTable->FieldByName(nome).AsString(); }
    /// Saves and leaves the form.
    void grava(TF_ApuracaoReinfDetalhes& d)
    {
        // Saving may close the form by itself; "Sair" is clicked when it is still there
        // afterwards, so the caller gets back to the list either way.
        clica(d.B_Grava);
        if (d.isVisible())
            clica(d.B_Sair);
    }

    forms::FormPtr<reinf::TF_ApuracaoReinf> lista;
};

TEST_F(Contribuinte, TheResponsibleCodeIsCheckedOnLeavingAndARefusedOneStopsTheDirfActions)
{
    struct Caso {
        const char* codigo;
        const char* aviso; // nullptr: no message
        const char* referencia; // ID_RESONSAVEL_BLOCO_4000 afterwards
        const char* nome;
    };
    // The cases run in one open form and build on each other. The code 90001 stores the reference
    // "190001", and the next case, 90003, expects that same reference to be still there with the
    // name emptied. Reordering the rows changes what they must expect; the last one clears both
    // fields.
    const Caso casos[] = {
        {"123456", "Atenção! O Responsável 123456 inválido ou não cadastrado.", "", ""},
        {"90002", "Atenção! O Responsável \"Ivo Inativo\" Não está ativo.", "", ""},
        {"90001", nullptr, "190001", "Ana Ativa"},
        // A legal entity: the name goes, the stored reference stays as it was.
        {"90003", "Atenção! O Responsável \"Empresa Ltda\" Não é do tipo \"Pessoa Física\".", "190001", ""},
        {"", nullptr, "", ""},
    };
    const QString semResponsavel =
        QString::fromUtf8("Não foi informado o Responsável pela apuração DIRF! Favor proceder com a "
                          "parametrização para continuar o processo de apuração!");
    abreMes("2024-03-01", [&](TF_ApuracaoReinfDetalhes& d) {
        naDirf(d);
        EXPECT_EQ(d.Edt_CodigoResponsavel->text(), "107");
        EXPECT_EQ(d.edtNomeResponsavel->text(), "Marina Duarte");
        for (const Caso& c : casos) {
            SCOPED_TRACE(c.codigo);
            // Each case starts with no recorded dialogs, so that the counts below refer to its own
            // code.
            script->clear();
            responsavel(d, QString::fromUtf8(c.codigo));
            if (c.aviso) {
                ASSERT_EQ(script->shown().size(), 1u) << script->texts().join('|').toStdString();
                EXPECT_EQ(script->shown()[0].text, QString::fromUtf8(c.aviso));
                EXPECT_EQ(script->shown()[0].type, ui::MsgDlgType::Warning);
                EXPECT_EQ(script->shown()[0].buttons, ui::MsgDlgButtons(ui::MsgDlgBtn::OK));
                // The leaving is refused: the focus is back in the code.
                EXPECT_EQ(QApplication::focusWidget(), d.Edt_CodigoResponsavel);
            } else {
                EXPECT_TRUE(script->shown().empty()) << script->texts().join('|').toStdString();
                EXPECT_NE(QApplication::focusWidget(), d.Edt_CodigoResponsavel);
            }
            EXPECT_EQ(campo(d, "ID_RESONSAVEL_BLOCO_4000"), QString::fromUtf8(c.referencia));
            EXPECT_EQ(campo(d, "NOME"), QString::fromUtf8(c.nome));
            EXPECT_EQ(d.edtNomeResponsavel->text(), QString::fromUtf8(c.nome));

            // The DIRF actions need a code and a stored reference: a refused unknown or inactive
            // code, still typed, stops them.
            script->clear();
            const bool informado = d.validarResponsavelDirf();
            // Both the typed code and the stored reference must be present. For 90003 the code is
            // typed and "190001" is still stored, so the result is true in spite of the warning;
            // for 123456 the reference is empty and the result is false.
            EXPECT_EQ(informado, *c.codigo != 0 && *c.referencia != 0);
            EXPECT_EQ(script->texts(), informado ? QStringList() : QStringList{semResponsavel});
            if (!informado) {
                EXPECT_EQ(QApplication::focusWidget(), d.Edt_CodigoResponsavel);
            }
        }
        script->clear();
        // The last case left the code empty, so a valid one is entered before saving; the query
        // after the form closes then finds its reference in the table.
        responsavel(d, "90001");
        grava(d);
    });
    EXPECT_EQ(banco("SELECT ID_RESONSAVEL_BLOCO_4000 FROM KAVRO_FIS.REINF_APURACAO WHERE ID_REINF_APURACAO = "
                    + id("2024-03-01")),
              "190001");
    EXPECT_TRUE(script->texts().isEmpty()) << script->texts().join('|').toStdString();
}

// The same button is answered No and then Yes in one form. The user and time of the last change
// are read as one text beforehand, so that after No a difference in either of them would show.
TEST_F(Contribuinte, AlterarDadosNaReceitaMarksTheContributorWithTheUserAndTheServerTime)
{
    entraComo("ANALISTA");
    const std::string marco = id("2024-03-01");
    // The contributor data went to the authority after its last change: closed until marked again.
    sql("INSERT INTO KAVRO_FIS.REINF_EVENTO (ID_REINF_EVENTO, ID_REINF_APURACAO, TIPO_EVENTO, SITUACAO_RFB,"
        " NUMERO_PROTOCOLO, DATA_TRANSMISSAO) VALUES (880001, ?1, 'R1000', 'A', 'P-1000', '2024-03-06 08:00:00')",
        {std::stoll(marco)});
    const std::string antes = banco("SELECT USUARIO_ALTERACAO || ' ' || DATA_ALTERACAO FROM KAVRO_FIS.REINF_APURACAO"
                                    " WHERE ID_REINF_APURACAO = "
                                    + marco);
    abreMes("2024-03-01", [&](TF_ApuracaoReinfDetalhes& d) {
        pagina(d.pgctrlApuracao, d.tbParametros);
        ASSERT_TRUE(d.btnAlterarContribuinte->isVisible());
        script->answer(ui::DialogResult::No);
        clica(d.btnAlterarContribuinte);
        ASSERT_EQ(script->shown().size(), 1u);
        // A reference into the script's record, used before script->clear() empties that record
        // further down.
        const ShownDialog& pergunta = script->shown()[0];
        EXPECT_EQ(pergunta.text,
                  QString::fromUtf8("ATENÇÃO!  Este processo atualizará as informações do contribuinte"
                                    " do Reinf na Receita. Deseja continuar?"));
        EXPECT_EQ(pergunta.caption, "Salvar dados contribuinte");
        EXPECT_EQ(pergunta.icon, ui::MessageIcon::Question);
        EXPECT_EQ(pergunta.boxButtons, ui::MessageButtons::YesNo);
        EXPECT_EQ(banco("SELECT USUARIO_ALTERACAO || ' ' || DATA_ALTERACAO FROM KAVRO_FIS.REINF_APURACAO"
                        " WHERE ID_REINF_APURACAO = "
                        + marco),
                  antes);

        EXPECT_FALSE(d.edtContatoNome->isEnabled());
        // Yes writes at once, leaves the row in edit and opens the contributor data again.
        script->clear();
        script->answer(ui::DialogResult::Yes);
        clica(d.btnAlterarContribuinte);
        EXPECT_EQ(script->texts().size(), 1);
        // The change is already in the row, yet the form stays in edit mode, so that the contact
        // name typed next goes into the same record and is saved by grava.
        EXPECT_EQ(d.MainTable->State(), db::DataSetState::Edit);
        EXPECT_EQ(campo(d, "USUARIO_ALTERACAO"), "ANALISTA");
        EXPECT_FALSE(d.btnAlterarContribuinte->signalsBlocked());
        EXPECT_TRUE(d.edtContatoNome->isEnabled());
        digita(d.edtContatoNome, "Paulo Serra");
        grava(d);
    });
    // The one text is the question answered Yes: saving and leaving added no message of their own.
    EXPECT_TRUE(script->texts().size() == 1) << script->texts().join('|').toStdString();
    // The time can be compared exactly because the tests' server time is fixed at 2026-12-15
    // 12:00:00.
    EXPECT_EQ(banco("SELECT USUARIO_ALTERACAO || '|' || DATA_ALTERACAO || '|' || CONTATO_NOME FROM"
                    " KAVRO_FIS.REINF_APURACAO WHERE ID_REINF_APURACAO = "
                    + marco),
              "ANALISTA|2026-12-15 12:00:00|Paulo Serra");
}

TEST_F(Contribuinte, TheCompetenceOfANewMonthIsItsFirstDayWithThePackagesVersion)
{
    // The third company has no month yet, which the empty list confirms, so the one row found at
    // the end must come from this test.
    escolhe(lista->cmbEmpresa, "03 - Transportadora Pampa Ltda.");
    ASSERT_TRUE(lista->MainTable.IsEmpty());
    // The expected version is asked from the database function itself, so the test does not have
    // to know its value and keeps working when it changes.
    const std::string versao = erpdb::asText(
        rows("SELECT \"KAVRO_FIS.PKG_REINF_APURACAO.BUSCAVERSAOREINF\"('2024-03-01 00:00:00')").at(0).at(0));
    // Only registered here: the steps run when B_Novo is clicked below.
    quandoAbrir<TF_ApuracaoReinfDetalhes>(ligado([&](TF_ApuracaoReinfDetalhes& d) {
        ASSERT_EQ(d.MainTable->State(), db::DataSetState::Insert);
        // A marker, so that a version left alone can be told from one written again: it must
        // survive the refused date and give way to the function's value after the accepted one.
        d.MainTable->FieldByName("VERSAO").setAsString("antes");
        // Fewer than ten characters: refused by the editor, no month and no version.
        digita(d.edtCompetencia, "15/03/24");
        QTest::keyClick(d.edtCompetencia, Qt::Key_Tab);
        EXPECT_EQ(script->texts(), QStringList{"'15/03/24' não é uma data válida"});
        EXPECT_TRUE(d.MainTable->FieldByName("DATA_INICIAL").IsNull());
        EXPECT_EQ(campo(d, "VERSAO"), "antes");
        script->clear();
        digita(d.edtCompetencia, "15/03/2024");
        QTest::keyClick(d.edtCompetencia, Qt::Key_Tab);
        QApplication::processEvents();
        // The typed day is dropped: 15/03/2024 is stored as 1 March 2024.
        EXPECT_EQ(d.MainTable->FieldByName("DATA_INICIAL").AsDateTime(), core::EncodeDate(2024, 3, 1));
        EXPECT_EQ(campo(d, "VERSAO").toStdString(), versao);
        // Shown as the list shows it, and copied for the list's display.
        EXPECT_EQ(d.edtCompetencia->text(), QString::fromUtf8("Março/2024"));
        EXPECT_EQ(campo(d, "COMPETENCIA"), QString::fromUtf8("Março/2024"));
        // Typing is in the short date form again.
        d.edtCompetencia->setFocus(Qt::MouseFocusReason);
        // Showing the month by name is a matter of display: on focus the editor offers the stored
        // first day again, 01/03/2024 and not the 15th that was typed.
        EXPECT_EQ(d.edtCompetencia->text(), "01/03/2024");
        EXPECT_TRUE(script->texts().isEmpty()) << script->texts().join('|').toStdString();
        grava(d);
    }));
    clica(lista->B_Novo);
    EXPECT_EQ(banco("SELECT DATA_INICIAL FROM KAVRO_FIS.REINF_APURACAO WHERE CODIGO_EMPRESA = 3"),
              "2024-03-01 00:00:00");
    EXPECT_TRUE(script->texts().isEmpty()) << script->texts().join('|').toStdString();
}

// Adds events to February that the report has to sort out: an older R-1000, a valid R-2060 and an
// R-2060 excluded by an R-9000. The PDF is then read back as text and searched for the protocols
// that must and must not be there.
TEST_F(Contribuinte, TheProtocolReportListsTheLatestContributorAndNoExcludedRowInItsGroups)
{
    const std::string fevereiro = id("2024-02-01");
    // An earlier authorized R-1000 and a 2010 excluded by an authorized R-9000.
    const auto evento = [&](const char* tipo, const char* protocolo, const char* quando, const std::string& ref) {
        // The identifier comes from the database sequence and is returned, so that a later event
        // can name this one as its reference. An empty `ref` is stored as NULL.
        const std::string novo = banco("SELECT \"NEXTVAL\"('KAVRO_FIS.SQ_REINF_EVENTO')");
        sql("INSERT INTO KAVRO_FIS.REINF_EVENTO (ID_REINF_EVENTO, ID_REINF_APURACAO, TIPO_EVENTO, SITUACAO_RFB,"
            " NUMERO_PROTOCOLO, DATA_TRANSMISSAO, ID_REINF_EVENTO_REFERENCIA) VALUES (?1, ?2, ?3, 'A', ?4, ?5, ?6)",
            {std::stoll(novo), std::stoll(fevereiro), tipo, protocolo, quando,
             ref.empty() ? erpdb::SqlValue() : erpdb::SqlValue(std::stoll(ref))});
        return novo;
    };
    // Transmitted on 1 March, before the R-1000 of the demo month on 4 March at 10:15; the later
    // one is what the report has to show.
    evento("R1000", "P-1000-ANTIGO", "2024-03-01 08:00:00", "");
    // Two establishments' CPRB, the first transmitted before everything else, the second
    // excluded by an authorized R-9000.
    const auto cprb = [&](const char* protocolo, const char* quando) {
        // An R-2060 needs its own establishment row pointing at the event. Its identifier is the
        // event's plus 900000, so an event 120 would give the row 900120.
        const std::string e = evento("R2060", protocolo, quando, "");
        sql("INSERT INTO KAVRO_FIS.REINF_2060 (ID_REINF_2060, ID_REINF_APURACAO, ID_REINF_EVENTO, CODIGO_EMPRESA)"
            " VALUES (?1, ?2, ?3, 1)",
            {std::stoll(e) + 900000, std::stoll(fevereiro), std::stoll(e)});
        return e;
    };
    cprb("P-2060-VALIDO", "2024-03-01 07:00:00");
    // The excluded R-2060 is created while the arguments are evaluated, so its identifier exists
    // by the time the R-9000 that refers to it is inserted.
    evento("R9000", "P-9000", "2024-03-05 08:00:00", cprb("P-2060-EXCLUIDO", "2024-03-04 10:15:00"));
    // Picked by its time of transmission, which sets the demo month's own R-1000 apart from the
    // older one inserted above.
    const std::string r1000 = banco("SELECT NUMERO_PROTOCOLO FROM KAVRO_FIS.REINF_EVENTO WHERE TIPO_EVENTO = 'R1000'"
                                    " AND DATA_TRANSMISSAO = '2024-03-04 10:15:00' AND ID_REINF_APURACAO = "
                                    + fevereiro);
    // The tax number is formatted by the database functions, so the expected text has the
    // punctuation they give it.
    const std::string fornecedor =
        banco("SELECT \"KAVRO.FORMATA_CNPJ\"(\"KAVRO.SO_NUMERO\"(CGC)) FROM KAVRO_MAT.FORNECEDOR"
              " WHERE RAZAO_SOCIAL = 'Limpeza Brilho Serviços Ltda.'");

    // An open month without authorized events: the information message, no preview.
    abreMes("2024-03-01", [&](TF_ApuracaoReinfDetalhes& d) {
        pagina(d.pgctrlApuracao, d.tbFechamento);
        clica(d.btnProtocolo);
        ASSERT_EQ(script->shown().size(), 1u);
        EXPECT_EQ(script->shown()[0].text, "Não foram encontradas informações para serem apresentadas");
        EXPECT_EQ(script->shown()[0].caption, "Impressão de Protocolos");
        EXPECT_EQ(script->shown()[0].icon, ui::MessageIcon::Information);
        clica(d.B_Sair);
    });

    const QString salvo = QDir(hostDir.path()).filePath("protocolos.pdf");
    script->clear();
    // The file name is queued for the dialog that "Save" opens in the preview.
    script->answerFile(salvo);
    // Set inside the preview's steps. Without this flag a preview that did not open would skip
    // every check in them and the test could still go on.
    bool visto = false;
    abreMes("2024-02-01", [&](TF_ApuracaoReinfDetalhes& d) {
        pagina(d.pgctrlApuracao, d.tbFechamento);
        quandoAbrir<report::ReportPreview>([&](report::ReportPreview& p) {
            visto = true;
            EXPECT_EQ(p.windowTitle(), QString::fromUtf8("Apuração Reinf - Protocolos de Autorização"));
            EXPECT_EQ(p.parentWidget(), &d);
            clica(p.findChild<QToolButton*>("Save"));
            clica(p.findChild<QToolButton*>("Close"));
        });
        clica(d.btnProtocolo);
        clica(d.B_Sair);
    });
    ASSERT_TRUE(visto);
    testing_support::screenshot(salvo, "TF_ApuracaoReinfDetalhes-protocolos");
    const QString texto = testing_support::pdfText(salvo);
    ASSERT_FALSE(texto.isEmpty());
    // Runs of blanks and line breaks become single spaces, so the expected texts do not depend on
    // how the PDF tool lays out the columns.
    const QString plano = texto.simplified();
    for (const std::string& esperado :
         std::initializer_list<std::string>{"Apuração Reinf - Protocolos de Autorização",
                                            "Empresa: 01 - Kavro Alimentos S.A.", "Apuração: " + fevereiro,
                                            "Período: Fevereiro/2024", "Usuário Fechamento: FISCAL",
                                            "Data Fechamento: 04/03/2024 10:00", "Data Transmissão: 04/03/2024 10:15",
                                            "ID Identificador Número Protocolo Data Transmissão Usuário",
                                            "P-2060-VALIDO 01/03/2024 07:00:00 FISCAL", "Usuário: KAVRO",
                                            "Emissão: 15/12/2026 12:00", "Pag.: 1"})
        EXPECT_TRUE(plano.contains(QString::fromStdString(esperado))) << esperado << "\n" << texto.toStdString();
    EXPECT_TRUE(texto.contains(QString::fromStdString("Cnpj: " + fornecedor))) << fornecedor;
    EXPECT_TRUE(texto.contains(QString::fromStdString(r1000)));
    EXPECT_FALSE(texto.contains("P-1000-ANTIGO"));
    EXPECT_FALSE(texto.contains("P-2060-EXCLUIDO"));
    // The authorized exclusion is one of the month's events: listed, while the row it excludes is not.
    EXPECT_TRUE(texto.contains("P-9000"));
    // Every authorized event of the month, the 4000 series too.
    const auto serie4000 = rows("SELECT NUMERO_PROTOCOLO FROM KAVRO_FIS.REINF_EVENTO WHERE ID_REINF_APURACAO = "
                                + fevereiro + " AND TIPO_EVENTO IN ('R4010', 'R4020', 'R4099')");
    // Makes sure that the loop below has rows to check; with an empty result it would pass without
    // testing anything.
    EXPECT_GE(serie4000.size(), 3u);
    for (const auto& linha : serie4000)
        EXPECT_TRUE(texto.contains(QString::fromStdString(erpdb::asText(linha.at(0))))) << erpdb::asText(linha.at(0));
    // The groups in ORDEM order, each kind once.
    QStringList grupos;
    // Takes the second word of each group heading: from a line starting "Evento: R2010" it keeps
    // "R2010". A kind printed under two headings would appear twice and fail the comparison.
    for (const QString& linha : texto.split('\n'))
        if (linha.trimmed().startsWith("Evento:"))
            grupos << linha.simplified().section(' ', 1, 1);
    EXPECT_EQ(grupos, (QStringList{"R1000", "R2010", "R2060", "R2099", "R4010", "R4020", "R4099", "R9000"}));
    // The size is in points: 595 x 842 is an upright A4 page.
    EXPECT_EQ(testing_support::pdfInfo(salvo).size, "595 x 842");
}

// Prints the report twice from one detail form and removes the logo from the database in between.
// The second PDF can then show the picture only if the report kept it from the first printing.
TEST_F(Contribuinte, TheCompanyLogoIsLoadedOnceForTheProtocolReport)
{
    // A real PNG is built in memory, so that the stored blob is a picture the report can decode.
    QImage logo(120, 40, QImage::Format_RGB32);
    logo.fill(Qt::darkBlue);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(logo.save(&buffer, "PNG"));
    db::Query grava(context->session(), "Data_Base");
    // There is no WHERE, so every company row gets the logo and the test need not know which of
    // them the report reads.
    grava.SQL().setText("UPDATE KAVRO_FIS.EMPRESA SET LOGOTIPO = :LOGOTIPO");
    grava.ParamByName("LOGOTIPO").setAsBlob(png);
    grava.ExecSQL();
    // Counts the images in a PDF from the tool's listing. One image gives three lines, 3 - 2 = 1,
    // and none gives 0; trimmed() comes first because a final line break would otherwise count as
    // another line.
    const auto imagens = [](const QString& pdf) {
        // pdfimages -list: two heading lines, then one line per image drawn.
        return testing_support::runTool("pdfimages", {"-list", pdf}).trimmed().split('\n').size() - 2;
    };
    const QString primeiro = QDir(hostDir.path()).filePath("com-logo.pdf");
    const QString segundo = QDir(hostDir.path()).filePath("de-novo.pdf");
    // Two answers are queued, one for each save, and are used in this order: the first printing
    // goes to com-logo.pdf and the second to de-novo.pdf.
    script->answerFile(primeiro);
    script->answerFile(segundo);
    // Registers the steps for one preview, so it is called again before each click on
    // btnProtocolo.
    const auto salva = [&] {
        quandoAbrir<report::ReportPreview>([&](report::ReportPreview& p) {
            clica(p.findChild<QToolButton*>("Save"));
            clica(p.findChild<QToolButton*>("Close"));
        });
    };
    abreMes("2024-02-01", [&](TF_ApuracaoReinfDetalhes& d) {
        pagina(d.pgctrlApuracao, d.tbFechamento);
        salva();
        clica(d.btnProtocolo);
        // Gone from the database: the report keeps the picture it loaded.
        sql("UPDATE KAVRO_FIS.EMPRESA SET LOGOTIPO = NULL");
        salva();
        clica(d.btnProtocolo);
        clica(d.B_Sair);
    });
    EXPECT_EQ(imagens(primeiro), 1);
    EXPECT_EQ(imagens(segundo), 1);
    // Both file names were used, so both previews opened and asked where to save.
    EXPECT_EQ(script->pendingAnswers(), 0);
}

} // namespace
