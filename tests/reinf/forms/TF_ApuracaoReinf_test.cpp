// The apportionment list offscreen on the demo month, with real key and mouse events: the
// companies, the rows, the filter, and the record road through a record dialog of the tests
// (the detail form comes with its own window); questions through the scripted dialogs.
#include <QDir>
#include <QTableView>

#include "forms/BrowseForms.h"
#include "platform/ui/DbLookupCombo.h"
#include "platform/ui/GridModel.h"
#include "platform/ui/GridView.h"
#include "reinf/forms/TF_ApuracaoReinf.h"
#include "reinf/forms/TF_ApuracaoReinfDetalhes.h"

namespace {

using reinf::TF_ApuracaoReinf;

/// The record road's stand-in for the detail form: the first day and the contacts, on the list's row.
class F_ApuracaoTeste : public forms::TF_DetailGrid5 {
public:
    // The form gets the list twice: the base class takes it as a pointer, and the body binds the
    // edits to its public data source. The dialog keeps no record of its own, so what a test types
    // goes to the list's current row.
    F_ApuracaoTeste(shell::LibraryContext& context, TF_ApuracaoReinf& lista) : TF_DetailGrid5(context, &lista)
    {
        setObjectName("F_ApuracaoTeste");
        setWindowTitle("Apuração");
        auto* layout = new QGridLayout(clientArea());
        // Makes one labelled edit bound to the list's DS_MainTable. The field name also serves as
        // the label, and the object name lets the edit be found by name.
        auto edit = [&](const char* name, const char* field, int row) {
            auto* e = new ui::DbEdit(clientArea());
            e->setObjectName(name);
            e->setDataSource(&lista.DS_MainTable);
            e->setDataField(field);
            layout->addWidget(new QLabel(field, clientArea()), row, 0);
            layout->addWidget(e, row, 1);
            return e;
        };
        Edit_Inicio = edit("Edit_Inicio", "DATA_INICIAL", 0);
        Edit_Contato = edit("Edit_Contato", "CONTATO_NOME", 1);
        Edit_Email = edit("Edit_Email", "CONTATO_EMAIL", 2);
        // Set last, once all three edits exist, so that the dialog starts on the date whatever
        // order the edits were made in.
        Edit_Inicio->setFocus();
        resize(420, 160);
    }
    // The edits are child widgets, deleted only later by the QWidget base destructor. Unbinding
    // them here means none of them still refers to the list's data source while the dialog is
    // being torn down.
    ~F_ApuracaoTeste() override
    {
        for (ui::DbEdit* e : {Edit_Inicio, Edit_Contato, Edit_Email})
            e->setDataSource(nullptr);
    }
    // Plain pointers without ownership: the client area is the parent of the edits and deletes
    // them.
    ui::DbEdit* Edit_Inicio;
    ui::DbEdit* Edit_Contato;
    ui::DbEdit* Edit_Email;
};

// GoogleTest builds a new object of this class for each test, so the demo rows, the list and the
// counter start afresh and no test sees another's changes. A test adds the rows it needs, calls
// abre(), then works through the helpers below.
class Apuracoes : public browse_forms::BrowseFixture {
protected:
    Apuracoes() { erpdb::fillDemoMonth(handle, hostDir.path()); }

