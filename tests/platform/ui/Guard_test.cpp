// The UI boundary: the handler guard, the application object's exception routing, modal loops.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTimer>

#include "platform/core/Errors.h"
#include "platform/ui/Application.h"
#include "platform/ui/Guard.h"
#include "platform/ui/ModalLoop.h"
#include "support/QtApp.h"
#include "support/ScriptedDialogs.h"

namespace {

using testing_support::ScriptedDialogs;

// Checks that an error thrown in a slot or action stops at the guard and goes to one place: the
// installed handler, or an error dialog when there is none. Receiver's slots throw on purpose,
// connectGuarded() wraps them, and the application object passes the error on with the receiver as
// sender. RecordingHandler notes what arrives and can throw in turn, while ScriptedDialogs records
// messages instead of showing them. The last tests turn to the application's lifetime and to
// showModal(), whose loop must end when its window is closed or deleted.
struct RecordingHandler : ui::ExceptionHandler {
    void handleException(QObject* sender, const std::exception& error) override
    {
        senders.push_back(sender);
        messages.push_back(error.what());
        if (throwBack)
            throw std::runtime_error("handler failed too");
    }
    std::vector<QObject*> senders;
    std::vector<std::string> messages;
    bool throwBack = false;
};

// A handler that is also a QObject, so that its deletion can be noticed by the application holding
// a pointer to it.
class QObjectHandler : public QObject, public RecordingHandler {};

// Each slot counts its call before it throws, so a test can tell a slot that ran and failed from
// one that was not reached.
class Receiver : public QObject {
public:
    void fail()
    {
        ++calls;
        throw core::Error("Falhou o tratamento");
    }
    void abort()
    {
        ++calls;
        throw core::Abort();
    }
    void withFlag(bool flag)
    {
        last = flag;
        ++calls;
    }
    void unknown()
    {
        ++calls;
        // Throws an int, which a catch of std::exception does not match.
        throw 42;
    }
    int calls = 0;
    bool last = false;
};

class GuardTest : public testing_support::QtFixture {
protected:
    void SetUp() override
    {
        auto dialogs = std::make_unique<ScriptedDialogs>();
        // The application takes ownership of the dialogs. This plain pointer is kept to read the
        // record, and is valid only as long as app is.
        script = dialogs.get();
        app = std::make_unique<ui::Application>(std::move(dialogs));
    }
    ScriptedDialogs* script = nullptr;
    std::unique_ptr<ui::Application> app;
    QPushButton button;
    Receiver receiver;
};

TEST_F(GuardTest, ErrorOfAHandlerReachesTheInstalledHandler)
{
    RecordingHandler handler;
    app->setExceptionHandler(&handler);
    ui::connectGuarded(&button, &QAbstractButton::clicked, &receiver, &Receiver::fail);
    button.click();
    EXPECT_EQ(receiver.calls, 1);
    ASSERT_EQ(handler.messages.size(), 1u);
    EXPECT_EQ(handler.messages[0], "Falhou o tratamento");
    // The sender reported is the object whose slot failed, not the button that emitted the signal.
    EXPECT_EQ(handler.senders[0], &receiver);
    EXPECT_TRUE(script->shown().empty());
}

TEST_F(GuardTest, AbortIsSilent)
{
    RecordingHandler handler;
    app->setExceptionHandler(&handler);
    ui::connectGuarded(&button, &QAbstractButton::clicked, &receiver, &Receiver::abort);
    button.click();
    EXPECT_EQ(receiver.calls, 1);
    // Abort ends the action without a word: it reaches neither the handler nor the dialogs.
    EXPECT_TRUE(handler.messages.empty());
    EXPECT_TRUE(script->shown().empty());
}

TEST_F(GuardTest, WithoutHandlerTheErrorIsShownAsAnErrorMessage)
{
    ui::connectGuarded(&button, &QAbstractButton::clicked, &receiver, &Receiver::fail);
    button.click();
    ASSERT_EQ(script->shown().size(), 1u);
    EXPECT_EQ(script->shown()[0].text, QStringLiteral("Falhou o tratamento"));
    EXPECT_EQ(script->shown()[0].type, ui::MsgDlgType::Error);
    EXPECT_EQ(script->shown()[0].buttons, ui::MsgDlgButtons(ui::MsgDlgBtn::OK));
}

TEST_F(GuardTest, AFailingHandlerNeverLetsTheErrorOutOfTheSlot)
{
    RecordingHandler handler;
    handler.throwBack = true;
    app->setExceptionHandler(&handler);
    ui::connectGuarded(&button, &QAbstractButton::clicked, &receiver, &Receiver::fail);
    button.click(); // would terminate the test program if anything escaped
    EXPECT_EQ(handler.messages.size(), 1u);
    ui::connectGuarded(&button, &QAbstractButton::pressed, &receiver, &Receiver::unknown);
    button.click(); // pressed, then clicked
    // The first click left one message. The second emits pressed, where the thrown int arrives as
    // an exception with a general text, and then clicked, where fail() adds the third.
    ASSERT_EQ(handler.messages.size(), 3u);
    EXPECT_EQ(handler.messages[1], "Erro desconhecido");
}

TEST_F(GuardTest, DeletedQObjectHandlerFallsBackToTheBuiltInOne)
{
    auto handler = std::make_unique<QObjectHandler>();
    app->setExceptionHandler(handler.get());
    EXPECT_EQ(app->exceptionHandler(), handler.get());
    // Deleted while still installed. The application must report no handler from here on, and the
    // next error goes to the dialogs.
    handler.reset();
    EXPECT_EQ(app->exceptionHandler(), nullptr);
    ui::connectGuarded(&button, &QAbstractButton::clicked, &receiver, &Receiver::fail);
    button.click();
    EXPECT_EQ(script->texts(), QStringList{QStringLiteral("Falhou o tratamento")});
}

TEST_F(GuardTest, HandlerArgumentsAndLambdas)
{
    button.setCheckable(true);
    ui::connectGuarded(&button, &QAbstractButton::clicked, &receiver, &Receiver::withFlag);
    int lambdaCalls = 0;
    ui::connectGuarded(&button, &QAbstractButton::toggled, &receiver, [&](bool checked) {
        ++lambdaCalls;
        if (checked)
            throw core::Error("Marcado");
    });
    // On a checkable button toggled is emitted before clicked. The lambda's error therefore comes
    // first, and withFlag() must still run and receive true.
    button.click();
    EXPECT_TRUE(receiver.last);
    EXPECT_EQ(lambdaCalls, 1);
    EXPECT_EQ(script->texts(), QStringList{QStringLiteral("Marcado")});
}

TEST_F(GuardTest, GuardedReportsWhetherTheActionCompleted)
{
    // True means the action ran to its end. Both kinds of exception give false, but only the Error
    // leaves a message. A null sender is accepted.
    EXPECT_TRUE(ui::guarded(nullptr, [] {}));
    EXPECT_FALSE(ui::guarded(nullptr, [] { throw core::Abort(); }));
    EXPECT_FALSE(ui::guarded(nullptr, [] { throw core::Error("x"); }));
    EXPECT_EQ(script->texts(), QStringList{QStringLiteral("x")});
}

TEST_F(GuardTest, ApplicationOwnsItsWindowsAndIsTheInstanceWhileItLives)
{
    EXPECT_EQ(ui::Application::instance(), app.get());
    // The window is a child of the application's owner widget and goes with it; the QPointer shows
    // the deletion by turning null.
    QPointer<QWidget> window = new QWidget(app->owner(), Qt::Window);
    app.reset();
    EXPECT_TRUE(window.isNull());
    EXPECT_EQ(ui::Application::instance(), nullptr);
}

TEST_F(GuardTest, ModalLoopEndsWhenTheWindowCloses)
{
    QWidget window;
    // showModal() takes its result from this property, where the window leaves it as an integer.
    window.setProperty("ModalResult", static_cast<int>(ui::DialogResult::Ok));
    bool wasModal = false;
    // A timer of 0 fires once events are processed, which happens inside showModal(), so the
    // lambda sees the window while it is modal and then closes it.
    QTimer::singleShot(0, &window, [&] {
        wasModal = window.isModal() && window.isVisible();
        window.close();
    });
    EXPECT_EQ(ui::showModal(&window), ui::DialogResult::Ok);
    EXPECT_TRUE(wasModal);
    EXPECT_FALSE(window.isVisible());
    EXPECT_FALSE(window.isModal());
}

TEST_F(GuardTest, ModalLoopEndsWhenTheWindowIsDeleted)
{
    auto* window = new QWidget;
    // The window is destroyed inside its own modal loop. showModal() must return without reading
    // the result from it, hence None.
    QTimer::singleShot(0, [window] { delete window; });
    EXPECT_EQ(ui::showModal(window), ui::DialogResult::None);
}

} // namespace
