#pragma once
// Two small list windows on the browse template, for the browse and filter tests: the demo
// companies (markers in the text, a standard grid to print, a record dialog behind the new,
// alter and delete buttons) and the accounting inconsistencies (a date column, in a grid view).
#include <gtest/gtest.h>

#include <functional>

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "QtPrinters.h"
#include "erpdb/DemoDatabase.h"
#include "erpdb/ErpFixture.h"
#include "erpdb/Routines.h"
#include "erpdb/Session.h"
#include "forms/TF_DetailGrid5.h"
#include "forms/TF_EntryGrid5.h"
#include "forms/TF_FiltroGlobal2.h"
#include "platform/db/DataSource.h"
#include "platform/db/Query.h"
#include "platform/ui/DbComboBox.h"
#include "platform/ui/DbCtrlGrid.h"
#include "platform/ui/DbEdit.h"
#include "platform/ui/DbGrid.h"
#include "platform/ui/DbNavigator.h"
#include "platform/ui/GridColumn.h"
#include "platform/ui/GridModel.h"
#include "platform/ui/GridView.h"
#include "platform/ui/Guard.h"
#include "shell/U_KAVRO.h"
#include "support/LibraryFixture.h"

namespace browse_forms {

/// The record dialog of one company, on the list's own row.
class F_EmpresaDetalhe : public forms::TF_DetailGrid5 {
public:
    F_EmpresaDetalhe(shell::LibraryContext& context, db::DataSource& empresa) : TF_DetailGrid5(context)
    {
        setObjectName("F_EmpresaDetalhe");
        setWindowTitle("Empresa");
        auto* layout = new QGridLayout(clientArea());
        auto edit = [&](const char* name, const char* field, const char* label, int row) {
            auto* e = new ui::DbEdit(clientArea());
            e->setObjectName(name);
            e->setDataSource(&empresa);
            e->setDataField(field);
            layout->addWidget(new QLabel(label, clientArea()), row, 0);
            layout->addWidget(e, row, 1);
            return e;
        };
        Edit_Razao = edit("Edit_Razao", "RAZAO_SOCIAL", "Razão social", 0);
        Edit_UF = edit("Edit_UF", "UF", "UF", 1);
        Edit_Razao->setFocus();
        resize(420, 160);
    }
    ~F_EmpresaDetalhe() override
    {
        Edit_Razao->setDataSource(nullptr);
        Edit_UF->setDataSource(nullptr);
    }
    ui::DbEdit* Edit_Razao;
    ui::DbEdit* Edit_UF;
};

inline const QString selectEmpresas = "SELECT * FROM (SELECT CODIGO_EMPRESA, RAZAO_SOCIAL, NOME_FANTASIA, CGC, "
                                      "CIDADE, UF FROM KAVRO_FIS.EMPRESA WHERE UF LIKE :UF)";

/// The list of companies: its own parameter UF (a LIKE pattern), the markers, a standard grid.
class F_Empresas : public forms::TF_EntryGrid5 {
public:
    explicit F_Empresas(shell::LibraryContext& context, bool imprimeGrade = true) : TF_EntryGrid5(context)
    {
        setObjectName("F_Empresas");
        setWindowTitle("Empresas");
        MainTable.SQL().Add(selectEmpresas);
        MainTable.SQL().Add("/* Clausula WHERE */");
        MainTable.SQL().Add("/* Clausula ORDER BY */");
        MainTable.SQL().Add("ORDER BY CODIGO_EMPRESA");
        MainTable.ParamByName("UF").setAsString("%");
        UPD_MainTable.InsertSQL().Add(
            "INSERT INTO KAVRO_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL, NOME_FANTASIA, CGC, CIDADE, UF) VALUES "
            "(:CODIGO_EMPRESA, :RAZAO_SOCIAL, :NOME_FANTASIA, :CGC, :CIDADE, :UF)");
        UPD_MainTable.ModifySQL().Add("UPDATE KAVRO_FIS.EMPRESA SET RAZAO_SOCIAL = :RAZAO_SOCIAL, UF = :UF "
                                      "WHERE CODIGO_EMPRESA = :OLD_CODIGO_EMPRESA");
        UPD_MainTable.DeleteSQL().Add("DELETE FROM KAVRO_FIS.EMPRESA WHERE CODIGO_EMPRESA = :OLD_CODIGO_EMPRESA");
        MainTable.AfterInsert = [](db::Dataset& ds) {
            ds.FieldByName("CODIGO_EMPRESA").setAsFloat(shell::ProximoSequencial("KAVRO_FIS.SQ_EMPRESA"));
            ds.FieldByName("CGC").setAsString("99.888.777/0001-66");
        };

        DBGrid1 = new ui::DbGrid(clientArea());
        DBGrid1->setObjectName("DBGrid1");
        DBGrid1->setDataSource(&DS_MainTable);
        auto* layout = new QVBoxLayout(clientArea());
        layout->setContentsMargins(4, 4, 4, 4);
        layout->addWidget(DBGrid1);
        if (imprimeGrade)
            Grid = DBGrid1;
        ui::connectGuarded(DBGrid1, &ui::DbGrid::titleClicked, this,
                           [this](ui::GridColumn* column) { CliqueTitulo(*column); });
        resize(760, 360);
    }
    ~F_Empresas() override { DBGrid1->setDataSource(nullptr); }

