// The data-aware editors: shown from the field, typed text written before a post or on leaving.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QAbstractItemView>
#include <QClipboard>
#include <QMimeData>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include "platform/core/Errors.h"
#include "platform/core/TDateTime.h"
#include "platform/db/DataSource.h"
#include "platform/db/Field.h"
#include "platform/db/MemDataset.h"
#include "platform/ui/Application.h"
#include "platform/ui/DbComboBox.h"
#include "platform/ui/DbCurrencyEdit.h"
#include "platform/ui/DbDateEdit.h"
#include "platform/ui/DbEdit.h"
#include "platform/ui/DbLookupCombo.h"
#include "platform/ui/DbMemo.h"
#include "support/QtApp.h"
#include "support/ScriptedDialogs.h"

namespace {

// Binds five editors in one window to a single-record table, with a second table serving as the
// lookup list, and checks how values pass between screen and field. Typing puts the record into
// edit state while the text waits in the editor; a post or a change of focus converts and writes
// it, and a cancel restores the stored value. Drop-down choices and the date buttons write at
// once. The fixture fills the tables, binds the editors and waits for the window to be active,
// because the typing tests depend on keyboard focus. Error messages raised while leaving an editor
// are read from the scripted dialogs.
class DbEditors : public testing_support::QtFixture {
protected:
    DbEditors()
    {
        dados.addFieldDef("NOME", db::FieldType::String, 10);
        dados.addFieldDef("DATA", db::FieldType::Date);
        dados.addFieldDef("VALOR", db::FieldType::Float);
        dados.addFieldDef("OBS", db::FieldType::Memo);
        dados.addFieldDef("UF", db::FieldType::String, 2);
        dados.CreateDataSet();
        // The one record the tests start from. OBS is left unset, so the memo begins empty.
        dados.Append();
        dados.FieldByName("NOME").setAsString("Kavro");
        dados.FieldByName("DATA").setAsDateTime(core::EncodeDate(2026, 12, 15));
        dados.FieldByName("VALOR").setAsFloat(1234.5);
        dados.FieldByName("UF").setAsString("SP");
        dados.Post();

        ufs.addFieldDef("SIGLA", db::FieldType::String, 2);
        ufs.addFieldDef("NOME", db::FieldType::String, 20);
        ufs.CreateDataSet();
        // The order is relied on later: GO stands above SP, so one Up key from SP chooses GO.
        for (auto [sigla, nome] : {std::pair{"GO", "Goiás"}, {"SP", "São Paulo"}}) {
            ufs.Append();
            ufs.FieldByName("SIGLA").setAsString(sigla);
            ufs.FieldByName("NOME").setAsString(nome);
            ufs.Post();
        }

        auto* layout = new QVBoxLayout(&janela);
        // Only the first pair spells out its type; the rest convert to it, which lets the date and
        // currency editors be bound through their DbEdit base.
        for (auto [editor, campo] :
             {std::pair<ui::DbEdit*, const char*>{&nome, "NOME"}, {&data, "DATA"}, {&valor, "VALOR"}}) {
            editor->setParent(&janela);
            editor->setDataSource(&source);
            editor->setDataField(campo);
            layout->addWidget(editor);
        }
        obs.setParent(&janela);
        obs.setDataSource(&source);
        obs.setDataField("OBS");
        layout->addWidget(&obs);
        uf.setParent(&janela);
        // The list side is described before the field is bound: UF stores the key found in SIGLA,
        // while the user sees NOME.
        uf.setListSource(&ufSource);
        uf.setKeyField("SIGLA");
        uf.setListField("NOME");
        uf.setDataSource(&source);
        uf.setDataField("UF");
        layout->addWidget(&uf);
        janela.show();
        janela.activateWindow();
        // Focus changes need an active window, and writing on leaving rests on them. EXPECT is
        // used because the fatal ASSERT macros cannot be used in a constructor.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&janela));
    }
    ~DbEditors() override
    {
        for (QObject* child : janela.children())
            if (child->isWidgetType())
                static_cast<QWidget*>(child)->setParent(nullptr);
    }
    // Ctrl+A selects the old text so the typed keys replace it rather than add to it. Nothing here
    // commits the text: the caller must post or move the focus.
    void typeInto(QWidget* editor, const QString& text)
    {
        editor->setFocus();
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(editor, text);
    }

