#pragma once
// The application's exception handler: where every error of a UI handler ends.
#include <exception>

class QObject;

namespace ui {

/// Installed on the application object (the error dialog implements it). Receives every error a
/// guarded handler raised, except the silent core::Abort, which never gets here.
class ExceptionHandler {
public:
    virtual ~ExceptionHandler() = default;
    /// `sender` is the object whose handler failed (may be null). May throw: the application
    /// object catches and logs what escapes, since nothing may leave a Qt slot.
    virtual void handleException(QObject* sender, const std::exception& error) = 0;
};

} // namespace ui
