// The translation dispatcher and the per-form translation tables.
#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QPushButton>

#include "platform/ui/Translation.h"
#include "support/QtApp.h"

namespace {

// Checks that form texts follow the language held by a dispatcher. The table gives its texts in
// the order Portuguese, Spanish, English, which are languages 1, 2 and 3, and its keys are object
// names: the form's own key sets the window title, a ".toolTip" suffix sets the tooltip, and a key
// that fits no object, such as IDS_0, is read through text(). The form below carries those names,
// so a FormTranslation built on it fills the widgets at once and again on a language change.
std::vector<ui::TranslatedText> table()
{
    return {
        {"IDS_0", {"Deseja excluir registro?", "Desea borrar el registro?", "Do you delete record?"}},
        {"Form", {"Cadastro", "Registro", "Record"}},
        {"B_Sair", {"&Sair", "&Salir", "E&xit"}},
        {"B_Sair.toolTip", {"Fechar a tela", "", "Close the window"}},
        {"Sair1", {"&Sair", "&Salir", "E&xit"}},
        {"L_Nome", {"Nome", "", "Name"}},
    };
}

// The default member initialisers run before the constructor body, so the widgets exist when they
// get their names. The names must be set before a FormTranslation is built, since they are what
// ties a widget to its row.
struct Form : QWidget {
    Form()
    {
        setObjectName("Form");
        button->setObjectName("B_Sair");
        action->setObjectName("Sair1");
        label->setObjectName("L_Nome");
        other->setObjectName("B_Outro");
        other->setText("&Outro");
    }
    QPushButton* button = new QPushButton(this);
    QPushButton* other = new QPushButton(this);
    QLabel* label = new QLabel(this);
    QAction* action = new QAction(this);
};

TEST(Translation, LanguageOutsideTheThreeBecomesPortuguese)
{
    ui::LangDispatcher dispatcher;
    EXPECT_EQ(dispatcher.ActiveLanguage(), 1);
    int changes = 0;
    QObject::connect(&dispatcher, &ui::LangDispatcher::languageChanged, [&] { ++changes; });
    // Counting from the initial 1: 3, then 0 read as 1, then 2, then 4 read as 1 are four changes.
    // The -1 is also read as 1, which is already active, so it emits nothing, and the closing 2 is
    // the fifth.
    for (int language : {3, 0, 2, 4, -1, 2}) {
        dispatcher.setActiveLanguage(language);
        EXPECT_EQ(dispatcher.ActiveLanguage(), language >= 1 && language <= 3 ? language : 1);
    }
    EXPECT_EQ(changes, 5); // the last 2 changes nothing
}

TEST(Translation, FormsFollowTheDispatcher)
{
    testing_support::qtApp();
    ui::LangDispatcher dispatcher;
    // Set before the form exists, so the first checks prove that construction alone applies the
    // current language, without a signal.
    dispatcher.setActiveLanguage(3);
    Form form;
    auto* translation = new ui::FormTranslation(&form, &dispatcher, table());
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Record"));
    EXPECT_EQ(form.button->text(), QStringLiteral("E&xit"));
    EXPECT_EQ(form.button->toolTip(), QStringLiteral("Close the window"));
    EXPECT_EQ(form.action->text(), QStringLiteral("E&xit"));
    EXPECT_EQ(translation->text("IDS_0"), QStringLiteral("Do you delete record?"));

    dispatcher.setActiveLanguage(2);
    EXPECT_EQ(form.button->text(), QStringLiteral("&Salir"));
    EXPECT_EQ(form.button->toolTip(), QStringLiteral("Fechar a tela")); // no Spanish text
    EXPECT_EQ(form.label->text(), QStringLiteral("Nome"));
    EXPECT_EQ(translation->text("IDS_0"), QStringLiteral("Desea borrar el registro?"));

    dispatcher.setActiveLanguage(1);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Cadastro"));
    EXPECT_EQ(form.label->text(), QStringLiteral("Nome"));
    EXPECT_EQ(form.other->text(), QStringLiteral("&Outro")); // not in the table: untouched
    EXPECT_EQ(translation->text("IDS_9"), QStringLiteral("IDS_9"));
}

TEST(Translation, AFormOutlivingItsDispatcherSpeaksPortuguese)
{
    testing_support::qtApp();
    auto dispatcher = std::make_unique<ui::LangDispatcher>();
    dispatcher->setActiveLanguage(3);
    Form form;
    auto* translation = new ui::FormTranslation(&form, dispatcher.get(), table());
    // Language 3 was active until here, so the 1 read next cannot be a leftover of the
    // dispatcher's last value.
    dispatcher.reset();
    EXPECT_EQ(translation->language(), 1);
    EXPECT_EQ(translation->text("IDS_0"), QStringLiteral("Deseja excluir registro?"));
}

} // namespace