    void B_NovoClick() override
    {
        TF_EntryGrid5::B_NovoClick();
        ++novos;
        detalhe([this](F_EmpresaDetalhe& d) { d.NovoRegistro(MainTable); });
    }
    void B_AlteraClick() override
    {
        TF_EntryGrid5::B_AlteraClick();
        ++alteracoes;
        detalhe([this](F_EmpresaDetalhe& d) { d.AlteraRegistro(MainTable); });
    }
    void B_ExcluiClick() override
    {
        TF_EntryGrid5::B_ExcluiClick();
        ++exclusoes;
        detalhe([this](F_EmpresaDetalhe& d) { d.ExcluiRegistro(MainTable, true, 0); });
    }

    ui::DbGrid* DBGrid1;
    int novos = 0, alteracoes = 0, exclusoes = 0;

private:
    // The dialog edits the list's row; the list reads its query again afterwards.
    void detalhe(const std::function<void(F_EmpresaDetalhe&)>& operacao)
    {
        auto dialogo = forms::Create<F_EmpresaDetalhe>(context(), DS_MainTable);
        struct Recarrega {
            db::Query& q;
            ~Recarrega()
            {
                q.Close();
                q.Open();
            }
        } recarrega{MainTable};
        operacao(*dialogo);
    }
};

/// The accounting inconsistencies: a date column, shown in a grid view.
class F_Inconsistencias : public forms::TF_EntryGrid5 {
public:
    explicit F_Inconsistencias(shell::LibraryContext& context) : TF_EntryGrid5(context)
    {
        setObjectName("F_Inconsistencias");
        setWindowTitle("Inconsistências");
        MainTable.SQL().Add("SELECT CHAVE, DATA, ESPECIE, DOCUMENTO FROM KAVRO_FIS.INCONSISTENCIA_CONTABILIZACAO");
        MainTable.SQL().Add("/* Clausula WHERE */");
        MainTable.SQL().Add("/* Clausula ORDER BY */");
        MainTable.SQL().Add("ORDER BY DATA");
        View = new ui::GridView(clientArea());
        View->setObjectName("cxGrid1TableView1");
        View->addColumn("cxGrid1TableView1CHAVE", "CHAVE", "Chave").setWidth(90);
        View->addColumn("cxGrid1TableView1DATA", "DATA", "Data").setKind(ui::GridColumnKind::Date).setWidth(90);
        View->addColumn("cxGrid1TableView1ESPECIE", "ESPECIE", "Espécie").setWidth(120);
        View->addColumn("cxGrid1TableView1DOCUMENTO", "DOCUMENTO", "Documento").setWidth(160);
        View->setDataSource(&DS_MainTable);
        auto* layout = new QVBoxLayout(clientArea());
        layout->setContentsMargins(4, 4, 4, 4);
        layout->addWidget(View);
        cxGridTV = View;
        ui::connectGuarded(View, &ui::GridView::titleClicked, this,
                           [this](ui::GridColumn* column) { CliqueTituloCxGrid(*View, column); });
        resize(620, 320);
    }
    ~F_Inconsistencias() override { View->setDataSource(nullptr); }
    ui::GridView* View;
};

/// The library context over the demo database, and the helpers that drive the windows.
class BrowseFixture : public testing_support::LibraryFixture {
protected:
    BrowseFixture()
    {
        erpdb::fillDemoData(handle);
        attached();
    }

    // The host's session logs in as `user` (the permission flags are that user's).
    void entraComo(const std::string& user)
    {
        erpdb::SessionOptions options;
        options.user = user;
        options.clock = serverClock;
        erpdb::registerRoutines(handle, options);
    }
    std::string banco(const std::string& sqlText) { return erpdb::testing::scalar(handle, sqlText); }