    /// Creates and shows the list; its detail form is the test's record dialog.
    void abre()
    {
        lista = forms::Create<TF_ApuracaoReinf>(*context);
        // Set before the list is shown, so that no action of a test can reach the real detail
        // form. The lambda counts each form it makes, which lets a test tell how often the record
        // road was taken.
        lista->CriaDetalhe = [this](shell::LibraryContext& c,
                                    TF_ApuracaoReinf& l) -> forms::FormPtr<forms::TF_DetailGrid5> {
            ++detalhes;
            return forms::Create<F_ApuracaoTeste>(c, l);
        };
        lista->show();
        lista->activateWindow();
        // Key events and focus checks need an active window. A failed ASSERT here leaves only
        // abre(), not the test that called it.
        ASSERT_TRUE(QTest::qWaitForWindowActive(lista.get()));
    }
    // Writes a month straight into the table, past the list and its rules. The ID comes from the
    // sequence, so it does not collide with numbers taken later. inicio is a plain date such as
    // "2024-01-01", to which midnight is added. AMBIENTE is 0, which the list shows as "Produção".
    // An open list does not show the row until it reads again.
    std::int64_t novaApuracao(std::int64_t empresa, const char* inicio, const char* situacao)
    {
        const auto id = std::get<std::int64_t>(rows("SELECT \"NEXTVAL\"('KAVRO_FIS.SQ_REINF_APURACAO')").at(0).at(0));
        sql("INSERT INTO KAVRO_FIS.REINF_APURACAO (ID_REINF_APURACAO, CODIGO_EMPRESA, DATA_INICIAL, SITUACAO, AMBIENTE)"
            " VALUES (?1, ?2, ?3, ?4, 0)",
            {id, empresa, std::string(inicio) + " 00:00:00", situacao});
        return id;
    }
    /// The grid's rows as it shows them, its cells joined by "|".
    QStringList grade()
    {
        // Delivers the events still queued, so that the model is read after the grid has caught up
        // with the last click or key.
        QApplication::processEvents();
        QStringList out;
        ui::GridModel* model = lista->grdPrincipal->model();
        for (int r = 0; r < model->rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < model->columnCount(); ++c)
                cells << model->data(model->index(r, c), Qt::DisplayRole).toString();
            out << cells.join('|');
        }
        return out;
    }
    QStringList titulos()
    {
        QStringList out;
        ui::GridModel* model = lista->grdPrincipal->model();
        for (int c = 0; c < model->columnCount(); ++c)
            out << model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        return out;
    }
    QStringList empresas()
    {
        QStringList out;
        for (int i = 0; i < lista->cmbEmpresa->count(); ++i)
            out << lista->cmbEmpresa->itemText(i);
        return out;
    }
    // Finds the ID by company and exact first day at midnight, so "2024-03-01" finds the March
    // month but "2024-03-20" does not. The result is text, ready to be joined into a query or an
    // expected row.
    std::string id(const char* inicio, int empresa = 1)
    {
        return banco("SELECT ID_REINF_APURACAO FROM KAVRO_FIS.REINF_APURACAO WHERE CODIGO_EMPRESA = "
                     + std::to_string(empresa) + " AND DATA_INICIAL = '" + inicio + " 00:00:00'");
    }
    // The steps are registered before the click, because the dialog they act on opens during it.
    // Checks on the filtered list belong after this call, checks on the dialog inside the steps.
    void filtra(std::function<void(forms::TF_FiltroGlobal2&)> passos)
    {
        quandoAbrir<forms::TF_FiltroGlobal2>(std::move(passos));
        clica(lista->B_Filtro);
        volta(lista.get(), lista->grdPrincipal->tableView());
    }
    // Double-clicks the middle of the row's "Competência" cell, column 3. Rows count from 0 with
    // the newest month on top, so in the demo data 0 is March and 1 is February. An empty
    // rectangle means that the cell is not on screen and the click would miss it.
    void duploClique(int linha)
    {
        QTableView* tabela = lista->grdPrincipal->tableView();
        const QRect celula = tabela->visualRect(tabela->model()->index(linha, 3));
        ASSERT_FALSE(celula.isEmpty());
        QTest::mouseDClick(tabela->viewport(), Qt::LeftButton, {}, celula.center());
    }

    // As a member of the derived fixture it is destroyed before the members of BrowseFixture, so
    // the list goes while the base fixture's database handle still exists.
    forms::FormPtr<TF_ApuracaoReinf> lista;
    // Counts the record dialogs made through CriaDetalhe, whether or not anything was saved in
    // them.
    int detalhes = 0;
};

