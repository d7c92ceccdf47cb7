// Exception of the EFD-Reinf classes (event generation, signing prerequisites, validation).
#pragma once
#include "platform/core/Errors.h"

namespace reinf {

class EReinfException : public core::Error {
public:
    using core::Error::Error;
};

/// A field whose text cannot be written into an event. Its message is already in the writers'
/// form ("ID: ", the identifier, a line break) and names the event kind and the field.
class EReinfTextoInvalido : public EReinfException {
public:
    using EReinfException::EReinfException;
};

} // namespace reinf
