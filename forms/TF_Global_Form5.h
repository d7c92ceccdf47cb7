#pragma once
// The bare frame every window of the library shares: a white tool bar across the top with a
// separator line under it, and the client area below.
#include <functional>
#include <memory>
#include <utility>

#include <QWidget>

class QFrame;
class QToolBar;
class QToolButton;
class QVBoxLayout;

namespace forms {

class TF_Global_Form5 : public QWidget {
    Q_OBJECT
public:
    explicit TF_Global_Form5(QWidget* parent = nullptr);
    ~TF_Global_Form5() override;

    /// Runs the creation handler once (forms::Create does it; showing runs it when nobody did).
    /// Errors go to the application's exception handler.
    void runCreate();
    /// Runs the destruction handler, then deletes the form (FormPtr frees through it).
    void Free();

    /// The area under the tool bar where a descendant places its controls.
    QWidget* clientArea() const { return m_client; }
    QToolBar* toolBar() const { return ToolBar1; }
    /// A house speed button (ui::SpeedButton) added to the tool bar: `name` becomes its object name.
    QToolButton* addSpeedButton(const QString& name, const QString& caption, const QString& hint);
    /// Shows or hides a button of the tool bar (a tool bar shows its widgets through their actions).
    void setButtonVisible(QToolButton* button, bool visible);
    /// Whether a button of the tool bar is shown there (whether or not the form is).
    bool ButtonVisible(const QToolButton* button) const;

    /// The show handler the form runs when shown: FormShow, unless someone took it away (the
    /// record dialog's read-only view keeps it aside).
    std::function<void()> OnShow;

    QWidget* Panel_ToolBar = nullptr;
    QWidget* Panel_TopToolBar = nullptr;
    QToolBar* ToolBar1 = nullptr;
    QFrame* Bevel_Panel = nullptr;
    QWidget* Panel_Separator_1 = nullptr;

protected:
    /// Form created; a descendant's override calls this one first.
    virtual void FormCreate() {}
    /// Form shown.
    virtual void FormShow() {}
    /// Form destroyed (only when freed through Free()).
    virtual void FormDestroy() {}

    void showEvent(QShowEvent* event) override;

private:
    QWidget* m_client = nullptr;
    bool m_created = false;
    bool m_destroyed = false;
    bool m_centred = false;
};

/// Frees a form through Free(), so its destruction handler runs.
struct FormDeleter {
    void operator()(TF_Global_Form5* form) const
    {
        if (form)
            form->Free();
    }
};
template <typename Form> using FormPtr = std::unique_ptr<Form, FormDeleter>;

/// Creates a form and runs its creation handler, as creating a form of the original did (a
/// constructor cannot call a descendant's override). Without a parent the caller owns it.
template <typename Form, typename... Args> FormPtr<Form> Create(Args&&... args)
{
    FormPtr<Form> form(new Form(std::forward<Args>(args)...));
    form->runCreate();
    return form;
}

} // namespace forms