TEST_F(Apuracoes, ShowsTheCompaniesAndTheFirstCompanysRowsNewestFirst)
{
    // Company 3 becomes a branch of company 1 that is not associated with it.
    sql("INSERT INTO KAVRO_FIS.FILIAL (CODIGO_EMPRESA, CODIGO_FILIAL, COLIGADA) VALUES (1, 3, 0)");
    // Gives company 2 a month, so that the switch of company further down has a row to show.
    novaApuracao(2, "2024-01-01", "FE");
    abre();
    EXPECT_EQ(lista->windowTitle(), "Apuração REINF");
    EXPECT_FALSE(lista->Template_Separator2->isVisible());
    EXPECT_FALSE(lista->Template_Separator3->isVisible());
    EXPECT_TRUE(lista->Template_Separator1->isVisible());
    EXPECT_EQ(lista->lblEmpresa->text(), "Empresa");
    EXPECT_TRUE(lista->Template_Panel1->isAncestorOf(lista->cmbEmpresa));
    EXPECT_EQ(empresas(), (QStringList{"01 - Kavro Alimentos S.A.", "02 - Kavro Alimentos S.A. - Filial Goiânia"}));
    EXPECT_EQ(lista->cmbEmpresa->currentText(), "01 - Kavro Alimentos S.A.");
    EXPECT_EQ(titulos(),
              (QStringList{"ID", "Empresa", "Versão Reinf", "Competência", "Ambiente", "Situação", "Data Fechamento",
                           "Usuário Fechamento"}));

    // What a select of the table gives, in the list's texts.
    QStringList esperado;
    // The IDs are read from the table instead of being written into the test. Eight columns make
    // seven bars: the open March row ends in "Aberto||" because its closing date and user are
    // empty, while February fills both.
    for (const auto& r : rows("SELECT ID_REINF_APURACAO, SITUACAO, DATA_FECHAMENTO, USUARIO_FECHAMENTO FROM"
                              " KAVRO_FIS.REINF_APURACAO WHERE CODIGO_EMPRESA = 1 ORDER BY DATA_INICIAL DESC")) {
        const bool marco = erpdb::asText(r[1]) == "AB";
        esperado << QString::fromStdString(erpdb::asText(r[0])) + "|1|2_01_02|"
                + (marco ? "Março/2024|Homologação|Aberto||"
                         : "Fevereiro/2024|Homologação|Enviado|04/03/2024 10:00|FISCAL");
    }
    EXPECT_EQ(grade(), esperado);
    // Without this count the comparison above would also pass if both sides were empty.
    EXPECT_EQ(esperado.size(), 2);
    EXPECT_TRUE(lista->B_Altera->isEnabled());

    // Another company chosen with the keyboard: the list reloads for it.
    escolhe(lista->cmbEmpresa, "02 - Kavro Alimentos S.A. - Filial Goiânia");
    // The company query must stand on the chosen record too, not just the text of the combo.
    EXPECT_EQ(lista->qryEmpresa.FieldByName("CODIGO_EMPRESA").AsInteger(), 2);
    EXPECT_EQ(grade(),
              QStringList{QString::fromStdString(id("2024-01-01", 2))
                          + "|2|2_01_02|Janeiro/2024|Produção|"
                            "Fechado||"});
    // The combo holds two companies, so one step up from the second returns to the first, and its
    // rows must come back unchanged.
    QTest::keyClick(lista->cmbEmpresa, Qt::Key_Up);
    EXPECT_EQ(grade(), esperado);
    EXPECT_TRUE(script->texts().isEmpty()) << script->texts().join('|').toStdString();

    // Saving a picture does not create missing folders, so the folder is made first.
    QDir().mkpath(KAVRO_BINARY_DIR "/screenshots");
    EXPECT_TRUE(lista->grab().save(KAVRO_BINARY_DIR "/screenshots/TF_ApuracaoReinf_offscreen.png"));
    lista->hide();
}