    // The application takes ownership of the dialogs through the unique_ptr; this raw pointer
    // stays behind to read the messages. It must be declared before app, whose initializer uses
    // it.
    testing_support::ScriptedDialogs* script = new testing_support::ScriptedDialogs;
    ui::Application app{std::unique_ptr<ui::Dialogs>(script)};
    // The tables come before the sources and the sources before the editors, so destruction runs
    // from the editors back to the data.
    db::MemDataset dados, ufs;
    db::DataSource source{&dados}, ufSource{&ufs};
    QWidget janela;
    ui::DbEdit nome;
    ui::DbDateEdit data;
    ui::DbCurrencyEdit valor;
    ui::DbMemo obs;
    ui::DbLookupCombo uf;
};

TEST_F(DbEditors, ShowTheFieldsOfTheCurrentRecord)
{
    EXPECT_EQ(nome.text(), "Kavro");
    EXPECT_EQ(data.text(), "15/12/2026");
    // 1234.5 is shown with a thousands point, a decimal comma and two decimals.
    EXPECT_EQ(valor.text(), "1.234,50");
    EXPECT_EQ(uf.currentText(), "São Paulo");
    // Filling the editors from the record must not count as typing, or merely opening a form would
    // start an edit.
    EXPECT_EQ(dados.State(), db::DataSetState::Browse);
}

TEST_F(DbEditors, TypingEditsTheRecordAndThePostWritesTheText)
{
    typeInto(&nome, "Nova");
    EXPECT_EQ(dados.State(), db::DataSetState::Edit);
    // Moving on to the amount takes the focus from the name, so the name is written on leaving and
    // the memo is the one still focused at the post.
    typeInto(&valor, "2.500,75");
    typeInto(&data, "01/02/2027");
    obs.setFocus();
    QTest::keyClicks(&obs, "linha 1");
    QTest::keyClick(&obs, Qt::Key_Return);
    QTest::keyClicks(&obs, "linha 2");
    dados.Post(); // the editors with the focus never left still write their text
    EXPECT_EQ(dados.FieldByName("NOME").AsString(), "Nova");
    // The point in 2.500,75 groups thousands and the comma marks decimals, giving 2500.75.
    EXPECT_DOUBLE_EQ(dados.FieldByName("VALOR").AsFloat(), 2500.75);
    EXPECT_EQ(dados.FieldByName("DATA").AsDateTime(), core::EncodeDate(2027, 2, 1));
    // Return enters a line break in the memo, stored as a single newline character.
    EXPECT_EQ(dados.FieldByName("OBS").AsString(), "linha 1\nlinha 2");
}

TEST_F(DbEditors, AMemoWithAMaximumLengthDropsWhatIsTypedOrPastedBeyondIt)
{
    obs.setMaxLength(10);
    obs.setFocus();
    // Eight characters leave room for two, so the paste of 123456 is cut to 12 and the z that
    // follows finds no room.
    QTest::keyClicks(&obs, "abcdefgh");
    auto* colado = new QMimeData;
    colado->setText("123456");
    // The clipboard takes ownership of the mime data, so the test does not delete it.
    QApplication::clipboard()->setMimeData(colado);
    obs.paste();
    QTest::keyClicks(&obs, "z");
    EXPECT_EQ(obs.toPlainText(), "abcdefgh12");
    // Typed in the middle of a full memo: nothing moves.
    obs.moveCursor(QTextCursor::Start);
    // An insertion at the start could also have kept ten characters by pushing the final 2 out;
    // the limit must refuse the new character instead.
    QTest::keyClicks(&obs, "X");
    EXPECT_EQ(obs.toPlainText(), "abcdefgh12");
    dados.Post();
    EXPECT_EQ(dados.FieldByName("OBS").AsString(), "abcdefgh12");
}

TEST_F(DbEditors, LeavingAnEditorWritesItsText)
{
    typeInto(&nome, "Saiu");
    valor.setFocus();
    // Lets pending events run before the field is read. No post is made, so the value can only
    // have come from leaving the editor.
    QApplication::processEvents();
    EXPECT_EQ(dados.FieldByName("NOME").AsString(), "Saiu");
}

TEST_F(DbEditors, AnEmptyDateOrAmountClearsTheField)
{
    // The casts give the list one element type, as the two editors are of different classes.
    for (ui::DbEdit* editor : {static_cast<ui::DbEdit*>(&data), static_cast<ui::DbEdit*>(&valor)}) {
        editor->setFocus();
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(editor, Qt::Key_Delete);
    }
    dados.Post();
    // Empty text must be stored as null, not as 0 or some default date.
    EXPECT_TRUE(dados.FieldByName("DATA").IsNull());
    EXPECT_TRUE(dados.FieldByName("VALOR").IsNull());
}

TEST_F(DbEditors, ATextThatIsNoDateStopsThePostAndStaysForCorrection)
{
    typeInto(&data, "31/02/2027");
    // 31 February matches the date form but is no real day. The post must fail as a whole, leaving
    // the record in edit state and the text on screen.
    EXPECT_THROW(dados.Post(), core::Error);
    EXPECT_EQ(dados.State(), db::DataSetState::Edit);
    EXPECT_EQ(data.text(), "31/02/2027");
    // Typing over the refused text is enough to recover: the next post converts the new text and
    // goes through.
    typeInto(&data, "28/02/2027");
    dados.Post();
    EXPECT_EQ(dados.FieldByName("DATA").AsDateTime(), core::EncodeDate(2027, 2, 28));
}

TEST_F(DbEditors, CancelBringsTheStoredValuesBack)
{
    // The word has ten characters, exactly the size of NOME, so the length limit plays no part in
    // the result.
    typeInto(&nome, "Descartado");
    dados.Cancel();
    EXPECT_EQ(nome.text(), "Kavro");
    // Checking the field as well as the editor shows that the waiting text was not written during
    // the cancel.
    EXPECT_EQ(dados.FieldByName("NOME").AsString(), "Kavro");
}

TEST_F(DbEditors, TheLookupComboStoresTheChosenKey)
{
    uf.setFocus();
    QTest::keyClick(&uf, Qt::Key_Up); // "Goiás", the entry above
    // The choice reaches the field before any post or loss of focus. The field gets the key GO
    // while the combo shows the name.
    EXPECT_EQ(dados.FieldByName("UF").AsString(), "GO");
    EXPECT_EQ(uf.EditValue(), core::Variant("GO"));
    dados.Post();
    dados.Edit();
    // A change made by code while the record is being edited must show too, translated from key to
    // name.
    dados.FieldByName("UF").setAsString("SP");
    EXPECT_EQ(uf.currentText(), "São Paulo");
}

TEST_F(DbEditors, AnUnboundLookupComboHoldsItsValueAndAChoiceMovesTheList)
{
    // No data source or field is given, only the list, so the combo itself has to keep the value.
    ui::DbLookupCombo livre(&janela);
    livre.setListSource(&ufSource);
    livre.setKeyField("SIGLA");
    livre.setListField("NOME");
    livre.show();
    // Puts the list on GO, so that setting SP next can prove the list's own record stays put.
    ufs.First();
    livre.setEditValue(core::Variant("SP"));
    EXPECT_EQ(livre.currentText(), "São Paulo");
    EXPECT_EQ(ufs.FieldByName("SIGLA").AsString(), "GO"); // setting the value does not move the list
    int escolhas = 0;
    QObject::connect(&livre, &ui::DbLookupCombo::valueChanged, [&] { ++escolhas; });
    livre.setFocus();
    // Up goes from SP to GO, where the list already stands; only the Down that follows shows that
    // a choice by the user moves the list to its record.
    QTest::keyClick(&livre, Qt::Key_Up);
    EXPECT_EQ(livre.EditValue(), core::Variant("GO"));
    EXPECT_EQ(escolhas, 1);
    QTest::keyClick(&livre, Qt::Key_Down);
    EXPECT_EQ(ufs.FieldByName("SIGLA").AsString(), "SP");
    EXPECT_EQ(livre.currentText(), "São Paulo");
    EXPECT_EQ(escolhas, 2);
    EXPECT_EQ(dados.State(), db::DataSetState::Browse); // no field of anyone's was touched
    // RS is not in the list, so no entry can be selected for it.
    livre.setEditValue(core::Variant("RS"));
    EXPECT_EQ(livre.currentIndex(), -1);
    // Detaches the local combo from the list while both still exist.
    livre.setListSource(nullptr);
}

TEST_F(DbEditors, AReadOnlyFieldCannotBeTyped)
{
    dados.FieldByName("NOME").setReadOnly(true);
    nome.setDataField("NOME");
    EXPECT_TRUE(nome.isReadOnly());
    typeInto(&nome, "x");
    EXPECT_EQ(nome.text(), "Kavro");
    // The refused key must not even start an edit; otherwise the user would be left with a changed
    // state and no change.
    EXPECT_EQ(dados.State(), db::DataSetState::Browse);
}

TEST_F(DbEditors, ADateEditShowsItsDisplayFormatUntilTypedAndValidatesTheTypedText)
{
    data.setDisplayFormat("mmmm/yyyy");
    EXPECT_EQ(data.text(), "dezembro/2026");
    QStringList vistos;
    // The handler runs after the text is converted and written, which is why it can read the new
    // date from the field and replace it.
    data.OnValidate = [&](const QString& typed) {
        // The field already holds the typed date: the handler may change it.
        vistos << typed + "=" + dados.FieldByName("DATA").AsString();
        // Moves any date typed in February to the first of the month, so the stored date ends up
        // differing from the typed one.
        dados.FieldByName("DATA").setAsDateTime(core::EncodeDate(2027, 2, 1));
    };
    // Gaining the focus swaps the display format for the typing format; the month name returns
    // once the editor is left.
    data.setFocus();
    QApplication::processEvents();
    EXPECT_EQ(data.text(), "15/12/2026"); // typing is in the short date form
    QTest::keyClick(&data, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(&data, "03/02/2027");
    nome.setFocus();
    QApplication::processEvents();
    // One entry with the same date on both sides: a single call, made when the field already held
    // 3 February.
    EXPECT_EQ(vistos, QStringList{"03/02/2027=03/02/2027"});
    EXPECT_EQ(dados.FieldByName("DATA").AsDateTime(), core::EncodeDate(2027, 2, 1));
    // The editor shows the handler's 1 February through the display format, so a value changed
    // during validation is reread.
    EXPECT_EQ(data.text(), "fevereiro/2027");

    // A text that is no date stays typed, with the conversion error, and validates nothing.
    typeInto(&data, "31/02/2027");
    nome.setFocus();
    QApplication::processEvents();
    // The count stays at 1 because the conversion fails before the handler is reached.
    EXPECT_EQ(vistos.size(), 1);
    EXPECT_EQ(data.text(), "31/02/2027");
    // Leaving happens inside event handling, with no caller to catch an exception, so the error
    // arrives as a dialog here, whereas Post throws it.
    EXPECT_EQ(script->texts().value(0), "'31/02/2027' não é uma data válida");
}

TEST_F(DbEditors, TheTodayAndClearButtonsOfADateEditWriteAsIfTyped)
{
    QStringList vistos;
    data.OnValidate = [&](const QString& typed) { vistos << typed; };
    // Replaces the clock with a fixed day, so the expected date does not depend on when the test
    // runs.
    data.Today = [] { return core::EncodeDate(2027, 5, 20); };
    // Finds the button through its action, since the date edit exposes the actions and not the
    // buttons. The cast on the null result gives both returns the same type, which the lambda
    // needs.
    const auto botao = [this](QAction* acao) {
        for (QToolButton* b : data.findChildren<QToolButton*>())
            if (b->defaultAction() == acao)
                return b;
        return static_cast<QToolButton*>(nullptr);
    };
    ASSERT_NE(botao(data.todayAction()), nullptr);
    ASSERT_NE(botao(data.clearAction()), nullptr);
    QTest::mouseClick(botao(data.todayAction()), Qt::LeftButton);
    EXPECT_EQ(dados.FieldByName("DATA").AsDateTime(), core::EncodeDate(2027, 5, 20));
    EXPECT_EQ(data.text(), "20/05/2027");
    QTest::mouseClick(botao(data.clearAction()), Qt::LeftButton);
    EXPECT_TRUE(dados.FieldByName("DATA").IsNull());
    EXPECT_EQ(data.text(), "");
    // Both buttons call the handler with the text they leave, which for clearing is the empty
    // string.
    EXPECT_EQ(vistos, (QStringList{"20/05/2027", ""}));

    // A field that cannot change keeps its value.
    dados.Cancel();
    // The cancel has brought back 15/12/2026, so a clear that got through would be visible as a
    // null field.
    dados.FieldByName("DATA").setReadOnly(true);
    QTest::mouseClick(botao(data.clearAction()), Qt::LeftButton);
    EXPECT_EQ(dados.FieldByName("DATA").AsDateTime(), core::EncodeDate(2026, 12, 15));
    // A refused click must not call the handler either; the count stays at the two earlier calls.
    EXPECT_EQ(vistos.size(), 2);
}

// A control's enabling is its form's alone: the states its dataset goes through, a read-only field
// and a list read again never switch on a drop-down list the form switched off. A field that
// cannot change makes an enabled list read-only instead: it opens not and keys choose nothing.
TEST_F(DbEditors, TheFormsEnablingOfADropDownListHoldsThroughItsDatasetsStates)
{
    // A combo with fixed items on the same field, so both kinds of list go through the same steps.
    ui::DbComboBox fixa(&janela);
    fixa.setItems({"GO", "SP"});
    fixa.setDataSource(&source);
    fixa.setDataField("UF");
    fixa.show();
    // The steps run in this order and build on each other: post closes the edit begun before it,
    // and the later ones start from browse state.
    const std::vector<std::pair<const char*, std::function<void()>>> estados = {
        {"edit", [&] { dados.Edit(); }},
        {"post", [&] { dados.Post(); }},
        {"edit and cancel",
         [&] {
             dados.Edit();
             dados.Cancel();
         }},
        {"list changed",
         [&] {
             // Appending makes the lookup read its list again. The step runs once per control, so
             // two RS records end up after SP, leaving GO directly above it.
             ufs.Append();
             ufs.FieldByName("SIGLA").setAsString("RS");
             ufs.FieldByName("NOME").setAsString("Rio Grande do Sul");
             ufs.Post();
         }},
        {"field read-only and back",
         [&] {
             dados.FieldByName("UF").setReadOnly(true);
             // The edit starts while the field is read-only, so the state change is announced with
             // the flag on; the flag is lifted before the post.
             dados.Edit();
             dados.FieldByName("UF").setReadOnly(false);
             dados.Post();
         }},
    };
    for (QComboBox* lista : std::initializer_list<QComboBox*>{&uf, &fixa}) {
        lista->setEnabled(false);
        for (const auto& [nome, muda] : estados) {
            SCOPED_TRACE(std::string(lista == &uf ? "lookup " : "combo ") + nome);
            // Checked after each single step, so the trace names the one that switched the list
            // on.
            muda();
            EXPECT_FALSE(lista->isEnabled());
        }
        lista->setEnabled(true);
    }

    // Enabled, on a field that cannot change: read-only.
    dados.FieldByName("UF").setReadOnly(true);
    for (QComboBox* lista : std::initializer_list<QComboBox*>{&uf, &fixa}) {
        SCOPED_TRACE(lista == &uf ? "lookup" : "combo");
        EXPECT_TRUE(lista->isEnabled());
        lista->setFocus();
        QTest::mouseClick(lista, Qt::LeftButton);
        EXPECT_FALSE(lista->view()->isVisible());
        // Up, Home and G would each lead from SP to GO if they were obeyed, so an unchanged SP
        // shows they were ignored.
        for (Qt::Key tecla : {Qt::Key_Up, Qt::Key_Down, Qt::Key_Home, Qt::Key_G})
            QTest::keyClick(lista, tecla);
        EXPECT_EQ(dados.FieldByName("UF").AsString(), "SP");
        EXPECT_EQ(dados.State(), db::DataSetState::Browse);
    }
    EXPECT_TRUE(uf.ReadOnly());
    EXPECT_TRUE(fixa.ReadOnly());
    dados.FieldByName("UF").setReadOnly(false);
    // The flag is followed without binding again, and the key press below must then choose GO
    // normally.
    EXPECT_FALSE(uf.ReadOnly());
    uf.setFocus();
    QTest::keyClick(&uf, Qt::Key_Up);
    EXPECT_EQ(dados.FieldByName("UF").AsString(), "GO");
    // The local combo lets go of the shared source before the test ends.
    fixa.setDataSource(nullptr);
}

// A date edit its form made read-only takes no date from its buttons either.
TEST_F(DbEditors, AReadOnlyDateEditsButtonsWriteNothing)
{
    // Here the editor is read-only while the field stays writable, so the buttons have to respect
    // the editor's own switch.
    data.setReadOnly(true);
    for (QAction* acao : {data.todayAction(), data.clearAction()})
        for (QToolButton* b : data.findChildren<QToolButton*>())
            if (b->defaultAction() == acao)
                QTest::mouseClick(b, Qt::LeftButton);
    EXPECT_EQ(dados.FieldByName("DATA").AsDateTime(), core::EncodeDate(2026, 12, 15));
    EXPECT_EQ(dados.State(), db::DataSetState::Browse);
    EXPECT_EQ(data.text(), "15/12/2026");
}

TEST_F(DbEditors, ANumberFieldTakesOnlyWhatItsColumnCanHold)
{
    db::MemDataset numeros;
    // The last two arguments are precision and scale: ten digits and no decimals here, seven
    // digits with two decimals on the next line.
    numeros.addFieldDef("CODIGO", db::FieldType::LargeInt, 0, 10, 0); // NUMBER(10)
    numeros.addFieldDef("VALOR", db::FieldType::Float, 0, 7, 2); // NUMBER(7,2)
    numeros.addFieldDef("QTDE", db::FieldType::Word);
    numeros.addFieldDef("TAXA", db::FieldType::Float); // NUMBER: any digits
    numeros.CreateDataSet();
    // Gives the editors one record with empty fields to work on.
    numeros.Append();
    numeros.Post();
    db::DataSource fonte{&numeros};
    ui::DbEdit codigo, valor, qtde, taxa;
    ui::DbCurrencyEdit moeda;
    // VALOR appears twice, once under the plain editor and once under the currency editor, to
    // compare their input rules on one column.
    const std::pair<ui::DbEdit*, const char*> editores[] = {{&codigo, "CODIGO"},
                                                            {&valor, "VALOR"},
                                                            {&qtde, "QTDE"},
                                                            {&taxa, "TAXA"},
                                                            {&moeda, "VALOR"}};
    for (auto [editor, campo] : editores) {
        editor->setParent(&janela);
        editor->setDataSource(&fonte);
        editor->setDataField(campo);
        // Giving a widget a new parent hides it, so it has to be shown again before it can take
        // the focus.
        editor->show();
    }
    struct Caso {
        const char* nome;
        ui::DbEdit* editor;
        const char* digitado;
        const char* fica;
    };
    // Refused characters are skipped one by one and the rest kept: 12,5 loses only its comma and
    // becomes 125. Extra decimals are cut, not rounded, so 12,345 gives 12,34. NUMBER(7,2) leaves
    // 7 - 2 = 5 whole digits, so 1234567 stops at 12345.
    const Caso casos[] = {
        {"letters are dropped", &codigo, "107a", "107"},
        {"no decimals in a whole number", &codigo, "12,5", "125"},
        {"the column's ten digits", &codigo, "123456789012", "1234567890"},
        {"a sign", &codigo, "-42", "-42"},
        {"two decimals", &valor, "12,345", "12,34"},
        {"a point is the decimal comma", &valor, "3.5", "3,5"},
        {"five whole digits", &valor, "1234567", "12345"},
        {"no sign where the kind has none", &qtde, "-7x", "7"},
        {"any digits where the column declares none", &taxa, "0,000125", "0,000125"},
        {"thousands as the currency edit shows them", &moeda, "1.234,56", "1.234,56"},
        {"no letters in an amount either", &moeda, "9e9", "99"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        typeInto(c.editor, c.digitado);
        EXPECT_EQ(c.editor->text(), QString::fromLatin1(c.fica));
    }
    // What stays is written as typed; an editor that checks the text itself takes any.
    typeInto(&codigo, "107a");
    typeInto(&valor, "3.5");
    numeros.Post();
    EXPECT_EQ(numeros.FieldByName("CODIGO").AsLargeInt(), 107);
    // The typed point became a comma in the editor, and that comma is read back as the decimal
    // mark: 3,5 is stored as 3.5.
    EXPECT_DOUBLE_EQ(numeros.FieldByName("VALOR").AsFloat(), 3.5);
    // Input is filtered while typing, so no conversion error was left to report on leaving or
    // posting.
    EXPECT_TRUE(script->texts().isEmpty());
    // Switching the filter off lets the letter through; judging the text is then up to the
    // editor's user.
    codigo.setNumericInput(false);
    typeInto(&codigo, "107a");
    EXPECT_EQ(codigo.text(), "107a");
    // The window outlives these local editors, so they are taken off it and off the local source
    // by hand.
    for (auto [editor, campo] : editores) {
        editor->setDataSource(nullptr);
        editor->setParent(nullptr);
    }
}

TEST_F(DbEditors, AValueTheFieldRefusesNamesItByItsCaption)
{
    db::MemDataset numeros;
    numeros.addFieldDef("CODIGO_ENTIDADE", db::FieldType::LargeInt, 0, 10, 0);
    numeros.CreateDataSet();
    numeros.Append();
    // With a display label set, the message must use it and not the column name.
    numeros.FieldByName("CODIGO_ENTIDADE").setDisplayLabel(QString::fromUtf8("Responsável"));
    try {
        // A lone minus sign has to be accepted while -42 is being typed, so a field can be handed
        // this text and must refuse it itself.
        numeros.FieldByName("CODIGO_ENTIDADE").setAsString("-");
        // Reached only if the value was accepted. It records a failure without throwing, so the
        // catch below does not swallow it.
        ADD_FAILURE() << "taken";
    } catch (const std::exception& e) {
        EXPECT_EQ(QString::fromUtf8(e.what()),
                  QString::fromUtf8("'-' não é um valor válido para o campo 'Responsável'"));
    }
}

} // namespace