    // Runs `steps` once a window of type W is shown and active (the one a modal loop opened).
    // A window still open long after is a failure, and is closed so that the test ends.
    template <typename W> void quandoAbrir(std::function<void(W&)> steps)
    {
        auto* timer = new QTimer(qApp);
        auto inicio = std::make_shared<int>(0);
        QObject::connect(timer, &QTimer::timeout, timer, [timer, steps, inicio] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* janela = dynamic_cast<W*>(w); janela && janela->isVisible()) {
                    timer->deleteLater();
                    timer->stop();
                    // A window with an owner counts as active while its owner is: wait for its own
                    // activation, so keys and focus go to it.
                    if (!QTest::qWaitForWindowActive(janela)
                        || !QTest::qWaitFor([janela] { return QApplication::activeWindow() == janela; }))
                        ADD_FAILURE() << "the window did not become active";
                    steps(*janela);
                    if (janela->isVisible()) {
                        ADD_FAILURE() << "the window is still open";
                        janela->hide();
                    }
                    return;
                }
            if (++*inicio > 1000) {
                ADD_FAILURE() << "no window opened";
                timer->deleteLater();
                timer->stop();
            }
        });
        timer->start(10);
    }
    void tecla(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QWidget* alvo = QApplication::focusWidget() ? QApplication::focusWidget() : QApplication::activeWindow();
        ASSERT_NE(alvo, nullptr) << "no window has the focus; key " << key << " modal "
                                 << (QApplication::activeModalWidget()
                                         ? QApplication::activeModalWidget()->objectName().toStdString()
                                         : "-");
        QTest::keyClick(alvo, key, modifiers);
    }
    // Gives `janela` the focus back (a closed modal window leaves none offscreen), on `controle`.
    static void volta(QWidget* janela, QWidget* controle)
    {
        janela->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(janela));
        controle->setFocus(Qt::OtherFocusReason);
        QApplication::processEvents();
    }
    static void clica(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center()); }

    // Types `texto` into the cell of `campo` (no regard to case) in view row `linha`, an empty
    // text clearing it, and leaves the cell with `fim`.
    static void digitaCelula(ui::GridView& g, int linha, const QString& campo, const QString& texto,
                             Qt::Key fim = Qt::Key_Tab)
    {
        int coluna = 0;
        for (; coluna < g.ColumnCount(); ++coluna)
            if (g.Columns(coluna).FieldName().compare(campo, Qt::CaseInsensitive) == 0)
                break;
        ASSERT_LT(coluna, g.ColumnCount()) << campo.toStdString();
        QTableView* t = g.tableView();
        const QModelIndex cell = g.model()->index(linha, coluna);
        t->setFocus();
        t->setCurrentIndex(cell);
        t->edit(cell);
        QApplication::processEvents();
        auto* editor = QApplication::focusWidget();
        ASSERT_NE(editor, nullptr);
        if (auto* linhaEdit = qobject_cast<QLineEdit*>(editor))
            linhaEdit->selectAll();
        if (!texto.isEmpty())
            QTest::keyClicks(editor, texto);
        else
            QTest::keyClick(editor, Qt::Key_Delete);
        QTest::keyClick(editor, fim);
        QApplication::processEvents();
    }
    // Chooses `texto` in a drop-down list with the keyboard, as the user would.
    static void escolhe(QComboBox* combo, const QString& texto)
    {
        combo->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(combo, Qt::Key_Home);
        for (int i = 0; i < combo->count() && combo->currentText() != texto; ++i)
            QTest::keyClick(combo, Qt::Key_Down);
        ASSERT_EQ(combo->currentText(), texto);
    }
    // Types `texto` into a value editor after clicking it.
    static void digita(ui::DbEdit* edit, const QString& texto)
    {
        QTest::mouseClick(edit, Qt::LeftButton, {}, edit->rect().center());
        edit->setFocus(Qt::MouseFocusReason);
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, texto);
    }

    struct Linha {
        QString conector, campo, operador, valor1, valor2;
    };
    // Adds criterion rows through the navigator and the editors; the navigator inserts above the
    // current row, so the rows go in from the last.
    static void preenche(forms::TF_FiltroGlobal2& f, const std::vector<Linha>& linhas)
    {
        for (auto it = linhas.rbegin(); it != linhas.rend(); ++it) {
            if (f.Q_Criterio.RecordCount() > 0)
                f.Q_Criterio.First();
            clica(f.DBNavigator1->nbInsert);
            if (!it->conector.isEmpty())
                escolhe(f.DBComboBox3, it->conector);
            escolhe(f.DBComboBox1, it->campo);
            escolhe(f.DBComboBox2, it->operador);
            if (!it->valor1.isEmpty())
                digita(f.DBEdit1, it->valor1);
            if (!it->valor2.isEmpty())
                digita(f.DBEdit2, it->valor2);
        }
    }
    // The criterion rows of a criteria table, as "CONECTOR|CAMPO|OPERADOR|VALOR1|VALOR2".
    static QStringList linhasDe(db::Dataset& criterios)
    {
        QStringList linhas;
        if (!criterios.Active())
            return linhas;
        for (int r = 0; r < criterios.RecordCount(); ++r) {
            QStringList campos;
            for (int c = 0; c < criterios.FieldCount(); ++c)
                campos << criterios.recordValue(r, c).toString().trimmed();
            linhas << campos.join('|');
        }
        return linhas;
    }
    // The values of `field` in the list's rows, in order.
    static QStringList valores(db::Dataset& lista, const QString& field)
    {
        QStringList v;
        const int i = lista.FieldByName(field).Index();
        for (int r = 0; r < lista.RecordCount(); ++r)
            v << lista.recordValue(r, i).toString(lista.formatSettings());
        return v;
    }
};

} // namespace browse_forms