TEST_F(Apuracoes, AFilterNarrowsTheRowsASecondReplacesItAndTheCompanyAndOrderStay)
{
    novaApuracao(2, "2024-02-01", "EV"); // another company's sent month stays out
    abre();
    filtra([&](forms::TF_FiltroGlobal2& f) {
        preenche(f, {{"", "Situação", "IGUAL", "Enviado", ""}});
        clica(f.B_OK);
    });
    EXPECT_TRUE(script->texts().isEmpty()) << script->texts().join('|').toStdString();
    EXPECT_EQ(valores(lista->MainTable, "COMPETENCIA"), QStringList{"Fevereiro/2024"});
    EXPECT_EQ(valores(lista->MainTable, "CODIGO_EMPRESA"), QStringList{"1"});

    // The dialog opens with the earlier criterion still in it, so only the operator changes. If
    // the new clause were added to the old one, the status would have to be both equal to and
    // different from "Enviado" and no row would be left; March alone shows that it was replaced.
    filtra([&](forms::TF_FiltroGlobal2& f) {
        f.Q_Criterio.First();
        escolhe(f.DBComboBox2, "DIFERENTE");
        clica(f.B_OK);
    });
    EXPECT_EQ(valores(lista->MainTable, "COMPETENCIA"), QStringList{"Março/2024"});
    // "Empresa" >= 1 also fits the month of company 2 added above. Only the two months of company
    // 1 may appear, because the list's own company condition still applies beside the filter.
    filtra([&](forms::TF_FiltroGlobal2& f) {
        f.Q_Criterio.First();
        escolhe(f.DBComboBox2, "MAIOR IGUAL");
        escolhe(f.DBComboBox1, "Empresa");
        digita(f.DBEdit1, "1");
        clica(f.B_OK);
    });
    EXPECT_EQ(valores(lista->MainTable, "COMPETENCIA"), (QStringList{"Março/2024", "Fevereiro/2024"}));
    // The criterion names the same column as the list's parameter, yet the parameter must keep the
    // chosen company.
    EXPECT_EQ(lista->MainTable.ParamByName("CODIGO_EMPRESA").Value().toDouble(), 1.0);
    const QStringList texto = lista->MainTable.SQL().lines();
    // After three filters a single marker proves that each clause took the place of the one
    // before, and the last line proves that the order still closes the statement.
    EXPECT_EQ(texto.count("/* Clausula WHERE */"), 1);
    EXPECT_EQ(texto.last(), "ORDER BY DATA_INICIAL DESC");
    EXPECT_TRUE(script->texts().isEmpty()) << script->texts().join('|').toStdString();
    lista->hide();
}

TEST_F(Apuracoes, ACriterionTheListCannotTakeIsRefusedAndTheListStays)
{
    abre();
    // Starts from a filter that works, so that a refusal has something to fall back to: February
    // alone, with its SQL text kept for comparison.
    filtra([&](forms::TF_FiltroGlobal2& f) {
        preenche(f, {{"", "Situação", "IGUAL", "Enviado", ""}});
        clica(f.B_OK);
    });
    const QStringList texto = lista->MainTable.SQL().lines();
    struct Caso {
        const char* nome;
        std::function<void()> prepara;
        QString campo, operador, valor;
        QString mensagem; ///< said with the dialog kept open; empty: the dialog's refusal after it
    };
    // The database refuses the version once armed: the try fetches no row, the list's open does.
    auto armada = std::make_shared<bool>(false);
    // The lambda holds its own share of the flag, so the flag stays valid even if the registered
    // routine outlives this test body. Until it is raised, the routine answers with the version
    // the other tests expect.
    erpdb::registerRoutine(handle, std::make_shared<erpdb::Session>(),
                           {"KAVRO_FIS.PKG_REINF_APURACAO.BUSCAVERSAOREINF", erpdb::RoutineKind::Function, 1,
                            [armada](erpdb::Call& call) {
                                if (*armada)
                                    throw erpdb::RoutineError("ORA-06502: PL/SQL: erro numérico ou de valor");
                                call.resultText("2_01_02");
                            }});
    // A number that does not read is said naming its column, with the dialog kept open.
    const Caso casos[] = {
        {"número que não se lê", [] {}, "ID", "IGUAL", "abc",
         "Número Inválido para o campo 'ID'!\n\rFormato válido : 1234,56"},
        {"recusado pelo banco", [armada] { *armada = true; }, "Situação", "IGUAL", "Aberto", ""},
    };
    // Both cases run on the same list, so the second also shows that the first refusal left it
    // usable.
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        script->clear();
        filtra([&](forms::TF_FiltroGlobal2& f) {
            f.Q_Criterio.First();
            escolhe(f.DBComboBox1, c.campo);
            escolhe(f.DBComboBox2, c.operador);
            digita(f.DBEdit1, c.valor);
            // Arms the failure only after the criterion is filled in, so that it strikes on the OK
            // and not earlier.
            c.prepara();
            clica(f.B_OK);
            EXPECT_EQ(f.isVisible(), !c.mensagem.isEmpty());
            // An unreadable number leaves the dialog open and it has to be cancelled; after the
            // database's refusal it is already closed.
            if (f.isVisible())
                clica(f.B_Cancela);
        });
        EXPECT_EQ(script->texts(), QStringList{c.mensagem.isEmpty() ? "Erro no Critério de Seleção!" : c.mensagem});
        EXPECT_EQ(lista->MainTable.SQL().lines(), texto);
        *armada = false;
        // Equal SQL text does not show that the list still runs. With the flag lowered again,
        // closing and opening must bring back the February row of the first filter.
        lista->MainTable.Close();
        lista->MainTable.Open();
        EXPECT_EQ(valores(lista->MainTable, "COMPETENCIA"), QStringList{"Fevereiro/2024"});
    }
    lista->hide();
}

