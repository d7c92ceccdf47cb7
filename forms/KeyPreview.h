#pragma once
// Key preview: the keys pressed in a window's controls reach the window first, through an
// application-wide event filter, as the original forms' KeyPreview did.
#include <functional>

#include <QObject>

class QKeyEvent;
class QWidget;

namespace forms {

class KeyPreview : public QObject {
    Q_OBJECT
public:
    /// `handler` sees every key pressed in a control of `form` before the control does; the key
    /// arrives ignored and accepting it consumes it. Errors of the handler go to the application's
    /// exception handler. The form is borrowed: it must outlive this object.
    KeyPreview(QWidget* form, std::function<void(QKeyEvent&)> handler);
    ~KeyPreview() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* m_form;
    std::function<void(QKeyEvent&)> m_handler;
};

} // namespace forms
