#pragma once
// Driving the lookup dialogs in tests: a fixture over the demo data, a run inside the modal loop,
// typing and Enter in the search box, a click on a column title.
#include <gtest/gtest.h>

#include <functional>

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include "erpdb/DemoDatabase.h"
#include "forms/TF_Global_Form5.h"
#include "platform/db/Dataset.h"
#include "platform/ui/DbGrid.h"
#include "platform/ui/GridColumn.h"
#include "support/LibraryFixture.h"

namespace pesquisa_teste {

/// Runs `steps` once `form` is shown and active; a form still open long after is a failure and
/// is closed, so that the test ends.
inline void naTela(QWidget* form, std::function<void()> steps)
{
    QTimer::singleShot(0, form, [form, steps] {
        // The offscreen platform keeps a hidden window as its focus window, so showing it again
        // activates nothing: activate it as a window system would.
        if (QApplication::activeWindow() != form)
            QApplication::setActiveWindow(form);
        if (!QTest::qWaitForWindowActive(form) || QApplication::activeWindow() != form)
            ADD_FAILURE() << "the dialog did not become active";
        steps();
    });
    QTimer::singleShot(15000, form, [form] {
        if (form->isVisible()) {
            ADD_FAILURE() << "the dialog is still open";
            form->hide();
        }
    });
}

/// Types `text` as keys; keyClicks knows only ASCII, the others go as a key with their text.
inline void digita(QWidget* widget, const QString& text)
{
    for (const QChar c : text)
        if (c.unicode() < 0x80)
            QTest::keyClick(widget, c.toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key(c.toUpper().unicode()), QString(c), {});
}

/// Replaces the text of the search box by `text`, typed, and presses Enter there.
inline void pesquisa(QLineEdit* box, const QString& text)
{
    box->setFocus();
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Backspace);
    digita(box, text);
    QTest::keyClick(box, Qt::Key_Return);
}

/// Clicks the title of the column at `section`.
inline void clicaTitulo(QTableView* table, int section)
{
    QHeaderView* header = table->horizontalHeader();
    const int x = header->sectionViewportPosition(section) + header->sectionSize(section) / 2;
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
}

/// Clicks the title of the column of `grid` on `campo`.
inline void clicaTitulo(ui::DbGrid* grid, const QString& campo)
{
    for (int i = 0; i < grid->ColumnCount(); ++i)
        if (grid->Columns(i).FieldName() == campo)
            return clicaTitulo(grid->tableView(), i);
    ADD_FAILURE() << "no column " << campo.toStdString();
}

/// The first column of every row of `dados`, in order, joined by commas; the first row is
/// current afterwards.
inline QString codigos(db::Dataset& dados)
{
    QStringList out;
    for (dados.First(); !dados.Eof(); dados.Next())
        out << dados.Fields(0).AsString();
    dados.First();
    return out.join(',');
}

/// A fresh library context over the demo data, with one dialog `dlg` of kind Form on it.
template <typename Form> class PesquisaFixture : public testing_support::LibraryFixture {
public:
    PesquisaFixture()
    {
        erpdb::fillDemoData(handle);
        attached();
        dlg = forms::Create<Form>(*context);
    }
    ~PesquisaFixture() override { dlg.reset(); }

    void naTela(std::function<void()> steps) { pesquisa_teste::naTela(dlg.get(), std::move(steps)); }
    QString codigos() { return pesquisa_teste::codigos(dlg->Query); }

    forms::FormPtr<Form> dlg;
};

} // namespace pesquisa_teste