TEST_F(Apuracoes, NovoGivesTheDefaultsOfACompanyWithHistoryAndOfOneWithout)
{
    abre();
    // Read before Novo, so that the ID of the new month can be checked as the next number: exactly
    // one is taken for one stored row.
    const std::string ultimo =
        banco("SELECT LAST_NUMBER FROM main.ORA_SEQUENCE WHERE SEQUENCE_NAME = 'SQ_REINF_APURACAO'");
    // The contact is checked before anything is typed, so it can only come from the defaults that
    // Novo set.
    quandoAbrir<F_ApuracaoTeste>([&](F_ApuracaoTeste& d) {
        EXPECT_EQ(d.Edit_Contato->text(), "Marina Duarte");
        digita(d.Edit_Inicio, "01/04/2024");
        clica(d.B_Grava);
    });
    clica(lista->B_Novo);
    EXPECT_EQ(detalhes, 1);
    const std::string abril = id("2024-04-01");
    EXPECT_EQ(std::stoll(abril), std::stoll(ultimo) + 1);
    // Taken from the March row, because the new month must carry the same CPF as the company's
    // earlier one.
    const std::string cpf = banco("SELECT CONTATO_CPF FROM KAVRO_FIS.REINF_APURACAO WHERE DATA_INICIAL = '2024-03-01"
                                  " 00:00:00'");
    // One text for all the defaults, ending in an ID that the caller appends. The four indicators
    // are joined without a bar, so "1000" means 1, 0, 0 and 0. COALESCE turns a missing contact
    // value into "-"; in standard SQL a null would otherwise make the whole text null.
    const std::string campos =
        "SELECT SITUACAO || '|' || AMBIENTE || '|' || CLASSIFICACAO_TRIBUTARIA || '|' || INDICATIVO_ESCRITURACAO_ECD"
        " || INDICATIVO_DESONERACAO_FOLHA || POSSUI_ACORDO_ISENCAO_MULTA || SITUACAO_PESSOA_JURIDICA || '|' ||"
        " COALESCE(CONTATO_NOME, '-') || '|' || COALESCE(CONTATO_CPF, '-') || '|' || COALESCE(CONTATO_TEL_FIXO, '-') ||"
        " '|' || COALESCE(CONTATO_TEL_CELULAR, '-') || '|' || COALESCE(CONTATO_EMAIL, '-') || '|' ||"
        " VALIDADE_INICIAL_CONTRIBUINTE || '|' || VALIDADE_FINAL_CONTRIBUINTE FROM KAVRO_FIS.REINF_APURACAO WHERE"
        " ID_REINF_APURACAO = ";
    // April was typed, yet the validity starts on 2024-03-01: it does not follow the first day
    // entered in the dialog.
    EXPECT_EQ(banco(campos + abril),
              "AB|1|99|1000|Marina Duarte|" + cpf
                  + "|1132514000|11987654321|fiscal@kavroalimentos.com.br|2024-03-01 00:00:00|"
                    "2099-12-31 00:00:00");
    // The list holds the written row without reading again.
    EXPECT_EQ(lista->MainTable.FieldByName("ID_REINF_APURACAO").AsString().toStdString(), abril);
    EXPECT_FALSE(lista->MainTable.UpdatesPending());
    volta(lista.get(), lista->grdPrincipal->tableView());

    // A company without apportionments, chosen with the keyboard.
    escolhe(lista->cmbEmpresa, "03 - Transportadora Pampa Ltda.");
    // The premise of this half: if company 3 had a month, the defaults would not be those of a
    // company without history.
    ASSERT_TRUE(lista->MainTable.IsEmpty());
    quandoAbrir<F_ApuracaoTeste>([&](F_ApuracaoTeste& d) {
        EXPECT_EQ(d.Edit_Contato->text(), "");
        digita(d.Edit_Inicio, "01/05/2024");
        clica(d.B_Grava);
    });
    clica(lista->B_Novo);
    // The server's month (the fixture's clock: 15/12/2026) to 1 December 2099.
    EXPECT_EQ(banco(campos + id("2024-05-01", 3)), "AB|0|06|0000|-|-|-|-|-|2026-12-01 00:00:00|2099-12-01 00:00:00");
    // Shown as the defaults left it: the competence and version texts are the detail form's to set.
    EXPECT_EQ(grade(), QStringList{QString::fromStdString(id("2024-05-01", 3)) + "|3|||Produção|Aberto||"});
    EXPECT_TRUE(script->texts().isEmpty()) << script->texts().join('|').toStdString();
    lista->hide();
}

