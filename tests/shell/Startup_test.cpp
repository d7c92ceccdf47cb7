// The start-up block on a fresh context.
#include <gtest/gtest.h>

#include <QDir>

#include "forms/TF_PesquisaGlobal.h"
#include "forms/TF_PesquisaGlobal2.h"
#include "forms/TF_PesquisaGlobal5.h"
#include "forms/TF_PesquisaGlobal5Report.h"
#include "library/Startup.h"
#include "reinf/forms/TF_ApuracaoReinf.h"
#include "shell/EntryPoints.h"
#include "shell/TDataModule_Library.h"
#include "support/LibraryFixture.h"

namespace {

// Runs kavro::startUp on a context that each test first builds with makeContext(), then inspects
// the data module, global forms and list factory it leaves behind. Cases that go on to use the
// database pass the fixture's handle to DBSync after the start-up. Teardown is checked along two
// paths: LibExit followed by destroying the context, and destroying the context alone. The other
// cases cover a factory registered beforehand and a start-up that throws.
class Startup : public testing_support::LibraryFixture {};

TEST_F(Startup, CreatesTheDataModuleAndRegistersTheApportionmentList)
{
    makeContext();
    // A different format goes in first, so the check below proves that startUp overwrites it.
    context->formatSettings().shortDateFormat = "yyyy-mm-dd";
    kavro::startUp(*context);
    ASSERT_NE(context->DataModule_Library(), nullptr);
    EXPECT_EQ(context->formatSettings().shortDateFormat, QStringLiteral("dd/mm/yyyy"));
    // Comparing addresses, not values, proves that the database shares the context's settings
    // object instead of holding a copy.
    EXPECT_EQ(&context->dataModule().Database1.formatSettings(), &context->formatSettings());
    EXPECT_EQ(context->dataModule().siLangDispatcher_Main.ActiveLanguage(), 1);
    EXPECT_FALSE(context->dataModule().cxLocalizer.Active()); // no translation file beside the host
    ASSERT_TRUE(context->listFormFactory());

    shell::DBSync(*context, handle);
    shell::Ex_F_ApuracaoReinf(*context, shell::ShowMode::Modeless);
    ASSERT_FALSE(context->F_ApuracaoReinf.isNull());
    auto* lista = qobject_cast<reinf::TF_ApuracaoReinf*>(context->F_ApuracaoReinf.data());
    ASSERT_NE(lista, nullptr);
    EXPECT_EQ(reinf::F_ApuracaoReinf(*context), lista);
    EXPECT_EQ(lista->windowTitle(), QStringLiteral("Apuração REINF"));
    EXPECT_TRUE(lista->isWindow());
    EXPECT_TRUE(lista->isVisible());
    EXPECT_EQ(lista->parentWidget(), context->application().owner());
    // Shown: the list is open on the first company there is (none in this database).
    EXPECT_TRUE(lista->MainTable.Active());
    EXPECT_TRUE(lista->MainTable.IsEmpty());
}

TEST_F(Startup, CreatesTheLookupDialogsInOrderAndLibExitFreesAllButTheMultiSelection)
{
    makeContext();
    kavro::startUp(*context);
    using shell::GlobalForm;
    QWidget* owner = context->application().owner();
    // QPointer becomes null when its widget is destroyed, so the checks after LibExit and reset
    // never touch freed memory.
    const QPointer<QWidget> lookups[] = {context->globalForm(GlobalForm::F_PesquisaGlobal),
                                         context->globalForm(GlobalForm::F_PesquisaGlobal2),
                                         context->globalForm(GlobalForm::F_PesquisaGlobal5),
                                         context->globalForm(GlobalForm::F_PesquisaGlobal5Report)};
    EXPECT_NE(qobject_cast<forms::TF_PesquisaGlobal*>(lookups[0].data()), nullptr);
    EXPECT_NE(qobject_cast<forms::TF_PesquisaGlobal2*>(lookups[1].data()), nullptr);
    EXPECT_NE(qobject_cast<forms::TF_PesquisaGlobal5*>(lookups[2].data()), nullptr);
    EXPECT_NE(qobject_cast<forms::TF_PesquisaGlobal5Report*>(lookups[3].data()), nullptr);
    EXPECT_EQ(&forms::F_PesquisaGlobal5(*context), lookups[2].data());
    // Created in this order, before the error dialog, each owned by the application object.
    const QObjectList children = owner->children();
    // Starting at -1 lets index 0 pass, while a form missing from the children, for which indexOf
    // gives -1, fails the strict comparison.
    qsizetype before = -1;
    for (const QPointer<QWidget>& form : lookups) {
        ASSERT_FALSE(form.isNull());
        EXPECT_EQ(form->parentWidget(), owner);
        const qsizetype at = children.indexOf(form.data());
        EXPECT_GT(at, before);
        before = at;
    }
    // Here before holds the last lookup's index; an error dialog absent from the children gives -1
    // and fails too.
    EXPECT_LT(before, children.indexOf(context->globalForm(GlobalForm::F_Erro).data()));

    shell::DBSync(*context, handle);
    shell::LibExit(*context);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(lookups[i].isNull()) << i;
    EXPECT_FALSE(lookups[3].isNull());
    context.reset(); // unload frees the rest
    EXPECT_TRUE(lookups[3].isNull());
}

TEST_F(Startup, UnloadWithoutLibExitFreesTheLookupDialogs)
{
    makeContext();
    kavro::startUp(*context);
    shell::DBSync(*context, handle);
    // Taken before the reset, because the context can't be asked for the form afterwards.
    const QPointer<QWidget> multi = context->globalForm(shell::GlobalForm::F_PesquisaGlobal5Report);
    context.reset();
    EXPECT_TRUE(multi.isNull());
}

TEST_F(Startup, KeepsARegisteredListFactory)
{
    makeContext();
    bool called = false;
    // The lambda captures called by reference, so it must not run after this test returns.
    context->setListFormFactory([&](shell::LibraryContext&, QWidget* owner) -> QWidget* {
        called = true;
        return new QWidget(owner, Qt::Window);
    });
    kavro::startUp(*context);
    // The flag turns true only if startUp left the lambda above in place.
    context->listFormFactory()(*context, context->application().owner());
    EXPECT_TRUE(called);
}

TEST_F(Startup, AnUnreadableTranslationFileStopsTheStartUp)
{
    makeContext();
    // A directory bearing the file's name exists but can't be read as a file, whatever the user's
    // permissions.
    ASSERT_TRUE(QDir(hostDir.path()).mkdir("traducaodevexpress.ini"));
    EXPECT_THROW(kavro::startUp(*context), std::exception);
    EXPECT_EQ(context->DataModule_Library(), nullptr);
}

} // namespace