// 20/03/2024 is refused although the stored month starts on 01/03/2024, so the check goes by month
// and not by exact day. In the second case nothing is typed and the period stays empty.
TEST_F(Apuracoes, ATakenMonthOrNoPeriodKeepsTheDialogOpenAndWritesNothing)
{
    abre();
    const std::string antes = banco("SELECT COUNT(*) FROM KAVRO_FIS.REINF_APURACAO");
    struct Caso {
        const char* inicio;
        const char* mensagem;
    };
    const Caso casos[] = {
        {"20/03/2024", "Já existe uma apuração cadastrada no período informado. Altere a competencia da apuração"},
        {"", "Não foi informado o período da apuração."},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.mensagem);
        script->clear();
        bool aberta = false;
        quandoAbrir<F_ApuracaoTeste>([&](F_ApuracaoTeste& d) {
            if (*c.inicio)
                digita(d.Edit_Inicio, c.inicio);
            clica(d.B_Grava);
            // Noted inside the steps and checked after the click, so the test also fails if the
            // dialog never opened.
            aberta = d.isVisible();
            EXPECT_EQ(script->texts(), QStringList{QString::fromUtf8(c.mensagem)});
            // The text check above does not stop the test, so this guards at(0) when no message
            // was shown.
            if (!script->shown().empty()) {
                EXPECT_EQ(script->shown().at(0).caption, "Apuração Reinf");
                EXPECT_EQ(script->shown().at(0).icon, ui::MessageIcon::Error);
            }
            EXPECT_EQ(banco("SELECT COUNT(*) FROM KAVRO_FIS.REINF_APURACAO"), antes);
            // Queued before the click on B_Sair, because the question comes during that click. The
            // check for a single message has to come earlier for the same reason.
            script->answer(ui::DialogResult::No); // leaving without saving
            clica(d.B_Sair);
        });
        clica(lista->B_Novo);
        EXPECT_TRUE(aberta);
        EXPECT_EQ(banco("SELECT COUNT(*) FROM KAVRO_FIS.REINF_APURACAO"), antes);
        // The row that Novo inserted must be gone from the list as well: just the two demo months
        // remain and nothing waits to be written.
        EXPECT_EQ(lista->MainTable.RecordCount(), 2);
        EXPECT_FALSE(lista->MainTable.UpdatesPending());
        volta(lista.get(), lista->grdPrincipal->tableView());
    }
    lista->hide();
}

TEST_F(Apuracoes, ADoubleClickAltersTheContactsAndExcluiAsksOnce)
{
    abre();
    const std::string marco = id("2024-03-01");
    quandoAbrir<F_ApuracaoTeste>([&](F_ApuracaoTeste& d) {
        EXPECT_EQ(d.Edit_Inicio->text(), "01/03/2024");
        digita(d.Edit_Contato, "Paulo Serra");
        digita(d.Edit_Email, "paulo@kavroalimentos.com.br");
        digita(d.Edit_Inicio, "10/03/2024"); // not written by a change
        clica(d.B_Grava);
    });
    // Row 0 is March, the newest month, whose ID was read above.
    duploClique(0);
    EXPECT_EQ(detalhes, 1);
    // The contacts are the new ones, while the first day is still 2024-03-01 in spite of the
    // 10/03/2024 typed in the dialog.
    EXPECT_EQ(banco("SELECT CONTATO_NOME || ' ' || CONTATO_EMAIL || ' ' || DATA_INICIAL FROM KAVRO_FIS.REINF_APURACAO"
                    " WHERE ID_REINF_APURACAO = "
                    + marco),
              "Paulo Serra paulo@kavroalimentos.com.br 2024-03-01 00:00:00");
    // Saved again after another change of the contacts: no month check for an altered row.
    volta(lista.get(), lista->grdPrincipal->tableView());
    quandoAbrir<F_ApuracaoTeste>([&](F_ApuracaoTeste& d) {
        digita(d.Edit_Contato, "Paulo R. Serra");
        clica(d.B_Grava);
    });
    clica(lista->B_Altera);
    EXPECT_EQ(banco("SELECT CONTATO_NOME FROM KAVRO_FIS.REINF_APURACAO WHERE ID_REINF_APURACAO = " + marco),
              "Paulo R. Serra");
    EXPECT_TRUE(script->texts().isEmpty()) << script->texts().join('|').toStdString();
    volta(lista.get(), lista->grdPrincipal->tableView());

    // A month of its own, deleted: No keeps it, Yes deletes it; one question each time.
    const std::int64_t abril = novaApuracao(1, "2024-04-01", "AB");
    // The month went straight into the table, so the list has to read again to know it.
    clica(lista->B_Localiza);
    // Guards the deletion: as the newest month, April must be the current row, or the clicks below
    // would delete a demo month.
    ASSERT_EQ(lista->MainTable.FieldByName("ID_REINF_APURACAO").AsLargeInt(), abril);
    // The order matters: No comes first and must leave the row in place, so that Yes still has
    // something to delete.
    for (const ui::DialogResult resposta : {ui::DialogResult::No, ui::DialogResult::Yes}) {
        script->clear();
        script->answer(resposta);
        clica(lista->B_Exclui);
        EXPECT_EQ(script->texts(), QStringList{"Deseja excluir registro?"});
        EXPECT_EQ(banco("SELECT COUNT(*) FROM KAVRO_FIS.REINF_APURACAO WHERE ID_REINF_APURACAO = "
                        + std::to_string(abril)),
                  resposta == ui::DialogResult::No ? "1" : "0");
    }
    // The double click and B_Altera account for two. The other two belong to the deletions, so a
    // detail form is made there as well, even when the answer is No.
    EXPECT_EQ(detalhes, 4);
    EXPECT_EQ(lista->MainTable.RecordCount(), 2);
    EXPECT_EQ(script->unanswered(), 0);
    lista->hide();
}

// The list only shows the months: a row changes through the detail form, which keeps the rules of
// the month's state. No road of the keyboard or the mouse opens an editor on a cell, so nothing
// typed there reaches the table (the closing user of a sent month, say) or the list's texts.
TEST_F(Apuracoes, TheListsCellsTakeNoTyping)
{
    abre();
    const std::string fevereiro = id("2024-02-01");
    // Reads the stored row anew at each call, so the loop compares what is in the table and not
    // what the list holds.
    const auto registro = [&] {
        return banco("SELECT SITUACAO || ' ' || USUARIO_FECHAMENTO || ' ' || DATA_FECHAMENTO FROM"
                     " KAVRO_FIS.REINF_APURACAO WHERE ID_REINF_APURACAO = " + fevereiro);
    };
    const std::string gravado = registro();
    ASSERT_EQ(gravado, "EV FISCAL 2024-03-04 10:00:00");
    const QStringList mostrado = grade();
    QTableView* tabela = lista->grdPrincipal->tableView();
    struct Caminho {
        const char* nome;
        // Runs after a first click has made the cell current; it then tries one way of opening an
        // editor on it.
        std::function<void(QTableView*, const QRect&)> abreEditor;
    };
    const Caminho caminhos[] = {
        {"a click on the current cell",
         [](QTableView* t, const QRect& celula) {
             QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, celula.center());
             // The pause keeps two clicks from counting as a double click, which would open the
             // detail form. The pause after the second click also gives Qt time to start an
             // editor, since a click on a selected cell does so only after the double-click
             // interval.
             QTest::qWait(QApplication::doubleClickInterval() + 100);
             QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, celula.center());
             QTest::qWait(QApplication::doubleClickInterval() + 100);
         }},
        {"F2", [](QTableView* t, const QRect&) { QTest::keyClick(t, Qt::Key_F2); }},
        {"a key typed", [](QTableView*, const QRect&) {}},
    };
    // Three ways on four columns make twelve rounds. "a key typed" needs no step of its own,
    // because the typing below is itself the attempt.
    for (const Caminho& c : caminhos)
        for (const int coluna : {2, 5, 6, 7}) { // Versão Reinf, Situação, Data and Usuário Fechamento
            SCOPED_TRACE(std::string(c.nome) + ", column " + std::to_string(coluna));
            // Row 1 is February, the sent month. Each round clicks it again, as the Up key at the
            // end of the round before moves to row 0.
            const QRect celula = tabela->visualRect(tabela->model()->index(1, coluna));
            ASSERT_FALSE(celula.isEmpty());
            QTest::mouseClick(tabela->viewport(), Qt::LeftButton, {}, celula.center());
            c.abreEditor(tabela, celula);
            EXPECT_EQ(QApplication::focusWidget(), tabela); // an editor would hold the focus
            // The keys go to whatever has the focus, so an editor that did open would receive
            // them. Return would then commit its text and Up would leave the row, giving a change
            // every chance to reach the table.
            QTest::keyClicks(QApplication::focusWidget(), "INTRUSO");
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
            // Three places a change could hide: the stored row, the texts on screen, and edits
            // waiting in the list's table.
            EXPECT_EQ(registro(), gravado);
            EXPECT_EQ(grade(), mostrado);
            EXPECT_FALSE(lista->MainTable.UpdatesPending());
        }
    EXPECT_EQ(detalhes, 0);
    EXPECT_TRUE(script->texts().isEmpty()) << script->texts().join('|').toStdString();
    // A double click still alters the row, through the detail form.
    quandoAbrir<F_ApuracaoTeste>([&](F_ApuracaoTeste& d) { d.hide(); });
    // Hiding the dialog ends it without a save; what counts is that the detail form was made,
    // once.
    duploClique(1);
    EXPECT_EQ(detalhes, 1);
    lista->hide();
}

TEST_F(Apuracoes, TheLibraryFactoryMakesTheDetailFormOwnedByTheList)
{
    abre();
    // This calls the library's own factory and not the test's CriaDetalhe. The local name hides
    // the fixture's counter. The pointer leaves scope at the end of the test body, while the list
    // still lives in the fixture.
    auto detalhes = reinf::CriaApuracaoReinfDetalhes(*context, *lista);
    ASSERT_NE(detalhes, nullptr);
    EXPECT_EQ(detalhes->objectName(), "F_ApuracaoReinfDetalhes");
    EXPECT_EQ(detalhes->windowTitle(), QString::fromUtf8("Apuração Reinf Detalhes"));
    EXPECT_EQ(detalhes->parent(), lista.get());
    EXPECT_EQ(reinf::F_ApuracaoReinfDetalhes(*context), detalhes.get());
    lista->hide();
}

TEST_F(Apuracoes, AFailingSequenceReadKeepsTheNewMonthUnstoredWithItsMessage)
{
    abre();
    // Removed only after the list is open: the rows are already shown, and the missing sequence
    // matters first when a number is needed.
    sql("DELETE FROM main.ORA_SEQUENCE WHERE SEQUENCE_NAME = 'SQ_REINF_APURACAO'");
    // The number is taken when the month is stored: there the failure is said.
    bool abriu = false;
    quandoAbrir<F_ApuracaoTeste>([&](F_ApuracaoTeste& d) {
        abriu = true;
        digita(d.Edit_Inicio, "01/04/2024");
        clica(d.B_Grava);
        EXPECT_TRUE(d.isVisible());
        // The failed save leaves the dialog open, so the test must end it. Hiding it adds no
        // message, which keeps the check for a single text below exact.
        d.hide();
    });
    clica(lista->B_Novo);
    EXPECT_TRUE(abriu);
    EXPECT_EQ(script->texts(), QStringList{"Sequence kavro_fis.sq_reinf_apuracao não existe!"});
    // The failed insert must not linger: the table is back to browsing its two demo months, with
    // nothing left to write.
    EXPECT_EQ(lista->MainTable.State(), db::DataSetState::Browse);
    EXPECT_EQ(lista->MainTable.RecordCount(), 2);
    EXPECT_FALSE(lista->MainTable.UpdatesPending());
    lista->hide();
}

TEST_F(Apuracoes, TheListIsTheContextsMostRecentOne)
{
    abre();
    EXPECT_EQ(reinf::F_ApuracaoReinf(*context), lista.get());
    auto outra = forms::Create<TF_ApuracaoReinf>(*context);
    EXPECT_EQ(reinf::F_ApuracaoReinf(*context), outra.get());
    // With the newer list gone the context gives null, although the first list is still alive: it
    // does not fall back to an older one.
    outra.reset();
    EXPECT_EQ(reinf::F_ApuracaoReinf(*context), nullptr);
    lista->hide();
}

} // namespace
